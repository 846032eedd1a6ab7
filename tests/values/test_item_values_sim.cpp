// The item value calculations against the simulator's price services (in-process, on a free
// loopback port): pages of 100 types, one request per page and none again within the hour,
// the request texts, the stored figures, a failed page, pages that cannot be used, a type
// missing from its page, the own transactions' figures and a price set by hand.
#include "api/XMLCacheFile.h"
#include "model/EVECentral.h"
#include "model/EVEItemValue.h"
#include "model/EVEMetrics.h"
#include "model/EVEWalletTransactions.h"
#include "model/FactionItemValues.h"
#include "support/AppTestEnv.h"

#include "Server.h"
#include "World.h"

#include <QDir>
#include <QLocale>
#include <gtest/gtest.h>

using namespace tv::test;

namespace {

// The parse result is dereferenced directly, so this is only given literal figures such as "1500"
// or "5.5".
Money isk(const char* t)
{
    return *Money::parse(QString::fromLatin1(t));
}

// Runs one simulator server, a test application environment and an item-values object on that
// environment's connection. It points the application's three price addresses at the server.
struct Sim {
    std::unique_ptr<tv::sim::Server> server;
    AppEnv env;
    // Declared after env, so env exists before its connection is passed in.
    cEVEItemValues ivs{&env.con()};

    // pagesDir: replay recorded pages from there instead of the simulated world.
    explicit Sim(const QString& pagesDir = QString())
    {
        tv::sim::ServerOptions options;
        std::shared_ptr<const tv::sim::World> world;
        // Without a pages folder, a seeded world with one of each record is generated. With one,
        // the world stays null and the server replays the files from that folder.
        if (pagesDir.isEmpty()) {
            tv::sim::WorldOptions o;
            o.seed = 5;
            o.accounts = 1;
            o.charactersPerAccount = 1;
            o.transactionsPerCharacter = 1;
            o.corpTransactionsPerCorporation = 1;
            o.ordersPerCharacter = 1;
            o.ordersPerCorporation = 1;
            world = std::make_shared<const tv::sim::World>(tv::sim::World::Generate(o));
        } else {
            options.pagesDir = pagesDir.toStdString();
        }
        server = std::make_unique<tv::sim::Server>(world, options);
        EXPECT_TRUE(server->start());
        const QString base = QString::fromStdString(server->baseUrl());
        // Both price services use the same server and are told apart only by request path.
        env.app->ECBaseURL = base;
        env.app->EMBaseURL = base;
        env.app->FactionPriceURL = base + QStringLiteral("/api/factionprices.xml.aspx");
        env.app->TimeOutsEVECentral = cWebTimeOuts{0, 2000, 5000, 20000}; // the test machine may be busy
        env.app->TimeOutsEVEMarketdata = cWebTimeOuts{0, 2000, 5000, 20000};
    }
    // The server is stopped in the destructor body, which runs before any member is destroyed.
    ~Sim() { server->stop(); }

