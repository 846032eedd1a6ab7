// The XML cache: keys and hashes, hits, expiry, pruning, failures, price services, and the
// page stored together with the rows imported from it.
#include "ApiTestSupport.h"

#include "api/EVEAPICore.h"
#include "api/EVEAPIUtil.h"
#include "api/HashMD5.h"
#include "api/XMLCacheFile.h"
#include "api/XMLUtil.h"
#include "db/DBUtil.h"

#include <gtest/gtest.h>

using namespace tv::test;

namespace {

const QString VCode = QStringLiteral("CacheTestVerification9876AbCd");

// g_now is read through fakeNow once FixedClock installs it. Nested FixedClocks share it, so the
// most recently constructed one decides the time.
QDateTime g_now;
QDateTime fakeNow() { return g_now; }

// What the machine's clock shows at an EVE (UTC) time on the test day, in whatever zone the
// tests run: the pages' cachedUntil is UTC, the cache compares local times.
QDateTime eveTimeOnLocalClock(int hour)
{
    // 12:00 UTC becomes, for example, 14:00 on a machine two hours ahead of UTC, which is how the
    // cache stores a page's cachedUntil.
    return QDateTime(QDate(2016, 6, 7), QTime(hour, 0, 0), Qt::UTC).toLocalTime();
}

// Pins the cache's clock for one test.
struct FixedClock {
    explicit FixedClock(const QDateTime& now) { g_now = now; cXMLCacheFile::SetClock(&fakeNow); }
    // Passing nullptr removes the test clock, so later tests see the real time again.
    ~FixedClock() { cXMLCacheFile::SetClock(nullptr); }
};

// A server whose pages are valid until a time the test chooses (UTC text).
struct PageServer {
    std::string cachedUntil = "2016-06-07 12:00:00";
    // The handler runs on the server's thread while setUntil runs on the test thread, so both take
    // the lock.
    std::mutex m;
    ScriptServer server{[this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(m);
        // The page echoes the request path and body, so a test can read back exactly what was sent
        // (the POSTed params appear in <body>).
        res.set_content(ApiPage(cachedUntil, "<result><path>" + req.path + "</path><body>" + req.body + "</body></result>"), "text/xml");
    }};
    void setUntil(const std::string& t) { std::lock_guard<std::mutex> lock(m); cachedUntil = t; }
};

// Stands in for a price service. It counts calls, records the last URL and params, and returns a
// fixed page, or an empty string and false when answer is false.
struct FakePriceClient final : IPriceServiceClient {
    bool answer = true;
    int calls = 0;
    QString lastUrl, lastParams;
    bool GetXML(const QString& url, const QString& params, QString& xml) override
    {
        ++calls;
        lastUrl = url;
        lastParams = params;
        xml = answer ? QStringLiteral("<evec_api><marketstat><type id=\"34\"/></marketstat></evec_api>") : QString();
        return answer;
    }
};

void insertRow(tv::db::Connection& con, const QString& key, const QString& until, int type)
{
    // Rows inserted directly carry a placeholder page and the MD5 of the key as URLHash, so Load
    // and the prune functions find them as if the cache had stored them.
    tv::db::Statement s = con.prepare(QStringLiteral("INSERT INTO mvnav_tXMLCache (URL, XMLFile, DateCachedUntil, XMLQueryType, ImportFile, URLHash) VALUES (?, ?, ?, ?, 0, ?);"));
    s.bindAll(key, QStringLiteral("<eveapi/>"), until, type, HashMD5(key));
    ASSERT_TRUE(s.exec()) << con.errors().join(u'\n').toStdString();
}

QStringList keysInCache(tv::db::Connection& con)
{
    QStringList out;
    // Ordered by URL so results compare with alphabetically sorted expected lists.
    tv::db::Statement s = con.prepare(QStringLiteral("SELECT URL FROM mvnav_tXMLCache ORDER BY URL;"));
    while (s.step())
        out.append(s.text(0));
    return out;
}

} // namespace

TEST(XMLCache, KeyAndHash)
{
    ApiEnv env;
    EXPECT_EQ(cXMLCacheFile::RequestKey("http://h/p", ""), "http://h/p");
    // The params follow a '?' when present; with empty params the key is the bare URL.
    EXPECT_EQ(cXMLCacheFile::RequestKey("http://h/p", "a=1"), "http://h/p?a=1");
    const QString key = "https://api.eveonline.com/account/Characters.xml.aspx?keyID=1&vCode=abc";
    const QString plain = cXMLCacheFile::KeyHash(key);
    EXPECT_EQ(plain, HashMD5(key));
    EXPECT_EQ(plain, plain.toUpper());
    env.app->UseAltMD5 = true;
    // Switching UseAltMD5 on must not change the key hash, so existing rows stay findable.
    EXPECT_EQ(cXMLCacheFile::KeyHash(key), plain);
}

