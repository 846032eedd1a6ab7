// The wallets over ESI against the simulator: the same world retrieved over XML and over ESI
// gives the same rows; paging, the page cache with ETag/304, every fault mode cutting a walk,
// the error-limit back-off, missing permissions and unknown journal reference types.

#include "EsiWalletEnv.h"

#include "db/XMLCacheTable.h"
#include "model/EsiListPages.h"
#include "model/EsiWallet.h"

#include <gtest/gtest.h>
#include <QStringList>

namespace {

using tv::test::EsiWalletEnv;
using tv::test::kCharWalletScope;
using tv::test::kCorpWalletScope;

// Columns one source lacks: ESI does not say which corporation member traded, and its
// broker's fee entries carry no argument id (the XML journal gives 1). Each is compared
// everywhere except in the rows named by the condition.
struct Lacking {
    const char* table;
    const char* column;
    const char* rowsWhere;
};
constexpr Lacking kLacking[] = {
    {"mvnav_tWalletTransactions", "CharacterID", "CharOrCorp = 2"},
    {"mvnav_tWalletTransactions", "CharacterName", "CharOrCorp = 2"},
    {"mvnav_tWalletJournal", "argID1", "refTypeID = 46"},
};

// Every stored row of the table as text, sorted, without the row id and the import time.
QStringList tableRows(tv::db::Connection& con, const char* table)
{
    QStringList columns;
    tv::db::Statement info = con.prepare(QStringLiteral("PRAGMA table_info(%1);").arg(QLatin1String(table)));
    while (info.step()) {
        const QString name = info.text(1);
        if (name == QLatin1String("ID") || name == QLatin1String("DateImported"))
            continue;
        QString expr = u'"' + name + u'"';
        for (const Lacking& l : kLacking)
            if (QLatin1String(l.table) == QLatin1String(table) && QLatin1String(l.column) == name)
                expr = QStringLiteral("CASE WHEN %1 THEN NULL ELSE %2 END").arg(QLatin1String(l.rowsWhere), expr);
        columns.append(expr);
    }
    QStringList rows;
    tv::db::Statement s = con.prepare(QStringLiteral("SELECT %1 FROM %2;").arg(columns.join(u','), QLatin1String(table)));
    while (s.step()) {
        QStringList values;
        for (int i = 0; i < s.columnCount(); ++i)
            values.append(s.text(i));
        rows.append(values.join(u'|'));
    }
    rows.sort();
    return rows;
}

qint64 count(tv::db::Connection& con, const QString& sql) { return con.scalarInt(sql).value_or(-1); }

std::shared_ptr<const tv::sim::World> makeWorld(int transactions = 2700, int corpTransactions = 300)
{
    tv::sim::WorldOptions o;
    o.seed = 41;
    o.accounts = 1;
    o.charactersPerAccount = 2;
    // More than one ESI page (2500 rows) for the personal wallet and its journal.
    o.transactionsPerCharacter = transactions;
    o.corpTransactionsPerCorporation = corpTransactions;
    return std::make_shared<const tv::sim::World>(tv::sim::World::Generate(o));
}

const tv::sim::Wallet& personalWallet(const EsiWalletEnv& e, int character = 0)
{
    return e.world->characterWallet(character);
}

std::string transactionsPath(const EsiWalletEnv& e, int character = 0)
{
    return "/latest/characters/" + std::to_string(e.world->characters[size_t(character)].characterID) + "/wallet/transactions/";
}

std::string journalPath(const EsiWalletEnv& e, int character = 0)
{
    return "/latest/characters/" + std::to_string(e.world->characters[size_t(character)].characterID) + "/wallet/journal/";
}

TEST(EsiWallets, GiveTheRowsOfTheXmlRetrievalForACharacterAndItsCorporation)
{
    EsiWalletEnv e(makeWorld());
    e.signIn(0, {kCharWalletScope, kCorpWalletScope});
    const cWalletOwner owner = e.owner(0);
    for (RetrievalKind kind : {RetrievalKind::Personal, RetrievalKind::Corporation}) {
        SCOPED_TRACE(kind == RetrievalKind::Personal ? "personal" : "corporation");
        const cRetrievalResult xml = e.retrieveXml(owner, kind);
        EXPECT_TRUE(xml.failures.isEmpty()) << xml.failures.join(u'\n').toStdString();
        const cRetrievalResult esi = e.retrieveEsi(owner, kind);
        EXPECT_TRUE(esi.failures.isEmpty()) << esi.failures.join(u'\n').toStdString();
        EXPECT_TRUE(esi.transactionsRun);
        EXPECT_TRUE(esi.journalRun);
        EXPECT_EQ(esi.transactionsAdded, xml.transactionsAdded);
        EXPECT_EQ(esi.journalAdded, xml.journalAdded);
    }
    const auto& wallet = personalWallet(e);
    const qint64 corpTransactions = [&] {
        qint64 n = 0;
        for (int key = 1000; key <= 1006; ++key)
            n += qint64(e.world->corporationWallet(e.world->characters[0].corporation, key).transactions.size());
        return n;
    }();
    ASSERT_EQ(count(e.esiDb.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")),
              qint64(wallet.transactions.size()) + corpTransactions);
    for (const char* table : {"mvnav_tWalletTransactions", "mvnav_tWalletJournal"}) {
        SCOPED_TRACE(table);
        const QStringList xmlRows = tableRows(e.env.con(), table);
        const QStringList esiRows = tableRows(e.esiDb.con(), table);
        ASSERT_EQ(esiRows.size(), xmlRows.size());
        for (qsizetype i = 0; i < xmlRows.size(); ++i)
            ASSERT_EQ(esiRows[i].toStdString(), xmlRows[i].toStdString()) << "row " << i;
    }
    // The names came from the look-up, the sales tax from the journal.
    EXPECT_GT(count(e.esiDb.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions WHERE ClientName <> '';")), 0);
    EXPECT_GT(count(e.esiDb.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions WHERE SalesTax > 0;")), 0);
}

TEST(EsiWallets, WalkEveryPageAndReportProgressAsTheXmlImport)
{
    EsiWalletEnv e(makeWorld());
    e.signIn(0, {kCharWalletScope});
    std::vector<std::pair<cProgress::Kind, int>> wt;
    int wjRows = 0;
    int shownRows = 0;
    cRetrievalCallbacks cb;
    cb.wtCount = [&](const cProgress& p) {
        if (p.kind != cProgress::Kind::Row)
            wt.emplace_back(p.kind, p.value);
    };
    cb.wjCount = [&](const cProgress& p) { wjRows += p.kind == cProgress::Kind::Row ? 1 : 0; };
    cb.progress = [&](const cProgress& p) { shownRows += p.kind == cProgress::Kind::Row ? 1 : 0; };
    const cRetrievalResult r = e.retrieveEsi(e.owner(0), RetrievalKind::Personal, cb);
    ASSERT_TRUE(r.failures.isEmpty()) << r.failures.join(u'\n').toStdString();

    const auto& wallet = personalWallet(e);
    const int txPages = int((wallet.transactions.size() + 2499) / 2500);
    const int wjPages = int((wallet.journal.size() + 2499) / 2500);
    ASSERT_GE(txPages, 2);
    ASSERT_GE(wjPages, 2);
    EXPECT_EQ(r.transactionPages, txPages);
    EXPECT_EQ(r.journalPages, wjPages);
    EXPECT_EQ(r.transactionsAdded, qint64(wallet.transactions.size()));
    EXPECT_EQ(r.journalAdded, qint64(wallet.journal.size()));
    std::vector<std::pair<cProgress::Kind, int>> expected{{cProgress::Kind::Start, 0}, {cProgress::Kind::Wallet, 1000}};
    for (int p = 1; p <= txPages; ++p)
        expected.emplace_back(cProgress::Kind::Page, p);
    EXPECT_EQ(wt, expected);
    EXPECT_EQ(wjRows, int(wallet.journal.size()));
    EXPECT_GT(shownRows, 0);

    // Transactions walk back with from_id below the last page's oldest row; the journal by page.
    const auto tx = e.esiRequests("/wallet/transactions/");
    ASSERT_EQ(int(tx.size()), txPages);
    EXPECT_EQ(tx[0].first.find("from_id"), std::string::npos);
    EXPECT_NE(tx[1].first.find("from_id="), std::string::npos);
    const auto wj = e.esiRequests("/wallet/journal/");
    ASSERT_EQ(int(wj.size()), wjPages);
    EXPECT_NE(wj.back().first.find("page=" + std::to_string(wjPages)), std::string::npos);
}

TEST(EsiWallets, AskNothingWhileCachedAndStoreNothingNewAfterNotModified)
{
    EsiWalletEnv e(makeWorld(600, 100));
    e.signIn(0, {kCharWalletScope});
    const cWalletOwner owner = e.owner(0);
    ASSERT_TRUE(e.retrieveEsi(owner, RetrievalKind::Personal).failures.isEmpty());
    const QStringList before = tableRows(e.esiDb.con(), "mvnav_tWalletTransactions") + tableRows(e.esiDb.con(), "mvnav_tWalletJournal");

    // Within the cache time: no request at all.
    e.server->clearRequestLog();
    cRetrievalResult r = e.retrieveEsi(owner, RetrievalKind::Personal);
    EXPECT_TRUE(r.failures.isEmpty());
    for (const auto& [path, status] : e.esiRequests())
        ADD_FAILURE() << "asked for " << path << " (" << status << ")";

    // After it: the first pages are asked for with their ETag and answer 304.
    // Two hours later on both sides.
    cXMLCacheFile::SetClock([] { return QDateTime::currentDateTime().addSecs(2 * 3600); });
    e.server->setFixedNow(QDateTime::currentSecsSinceEpoch() + 2 * 3600);
    e.server->clearRequestLog();
    r = e.retrieveEsi(owner, RetrievalKind::Personal);
    EXPECT_TRUE(r.failures.isEmpty()) << r.failures.join(u'\n').toStdString();
    const auto asked = e.esiRequests();
    std::vector<int> statuses;
    for (const auto& [path, status] : asked)
        statuses.push_back(status);
    // The transactions' and the journal's first page; the access token was refreshed first, as
    // two hours later it had expired.
    EXPECT_EQ(statuses, (std::vector<int>{403, 304, 304}));
    EXPECT_EQ(r.transactionsAdded, 0);
    EXPECT_EQ(r.journalAdded, 0);
    EXPECT_EQ(r.transactionPages + r.journalPages, 0);
    EXPECT_EQ(tableRows(e.esiDb.con(), "mvnav_tWalletTransactions") + tableRows(e.esiDb.con(), "mvnav_tWalletJournal"), before);

    // The 304 made the pages valid again: the next run asks nothing.
    e.server->clearRequestLog();
    EXPECT_TRUE(e.retrieveEsi(owner, RetrievalKind::Personal).failures.isEmpty());
    for (const auto& [path, status] : e.esiRequests())
        ADD_FAILURE() << "asked again for " << path << " (" << status << ")";
}

// Every fault mode of the simulator on the second page of a walk: the walk fails with a
// clear text, nothing of the page is stored, and the next retrieval fetches the walk in full
// (its first page again, without an ETag) and completes it.
TEST(EsiWallets, AWalkCutByAFaultKeepsNoPartialPageAndIsFetchedInFullNextTime)
{
    using tv::sim::FaultKind;
    struct Case {
        const char* name;
        FaultKind kind;
        int status;
        bool journal;
        const char* failureHas;
    };
    const Case cases[] = {
        {"server error", FaultKind::HttpStatus, 503, false, "HTTP 503"},
        {"API error as status", FaultKind::ApiError, 500, true, "HTTP 500"},
        {"not found", FaultKind::HttpStatus, 404, false, "HTTP 404"},
        {"truncated", FaultKind::TruncatedXml, 200, true, "not complete JSON"},
        {"empty body", FaultKind::EmptyBody, 200, false, "not complete JSON"},
        {"html body", FaultKind::HtmlBody, 200, true, "not complete JSON"},
        {"connection reset", FaultKind::ConnectionReset, 200, false, "after"},
        {"deep nesting", FaultKind::DeepNesting, 200, true, ""},
        {"repeated page", FaultKind::RepeatPage, 200, false, "repeated"},
        {"repeated journal page", FaultKind::RepeatPage, 200, true, "repeated"},
    };
    const auto world = makeWorld();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EsiWalletEnv e(world);
        e.signIn(0, {kCharWalletScope});
        const cWalletOwner owner = e.owner(0);
        tv::sim::FaultRule rule;
        rule.path = c.journal ? journalPath(e) : transactionsPath(e);
        rule.kind = c.kind;
        rule.httpStatus = c.status;
        rule.depth = 5000;
        rule.after = 1;
        e.server->addFault(rule);

        const cRetrievalResult cut = e.retrieveEsi(owner, RetrievalKind::Personal);
        ASSERT_EQ(cut.failures.size(), 1) << cut.failures.join(u'\n').toStdString();
        const QString failure = cut.failures.first();
        EXPECT_TRUE(failure.startsWith(c.journal ? QStringLiteral("Wallet journal: ") : QStringLiteral("Wallet transactions: ")))
            << failure.toStdString();
        EXPECT_TRUE(failure.contains(QLatin1String(c.failureHas))) << failure.toStdString();
        const char* table = c.journal ? "mvnav_tWalletJournal" : "mvnav_tWalletTransactions";
        // The first page only: 2500 rows, nothing of the faulty one.
        EXPECT_EQ(count(e.esiDb.con(), QStringLiteral("SELECT COUNT(*) FROM %1;").arg(QLatin1String(table))), 2500);
        EXPECT_EQ(c.journal ? cut.journalPages : cut.transactionPages, 1);

        e.server->clearFaults();
        e.server->clearRequestLog();
        const cRetrievalResult again = e.retrieveEsi(owner, RetrievalKind::Personal);
        EXPECT_TRUE(again.failures.isEmpty()) << again.failures.join(u'\n').toStdString();
        const auto& wallet = personalWallet(e);
        EXPECT_EQ(count(e.esiDb.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")),
                  qint64(wallet.transactions.size()));
        EXPECT_EQ(count(e.esiDb.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal;")), qint64(wallet.journal.size()));
        const auto walk = e.esiRequests(c.journal ? "/wallet/journal/" : "/wallet/transactions/");
        ASSERT_GE(walk.size(), 2u);
        EXPECT_EQ(walk.front().second, 200) << "the first page again, in full";
    }
}

// The wallet walks keep their pages in the page cache the owner lists use: while a walk is
// unfinished its stored pages are pending (expired, not reused, asked for without an ETag);
// once it completes every page is valid and read back from the cache as it was received.
TEST(EsiWallets, WalkPagesArePendingUntilTheWalkCompletesThenValidInTheSharedPageCache)
{
    EsiWalletEnv e(makeWorld());
    e.signIn(0, {kCharWalletScope});
    const cWalletOwner owner = e.owner(0);
    tv::sim::FaultRule rule;
    rule.path = transactionsPath(e);
    rule.httpStatus = 503;
    rule.after = 1;
    e.server->addFault(rule);
    ASSERT_EQ(e.retrieveEsi(owner, RetrievalKind::Personal).failures.size(), 1);

    const QString firstPath = QString::fromStdString(transactionsPath(e));
    const QString key = e.client->BaseURL() + firstPath;
    tv::db::Connection& con = e.esiDb.con();
    struct Row {
        qint64 importFile;
        QDateTime until;
        QString text;
    };
    auto rowsOf = [&](tv::api::QueryType type) {
        std::vector<Row> rows;
        tv::db::Statement s = con.prepare(QStringLiteral("SELECT ImportFile, DateCachedUntil, XMLFile FROM mvnav_tXMLCache WHERE XMLQueryType = ?;"));
        s.bind(1, tv::api::Stored(type));
        while (s.step())
            rows.push_back({s.integer(0), s.dateTime(1), tv::db::XMLCachePageText(s, 2)});
        return rows;
    };
    std::vector<Row> cut = rowsOf(tv::api::QueryType::EsiCharTransactions);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].importFile, 1);
    EXPECT_LT(cut[0].until, cXMLCacheFile::Now());
    EXPECT_TRUE(cut[0].text.startsWith(QStringLiteral("ETag: \""))) << cut[0].text.left(80).toStdString();

    // The pending page is asked for again (not reused from the cache, and in full: no 304).
    e.server->clearFaults();
    e.server->clearRequestLog();
    tv::model::cEsiCachedPage page;
    QString failure;
    ASSERT_TRUE(tv::model::EsiFetchPage(con, *e.client, firstPath, tv::api::QueryType::EsiCharTransactions, page, failure))
        << failure.toStdString();
    EXPECT_TRUE(page.Fresh());
    ASSERT_EQ(e.esiRequests("/wallet/transactions/").size(), 1u);
    EXPECT_EQ(e.esiRequests("/wallet/transactions/").front().second, 200);

    ASSERT_TRUE(e.retrieveEsi(owner, RetrievalKind::Personal).failures.isEmpty());
    for (tv::api::QueryType type : {tv::api::QueryType::EsiCharTransactions, tv::api::QueryType::EsiCharJournal}) {
        const std::vector<Row> rows = rowsOf(type);
        EXPECT_EQ(rows.size(), 2u) << tv::api::Stored(type);
        for (const Row& r : rows) {
            EXPECT_EQ(r.importFile, 0);
            EXPECT_GE(r.until, cXMLCacheFile::Now());
            EXPECT_TRUE(r.text.startsWith(QStringLiteral("ETag: \""))) << r.text.left(80).toStdString();
        }
    }
    e.server->clearRequestLog();
    ASSERT_TRUE(tv::model::EsiFetchPage(con, *e.client, firstPath, tv::api::QueryType::EsiCharTransactions, page, failure))
        << failure.toStdString();
    EXPECT_TRUE(page.fromCache);
    EXPECT_EQ(page.url, key);
    EXPECT_FALSE(page.etag.isEmpty());
    int rows = 0;
    for (tv::model::cEsiJsonRows r(page.body); r.Next();)
        ++rows;
    EXPECT_EQ(rows, 2500);
    EXPECT_TRUE(e.esiRequests().empty());
}

TEST(EsiWallets, BackOffBeforeTheErrorLimitIsReached)
{
    EsiWalletEnv e(makeWorld(600, 100));
    e.signIn(0, {kCharWalletScope});
    e.server->setEsiErrorLimit(12, 60);
    tv::sim::FaultRule rule;
    rule.path = transactionsPath(e);
    rule.httpStatus = 502;
    rule.times = 3; // 9 errors left: below the client's floor of 10
    e.server->addFault(rule);
    const cRetrievalResult r = e.retrieveEsi(e.owner(0), RetrievalKind::Personal);
    EXPECT_TRUE(r.failures.isEmpty()) << r.failures.join(u'\n').toStdString();
    // A pause until the error window ends (seconds, not the test's 1 ms back-off), and the
    // server never had to answer 420.
    EXPECT_TRUE(std::any_of(e.pauses.begin(), e.pauses.end(), [](int ms) { return ms >= 1000; }));
    for (const auto& [path, status] : e.esiRequests())
        EXPECT_NE(status, 420) << path;
    EXPECT_EQ(count(e.esiDb.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")),
              qint64(personalWallet(e).transactions.size()));
}

TEST(EsiWallets, ASignInWithoutTheCorporationPermissionIsReportedOncePerStep)
{
    EsiWalletEnv e(makeWorld(600, 100));
    e.signIn(0, {kCharWalletScope});
    const cRetrievalResult r = e.retrieveEsi(e.owner(0), RetrievalKind::Corporation);
    ASSERT_EQ(r.failures.size(), 2) << r.failures.join(u'\n').toStdString();
    EXPECT_TRUE(r.failures[0].startsWith(QStringLiteral("Wallet transactions: ESI refused"))) << r.failures[0].toStdString();
    EXPECT_TRUE(r.failures[1].startsWith(QStringLiteral("Wallet journal: ESI refused"))) << r.failures[1].toStdString();
    // The other divisions need the same permission: not asked for.
    EXPECT_EQ(e.esiRequests("/wallets/").size(), 2u);
    EXPECT_EQ(count(e.esiDb.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), 0);
}

TEST(EsiWallets, AnotherCorporationsWalletIsRefused)
{
    tv::sim::WorldOptions o;
    o.seed = 43;
    o.accounts = 2; // a corporation each
    o.charactersPerAccount = 1;
    o.transactionsPerCharacter = 100;
    o.corpTransactionsPerCorporation = 50;
    EsiWalletEnv e(std::make_shared<const tv::sim::World>(tv::sim::World::Generate(o)));
    e.signIn(0, {kCharWalletScope, kCorpWalletScope});
    cWalletOwner owner = e.owner(0);
    const cWalletOwner other = e.owner(1);
    ASSERT_NE(owner.EVECorpID, other.EVECorpID);
    owner.EVECorpID = other.EVECorpID;
    const cRetrievalResult r = e.retrieveEsi(owner, RetrievalKind::Corporation);
    ASSERT_EQ(r.failures.size(), 2);
    EXPECT_TRUE(r.failures[0].contains(QLatin1String("HTTP 403: Character is not in the corporation"))) << r.failures[0].toStdString();
    EXPECT_EQ(count(e.esiDb.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), 0);
}

TEST(EsiWallets, KeepJournalEntriesOfUnknownReferenceTypes)
{
    // The simulator names a type it does not know "unknown".
    auto w = std::make_shared<tv::sim::World>(*makeWorld(600, 100));
    auto& journal = w->wallets[size_t(w->characters[0].wallet)].journal;
    const std::int64_t oddRef = journal[journal.size() / 2].refID;
    journal[journal.size() / 2].refTypeID = 9999;
    EsiWalletEnv e(w);
    e.signIn(0, {kCharWalletScope});
    const cRetrievalResult r = e.retrieveEsi(e.owner(0), RetrievalKind::Personal);
    EXPECT_TRUE(r.failures.isEmpty()) << r.failures.join(u'\n').toStdString();
    const int unknown = tv::model::EsiUnknownRefTypeID(QStringLiteral("unknown"));
    EXPECT_GE(unknown, tv::model::EsiUnknownRefTypeBase);
    EXPECT_EQ(count(e.esiDb.con(), QStringLiteral("SELECT refTypeID FROM mvnav_tWalletJournal WHERE refID = %1;").arg(oddRef)), unknown);
    EXPECT_EQ(count(e.esiDb.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tRefType WHERE refTypeID = %1 AND refTypeName = 'unknown';")
                                     .arg(unknown)),
              1);
    EXPECT_EQ(count(e.esiDb.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal;")), qint64(journal.size()));
}

// Without the XML list of reference types the journal window still shows names: ESI's, made
// readable; a name the database already holds (the downloaded list's) stays.
TEST(EsiWallets, ReferenceTypesWithoutAStoredNameGetEsisName)
{
    EsiWalletEnv e(makeWorld(600, 100));
    tv::db::Connection& con = e.esiDb.con();
    ASSERT_TRUE(con.exec(QStringLiteral("DELETE FROM mvnav_tRefType;")));
    ASSERT_TRUE(con.exec(QStringLiteral("INSERT INTO mvnav_tRefType (refTypeID, refTypeName) VALUES (54, 'Tax');")));
    e.signIn(0, {kCharWalletScope});
    const cRetrievalResult r = e.retrieveEsi(e.owner(0), RetrievalKind::Personal);
    EXPECT_TRUE(r.failures.isEmpty()) << r.failures.join(u'\n').toStdString();
    EXPECT_EQ(con.scalarText(QStringLiteral("SELECT refTypeName FROM mvnav_tRefType WHERE refTypeID = 2;")).value_or(QString()),
              QStringLiteral("Market Transaction"));
    EXPECT_EQ(con.scalarText(QStringLiteral("SELECT refTypeName FROM mvnav_tRefType WHERE refTypeID = 54;")).value_or(QString()),
              QStringLiteral("Tax"));
    // Every type the stored entries use has a name.
    EXPECT_EQ(count(con, QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal j LEFT JOIN mvnav_tRefType t ON t.refTypeID = j.refTypeID "
                                        "WHERE t.refTypeID IS NULL;")),
              0);
    EXPECT_EQ(tv::model::EsiRefTypeDisplayName(QStringLiteral("brokers_fee")), QStringLiteral("Brokers Fee"));
}

TEST(EsiWallets, DeeperPagesOfAWalkAreTheOnesThePruningMayDrop)
{
    const std::pair<const char*, bool> keys[] = {
        {"https://esi.example/latest/characters/5/wallet/transactions/", false},
        {"https://esi.example/latest/characters/5/wallet/transactions/?from_id=4000000123", true},
        {"https://esi.example/latest/characters/5/wallet/transactions/?from_id=0", false},
        {"https://esi.example/latest/corporations/7/wallets/3/journal/?page=1", false},
        {"https://esi.example/latest/corporations/7/wallets/3/journal/?page=2", true},
    };
    for (const auto& [key, deeper] : keys)
        EXPECT_EQ(cXMLCacheFile::IsDeeperWalkPage(QString::fromLatin1(key)), deeper) << key;
}

TEST(EsiNames, AnIdEsiDoesNotKnowLeavesTheOthersNamed)
{
    EsiWalletEnv e(makeWorld(600, 100));
    e.signIn(0, {kCharWalletScope});
    const auto& c = e.world->characters[1];
    const qint64 corp = e.world->corporations[0].corporationID;
    const qint64 system = 30000142;
    tv::model::cEsiNames names(*e.client);
    QString failure;
    ASSERT_TRUE(names.Resolve({c.characterID, 123, corp, c.characterID, 0}, failure)) << failure.toStdString();
    EXPECT_EQ(names.Name(c.characterID), QString::fromStdString(c.name));
    EXPECT_EQ(names.Name(corp), QString::fromStdString(e.world->corporations[0].name));
    EXPECT_EQ(names.Name(123), QString());
    // Each id is asked for once for the life of the look-up.
    e.server->clearRequestLog();
    ASSERT_TRUE(names.Resolve({c.characterID, 123, system}, failure));
    EXPECT_EQ(e.esiRequests("/universe/names").size(), 1u);
    EXPECT_FALSE(names.Name(system).isEmpty());

    // ESI not answering is a failure, not a row without names.
    tv::sim::FaultRule down;
    down.path = "/latest/universe/names/";
    down.httpStatus = 503;
    e.server->addFault(down);
    tv::model::cEsiNames fresh(*e.client);
    EXPECT_FALSE(fresh.Resolve({c.characterID}, failure));
    EXPECT_TRUE(failure.contains(QLatin1String("503"))) << failure.toStdString();
}

} // namespace
