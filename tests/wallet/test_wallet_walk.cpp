// The page walks against a local API: paging by fromID, the three ways a walk ends, and
// faults in the middle of a walk (nothing half-written, the next retrieval completes it).

#include "FakeApi.h"
#include "WalletTestEnv.h"
#include "model/DataRetrieval.h"
#include "model/EVEWalletJournals.h"
#include "model/EVEWalletTransactions.h"

#include <gtest/gtest.h>

using tv::test::FakeApi;
using tv::test::WalletEnv;

namespace {

struct WalkEnv : WalletEnv {
    FakeApi api;
    WalkEnv() { app->EVEApiBaseURL = api.baseUrl(); }
    qint64 transactions() { return scalar(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")); }
    qint64 distinctTransactions() { return scalar(QStringLiteral("SELECT COUNT(DISTINCT TransactionID) FROM mvnav_tWalletTransactions;")); }
    qint64 cacheRows() { return scalar(QStringLiteral("SELECT COUNT(*) FROM mvnav_tXMLCache;")); }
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
            ASSERT_GE(env.api.fromIDs().size(), 2u);
            EXPECT_EQ(env.api.fromIDs()[1], std::to_string(1000 + c.rows - 2560));
        }
        EXPECT_EQ(env.cacheRows(), c.requests);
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
        EXPECT_EQ(env.cacheRows(), 0);

        EXPECT_TRUE(wts.GetWalletTransactionCharXML(env.owner));
        EXPECT_FALSE(wts.LastDownloadFailed());
        EXPECT_EQ(env.transactions(), 6000);
        EXPECT_EQ(env.distinctTransactions(), 6000);
        EXPECT_EQ(env.cacheRows(), 3);
    }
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
    wts.WTCount = [&](int kind, int value) {
        if (kind == 3)
            wallets.append(value);
    };
    EXPECT_TRUE(wts.GetWalletTransactionCorpXML(env.owner));
    EXPECT_EQ(wallets, (QList<int>{1000, 1001, 1002, 1003, 1004, 1005, 1006}));
    EXPECT_EQ(env.api.requests(), 7);
    // The divisions list the same transactions here: each is stored once.
    EXPECT_EQ(env.transactions(), 5);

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