    void addAssets(std::initializer_list<int> typeIDs)
    {
        // Each asset's itemID is 1000000 plus its typeID; for example, type 34 gets item 1000034.
        for (int t : typeIDs)
            EXPECT_TRUE(env.exec(QStringLiteral("INSERT INTO mvnav_tAssets (itemID, typeID, quantity) VALUES (%1, %2, 1);")
                                     .arg(1000000 + t)
                                     .arg(t)));
    }
    void addAssetRange(int first, int count)
    {
        for (int i = 0; i < count; ++i)
            addAssets({first + i});
    }
    std::vector<tv::sim::RequestRecord> requests(const char* path) const
    {
        std::vector<tv::sim::RequestRecord> out;
        for (const auto& r : server->requestLog())
            if (r.path == path)
                out.push_back(r);
        return out;
    }
    qint64 count(const QString& sql) { return env.count(sql); }
    // The cached page of the query type, and its request key.
    QString cachedPage(int queryType, QString* key = nullptr)
    {
        // Finds the cached row of the query type and loads it. The calls below use 100 for EVE
        // Central and 101 for EVE Marketdata. If no row exists, the hash is empty and the expected
        // load fails.
        cXMLCacheFile cache(&env.con());
        const QString hash = env.con().scalarText(QStringLiteral("SELECT URLHash FROM mvnav_tXMLCache WHERE XMLQueryType = %1;").arg(queryType)).value_or(QString());
        EXPECT_TRUE(cache.Load(hash));
        if (key)
            *key = cache.URL;
        return cache.XMLFile;
    }
    Money value(int typeID, int source, int valueType)
    {
        // ItemValue is preset to -1 unit, so a load that leaves it untouched shows up as -1 rather
        // than a plausible price.
        cEVEItemValue iv(&env.con());
        iv.ItemValue = Money::fromUnits(-1);
        EXPECT_TRUE(iv.Load(typeID, source, valueType));
        return iv.ItemValue;
    }
    // Every stored row as text, to show that nothing changed.
    QString snapshot()
    {
        // Rows are sorted by key and include the timestamp and the hand-set flag, so equal
        // snapshots mean no row was added, removed or rewritten.
        QStringList rows;
        tv::db::Statement s = env.con().prepare(QStringLiteral(
            "SELECT typeID, ValueSource, ValueType, ItemValue, UserSet, ValueDateTime FROM mvnav_tItemValue ORDER BY 1, 2, 3;"));
        while (s.step())
            rows << QStringLiteral("%1/%2/%3=%4,%5,%6").arg(s.integer(0)).arg(s.integer(1)).arg(s.integer(2)).arg(s.int64(3)).arg(s.integer(4)).arg(s.text(5));
        return rows.join(u'\n');
    }
};

TEST(ItemValuesSim, PagesOfAHundredTypesAndNoRequestWithinTheHour)
{
    struct Case {
        int types;
        size_t pages;
    } cases[] = {{100, 1}, {101, 2}, {200, 2}};
    for (const Case& c : cases) {
        Sim sim;
        sim.addAssetRange(20000, c.types);
        sim.addAssets({20000}); // the same type twice counts once
        // Both calls return the number of distinct asset types, not the number of assets.
        EXPECT_EQ(sim.ivs.CalculateIVFromEVECentral({}, -1), c.types);
        EXPECT_EQ(sim.ivs.CalculateIVFromEVEMetrics({}), c.types);
        EXPECT_EQ(sim.requests(cEVECentral::MarketStatPath).size(), c.pages) << c.types;
        EXPECT_EQ(sim.requests(cEVEMetrics::ItemOrdersPath).size(), c.pages) << c.types;
        for (const auto& r : sim.requests(cEVECentral::MarketStatPath))
            EXPECT_EQ(r.method, "POST");
        for (const auto& r : sim.requests(cEVEMetrics::ItemOrdersPath))
            EXPECT_EQ(r.method, "GET");
        // The smallest URL of query type 101 is the first page. It lists the type ids in ascending
        // order, from 20000 to 20099.
        const QString first = sim.env.con().scalarText(QStringLiteral("SELECT MIN(URL) FROM mvnav_tXMLCache WHERE XMLQueryType = 101;")).value_or(QString());
        EXPECT_TRUE(first.startsWith(sim.env.app->EMBaseURL + "/api/item_orders2.xml?char_name=Velkarn&buysell=a&type_ids=20000,20001,"))
            << first.toStdString();
        EXPECT_TRUE(first.endsWith(",20099")) << first.toStdString();
        // Again within the hour: the pages come from the cache.
        sim.server->clearRequestLog();
        // Within the hour, both calls still return the full type count, yet the server receives no
        // request.
        EXPECT_EQ(sim.ivs.CalculateIVFromEVECentral({}, -1), c.types);
        EXPECT_EQ(sim.ivs.CalculateIVFromEVEMetrics({}), c.types);
        EXPECT_TRUE(sim.server->requestLog().empty()) << c.types;
    }
}

TEST(ItemValuesSim, RequestTextHoursAndRegionLimitInEveryLocale)
{
    const QLocale before;
    // A German default locale would write 24000 as "24.000". The request must still carry plain
    // digits.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // "24.000" would be the locale's form
    struct Case {
        int days;
        bool limit;
        int region;
        const char* params;
    } cases[] = {
        {-1, false, 10000002, "?typeid=34&typeid=35"},
        {1000, false, 10000002, "?hours=24000&typeid=34&typeid=35"},
        {2, true, 10000002, "?hours=48&typeid=34&typeid=35&regionlimit=10000002"},
        {-1, true, -1, "?typeid=34&typeid=35"},
    };
    // Hours are sent only when days is not -1; for example, 1000 days becomes 24000 hours. The
    // region limit is added only when it is switched on and the region is not -1.
    for (const Case& c : cases) {
        Sim sim;
        // The types are added in reverse order, and the request still names 34 before 35.
        sim.addAssets({35, 34});
        sim.env.app->ItemValueDoLimitRegion = c.limit;
        sim.env.app->ItemValueLimitRegion = c.region;
        EXPECT_EQ(sim.ivs.CalculateIVFromEVECentral({}, c.days), 2);
        const auto r = sim.requests(cEVECentral::MarketStatPath);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].method, "POST");
        // The request key as the cache keeps it: the parameters in the order they were sent.
        QString key;
        sim.cachedPage(100, &key);
        EXPECT_EQ(key, sim.env.app->ECBaseURL + "/api/marketstat" + QString::fromLatin1(c.params));
    }
    // The locale is restored so later tests run in the default locale.
    QLocale::setDefault(before);
}

