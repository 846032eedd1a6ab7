// The wallet import against the API simulator (in-process on a free loopback port): after
// every character's personal and corporation retrieval the stored rows equal the world's
// transactions and journal entries; a retrieval within the cache time changes nothing; a later
// one adds only the new rows (and hands over a tax whose entry arrived after its sale); a page
// failing in the middle of a walk keeps what came before and the next retrieval completes it.

#include "api/EVEAPICore.h"
#include "api/XMLCacheFile.h"
#include "model/DataRetrieval.h"
#include "model/DemoAccounts.h"
#include "model/WalletOwner.h"
#include "support/AppTestEnv.h"

#include "Server.h"
#include "World.h"

#include <QCryptographicHash>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>
#include <utility>

namespace {

using tv::sim::World;

// ISK in hundredths (the world) to stored units.
constexpr qint64 kUnitsPerHundredth = 100;

QDateTime dayLater()
{
    return QDateTime::currentDateTime().addDays(1);
}

// The sale's tax per transaction id of one wallet: a market-transaction entry followed by a
// tax entry with the next reference id at the same second.
std::map<std::int64_t, std::int64_t> taxedSales(const tv::sim::Wallet& wallet)
{
    std::map<std::int64_t, std::int64_t> taxes;
    for (size_t i = 1; i < wallet.journal.size(); ++i) {
        const auto& sale = wallet.journal[i - 1];
        const auto& tax = wallet.journal[i];
        if (sale.refTypeID == 2 && sale.argNumber > 0 && tax.refID == sale.refID + 1 && tax.time == sale.time)
            taxes[sale.argNumber] = -tax.amount;
    }
    return taxes;
}

// The world without the newest part of every wallet. Each journal is cut right after a sale
// whose tax entry falls into the removed part, so that tax only arrives with a later download.
std::shared_ptr<World> withoutNewest(const World& full)
{
    auto w = std::make_shared<World>(full);
    for (auto& wallet : w->wallets) {
        size_t cut = wallet.journal.size() - wallet.journal.size() / 10;
        for (size_t j = cut; j-- > 0 && j + 200 > cut;) {
            if (j + 1 < wallet.journal.size() && wallet.journal[j].refTypeID == 2 && wallet.journal[j].argNumber > 0
                && wallet.journal[j + 1].refID == wallet.journal[j].refID + 1) {
                cut = j + 1;
                break;
            }
        }
        const std::int64_t lastTime = cut > 0 ? wallet.journal[cut - 1].time : 0;
        wallet.journal.resize(cut);
        std::erase_if(wallet.transactions, [&](const tv::sim::Transaction& t) { return t.time > lastTime; });
    }
    return w;
}

class WalletSim : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tv::sim::WorldOptions o;
        o.seed = 29;
        o.accounts = 2;
        o.charactersPerAccount = 2;
        // More than one page for the personal wallets.
        o.transactionsPerCharacter = 2800;
        o.corpTransactionsPerCorporation = 400;
        full = std::make_shared<World>(World::Generate(o));
        // Pages of 2560 rows take a while on a busy machine; a timeout is not what is tested.
        env.app->TimeOutsEVEApi = cWebTimeOuts{0, 10000, 10000, 60000};
        // The market orders have their own tests; this run looks at the wallets only.
        SetMarketOrderRetrieval([](const cWalletOwner&, RetrievalKind, QString*) { return false; }, {});
    }
    void TearDown() override
    {
        if (server)
            server->stop();
        SetMarketOrderRetrieval({}, {});
        cXMLCacheFile::SetClock(nullptr);
        cEVEAPICore::ForgetStopAsking();
    }

    // Serves the world (on the port of the previous server when there was one, so the pages
    // keep their addresses in the cache); the first call also installs the accounts.
    void serve(std::shared_ptr<const World> world)
    {
        tv::sim::ServerOptions options;
        if (server) {
            options.port = server->port();
            server->stop();
        }
        server = std::make_unique<tv::sim::Server>(world, options);
        ASSERT_TRUE(server->start());
        if (options.port != 0)
            return;
        env.app->EVEApiBaseURL = QString::fromStdString(server->baseUrl());
        QList<cDemoAccount> demo;
        for (size_t a = 0; a < world->accounts.size(); ++a) {
            const auto& ck = world->keys[size_t(world->accounts[a].characterKey)];
            const auto& corp = world->keys[size_t(world->accounts[a].corporationKey)];
            demo.append(cDemoAccount{QStringLiteral("Sim account %1").arg(a + 1), ck.keyID, QString::fromStdString(ck.vCode),
                                     corp.keyID, QString::fromStdString(corp.vCode)});
        }
        InstallDemoAccounts(demo);
    }

    QList<cWalletOwner> owners()
    {
        const auto list = LoadWalletOwners(env.con());
        EXPECT_TRUE(list.has_value());
        return list.value_or(QList<cWalletOwner>());
    }

    // Personal and corporation data of every character; the failure texts.
    QStringList retrieveAll()
    {
        QStringList failures;
        for (const cWalletOwner& o : owners())
            for (RetrievalKind kind : {RetrievalKind::Personal, RetrievalKind::Corporation})
                failures += RetrieveCharacterData(o, kind).failures;
        return failures;
    }

    int walletRequests() const
    {
        int n = 0;
        for (const auto& r : server->requestLog())
            n += r.path.find("/Wallet") != std::string::npos ? 1 : 0;
        return n;
    }

    // Every stored row of both tables; optionally without the sales tax and up to given ids.
    QByteArray digest(bool withSalesTax = true, qint64 maxTransactionID = -1, qint64 maxJournalID = -1)
    {
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (const auto& [table, maxID] : {std::pair{"mvnav_tWalletTransactions", maxTransactionID},
                                           std::pair{"mvnav_tWalletJournal", maxJournalID}}) {
            tv::db::Statement s = env.con().prepare(
                QStringLiteral("SELECT * FROM %1 WHERE ID <= ? ORDER BY ID;").arg(QLatin1String(table)));
            s.bind(1, maxID < 0 ? std::numeric_limits<qint64>::max() : maxID);
            while (s.step()) {
                for (int col = 0; col < s.columnCount(); ++col) {
                    if (!withSalesTax && s.columnName(col) == QLatin1String("SalesTax"))
                        continue;
                    h.addData(s.text(col).toUtf8());
                    h.addData(QByteArrayView("\x1f", 1));
                }
            }
        }
        return h.result();
    }

    qint64 maxID(const char* table)
    {
        return env.count(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM %1;").arg(QLatin1String(table)));
    }

    // The stored rows against the world's.
    void expectStoredEquals(const World& w)
    {
        struct Stored {
            qint64 rows = 0;
            qint64 sum = 0;
        };
        auto grouped = [&](const QString& sql) {
            std::map<std::pair<qint64, qint64>, Stored> out;
            tv::db::Statement s = env.con().prepare(sql);
            while (s.step())
                out[{s.int64(0), s.int64(1)}] = Stored{s.int64(2), s.int64(3)};
            EXPECT_FALSE(s.failed());
            return out;
        };
        const auto personalWT = grouped(QStringLiteral(
            "SELECT CharacterID, 1000, COUNT(*), SUM(Quantity * Price) FROM mvnav_tWalletTransactions WHERE CharOrCorp = 1 GROUP BY CharacterID;"));
        const auto personalWJ = grouped(QStringLiteral(
            "SELECT characterID, 1000, COUNT(*), SUM(amount) FROM mvnav_tWalletJournal WHERE CharOrCorp = 1 GROUP BY characterID;"));
        const auto corpWT = grouped(QStringLiteral(
            "SELECT corpID, WalletID, COUNT(*), SUM(Quantity * Price) FROM mvnav_tWalletTransactions WHERE CharOrCorp = 2 GROUP BY corpID, WalletID;"));
        const auto corpWJ = grouped(QStringLiteral(
            "SELECT corpID, WalletID, COUNT(*), SUM(amount) FROM mvnav_tWalletJournal WHERE CharOrCorp = 2 GROUP BY corpID, WalletID;"));

        qint64 transactions = 0, journal = 0;
        auto expectWallet = [&](const tv::sim::Wallet& wallet, const std::map<std::pair<qint64, qint64>, Stored>& wt,
                                const std::map<std::pair<qint64, qint64>, Stored>& wj, std::pair<qint64, qint64> key) {
            qint64 value = 0, amount = 0;
            for (const auto& t : wallet.transactions)
                value += t.quantity * t.price * kUnitsPerHundredth;
            for (const auto& e : wallet.journal)
                amount += e.amount * kUnitsPerHundredth;
            const Stored noRows;
            const Stored& st = wt.count(key) ? wt.at(key) : noRows;
            const Stored& sj = wj.count(key) ? wj.at(key) : noRows;
            EXPECT_EQ(st.rows, qint64(wallet.transactions.size()));
            EXPECT_EQ(st.sum, value);
            EXPECT_EQ(sj.rows, qint64(wallet.journal.size()));
            EXPECT_EQ(sj.sum, amount);
            transactions += qint64(wallet.transactions.size());
            journal += qint64(wallet.journal.size());
        };
        for (size_t c = 0; c < w.characters.size(); ++c) {
            SCOPED_TRACE(w.characters[c].name);
            expectWallet(w.characterWallet(int(c)), personalWT, personalWJ, {w.characters[c].characterID, 1000});
        }
        for (size_t c = 0; c < w.corporations.size(); ++c) {
            for (int key = 1000; key <= 1006; ++key) {
                SCOPED_TRACE(w.corporations[c].name + " " + std::to_string(key));
                expectWallet(w.corporationWallet(int(c), key), corpWT, corpWJ, {w.corporations[c].corporationID, key});
            }
        }
        EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), transactions);
        EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal;")), journal);

        // Every sale with a tax entry carries the tax in its wallet's row; no other row carries one.
        std::map<std::int64_t, std::int64_t> anyTax;
        int taxed = 0;
        auto expectTaxes = [&](const tv::sim::Wallet& wallet, const QString& rowOfWallet) {
            for (const auto& [transactionID, tax] : taxedSales(wallet)) {
                anyTax[transactionID] = tax;
                tv::db::Statement s = env.con().prepare(
                    QStringLiteral("SELECT SalesTax FROM mvnav_tWalletTransactions WHERE TransactionID = ? AND TransactionType = 1 AND ")
                    + rowOfWallet + QStringLiteral(";"));
                s.bind(1, qint64(transactionID));
                ASSERT_TRUE(s.step()) << "sale " << transactionID << " stored";
                EXPECT_EQ(s.money(0).units(), tax * kUnitsPerHundredth) << "sale " << transactionID;
                ++taxed;
            }
        };
        for (size_t c = 0; c < w.characters.size(); ++c)
            expectTaxes(w.characterWallet(int(c)),
                        QStringLiteral("CharOrCorp = 1 AND CharacterID = %1").arg(w.characters[c].characterID));
        for (size_t c = 0; c < w.corporations.size(); ++c)
            for (int key = 1000; key <= 1006; ++key)
                expectTaxes(w.corporationWallet(int(c), key), QStringLiteral("CharOrCorp = 2 AND corpID = %1 AND WalletID = %2")
                                                                   .arg(w.corporations[c].corporationID)
                                                                   .arg(key));
        EXPECT_GT(taxed, 100);
        tv::db::Statement s = env.con().prepare(QStringLiteral(
            "SELECT TransactionID, TransactionType, SalesTax FROM mvnav_tWalletTransactions WHERE SalesTax <> 0;"));
        while (s.step()) {
            const auto it = anyTax.find(s.int64(0));
            ASSERT_TRUE(it != anyTax.end()) << "untaxed transaction " << s.int64(0) << " has a tax";
            EXPECT_EQ(s.integer(1), 1) << "a purchase has no tax";
            EXPECT_EQ(s.money(2).units(), it->second * kUnitsPerHundredth);
        }
    }

    tv::test::AppEnv env;
    std::shared_ptr<World> full;
    std::unique_ptr<tv::sim::Server> server;
};

} // namespace