TEST(XMLCache, DownloadThenServeUntilExpiry)
{
    PageServer pages;
    ApiEnv env;
    env.app->EVEApiBaseURL = pages.server.base();
    // Server says valid until 12:00 UTC: stored as that moment on the local clock.
    const QDateTime until = eveTimeOnLocalClock(12);
    ASSERT_EQ(until.timeSpec(), Qt::LocalTime);
    // The clock starts one hour before the page expires, so the second fetch is a cache hit.
    FixedClock clock(until.addSecs(-3600));
    const QString url = pages.server.base() + "/char/WalletJournal.xml.aspx";
    const QString params = EVEApiParamText(5, VCode, 77, 1000, 2560, 0);

    QList<int> states;
    // Each fetch uses a new cache object. OnCacheState reports 1 for a hit and 0 for an expired
    // copy; a first download reports nothing.
    auto fetch = [&](const QString& p) {
        cXMLCacheFile cache(&env.db.con());
        cache.OnCacheState = [&](int s) { states.append(s); };
        const bool ok = cache.GetXML(url, p, 3);
        return std::make_pair(ok, cache.XMLFile);
    };

    auto [ok1, xml1] = fetch(params);
    ASSERT_TRUE(ok1);
    EXPECT_EQ(pages.server.count(), 1u);
    EXPECT_TRUE(states.isEmpty());
    EXPECT_EQ(GetXMLNodeText("//result/body", xml1), params);
    cXMLCacheFile row(&env.db.con());
    // The row is found by the hash of the unmasked request, while its stored URL carries the
    // masked code, as the next check shows.
    ASSERT_TRUE(row.Load(HashMD5(url + "?" + params)));
    // Found by the hash of the full request; stored with the verification code masked.
    EXPECT_EQ(row.URL, url + "?keyID=5&vCode=" + cAppLog::MaskSecret(VCode) + "&characterID=77&accountKey=1000&rowCount=2560&fromID=0");
    EXPECT_EQ(*env.db.con().scalarInt("SELECT COUNT(*) FROM mvnav_tXMLCache WHERE URL LIKE '%" + VCode + "%';"), 0);
    EXPECT_EQ(row.DateCachedUntil, until);
    EXPECT_EQ(row.XMLQueryType, 3);
    EXPECT_EQ(row.ImportFile, 0);
    EXPECT_EQ(row.QueryTypeText(), "Character wallet journal");
    EXPECT_EQ(row.XMLFile, xml1);
    EXPECT_TRUE(env.ui.statusTexts.contains("Saving downloaded EVE API file " + url + "?keyID=5&vCode="
                                            + cAppLog::MaskSecret(VCode) + "&characterID=77&accountKey=1000&rowCount=2560&fromID=0 ..."));

    // Valid until exactly now: still served.
    g_now = until;
    auto [ok2, xml2] = fetch(params);
    EXPECT_TRUE(ok2);
    EXPECT_EQ(xml2, xml1);
    EXPECT_EQ(pages.server.count(), 1u);
    EXPECT_EQ(states, QList<int>{1});

    // Another fromID is another request.
    auto [ok3, xml3] = fetch(EVEApiParamText(5, VCode, 77, 1000, 2560, 123456));
    EXPECT_TRUE(ok3);
    EXPECT_EQ(pages.server.count(), 2u);
    EXPECT_EQ(env.cacheRows(), 2);

    // One second later the copy has expired: downloaded again and replaced.
    g_now = until.addSecs(1);
    pages.setUntil("2016-06-07 13:00:00");
    states.clear();
    auto [ok4, xml4] = fetch(params);
    EXPECT_TRUE(ok4);
    EXPECT_EQ(states, QList<int>{0});
    EXPECT_EQ(pages.server.count(), 3u);
    EXPECT_EQ(env.cacheRows(), 2);
    ASSERT_TRUE(row.Load(HashMD5(url + "?" + params)));
    EXPECT_EQ(row.DateCachedUntil, until.addSecs(3600));

    EXPECT_FALSE(env.allLogText().contains(VCode));
    EXPECT_TRUE(env.allLogText().contains("cXMLCacheFile:GetXML->"));
}