TEST(ItemValuesSim, StoredFiguresEqualThePages)
{
    Sim sim;
    sim.addAssets({34, 35, 634, 99999}); // 99999: a type the services know no prices of
    QStringList captions;
    std::vector<int> percents;
    // Records the caption of each Start event and the value of each Share event.
    const cProgressHandler progress = [&](const cProgress& p) {
        if (p.kind == cProgress::Kind::Start)
            captions << p.text;
        else if (p.kind == cProgress::Kind::Share)
            percents.push_back(p.value);
    };
    EXPECT_EQ(sim.ivs.CalculateIVFromEVECentral(progress, -1), 4);
    EXPECT_EQ(captions, QStringList{"Updating item values for assets, source: EVE Central"});
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    // The shares never decrease and the last one is 100.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_TRUE(sim.env.ui.statusTexts.contains("Retrieving data from EVE Central ... part 1"));

    // The page as the cache keeps it, read again, gives what was stored.
    cEVECentral ec;
    const QString page = sim.cachedPage(100);
    for (int t : {34, 35, 634, 99999}) {
        ASSERT_TRUE(ec.ParseXML(page, t));
        // The nine value types run average, then median, then percentile, each for all, buy and
        // sell orders, in that order from 0 to 8.
        const Money expected[] = {ec.All.avg,    ec.Buy.avg,    ec.Sell.avg,    ec.All.median,    ec.Buy.median,
                                  ec.Sell.median, ec.All.percentile, ec.Buy.percentile, ec.Sell.percentile};
        for (int vt = 0; vt < 9; ++vt)
            EXPECT_EQ(sim.value(t, 1, vt), expected[vt]) << t << " " << vt;
    }
    // A positive buy average for 34 shows the comparison is not between empty values.
    EXPECT_GT(sim.value(34, 1, 1), Money());
    // 4 types times 9 value types gives 36. Type 99999 also gets its nine EVE Central rows.
    EXPECT_EQ(sim.count("SELECT COUNT(*) FROM mvnav_tItemValue WHERE ValueSource = 1 AND UserSet = 0"), 36);

    captions.clear();
    EXPECT_EQ(sim.ivs.CalculateIVFromEVEMetrics(progress), 4);
    EXPECT_EQ(captions, QStringList{"Updating item values for assets, source: EVE Marketdata"});
    // EVE Marketdata fills only value types 0 to 5. Types 0 and 3 are the combined average and
    // median, and 1, 2, 4 and 5 are the buy and sell figures.
    cEVEMetrics em;
    const QString orders = sim.cachedPage(101);
    for (int t : {34, 35, 634}) {
        ASSERT_TRUE(em.ParseXML(orders, t)) << t;
        EXPECT_EQ(sim.value(t, 2, 1), em.Buy.average);
        EXPECT_EQ(sim.value(t, 2, 2), em.Sell.average);
        EXPECT_EQ(sim.value(t, 2, 4), em.Buy.median);
        EXPECT_EQ(sim.value(t, 2, 5), em.Sell.median);
        EXPECT_EQ(sim.value(t, 2, 0), em.Average());
        EXPECT_EQ(sim.value(t, 2, 3), em.Median());
    }
    EXPECT_EQ(sim.count("SELECT COUNT(*) FROM mvnav_tItemValue WHERE ValueSource = 2 AND ValueType > 5"), 0);
    // No orders of the type: no rows of the source.
    EXPECT_EQ(sim.count("SELECT COUNT(*) FROM mvnav_tItemValue WHERE ValueSource = 2 AND typeID = 99999"), 0);
}

