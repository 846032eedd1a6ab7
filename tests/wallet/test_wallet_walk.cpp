// The page walks against a local API: paging by fromID, the three ways a walk ends, and
// faults in the middle of a walk (nothing half-written, the next retrieval completes it).

#include "FakeApi.h"
#include "WalletTestEnv.h"
#include "api/XMLCacheFile.h"
#include "model/DataRetrieval.h"
#include "model/EVEWalletJournals.h"
#include "model/EVEWalletTransactions.h"

#include <gtest/gtest.h>

using tv::test::FakeApi;
using tv::test::WalletEnv;

namespace {

struct WalkEnv : WalletEnv {
    FakeApi api;
    WalkEnv()
    {
        app->EVEApiBaseURL = api.baseUrl();
        // Generous: pages of 2560 rows take a while on a busy machine; a time-out is not what is tested.
        app->TimeOutsEVEApi = cWebTimeOuts{0, 10000, 10000, 60000};
    }
    qint64 transactions() { return scalar(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")); }
    // The requests the server has seen, waiting a while for the count to reach atLeast (a
    // request on its way); 0 waits for nothing.
    int requestsSeen(int atLeast = 0)
    {
        for (int waited = 0; api.requests() < atLeast && waited < 5000; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return api.requests();
    }
    qint64 distinctTransactions() { return scalar(QStringLiteral("SELECT COUNT(DISTINCT TransactionID) FROM mvnav_tWalletTransactions;")); }
    qint64 cacheRows() { return scalar(QStringLiteral("SELECT COUNT(*) FROM mvnav_tXMLCache;")); }
    // Cache rows that would answer a request now (and so end a walk there).
    qint64 validCacheRows()
    {
        tv::db::Statement s = con().prepare(QStringLiteral("SELECT COUNT(*) FROM mvnav_tXMLCache WHERE DateCachedUntil >= ?;"));
        s.bind(1, cXMLCacheFile::Now());
        return s.step() ? s.int64(0) : -1;
    }
};

} // namespace

TEST(WalletWalk, PagesFollowTheLowestIDUntilAShortPage)
{
    struct SizeCase { int rows; int requests; };
    const SizeCase cases[] = {{0, 1}, {100, 1}, {2560, 2}, {2561, 2}, {5120, 3}, {6000, 3}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.rows);
        WalkEnv env;
        env.api.setTransactions(c.rows);
        cEVEWalletTransactions wts(&env.con());
        QList<std::pair<int, int>> events;
        int rowEvents = 0;
        wts.WTCount = [&](int kind, int value) {
            if (kind == 2)
                ++rowEvents;
            else
                events.append({kind, value});
        };
        EXPECT_TRUE(wts.GetWalletTransactionCharXML(env.owner));
        EXPECT_FALSE(wts.LastDownloadFailed()) << wts.LastFailure().toStdString() << env.ui.statusTexts.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(env.api.requests(), c.requests);
        EXPECT_EQ(env.transactions(), c.rows);
        EXPECT_EQ(rowEvents, c.rows);
        ASSERT_GE(events.size(), 2);
        EXPECT_EQ(events[0], std::make_pair(0, 0));
        EXPECT_EQ(events[1], std::make_pair(3, 1000));
        if (c.rows >= 2560) {
            // The second request starts below the lowest id of the first page.
            const auto fromIDs = env.api.fromIDs();
            ASSERT_GE(fromIDs.size(), 2u);
            EXPECT_EQ(fromIDs[1], std::to_string(1000 + c.rows - 2560));
        }
        EXPECT_EQ(env.cacheRows(), c.requests);
        EXPECT_EQ(env.validCacheRows(), c.requests);
    }
}

TEST(WalletWalk, ACachedFirstPageEndsTheWalkWithoutImporting)
{
    WalkEnv env;
    env.api.setTransactions(3000);
    cEVEWalletTransactions wts(&env.con());
    ASSERT_TRUE(wts.GetWalletTransactionCharXML(env.owner));
    ASSERT_EQ(env.api.requests(), 2) << wts.LastFailure().toStdString() << env.ui.statusTexts.join(QLatin1Char('\n')).toStdString();
    int pages = 0;
    wts.WTCount = [&](int kind, int) { pages += kind == 1; };
    EXPECT_TRUE(wts.GetWalletTransactionCharXML(env.owner));
    EXPECT_EQ(env.api.requests(), 2);
    EXPECT_EQ(pages, 0);
    EXPECT_FALSE(wts.LastDownloadFailed());
    EXPECT_EQ(env.transactions(), 3000);
}

TEST(WalletWalk, AFailedPageStoresNothingOfItAndTheNextRetrievalCompletesTheHistory)
{
    struct FaultCase { const char* name; FakeApi::Fault fault; };
    const FaultCase cases[] = {
        {"HTTP error", FakeApi::Fault::Http500},
        {"API error", FakeApi::Fault::ApiError},
        {"truncated XML", FakeApi::Fault::Truncated},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        WalkEnv env;
        env.api.setTransactions(6000);
        env.api.setFault(2, c.fault);
        cEVEWalletTransactions wts(&env.con());
        EXPECT_TRUE(wts.GetWalletTransactionCharXML(env.owner));
        EXPECT_TRUE(wts.LastDownloadFailed());
        EXPECT_FALSE(wts.LastFailure().isEmpty());
        EXPECT_EQ(env.api.requests(), 2);
        EXPECT_EQ(env.transactions(), 2560); // the first page only, whole
        EXPECT_FALSE(env.ui.statusTexts.isEmpty());
        // The interrupted walk left no cache row behind that would stop the next one.
        EXPECT_EQ(env.validCacheRows(), 0);
        EXPECT_LE(env.cacheRows(), 1);

        EXPECT_TRUE(wts.GetWalletTransactionCharXML(env.owner));
        EXPECT_FALSE(wts.LastDownloadFailed());
        EXPECT_EQ(env.transactions(), 6000);
        EXPECT_EQ(env.distinctTransactions(), 6000);
        EXPECT_EQ(env.cacheRows(), 3);
        EXPECT_EQ(env.validCacheRows(), 3);
    }
}

TEST(WalletWalk, ARowTheDatabaseRejectsRollsBackItsWholePageAndFailsTheWalk)
{
    // 6000 rows, ids 1000 to 6999: the second page holds ids 1880 to 4439.
    struct RejectCase { const char* name; const char* table; const char* idColumn; bool journal; };
    const RejectCase cases[] = {
        {"transactions", "mvnav_tWalletTransactions", "TransactionID", false},
        {"journal", "mvnav_tWalletJournal", "refID", true},
    };
    for (const RejectCase& c : cases) {
        SCOPED_TRACE(c.name);
        WalkEnv env;
        env.api.setTransactions(6000);
        ASSERT_TRUE(env.con().exec(QStringLiteral("CREATE TRIGGER reject_one BEFORE INSERT ON %1 WHEN NEW.%2 = 3000 "
                                                  "BEGIN SELECT RAISE(ABORT, 'row rejected'); END;")
                                       .arg(QLatin1String(c.table), QLatin1String(c.idColumn))));
        auto count = [&] { return env.scalar(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(QLatin1String(c.table))); };
        auto oldest = [&] {
            return env.scalar(QStringLiteral("SELECT MIN(%1) FROM %2;").arg(QLatin1String(c.idColumn), QLatin1String(c.table)));
        };
        cEVEWalletTransactions wts(&env.con());
        cEVEWalletJournals wjs(&env.con());
        auto walk = [&] { return c.journal ? wjs.GetWalletJournalCharXML(env.owner) : wts.GetWalletTransactionCharXML(env.owner); };

        EXPECT_TRUE(walk());
        EXPECT_TRUE(c.journal ? wjs.LastDownloadFailed() : wts.LastDownloadFailed());
        const QString failure = c.journal ? wjs.LastFailure() : wts.LastFailure();
        EXPECT_TRUE(failure.contains(QStringLiteral("could not be stored (row rejected)"))) << failure.toStdString();
        EXPECT_TRUE(failure.contains(QStringLiteral("fromID 4440"))) << failure.toStdString();
        EXPECT_TRUE(env.ui.statusTexts.contains(failure));
        // The third page was asked for while the second was imported; its answer is dropped.
        EXPECT_EQ(env.api.requests(), 3);
        // The first page whole, nothing of the second, not even the rows before the rejected one.
        EXPECT_EQ(count(), 2560);
        EXPECT_EQ(oldest(), 4440);
        EXPECT_EQ(env.validCacheRows(), 0);

        ASSERT_TRUE(env.con().exec(QStringLiteral("DROP TRIGGER reject_one;")));
        EXPECT_TRUE(walk());
        EXPECT_FALSE(c.journal ? wjs.LastDownloadFailed() : wts.LastDownloadFailed());
        EXPECT_EQ(count(), 6000);
        EXPECT_EQ(oldest(), 1000);
    }
}

TEST(WalletWalk, AFullDatabaseSaysSoAndKeepsTheWholePagesStoredBeforeIt)
{
    WalkEnv env;
    env.api.setTransactions(6000);
    // Room for about one more page of rows: the database is "full" within the walk.
    const qint64 pages = env.scalar(QStringLiteral("PRAGMA page_count;"));
    ASSERT_TRUE(env.con().exec(QStringLiteral("PRAGMA max_page_count = %1;").arg(pages + 120)));
    cEVEWalletTransactions wts(&env.con());
    EXPECT_TRUE(wts.GetWalletTransactionCharXML(env.owner));
    ASSERT_TRUE(wts.LastDownloadFailed());
    const QString failure = wts.LastFailure();
    EXPECT_TRUE(failure.contains(QStringLiteral("could not be stored (database or disk is full); nothing of it was stored.")))
        << failure.toStdString();
    EXPECT_TRUE(env.ui.statusTexts.contains(failure));
    // Whole pages only, the database sound, and no page counts as done.
    EXPECT_EQ(env.transactions() % tv::model::WalletPageRows, 0);
    EXPECT_EQ(env.scalar(QStringLiteral("SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok';")), 0);
    EXPECT_EQ(env.validCacheRows(), 0);

    // With room again the next retrieval completes the wallet.
    ASSERT_TRUE(env.con().exec(QStringLiteral("PRAGMA max_page_count = 1073741823;")));
    EXPECT_TRUE(wts.GetWalletTransactionCharXML(env.owner));
    EXPECT_FALSE(wts.LastDownloadFailed()) << wts.LastFailure().toStdString();
    EXPECT_EQ(env.transactions(), 6000);
    EXPECT_EQ(env.distinctTransactions(), 6000);
}

TEST(WalletWalk, TheNextPageIsAskedForWhileTheCurrentOneIsImported)
{
    for (const bool journal : {false, true}) {
        SCOPED_TRACE(journal ? "journal" : "transactions");
        WalkEnv env;
        env.api.setTransactions(6000);
        cEVEWalletTransactions wts(&env.con());
        cEVEWalletJournals wjs(&env.con());
        // At the first row of each page: the requests the server had seen by then (the next
        // page's request may still be on its way).
        QList<int> seenAtFirstRow;
        int rowsSeen = 0;
        auto onRow = [&](int kind, int) {
            if (kind != 2 || rowsSeen++ % tv::model::WalletPageRows != 0)
                return;
            const int page = rowsSeen / tv::model::WalletPageRows + 1;
            seenAtFirstRow.append(env.requestsSeen(page < 3 ? page + 1 : 0));
        };
        wts.WTCount = onRow;
        wjs.WJCount = onRow;
        EXPECT_TRUE(journal ? wjs.GetWalletJournalCharXML(env.owner) : wts.GetWalletTransactionCharXML(env.owner));
        EXPECT_FALSE(journal ? wjs.LastDownloadFailed() : wts.LastDownloadFailed());
        // Pages 2 and 3 were asked for before the import of pages 1 and 2 began; the last
        // page, a short one, asks for nothing more.
        EXPECT_EQ(seenAtFirstRow, (QList<int>{2, 3, 3}));
        // Each page asked for once, in the walk's order.
        EXPECT_EQ(env.api.fromIDs(), (std::vector<std::string>{"0", "4440", "1880"}));
        EXPECT_EQ(env.scalar(journal ? QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal;")
                                     : QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")),
                  6000);
        EXPECT_EQ(env.validCacheRows(), 3);
    }
}

TEST(WalletWalk, AServerRepeatingAPageEndsTheWalkWithAMessage)
{
    WalkEnv env;
    env.api.setTransactions(6000);
    env.api.repeatFirstPage = true;
    cEVEWalletTransactions wts(&env.con());
    EXPECT_TRUE(wts.GetWalletTransactionCharXML(env.owner));
    EXPECT_TRUE(wts.LastDownloadFailed());
    EXPECT_TRUE(wts.LastFailure().contains(QStringLiteral("repeated the page"))) << wts.LastFailure().toStdString();
    EXPECT_TRUE(env.ui.statusTexts.contains(wts.LastFailure()));
    EXPECT_EQ(env.api.requests(), 2);
    EXPECT_EQ(env.transactions(), 2560);
    EXPECT_EQ(env.validCacheRows(), 0);

    // Once the server pages properly again the walk completes.
    env.api.repeatFirstPage = false;
    EXPECT_TRUE(wts.GetWalletTransactionCharXML(env.owner));
    EXPECT_FALSE(wts.LastDownloadFailed()) << wts.LastFailure().toStdString();
    EXPECT_EQ(env.transactions(), 6000);
}

TEST(WalletWalk, APIErrorIsShownToTheUser)
{
    WalkEnv env;
    env.api.setTransactions(10);
    env.api.setFault(1, FakeApi::Fault::ApiError);
    cEVEWalletJournals wjs(&env.con());
    EXPECT_TRUE(wjs.GetWalletJournalCharXML(env.owner));
    EXPECT_TRUE(wjs.LastDownloadFailed());
    EXPECT_EQ(wjs.GetEVEWalletJournalsCount(), 0);
    bool shown = false;
    for (const QString& t : env.ui.statusTexts)
        shown = shown || t.contains(QStringLiteral("221")) || t.startsWith(QStringLiteral("API error: "));
    EXPECT_TRUE(shown) << env.ui.statusTexts.join(QLatin1Char('\n')).toStdString();
}

TEST(WalletWalk, CorporationWalkCoversSevenDivisionsAndMissingKeysRequestNothing)
{
    WalkEnv env;
    env.api.setTransactions(5);
    cEVEWalletTransactions wts(&env.con());
    QList<int> wallets;
    // At the first row of each division: the requests the server had seen by then (the next
    // division's request may still be on its way).
    QList<int> seenAtFirstRow;
    wts.WTCount = [&](int kind, int value) {
        if (kind == 3)
            wallets.append(value);
        if (kind == 2 && value == 1) {
            const int division = int(seenAtFirstRow.size()) + 1;
            seenAtFirstRow.append(env.requestsSeen(division < 7 ? division + 1 : 0));
        }
    };
    EXPECT_TRUE(wts.GetWalletTransactionCorpXML(env.owner));
    EXPECT_EQ(wallets, (QList<int>{1000, 1001, 1002, 1003, 1004, 1005, 1006}));
    // Each division's page was asked for while the one before was imported, and only once.
    EXPECT_EQ(seenAtFirstRow, (QList<int>{2, 3, 4, 5, 6, 7, 7}));
    EXPECT_EQ(env.api.requests(), 7);
    EXPECT_EQ(env.validCacheRows(), 7);
    // The divisions list the same transactions here: each is stored once.
    EXPECT_EQ(env.transactions(), 5);

    // A division asked for ahead that comes back broken fails like any other; the rest are stored.
    WalkEnv failing;
    failing.api.setTransactions(5);
    failing.api.setFault(2, FakeApi::Fault::Truncated);
    cEVEWalletTransactions broken(&failing.con());
    EXPECT_TRUE(broken.GetWalletTransactionCorpXML(failing.owner));
    EXPECT_TRUE(broken.LastDownloadFailed());
    EXPECT_EQ(failing.api.requests(), 7);
    EXPECT_EQ(failing.validCacheRows(), 6);

    cWalletOwner noKeys = env.owner;
    noKeys.KeyIDChar = 0;
    noKeys.KeyIDCorp = -1;
    EXPECT_FALSE(wts.GetWalletTransactionCorpXML(noKeys));
    EXPECT_FALSE(wts.GetWalletTransactionCharXML(noKeys));
    cEVEWalletJournals wjs(&env.con());
    EXPECT_FALSE(wjs.GetWalletJournalCorpXML(noKeys));
    EXPECT_FALSE(wjs.GetWalletJournalCharXML(noKeys));
    EXPECT_EQ(env.api.requests(), 7);
}

namespace {
QDateTime g_later;
QDateTime laterClock() { return g_later; }
} // namespace

TEST(WalletWalk, ExpiredPagesBelowTheFirstArePrunedAndTheNextWalkStillCompletes)
{
    WalkEnv env;
    env.api.setTransactions(6000);
    cEVEWalletTransactions wts(&env.con());
    ASSERT_TRUE(wts.GetWalletTransactionCharXML(env.owner));
    ASSERT_EQ(env.cacheRows(), 3);
    // While the pages are valid nothing goes.
    EXPECT_EQ(cXMLCacheFile::PruneXMLCache(env.con()), 0);
    EXPECT_EQ(env.cacheRows(), 3);

    // Two days on every page has expired: the two deeper pages can never be asked for again.
    g_later = QDateTime::currentDateTime().addDays(2);
    cXMLCacheFile::SetClock(&laterClock);
    EXPECT_EQ(cXMLCacheFile::PruneXMLCache(env.con()), 2);
    cXMLCacheFile::SetClock(nullptr);
    EXPECT_EQ(env.cacheRows(), 1);
    const QString kept = env.con().scalarText(QStringLiteral("SELECT URL FROM mvnav_tXMLCache;")).value_or(QString());
    EXPECT_FALSE(cXMLCacheFile::IsDeeperWalkPage(kept)) << kept.toStdString();

    // The kept first page still ends a walk while valid; once the history grows a new walk
    // fetches every page again and stores each row once.
    env.con().exec(QStringLiteral("UPDATE mvnav_tXMLCache SET DateCachedUntil = '2000-01-01 00:00:00';"));
    env.api.setTransactions(6100);
    ASSERT_TRUE(wts.GetWalletTransactionCharXML(env.owner));
    EXPECT_FALSE(wts.LastDownloadFailed()) << wts.LastFailure().toStdString();
    EXPECT_EQ(env.transactions(), 6100);
    EXPECT_EQ(env.distinctTransactions(), 6100);
    EXPECT_EQ(env.cacheRows(), 3);
}

TEST(WalletRetrieval, RunsTransactionsThenJournalAndReportsProgress)
{
    WalkEnv env;
    env.api.setTransactions(3000);
    QStringList texts;
    cRetrievalCallbacks cb;
    cb.progress = [&](const QString& t) { texts.append(t); };
    const cRetrievalResult r = RetrieveCharacterData(env.owner, RetrievalKind::Personal, cb, &env.con());
    EXPECT_FALSE(r.failed());
    EXPECT_EQ(r.transactionsAdded, 3000);
    EXPECT_EQ(r.journalAdded, 3000);
    EXPECT_EQ(r.transactionPages, 2);
    EXPECT_EQ(r.journalPages, 2);
    EXPECT_TRUE(texts.contains(QStringLiteral("Processed wallet transaction #2,560 for wallet 1000")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Processed wallet journal #10 for wallet 1000")));
    EXPECT_EQ(texts.last(), QStringLiteral("Done retrieving data."));

    const cRetrievalResult again = RetrieveCharacterData(env.owner, RetrievalKind::Personal, cb, &env.con());
    EXPECT_FALSE(again.failed());
    EXPECT_EQ(again.transactionsAdded + again.journalAdded, 0);

    cWalletOwner virt = env.owner;
    virt.IsVirtual = true;
    const int before = env.api.requests();
    const cRetrievalResult skipped = RetrieveCharacterData(virt, RetrievalKind::Personal, cb, &env.con());
    EXPECT_TRUE(skipped.skipped);
    EXPECT_EQ(env.api.requests(), before);
    EXPECT_EQ(texts.last(), QStringLiteral("Can't download API data for virtual characters."));
}