TEST_F(WalletSim, StoredRowsEqualTheWorldAndRepeatsAddOnlyNewRows)
{
    const auto older = withoutNewest(*full);
    serve(older);
    ASSERT_EQ(owners().size(), 4);
    EXPECT_EQ(retrieveAll(), QStringList());
    expectStoredEquals(*older);
    const QByteArray first = digest();

    // Within the cache time: the first page of every walk comes from the cache.
    const int requests = walletRequests();
    EXPECT_EQ(retrieveAll(), QStringList());
    EXPECT_EQ(walletRequests(), requests) << "no wallet page requested again";
    EXPECT_EQ(digest(), first);

    // The world goes on; still cached, nothing is fetched.
    serve(full);
    EXPECT_EQ(retrieveAll(), QStringList());
    EXPECT_EQ(walletRequests(), 0);
    EXPECT_EQ(digest(), first);

    // After the cache time only the new rows are added; the rows already stored keep every
    // column but the tax of the sales whose tax entry came only now.
    const qint64 oldTransactions = maxID("mvnav_tWalletTransactions");
    const qint64 oldJournal = maxID("mvnav_tWalletJournal");
    const QByteArray oldRows = digest(false, oldTransactions, oldJournal);
    cXMLCacheFile::SetClock(&dayLater);
    EXPECT_EQ(retrieveAll(), QStringList());
    expectStoredEquals(*full);
    EXPECT_EQ(digest(false, oldTransactions, oldJournal), oldRows);
    EXPECT_GT(maxID("mvnav_tWalletTransactions"), oldTransactions);
}