TEST(ItemValuesSim, AFailedEVECentralPageLeavesTheOthers_AFailedMarketdataPageEndsAll)
{
    Sim sim;
    sim.addAssetRange(20000, 200);
    sim.addAssets({34});
    // Type 34 plus 20000 to 20199 makes 201 types, so three pages of 100, 100 and 1. The one-time
    // 503 hits only the first page.
    tv::sim::FaultRule fail;
    fail.path = cEVECentral::MarketStatPath;
    fail.kind = tv::sim::FaultKind::HttpStatus;
    fail.httpStatus = 503;
    fail.times = 1;
    sim.server->addFault(fail);
    EXPECT_EQ(sim.ivs.CalculateIVFromEVECentral({}, -1), 101); // the second page: 100 types, the third: 1
    EXPECT_EQ(sim.requests(cEVECentral::MarketStatPath).size(), 3u);
    EXPECT_TRUE(sim.env.ui.statusTexts.contains("Unable to retrieve EVE Central data: part 1"));
    EXPECT_TRUE(sim.env.ui.statusTexts.contains("HTTP Error: 503, Service Unavailable"));
    EXPECT_TRUE(sim.env.allLogText().contains("Unable to retrieve EVE Central data (URL, Param String): "));
    // Page 1 (34, 20000..20098) failed; pages 2 (20099..20198) and 3 (20199) were stored.
    EXPECT_EQ(sim.count("SELECT COUNT(*) FROM mvnav_tItemValue WHERE typeID < 20099"), 0);
    EXPECT_EQ(sim.count("SELECT COUNT(DISTINCT typeID) FROM mvnav_tItemValue"), 101);
    EXPECT_EQ(sim.count("SELECT COUNT(*) FROM mvnav_tItemValue WHERE typeID = 20199"), 9);

    // The same rule is moved to the Marketdata path. There, the first failed page ends the whole
    // run, returns -1 and leaves every row as it was.
    fail.path = cEVEMetrics::ItemOrdersPath;
    sim.server->addFault(fail);
    const QString before = sim.snapshot();
    EXPECT_EQ(sim.ivs.CalculateIVFromEVEMetrics({}), -1);
    EXPECT_EQ(sim.requests(cEVEMetrics::ItemOrdersPath).size(), 1u);
    EXPECT_EQ(sim.env.ui.statusTexts.last(), "Unable to retrieve EVE Marketdata data.");
    EXPECT_EQ(sim.snapshot(), before);
}