TEST(XMLCache, PastOrMissingCachedUntilCountsAsExpired)
{
    PageServer pages;
    ApiEnv env;
    FixedClock clock(eveTimeOnLocalClock(12));
    const QString url = pages.server.base() + "/eve/RefTypes.xml.aspx";
    // A cachedUntil of 11:00 UTC is already past at 12:00, so each fetch downloads again,
    // replacing the single row.
    pages.setUntil("2016-06-07 11:00:00");
    for (int i = 1; i <= 2; ++i) {
        cXMLCacheFile cache(&env.db.con());
        EXPECT_TRUE(cache.GetXML(url, QString(), 7));
        EXPECT_EQ(pages.server.count(), size_t(i));
        EXPECT_EQ(env.cacheRows(), 1);
    }
    // An empty cachedUntil is stored as the zero date and also counts as expired, making four
    // requests in all.
    pages.setUntil("");
    cXMLCacheFile cache(&env.db.con());
    EXPECT_TRUE(cache.GetXML(url, QString(), 7));
    EXPECT_TRUE(tv::IsZeroDate(cache.DateCachedUntil));
    cXMLCacheFile again(&env.db.con());
    EXPECT_TRUE(again.GetXML(url, QString(), 7));
    EXPECT_EQ(pages.server.count(), 4u);
}

TEST(XMLCache, FailedDownloadsLeaveNoRow)
{
    ScriptServer server([](const httplib::Request& req, httplib::Response& res) {
        if (req.path == "/auth") {
            res.status = 403;
            res.set_content(ApiErrorPage(203, "Authentication failure."), "text/xml");
        } else if (req.path == "/html") {
            res.set_content("<html>oops<br></html>", "text/html");
        } else {
            res.status = 503;
            res.set_content("Service Unavailable", "text/plain");
        }
    });
    ApiEnv env;
    // Three failing answers: a 403 API error, HTML at status 200, and a plain 503. OnAPIError
    // receives the status, and no row is stored.
    for (const char* path : {"/auth", "/html", "/down"}) {
        SCOPED_TRACE(path);
        cXMLCacheFile cache(&env.db.con());
        QString errorText;
        int errorStatus = -1;
        cache.OnAPIError = [&](const QString& text, int status) { errorText = text; errorStatus = status; };
        EXPECT_FALSE(cache.GetXML(server.base() + path, EVEApiParamText(1, VCode), 0));
        EXPECT_EQ(env.cacheRows(), 0);
        EXPECT_EQ(errorStatus, std::string(path) == "/auth" ? 403 : std::string(path) == "/html" ? 200 : 503);
    }
    // Nothing listening: the event carries the reason.
    cXMLCacheFile cache(&env.db.con());
    QString errorText;
    cache.OnAPIError = [&](const QString& text, int) { errorText = text; };
    EXPECT_FALSE(cache.GetXML(QStringLiteral("http://127.0.0.1:%1/x").arg(UnusedPort()), QString(), 0));
    EXPECT_FALSE(errorText.isEmpty());
    EXPECT_EQ(env.cacheRows(), 0);
}