TEST_F(WalletSim, APageFailingInTheMiddleOfAWalkKeepsWhatCameBeforeAndTheNextRetrievalCompletesIt)
{
    serve(full);
    // The character with the longest personal history walks several pages.
    cWalletOwner walker;
    size_t walkerIndex = 0;
    for (const cWalletOwner& o : owners()) {
        const int c = full->characterIndex(o.EVECharID);
        ASSERT_GE(c, 0);
        if (full->characterWallet(c).transactions.size() > full->characterWallet(int(walkerIndex)).transactions.size()
            || walker.EVECharID == 0) {
            walker = o;
            walkerIndex = size_t(c);
        }
    }
    const tv::sim::Wallet& wallet = full->characterWallet(int(walkerIndex));
    ASSERT_GT(wallet.transactions.size(), 2560u);
    ASSERT_GT(wallet.journal.size(), 2560u);

    struct FaultCase {
        const char* name;
        const char* path;
        tv::sim::FaultKind kind;
        bool journal;
    };
    const FaultCase cases[] = {
        {"transactions, HTTP 503", "/char/WalletTransactions.xml.aspx", tv::sim::FaultKind::HttpStatus, false},
        {"journal, cut-off page", "/char/WalletJournal.xml.aspx", tv::sim::FaultKind::TruncatedXml, true},
    };
    for (const FaultCase& fc : cases) {
        SCOPED_TRACE(fc.name);
        env.exec(QStringLiteral("DELETE FROM mvnav_tWalletTransactions;"));
        env.exec(QStringLiteral("DELETE FROM mvnav_tWalletJournal;"));
        env.exec(QStringLiteral("DELETE FROM mvnav_tXMLCache;"));

        // The second page of the walk fails once.
        cRetrievalCallbacks cb;
        auto failNextPage = [&](int kind, int value) {
            if (kind == 1 && value == 1) {
                tv::sim::FaultRule rule;
                rule.path = fc.path;
                rule.kind = fc.kind;
                rule.httpStatus = 503;
                rule.times = 1;
                server->addFault(rule);
            }
        };
        (fc.journal ? cb.wjCount : cb.wtCount) = failNextPage;
        const cRetrievalResult r = RetrieveCharacterData(walker, RetrievalKind::Personal, cb);
        ASSERT_EQ(r.failures.size(), 1) << r.failures.join(u'\n').toStdString();
        EXPECT_TRUE(r.failures[0].startsWith(fc.journal ? QStringLiteral("Wallet journal: ") : QStringLiteral("Wallet transactions: ")));
        EXPECT_EQ(fc.journal ? r.journalPages : r.transactionPages, 1);

        // Exactly the newest page is stored.
        const char* table = fc.journal ? "mvnav_tWalletJournal" : "mvnav_tWalletTransactions";
        const char* idColumn = fc.journal ? "refID" : "TransactionID";
        EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(QLatin1String(table))), 2560);
        const std::int64_t oldestOfPage = fc.journal ? wallet.journal[wallet.journal.size() - 2560].refID
                                                     : wallet.transactions[wallet.transactions.size() - 2560].transactionID;
        EXPECT_EQ(env.count(QStringLiteral("SELECT MIN(%1) FROM %2;").arg(QLatin1String(idColumn), QLatin1String(table))),
                  oldestOfPage);

        // The next retrieval completes the history, every row once.
        const cRetrievalResult again = RetrieveCharacterData(walker, RetrievalKind::Personal);
        EXPECT_TRUE(again.failures.isEmpty()) << again.failures.join(u'\n').toStdString();
        EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), qint64(wallet.transactions.size()));
        EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal;")), qint64(wallet.journal.size()));
        EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(DISTINCT TransactionID) FROM mvnav_tWalletTransactions;")),
                  qint64(wallet.transactions.size()));
        server->clearFaults();
    }
}