TEST(ItemValuesSim, ATypeWhoseRowsCannotAllBeWrittenKeepsItsOldRows_ItsPageGoesOn)
{
    Sim sim;
    sim.addAssets({34, 35, 634}); // one page
    // Setting the price by hand writes twelve rows for type 35. Six of them, in source 0, are
    // still marked as hand-set after the later successful run.
    ASSERT_TRUE(sim.ivs.SetIVForTypeID(35, isk("1500")));
    auto rowsOf = [&](int typeID) {
        QStringList rows;
        tv::db::Statement s = sim.env.con().prepare(QStringLiteral(
            "SELECT ValueSource, ValueType, ItemValue, UserSet, ValueDateTime FROM mvnav_tItemValue WHERE typeID = ? ORDER BY 1, 2;"));
        s.bind(1, typeID);
        while (s.step())
            rows << QStringLiteral("%1/%2=%3,%4,%5").arg(s.integer(0)).arg(s.integer(1)).arg(s.int64(2)).arg(s.integer(3)).arg(s.text(4));
        return rows;
    };
    const QStringList hand35 = rowsOf(35);
    ASSERT_EQ(hand35.size(), 12);
    // The database refuses one row of each of two types: an update half way through 35's
    // rows, an insert near the end of 634's.
    ASSERT_TRUE(sim.env.exec(QStringLiteral(
        "CREATE TRIGGER refuse35 BEFORE UPDATE ON mvnav_tItemValue WHEN NEW.typeID = 35 AND NEW.ValueType = 4 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
        "CREATE TRIGGER refuse634 BEFORE INSERT ON mvnav_tItemValue WHEN NEW.typeID = 634 AND NEW.ValueType = 7 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;")));
    EXPECT_EQ(sim.ivs.CalculateIVFromEVECentral({}, -1), 3);
    EXPECT_EQ(rowsOf(35), hand35);
    EXPECT_TRUE(rowsOf(634).isEmpty());
    EXPECT_EQ(sim.count("SELECT COUNT(*) FROM mvnav_tItemValue WHERE typeID = 34 AND ValueSource = 1 AND UserSet = 0"), 9);
    EXPECT_TRUE(sim.env.allLogText().contains("refused"));

    // Once the rows can be written, the same page (from the cache) updates the rows there
    // and adds the missing ones, one row per key.
    ASSERT_TRUE(sim.env.exec(QStringLiteral("DROP TRIGGER refuse35; DROP TRIGGER refuse634;")));
    EXPECT_EQ(sim.ivs.CalculateIVFromEVECentral({}, -1), 3);
    EXPECT_EQ(sim.requests(cEVECentral::MarketStatPath).size(), 1u);
    // 3 types times 9 value types gives 27. The page came from the cache, since the server saw
    // only the first request.
    EXPECT_EQ(sim.count("SELECT COUNT(*) FROM mvnav_tItemValue WHERE ValueSource = 1 AND UserSet = 0"), 27);
    EXPECT_EQ(sim.count("SELECT COUNT(*) FROM mvnav_tItemValue WHERE typeID = 35 AND ValueSource = 0 AND UserSet = 1"), 6);
    // Counts key groups with more than one row, so zero means no key was stored twice.
    EXPECT_EQ(sim.count("SELECT COUNT(*) FROM (SELECT 1 FROM mvnav_tItemValue GROUP BY typeID, ValueSource, ValueType "
                        "HAVING COUNT(*) > 1)"),
              0);
}