TEST(XMLCache, SaveFailureStillReturnsThePage)
{
    PageServer pages;
    ApiEnv env;
    // The trigger aborts every insert, so storing fails; the downloaded page must still be
    // returned and the failure logged as a database error.
    ASSERT_TRUE(env.db.con().exec("CREATE TRIGGER no_cache BEFORE INSERT ON mvnav_tXMLCache BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    cXMLCacheFile cache(&env.db.con());
    EXPECT_TRUE(cache.GetXML(pages.server.base() + "/eve/RefTypes.xml.aspx", QString(), 7));
    EXPECT_FALSE(cache.XMLFile.isEmpty());
    EXPECT_EQ(env.cacheRows(), 0);
    EXPECT_FALSE(env.logOf(cAppLog::DBError).isEmpty());
}

TEST(XMLCache, PageCommitsWithTheImportedRows)
{
    PageServer pages;
    ApiEnv env;
    FixedClock clock(eveTimeOnLocalClock(11)); // an hour before the pages expire
    tv::db::Connection& con = env.db.con();
    ASSERT_TRUE(con.exec("CREATE TABLE t_rows (v TEXT);"));
    const QString url = pages.server.base() + "/char/WalletTransactions.xml.aspx";
    // DeferSave postpones storing until SaveDownloaded, which runs inside the import's
    // transaction. When succeed is false the transaction is left without commit, and the counts
    // below show the page and the row both gone.
    auto import = [&](bool succeed) {
        cXMLCacheFile cache(&con);
        cache.DeferSave = true;
        if (!cache.GetXML(url, EVEApiParamText(1, VCode), 5))
            return false;
        if (cache.FromCache())
            return true;
        EXPECT_TRUE(cache.HasUnsavedPage());
        EXPECT_EQ(env.cacheRows(), 0); // not stored before the rows
        tv::db::Transaction tx(con);
        con.exec("INSERT INTO t_rows VALUES ('row');");
        EXPECT_TRUE(cache.SaveDownloaded());
        if (!succeed)
            return false; // rolled back with the page
        return tx.commit();
    };
    EXPECT_FALSE(import(false));
    EXPECT_EQ(env.cacheRows(), 0);
    EXPECT_EQ(con.scalarInt("SELECT COUNT(*) FROM t_rows;").value_or(-1), 0);
    EXPECT_TRUE(import(true));
    EXPECT_EQ(env.cacheRows(), 1);
    EXPECT_EQ(con.scalarInt("SELECT COUNT(*) FROM t_rows;").value_or(-1), 1);
    // The third call is a cache hit and imports nothing; the two server requests come from the two
    // downloads.
    EXPECT_TRUE(import(true)); // cached now: nothing imported twice
    EXPECT_EQ(pages.server.count(), 2u);
    EXPECT_EQ(con.scalarInt("SELECT COUNT(*) FROM t_rows;").value_or(-1), 1);
}

TEST(XMLCache, ClearXMLCachePrunes)
{
    ApiEnv env;
    tv::db::Connection& con = env.db.con();
    const QDateTime now(QDate(2016, 6, 7), QTime(12, 0, 0));
    FixedClock clock(now);
    auto at = [&](qint64 secs) { return tv::ToSqlText(now.addSecs(secs)); };
    // Rows: valid, expiring exactly now, expired of types 5 and 100, and two expired more than 90
    // days ago (91 and 100 days).
    insertRow(con, "a-valid", at(60), 5);
    insertRow(con, "b-now", at(0), 100);
    insertRow(con, "c-expired-api", at(-60), 5);
    insertRow(con, "d-expired-price", at(-30), 100);
    insertRow(con, "e-old", at(-91 * 86400), 3);
    insertRow(con, "f-old", at(-100 * 86400), 101);

    cXMLCacheFile cache(&con);
    // One expired key of the type, and the oldest key expired more than 90 days ago.
    cache.ClearXMLCache(100, 1);
    EXPECT_EQ(keysInCache(con), (QStringList{"a-valid", "b-now", "c-expired-api", "e-old"}));
    // Type -1 takes any type, oldest expired first: e-old, then c-expired-api. b-now is valid
    // until this second, so the fourth call removes nothing.
    cache.ClearXMLCache(-1, 1); // the oldest expired key goes first
    EXPECT_EQ(keysInCache(con), (QStringList{"a-valid", "b-now", "c-expired-api"}));
    cache.ClearXMLCache(-1, 1);
    EXPECT_EQ(keysInCache(con), (QStringList{"a-valid", "b-now"}));
    cache.ClearXMLCache(-1, 1);
    EXPECT_EQ(keysInCache(con), (QStringList{"a-valid", "b-now"}));
}

TEST(XMLCache, PruneRemovesExactlyTheRowsThatCanNeverAnswer)
{
    ApiEnv env;
    tv::db::Connection& con = env.db.con();
    const QDateTime now(QDate(2016, 6, 7), QTime(12, 0, 0));
    FixedClock clock(now);
    auto at = [&](qint64 secs) { return tv::ToSqlText(now.addSecs(secs)); };
    // A wallet walk URL whose pages differ only by fromID; the verification code in it is already
    // masked.
    const QString walk = QStringLiteral("https://api.example/char/WalletTransactions.xml.aspx?keyID=1&vCode=****AbCd&characterID=7&rowCount=2560");
    struct Case {
        QString key;
        qint64 untilSecs;
        int type;
        bool kept;
    } cases[] = {
        {walk, -60, 5, true},                                  // first page of a walk: a later retrieval asks for it
        {walk + QStringLiteral("&fromID=0"), -60, 5, true},    // the same, written with fromID 0
        {walk + QStringLiteral("&fromID=900"), -60, 5, false}, // deeper page, expired
        {walk + QStringLiteral("&fromID=800"), 0, 5, true},    // deeper page valid until this second
        {walk + QStringLiteral("&fromID=700"), 3600, 5, true}, // deeper page of a walk still valid
        {QStringLiteral("https://api.example/account/Characters.xml.aspx"), -3600, 0, true},
        {QStringLiteral("price-expired"), -30, 100, false},
        {QStringLiteral("price-valid"), 30, 101, true},
        {QStringLiteral("api-old"), -91 * 86400, 3, false},
    };
    QStringList expected;
    for (const Case& c : cases) {
        insertRow(con, c.key, at(c.untilSecs), c.type);
        if (c.kept)
            expected.append(c.key);
    }
    expected.sort();
    // Three rows can never answer: the expired deeper page (fromID 900), the expired price page
    // and the row past 90 days. Expired first pages and the expired account row stay.
    EXPECT_EQ(cXMLCacheFile::PruneXMLCache(con), 3);
    EXPECT_EQ(keysInCache(con), expected);
    EXPECT_EQ(cXMLCacheFile::PruneXMLCache(con), 0) << "a second run finds nothing more";
    EXPECT_EQ(keysInCache(con), expected);
}

TEST(XMLCache, PagesAreStoredCompressedAndLookupsNeverReadThem)
{
    ApiEnv env;
    tv::db::Connection& con = env.db.con();
    // 500 nearly identical rows compress well, so the stored blob must come out under a quarter of
    // the UTF-8 size.
    QString xml = QStringLiteral("<eveapi version=\"2\"><result><rowset>");
    for (int i = 0; i < 500; ++i)
        xml += QStringLiteral("<row transactionID=\"%1\" typeName=\"Tritanium\" clientName=\"Ä Client\"/>").arg(1000 + i);
    xml += QStringLiteral("</rowset></result></eveapi>");
    cXMLCacheFile cache(&con);
    cache.URL = QStringLiteral("https://api.example/x?fromID=1");
    cache.XMLFile = xml;
    cache.DateCachedUntil = QDateTime(QDate(2099, 1, 1), QTime(0, 0));
    cache.XMLQueryType = 5;
    ASSERT_TRUE(cache.Save());
    EXPECT_EQ(con.scalarText("SELECT typeof(XMLFile) FROM mvnav_tXMLCache;").value_or(QString()), QStringLiteral("blob"));
    EXPECT_LT(*con.scalarInt("SELECT length(XMLFile) FROM mvnav_tXMLCache;"), xml.toUtf8().size() / 4);
    cXMLCacheFile loaded(&con);
    ASSERT_TRUE(loaded.Load(cache.URLHash()));
    EXPECT_EQ(loaded.XMLFile, xml);

    // Every lookup without the page is answered from an index alone.
    const char* lookups[] = {
        "SELECT COUNT(CRC) AS RecCount FROM mvnav_tXMLCache WHERE URLHash = 'H';",
        "SELECT URLHash FROM mvnav_tXMLCache WHERE DateCachedUntil < '2016-01-01 00:00:00' ORDER BY DateCachedUntil LIMIT 1;",
        "SELECT URLHash FROM mvnav_tXMLCache WHERE DateCachedUntil < '2016-01-01 00:00:00' AND XMLQueryType = 100 ORDER BY DateCachedUntil LIMIT 1;",
        "SELECT URLHash, DateCachedUntil, XMLQueryType FROM mvnav_tXMLCache ORDER BY DateCachedUntil ASC;",
    };
    for (const char* sql : lookups) {
        tv::db::Statement plan = con.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromLatin1(sql));
        QString detail;
        while (plan.step())
            detail += plan.text(3) + u';';
        EXPECT_TRUE(detail.contains(QLatin1String("USING COVERING INDEX"))) << sql << " -> " << detail.toStdString();
    }
}

TEST(XMLCache, LoadDeleteAndCachedUntilText)
{
    ApiEnv env;
    tv::db::Connection& con = env.db.con();
    insertRow(con, "k1", "2016-06-07 12:00:00", 13);
    // A row with NULL date and ImportFile, and a hash written by hand, checks how missing values
    // load.
    ASSERT_TRUE(con.exec("INSERT INTO mvnav_tXMLCache (URL, XMLFile, DateCachedUntil, XMLQueryType, ImportFile, URLHash) VALUES ('k2', '', NULL, 1, NULL, 'ABC');"));
    cXMLCacheFile cache(&con);
    EXPECT_FALSE(cache.Load("0123456789ABCDEF0123456789ABCDEF"));
    ASSERT_TRUE(cache.Load(HashMD5("k1").toLower()));
    EXPECT_EQ(cache.URL, "k1");
    EXPECT_EQ(cache.URLHash(), HashMD5("k1"));
    ASSERT_TRUE(cache.Load("abc")); // hashes compare upper-cased
    // A NULL date loads as the zero date and a NULL ImportFile as 0.
    EXPECT_TRUE(tv::IsZeroDate(cache.DateCachedUntil));
    EXPECT_EQ(cache.ImportFile, 0);
    EXPECT_EQ(cache.URLHash(), "ABC");
    ASSERT_TRUE(cache.Load(HashMD5("k1")));
    EXPECT_TRUE(cache.Delete());
    EXPECT_EQ(keysInCache(con), QStringList{"k2"});

    cache.XMLFile = QString::fromUtf8(ApiPage("2016-06-07 12:00:00").c_str());
    EXPECT_EQ(cache.GetCachedUntilFromXML(), "2016-06-07 12:00:00");
    cache.XMLFile = "not xml";
    // Text that is not XML yields an empty cachedUntil rather than a failure.
    EXPECT_EQ(cache.GetCachedUntilFromXML(), "");
    cache.XMLQueryType = 100;
    cache.SetDateCachedUntilText("2016-06-07 12:00:00"); // local already
    // For type 100 the text is taken as local time without UTC conversion, so 12:00 stays 12:00.
    EXPECT_EQ(cache.DateCachedUntil, QDateTime(QDate(2016, 6, 7), QTime(12, 0, 0), Qt::LocalTime));
    EXPECT_EQ(cache.DateCachedUntilText(), "2016-06-07 12:00:00");
}

TEST(XMLCache, PriceServicePagesGoThroughTheirClient)
{
    ApiEnv env;
    FakePriceClient central;
    FakePriceClient marketdata;
    // The default client for type 100 is static state, which is why it is reset to nullptr at the
    // end.
    cXMLCacheFile::SetDefaultPriceClient(100, &central);
    const QDateTime now(QDate(2016, 6, 7), QTime(12, 0, 0));
    FixedClock clock(now);
    const QString url = "http://central.invalid/api/marketstat";
    {
        cXMLCacheFile cache(&env.db.con());
        EXPECT_TRUE(cache.GetXML(url, "typeid=34&typeid=35", 100));
        EXPECT_EQ(central.calls, 1);
        EXPECT_EQ(central.lastParams, "typeid=34&typeid=35");
        // A price page is kept for one hour from now.
        EXPECT_EQ(cache.DateCachedUntil, now.addSecs(3600));
        EXPECT_TRUE(env.ui.statusTexts.contains("Saving downloaded EVE Central API file " + url + "?typeid=34&typeid=35 ..."));
    }
    {
        cXMLCacheFile cache(&env.db.con());
        EXPECT_TRUE(cache.GetXML(url, "typeid=34&typeid=35", 100));
        EXPECT_TRUE(cache.FromCache());
        EXPECT_EQ(central.calls, 1);
    }
    {
        cXMLCacheFile cache(&env.db.con());
        // A client set on the object serves type 101, for which no default is installed.
        cache.PriceClient = &marketdata;
        EXPECT_TRUE(cache.GetXML("http://md.invalid/api/item_orders2.xml", "type_ids=34", 101));
        EXPECT_EQ(marketdata.calls, 1);
        EXPECT_TRUE(env.ui.statusTexts.last().startsWith("Saving downloaded EVE Marketdata API file "));
    }
    {
        // A failing client, no client for type 101, and type 102 all fail and store nothing, so
        // only the two earlier pages remain.
        marketdata.answer = false;
        cXMLCacheFile cache(&env.db.con());
        cache.PriceClient = &marketdata;
        EXPECT_FALSE(cache.GetXML("http://md.invalid/api/item_orders2.xml", "type_ids=35", 101));
        cXMLCacheFile noClient(&env.db.con());
        EXPECT_FALSE(noClient.GetXML("http://md.invalid/api/item_orders2.xml", "type_ids=36", 101));
        cXMLCacheFile never(&env.db.con());
        EXPECT_FALSE(never.GetXML("http://x.invalid/", "", 102));
    }
    EXPECT_EQ(env.cacheRows(), 2);
    cXMLCacheFile::SetDefaultPriceClient(100, nullptr);
}

TEST(XMLCache, CharactersThroughTheCache)
{
    PageServer pages;
    ApiEnv env;
    env.app->EVEApiBaseURL = pages.server.base();
    FixedClock clock(eveTimeOnLocalClock(11)); // an hour before the pages expire
    cEVEAPICore api;
    // keyID 0 is rejected before any request is made.
    EXPECT_FALSE(api.GetCharsAsXML(0, VCode));
    EXPECT_EQ(pages.server.count(), 0u);
    EXPECT_TRUE(api.GetCharsAsXML(12, VCode));
    EXPECT_TRUE(api.GetCharsAsXML(12, VCode));
    EXPECT_EQ(pages.server.count(), 1u);
    EXPECT_EQ(pages.server.seen()[0].path, "/account/Characters.xml.aspx");
    // The echoed body shows the unmasked code was sent; the row below is found by the hash of that
    // unmasked request and has query type 0.
    EXPECT_EQ(GetXMLNodeText("//result/body", api.CharsXML), "keyID=12&vCode=" + VCode);
    cXMLCacheFile row(env.app->DBCon());
    EXPECT_TRUE(row.Load(HashMD5(pages.server.base() + "/account/Characters.xml.aspx?keyID=12&vCode=" + VCode)));
    EXPECT_EQ(row.XMLQueryType, 0);
}

// A caller that only needs to know a page was stored gets the answer without the page text;
// an expired page is fetched again and read whole either way.
TEST(XMLCache, CachedAnswerWithoutItsText)
{
    ApiEnv env;
    FakePriceClient client;
    const QDateTime now(QDate(2016, 6, 7), QTime(12, 0, 0));
    FixedClock clock(now);
    const QString url = "http://central.invalid/api/marketstat";
    const QString page = "<evec_api><marketstat><type id=\"34\"/></marketstat></evec_api>";
    {
        cXMLCacheFile cache(&env.db.con());
        cache.PriceClient = &client;
        ASSERT_TRUE(cache.GetXML(url, "typeid=34", 100));
    }
    {
        cXMLCacheFile cache(&env.db.con());
        cache.PriceClient = &client;
        // With CachedTextWanted false, a hit returns the date but leaves XMLFile empty.
        cache.CachedTextWanted = false;
        ASSERT_TRUE(cache.GetXML(url, "typeid=34", 100));
        EXPECT_TRUE(cache.FromCache());
        EXPECT_TRUE(cache.XMLFile.isEmpty());
        EXPECT_EQ(cache.DateCachedUntil, now.addSecs(3600));
        EXPECT_EQ(client.calls, 1);
    }
    {
        cXMLCacheFile cache(&env.db.con());
        cache.PriceClient = &client;
        ASSERT_TRUE(cache.GetXML(url, "typeid=34", 100));
        EXPECT_TRUE(cache.FromCache());
        EXPECT_EQ(cache.XMLFile, page);
    }
    // Two hours later the page has expired, so it is fetched again and its text is filled in even
    // though the text was not wanted.
    FixedClock later(now.addSecs(7200));
    {
        cXMLCacheFile cache(&env.db.con());
        cache.PriceClient = &client;
        cache.CachedTextWanted = false;
        ASSERT_TRUE(cache.GetXML(url, "typeid=34", 100));
        EXPECT_FALSE(cache.FromCache());
        EXPECT_EQ(cache.XMLFile, page);
        EXPECT_EQ(client.calls, 2);
    }
}

TEST(XMLCache, APagePackedByTheServerIsStoredAsItCame)
{
    ApiEnv env;
    tv::db::Connection& con = env.db.con();
    const std::string page = ApiPage("2016-06-07 12:00:00", "<result><x>\xC3\x84rger</x></result>");
    // The page is packed with a byte-order mark in front, so each check below also covers removing
    // it.
    const std::string packed = Packed("\xEF\xBB\xBF" + page);
    ScriptServer server([&](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(packed, "application/octet-stream");
    });
    FixedClock clock(eveTimeOnLocalClock(11));
    const QString url = server.base() + "/char/WalletJournal.xml.aspx";
    auto storedBlob = [&](const QString& params) {
        tv::db::Statement s = con.prepare(QStringLiteral("SELECT XMLFile FROM mvnav_tXMLCache WHERE URLHash = ?;"));
        s.bind(1, HashMD5(url + "?" + params));
        return s.step() ? s.blob(0) : QByteArray();
    };

    // Stored at once, and stored with the rows of an import.
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred);
        // fromID 0 and 1 give each pass its own row.
        const QString params = EVEApiParamText(5, VCode, 77, 1000, 2560, deferred ? 1 : 0);
        cXMLCacheFile cache(&con);
        cache.DeferSave = deferred;
        ASSERT_TRUE(cache.GetXML(url, params, 3)) << cache.Failure().toStdString();
        if (deferred) {
            ASSERT_TRUE(cache.SaveDownloaded());
        }
        // Whether stored at once or deferred, the row holds the received gzip bytes unchanged,
        // while loading yields the text without the byte-order mark.
        EXPECT_EQ(storedBlob(params), QByteArray::fromStdString(packed));
        cXMLCacheFile loaded(&con);
        ASSERT_TRUE(loaded.Load(HashMD5(url + "?" + params)));
        EXPECT_EQ(loaded.XMLFile, cache.XMLFile);
        EXPECT_EQ(loaded.XMLFile, QString::fromStdString(page)); // without the byte-order mark
    }

    // An importer that reads the kept document gets no text of a packed page (megabytes made
    // for nothing); the row still holds the page as it came. A page that came unpacked keeps
    // its text, which the row is then made from.
    ScriptServer plain([&](const httplib::Request&, httplib::Response& res) { res.set_content(page, "application/octet-stream"); });
    for (const bool wasPacked : {true, false}) {
        SCOPED_TRACE(wasPacked);
        const QString from = wasPacked ? url : plain.base() + "/char/WalletJournal.xml.aspx";
        const QString params = EVEApiParamText(5, VCode, 77, 1000, 2560, 3);
        cXMLCacheFile kept(&con);
        kept.DeferSave = true;
        kept.KeepDocument = true;
        ASSERT_TRUE(kept.GetXML(from, params, 3)) << kept.Failure().toStdString();
        // For a packed answer XMLFile stays empty when the document is kept; a plain answer keeps
        // its text.
        EXPECT_EQ(kept.XMLFile.isEmpty(), wasPacked);
        ASSERT_NE(kept.Document(), nullptr);
        EXPECT_STREQ(kept.Document()->select_node("//result/x").node().child_value(), "\xC3\x84rger");
        ASSERT_TRUE(kept.SaveDownloaded());
        cXMLCacheFile back(&con);
        ASSERT_TRUE(back.Load(HashMD5(from + "?" + params)));
        EXPECT_EQ(back.XMLFile, QString::fromStdString(page));
        if (wasPacked) {
            EXPECT_EQ(storedBlob(params), QByteArray::fromStdString(packed));
        }
    }

    // A page changed after the download is stored as it is now, packed by the program.
    const QString params = EVEApiParamText(5, VCode, 77, 1000, 2560, 2);
    cXMLCacheFile changed(&con);
    changed.DeferSave = true;
    ASSERT_TRUE(changed.GetXML(url, params, 3));
    // After XMLFile is changed, the stored blob no longer matches the received bytes, and loading
    // returns the changed text.
    changed.XMLFile.replace(QStringLiteral("\u00C4rger"), QStringLiteral("Anger"));
    ASSERT_TRUE(changed.SaveDownloaded());
    EXPECT_NE(storedBlob(params), QByteArray::fromStdString(packed));
    cXMLCacheFile loaded(&con);
    ASSERT_TRUE(loaded.Load(HashMD5(url + "?" + params)));
    EXPECT_EQ(GetXMLNodeText("//result/x", loaded.XMLFile), QStringLiteral("Anger"));

    // A stored gzip stream that is damaged reads as no page, not as a crash or garbage.
    tv::db::Statement s = con.prepare(QStringLiteral("UPDATE mvnav_tXMLCache SET XMLFile = ? WHERE URLHash = ?;"));
    // Half a gzip stream in the row must load as an empty page while Load still succeeds.
    s.bind(1, QByteArray::fromStdString(packed.substr(0, packed.size() / 2))).bind(2, HashMD5(url + "?" + params));
    ASSERT_TRUE(s.exec());
    ASSERT_TRUE(loaded.Load(HashMD5(url + "?" + params)));
    EXPECT_TRUE(loaded.XMLFile.isEmpty());
}