TEST_F(WalletSim, SalesTaxReachesSalesStoredAfterTheirJournalEntries)
{
    serve(full);
    // Every transactions page fails once; the journals import meanwhile.
    for (const char* path : {"/char/WalletTransactions.xml.aspx", "/corp/WalletTransactions.xml.aspx"}) {
        tv::sim::FaultRule rule;
        rule.path = path;
        rule.kind = tv::sim::FaultKind::HttpStatus;
        rule.httpStatus = 503;
        server->addFault(rule);
    }
    const QStringList failures = retrieveAll();
    ASSERT_FALSE(failures.isEmpty());
    for (const QString& f : failures)
        EXPECT_TRUE(f.startsWith(QStringLiteral("Wallet transactions: "))) << f.toStdString();
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), 0);
    EXPECT_GT(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal;")), 0);

    // The next retrieval stores the sales after their (cached, not imported again) journal
    // entries: each takes its tax, as in a run without the failure.
    server->clearFaults();
    EXPECT_EQ(retrieveAll(), QStringList());
    expectStoredEquals(*full);
}

TEST_F(WalletSim, TheJournalIsAskedForWhileTheTransactionsAreImported)
{
    serve(full);
    const cWalletOwner owner = owners().value(0);
    struct KindCase { RetrievalKind kind; const char* journalPath; };
    const KindCase cases[] = {{RetrievalKind::Personal, "/char/WalletJournal.xml.aspx"},
                              {RetrievalKind::Corporation, "/corp/WalletJournal.xml.aspx"}};
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.journalPath);
        server->clearRequestLog();
        auto firstJournalPages = [&] {
            int n = 0;
            for (const auto& r : server->requestLog())
                n += r.path == c.journalPath && r.params.find("fromID=0") != std::string::npos
                             && (c.kind == RetrievalKind::Personal || r.params.find("accountKey=1000") != std::string::npos)
                         ? 1
                         : 0;
            return n;
        };
        // At the first transaction row: has the server answered the journal's first page?
        // (It logs a request once answered; give it time.)
        bool askedBeforeImport = false;
        bool firstRow = true;
        cRetrievalCallbacks cb;
        cb.wtCount = [&](const cProgress& p) {
            if (p.kind != cProgress::Kind::Row || !std::exchange(firstRow, false))
                return;
            for (int waited = 0; waited < 5000 && !askedBeforeImport; waited += 10) {
                askedBeforeImport = firstJournalPages() == 1;
                if (!askedBeforeImport)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        };
        const cRetrievalResult r = RetrieveCharacterData(owner, c.kind, cb);
        EXPECT_FALSE(r.failed()) << r.failures.join(u'\n').toStdString();
        EXPECT_FALSE(firstRow);
        EXPECT_TRUE(askedBeforeImport);
        // The journal's walk took the answer over instead of asking again.
        EXPECT_EQ(firstJournalPages(), 1);
        EXPECT_GT(r.journalAdded, 0);
    }
}