TEST(ItemValuesSim, UnusablePagesChangeNoPriceAndSayWhy)
{
    struct Case {
        const char* name;
        tv::sim::FaultKind kind;
        const char* status; // the status text shown, EVE Central / EVE Marketdata
    } cases[] = {
        {"html", tv::sim::FaultKind::HtmlBody, "API Error: the page is not"},
        {"empty", tv::sim::FaultKind::EmptyBody, "API Error: Server returned an empty page"},
        {"truncated", tv::sim::FaultKind::TruncatedXml, "API Error: the page is not well-formed XML"},
        {"http", tv::sim::FaultKind::HttpStatus, "HTTP Error: 500, Internal Server Error"},
    };
    for (const Case& c : cases) {
        Sim sim;
        sim.addAssets({34, 35});
        ASSERT_TRUE(sim.ivs.SetIVForTypeID(34, isk("1500")));
        const QString before = sim.snapshot();
        // No path is set, so the fault applies to both services' requests.
        tv::sim::FaultRule fault;
        fault.kind = c.kind;
        sim.server->addFault(fault);
        // EVE Central reports 0 types taken, while EVE Marketdata reports -1. Neither caches the
        // page nor changes any row.
        EXPECT_EQ(sim.ivs.CalculateIVFromEVECentral({}, -1), 0) << c.name;
        EXPECT_EQ(sim.ivs.CalculateIVFromEVEMetrics({}), -1) << c.name;
        EXPECT_EQ(sim.snapshot(), before) << c.name;
        EXPECT_EQ(sim.count("SELECT COUNT(*) FROM mvnav_tXMLCache"), 0) << c.name;
        const QStringList& shown = sim.env.ui.statusTexts;
        const QString status = QString::fromLatin1(c.status);
        // One status must come from each source: the EVE Central one without "Marketdata", and the
        // Marketdata one without "EVE Central".
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const QString& s) { return s.contains(status) && !s.contains("Marketdata"); }))
            << c.name << ": " << shown.join(" | ").toStdString();
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const QString& s) { return s.contains(status) && !s.contains("EVE Central"); }))
            << c.name;
        const QString log = sim.env.allLogText();
        EXPECT_TRUE(log.contains(status)) << c.name;
        EXPECT_TRUE(log.contains("URL: " + sim.env.app->ECBaseURL + "/api/marketstat")) << c.name;
    }
}

// The real EVE Central page served by the simulator's replay: it names type 34 only.
struct RecordedPage {
    TempDir dir;
    // Writes the text as api/marketstat.xml in a temporary folder, which Sim passes to the server
    // as its pages folder.
    explicit RecordedPage(const QString& text)
    {
        EXPECT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("api")));
        EXPECT_TRUE(WriteTextFile(dir.file(QStringLiteral("api/marketstat.xml")), text));
    }
};

TEST(ItemValuesSim, ATypeMissingFromThePageKeepsItsHandSetPrice)
{
    RecordedPage page(ReadTextFile(QStringLiteral(TV_PRICE_PAGE_SAMPLE)));
    Sim sim(page.dir.path());
    sim.addAssets({34, 35});
    ASSERT_TRUE(sim.ivs.SetIVForTypeID(35, isk("1500")));
    // Both types are counted, though the page names only 34.
    EXPECT_EQ(sim.ivs.CalculateIVFromEVECentral({}, -1), 2);
    // The real page's figures, exactly.
    const char* expected[] = {"6.56", "5.78", "7.43", "6.14", "6.00", "6.64", "4.18", "6.14", "6.15"};
    for (int vt = 0; vt < 9; ++vt)
        EXPECT_EQ(sim.value(34, 1, vt), isk(expected[vt])) << vt;
    // Type 35: still the twelve rows set by hand.
    EXPECT_EQ(sim.count("SELECT COUNT(*) FROM mvnav_tItemValue WHERE typeID = 35 AND UserSet = 1 AND ItemValue = 15000000"), 12);
    EXPECT_EQ(sim.count("SELECT COUNT(*) FROM mvnav_tItemValue WHERE typeID = 35"), 12);
}

TEST(ItemValuesSim, ASectionWithoutValuesChangesNoPriceOfItsTypeAndTheOtherTypesAreTaken)
{
    RecordedPage page(QStringLiteral("<?xml version='1.0' encoding='utf-8'?>\n<evec_api method=\"marketstat_xml\" version=\"2.0\">"
                                     "<marketstat><type id=\"34\"><buy></buy><sell><avg>7</avg></sell><all><avg>6</avg></all>"
                                     "</type><type id=\"35\"><buy><avg>4</avg></buy><sell><avg>5</avg></sell><all><avg>4.5</avg></all>"
                                     "</type></marketstat></evec_api>"));
    Sim sim(page.dir.path());
    sim.addAssets({34, 35});
    ASSERT_TRUE(sim.ivs.SetIVForTypeID(34, isk("1500")));
    const auto rowsOf34 = [&] {
        return sim.count("SELECT COUNT(*) FROM mvnav_tItemValue WHERE typeID = 34 AND UserSet = 1 AND ItemValue = 15000000");
    };
    EXPECT_EQ(rowsOf34(), 12);
    // Type 34's empty "buy" section makes the whole type skipped, so its hand-set rows stay. Type
    // 35 is taken from the same page.
    EXPECT_EQ(sim.ivs.CalculateIVFromEVECentral({}, -1), 2);
    EXPECT_EQ(rowsOf34(), 12) << "the type whose section holds no values keeps its prices";
    // Type 35 gets a buy average of 4 (type 1), a sell average of 5 (type 2) and an overall
    // average of 4.5 (type 0).
    EXPECT_EQ(sim.value(35, 1, 1), isk("4"));
    EXPECT_EQ(sim.value(35, 1, 2), isk("5"));
    EXPECT_EQ(sim.value(35, 1, 0), isk("4.5"));
    EXPECT_TRUE(sim.env.ui.statusTexts.contains("EVE Central API Error: the section \"buy\" of type 34 holds no values"));
    EXPECT_TRUE(sim.env.allLogText().contains("the section \"buy\" of type 34 holds no values"));
}

TEST(ItemValuesSim, OwnTransactionsGiveOnlyTheFiguresTheyHave)
{
    Sim sim;
    sim.addAssets({34, 35, 36});
    ASSERT_TRUE(sim.ivs.SetIVForTypeID(34, isk("1500")));
    // Each call takes the next TransactionID, starting at 1. Transaction type 2 is a purchase and
    // 1 is a sale.
    auto add = [&, id = 1](int typeID, int type, int qty, const char* price) mutable {
        tv::db::Statement s = sim.env.con().prepare(QStringLiteral(
            "INSERT INTO mvnav_tWalletTransactions (TransactionDateTimeStr, TransactionDateTime, TransactionID, Quantity, TypeID, "
            "Price, TransactionType, CharOrCorp, WTIgnore) VALUES ('2024-03-01 12:00:00', '2024-03-01 12:00:00', ?, ?, ?, ?, ?, 1, 0)"));
        s.bindAll(id++, qty, typeID, isk(price), type);
        EXPECT_TRUE(s.exec());
    };
    // Type 34 only bought; type 35 bought and sold; type 36 never traded.
    add(34, 2, 10, "5.5");
    add(34, 2, 30, "6.0001");
    add(35, 2, 1, "100");
    add(35, 1, 3, "120");
    add(35, 1, 1, "130");
    QStringList captions;
    const cProgressHandler progress = [&](const cProgress& p) {
        if (p.kind == cProgress::Kind::Start)
            captions << p.text;
    };
    EXPECT_EQ(sim.ivs.CalculateIVFromQor(progress, -1), 3);
    EXPECT_EQ(captions, QStringList{"Updating item values for assets, source: Qor"});
    cEVEWalletTransactions wt(&sim.env.con());
    for (int t : {34, 35}) {
        // Side -1 takes all trades, 2 only purchases and 1 only sales. These map to value types 0,
        // 1 and 2 for averages and 3, 4 and 5 for medians.
        const int sides[] = {-1, 2, 1};
        for (int i = 0; i < 3; ++i) {
            const Money avg = wt.GetWTItemPriceAverageItem(t, sides[i], QString(), -1, 0);
            const Money med = wt.GetWTItemPriceMedian(t, sides[i], QString(), -1, 0);
            // A figure of zero means no trades on that side, and no row is expected for it.
            if (avg > Money()) {
                EXPECT_EQ(sim.value(t, 0, i), avg) << t << " " << i;
            }
            if (med > Money()) {
                EXPECT_EQ(sim.value(t, 0, 3 + i), med) << t << " " << i;
            }
        }
    }
    // 5.875075 rounds to 5.8751 at four decimal places.
    EXPECT_EQ(sim.value(34, 0, 1), isk("5.8751")); // (55 + 180.003) / 40 = 5.875075
    EXPECT_EQ(sim.value(35, 0, 0), isk("118"));    // (100 + 360 + 130) / 5
    // Type 34 has no sales: its sell rows keep the price set by hand, marked as such.
    EXPECT_EQ(sim.count("SELECT COUNT(*) FROM mvnav_tItemValue WHERE typeID = 34 AND ValueSource = 0 AND ValueType IN (2, 5) "
                        "AND UserSet = 1 AND ItemValue = 15000000"),
              2);
    // Four computed rows for 34: the overall and buy figures, each as average and median (value
    // types 0, 1, 3 and 4).
    EXPECT_EQ(sim.count("SELECT COUNT(*) FROM mvnav_tItemValue WHERE typeID = 34 AND ValueSource = 0 AND UserSet = 0"), 4);
    EXPECT_EQ(sim.count("SELECT COUNT(*) FROM mvnav_tItemValue WHERE typeID = 36"), 0);
    // The figures of a later period only: nothing was traded then, nothing changes.
    const QString before = sim.snapshot();
    // The call still counts all three asset types, though no row changes.
    EXPECT_EQ(sim.ivs.CalculateIVFromQor({}, 0), 3);
    EXPECT_EQ(sim.snapshot(), before);
}