TEST_F(WalletSim, AnAnswerAskingForAPauseStopsTheRetrievalUntilTheTimeItNames)
{
    serve(full);
    const cWalletOwner owner = owners().value(0);
    struct PauseCase { int code; bool stops; };
    const PauseCase cases[] = {{221, false}, {903, true}, {904, true}};
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(c.code);
        env.exec(QStringLiteral("DELETE FROM mvnav_tXMLCache;"));
        server->clearRequestLog();
        tv::sim::FaultRule rule;
        rule.path = "/corp/WalletTransactions.xml.aspx";
        rule.kind = tv::sim::FaultKind::ApiError;
        rule.apiErrorCode = c.code;
        rule.httpStatus = 200;
        rule.times = 1;
        server->addFault(rule);
        const cRetrievalResult r = RetrieveCharacterData(owner, RetrievalKind::Corporation);
        server->clearFaults();
        EXPECT_EQ(r.stopped, c.stops);
        if (!c.stops) {
            // Only the failed division is missing; the others and the journal were asked for.
            EXPECT_EQ(r.failures.size(), 1);
            EXPECT_GE(walletRequests(), 14);
            continue;
        }
        // Nothing after the answer was asked for: no other division, no journal.
        EXPECT_EQ(walletRequests(), 1);
        ASSERT_EQ(r.failures.size(), 1) << r.failures.join(u'\n').toStdString();
        EXPECT_TRUE(r.failures[0].startsWith(QStringLiteral("Wallet transactions: ")));
        EXPECT_TRUE(r.stopMessage.contains(QStringLiteral("API error %1").arg(c.code))) << r.stopMessage.toStdString();
        EXPECT_TRUE(r.stopMessage.contains(QStringLiteral("retry after"))) << r.stopMessage.toStdString();
        EXPECT_TRUE(env.ui.statusTexts.contains(r.stopMessage));
        // The error page's cache time (an hour) is the pause.
        const QDateTime until = cEVEAPICore::StopAskingUntil(env.app->EVEApiBaseURL);
        EXPECT_NEAR(double(QDateTime::currentDateTimeUtc().secsTo(until)), 3600.0, 120.0);

        // Within the pause no retrieval sends a request.
        const size_t before = server->requestLog().size();
        const cRetrievalResult again = RetrieveCharacterData(owner, RetrievalKind::Personal);
        EXPECT_TRUE(again.stopped);
        EXPECT_EQ(server->requestLog().size(), before);

        cEVEAPICore::ForgetStopAsking();
        const cRetrievalResult later = RetrieveCharacterData(owner, RetrievalKind::Corporation);
        EXPECT_FALSE(later.stopped);
        EXPECT_TRUE(later.failures.isEmpty()) << later.failures.join(u'\n').toStdString();
    }
}