TEST(ItemValuesSim, PriceSetByHand)
{
    Sim sim;
    sim.addAssets({34});
    // Both services then write their figures for 34 before any hand price is tried.
    ASSERT_TRUE(sim.ivs.SetIVForTypeID(34, Money()));
    EXPECT_GT(sim.ivs.CalculateIVFromEVECentral({}, -1), 0);
    EXPECT_GT(sim.ivs.CalculateIVFromEVEMetrics({}), 0);
    const QString before = sim.snapshot();
    // Zero, a negative figure, text that is not a number and empty text are each refused without
    // touching any row.
    for (const char* refused : {"0", "-5", "abc", ""})
        EXPECT_FALSE(sim.ivs.SetPriceByHand(34, QString::fromLatin1(refused))) << refused;
    EXPECT_EQ(sim.snapshot(), before);
    ASSERT_TRUE(sim.ivs.SetPriceByHand(34, QStringLiteral("1500")));
    // An accepted price gives twelve rows: value types 0 to 5 in sources 0 and 1. Each holds
    // 15000000 and is marked as set by hand.
    EXPECT_EQ(sim.count("SELECT COUNT(*) FROM mvnav_tItemValue WHERE typeID = 34"), 12);
    EXPECT_EQ(sim.count("SELECT COUNT(*) FROM mvnav_tItemValue WHERE typeID = 34 AND ItemValue = 15000000 AND UserSet = 1 "
                        "AND ValueSource IN (0, 1) AND ValueType BETWEEN 0 AND 5"),
              12);
}

TEST(ItemValuesSim, FactionPricesFromTheirPage)
{
    Sim sim;
    cFactionItemValues f;
    QString xml;
    // ParseXML returns 1 when the page names the type and 0 when it does not, as for 35 here.
    ASSERT_TRUE(f.GetXML(sim.env.app->FactionPriceURL + QStringLiteral("?typeid=34"), xml));
    EXPECT_EQ(f.ParseXML(xml, 34), 1);
    EXPECT_EQ(f.Average, isk("5.5")); // the simulator's base price of Tritanium
    EXPECT_GE(f.High, f.Median);
    EXPECT_GT(f.Median, f.Low);
    EXPECT_EQ(f.ParseXML(xml, 35), 0);

    tv::sim::FaultRule fault;
    fault.kind = tv::sim::FaultKind::EmptyBody;
    sim.server->addFault(fault);
    // An empty body fails the fetch. The status begins with the host of the faction price address.
    EXPECT_FALSE(f.GetXML(sim.env.app->FactionPriceURL, xml));
    EXPECT_EQ(sim.env.ui.statusTexts.last(), "127.0.0.1 API Error: Server returned empty page");
}

} // namespace
