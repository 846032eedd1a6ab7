// Serving a cached page and hashing request keys. Each measured case has a baseline in the
// same run (a bare read of the same row, the digest of the raw bytes) so the ratio shows the
// cost the cache adds.
#include "api/HashMD5.h"
#include "api/XMLCacheFile.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "db/XMLCacheTable.h"

#include <QDateTime>
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Url and Params together make the request key of the page that is served.
const QString Url = QStringLiteral("https://api.eveonline.com/char/WalletTransactions.xml.aspx");
const QString Params = QStringLiteral("keyID=1234567&vCode=AbCdEfGhIjKlMnOpQrStUvWxYz0123456789AbCdEfGhIjKlMnOpQrStUvWxYz01&characterID=90000001&accountKey=1000&rowCount=2560&fromID=0");

// Builds a page of 2560 rows whose attributes vary with the row number, e.g. row 61 gets minute
// "01", quantity 184 and client suffix 61.
QString bigPage()
{
    QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n<eveapi version=\"2\">\n<currentTime>2016-06-07 11:00:00</currentTime>\n<result>\n"
                                 "<rowset name=\"transactions\" key=\"transactionID\" columns=\"transactionDateTime,transactionID,quantity,typeName,typeID,price,clientID,clientName,stationID,stationName,transactionType,transactionFor,journalTransactionID,clientTypeID\">\n");
    // The minute is padded to two digits with zeros, so rows 0 to 9 give "00" to "09".
    for (int i = 0; i < 2560; ++i)
        xml += QStringLiteral("<row transactionDateTime=\"2016-06-07 10:%1:00\" transactionID=\"%2\" quantity=\"%3\" typeName=\"Tritanium\" typeID=\"34\" price=\"5.12\" clientID=\"90000%4\" clientName=\"Some Client %4\" stationID=\"60003760\" stationName=\"Jita IV - Moon 4 - Caldari Navy Assembly Plant\" transactionType=\"buy\" transactionFor=\"personal\" journalTransactionID=\"%5\" clientTypeID=\"1373\" />\n")
                   .arg(i % 60, 2, 10, QChar(u'0')).arg(4000000000LL + i).arg(i * 3 + 1).arg(i % 97).arg(9000000000LL + i);
    return xml + QStringLiteral("</rowset>\n</result>\n<cachedUntil>2016-06-07 12:00:00</cachedUntil>\n</eveapi>\n");
}

// The temporary folder and the database in it live as long as the static instance in db().
struct CacheDb {
    QTemporaryDir dir;
    tv::db::Connection con;
    CacheDb()
    {
        const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
        tv::db::CreateDatabaseFile(path);
        con.open(path);
        // One row object is filled and saved again for every page; the other pages append 0 to 199
        // to Params, so their keys all differ from the served one.
        cXMLCacheFile row(&con);
        // Other cached pages around the one served.
        for (int i = 0; i < 200; ++i) {
            row.URL = cXMLCacheFile::RequestKey(Url, Params + QString::number(i));
            row.XMLFile = QStringLiteral("<eveapi/>");
            row.DateCachedUntil = QDateTime::currentDateTime().addDays(1);
            row.Save();
        }
        row.URL = cXMLCacheFile::RequestKey(Url, Params);
        row.XMLFile = bigPage();
        // The same query type that BM_ServeCachedPage passes to GetXML.
        row.XMLQueryType = 5;
        row.Save();
    }
};

CacheDb& db()
{
    static CacheDb d;
    return d;
}

void BM_ServeCachedPage(benchmark::State& state)
{
    CacheDb& d = db();
    for (auto _ : state) {
        cXMLCacheFile cache(&d.con);
        const bool ok = cache.GetXML(Url, Params, 5);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(cache.XMLFile.size());
        // Marks the run as failed instead of reporting a time for a page that was not a cache hit.
        if (!ok || !cache.FromCache())
            state.SkipWithError("page not served from the cache");
    }
}
BENCHMARK(BM_ServeCachedPage)->Unit(benchmark::kMillisecond);

void BM_Baseline_ReadPageRow(benchmark::State& state)
{
    CacheDb& d = db();
    // The hash is taken once outside the loop, so the baseline times only the row read and the
    // text conversion.
    const QString hash = HashMD5(cXMLCacheFile::RequestKey(Url, Params));
    for (auto _ : state) {
        // The prepared statement is reused; the reset after each read lets the next bind and step
        // start again.
        tv::db::Statement& s = d.con.cached(QStringLiteral("SELECT XMLFile FROM mvnav_tXMLCache WHERE URLHash = ?;"));
        s.bind(1, hash);
        s.step();
        QString xml = tv::db::XMLCachePageText(s, 0);
        s.reset();
        benchmark::DoNotOptimize(xml.size());
    }
}
BENCHMARK(BM_Baseline_ReadPageRow)->Unit(benchmark::kMillisecond);

void BM_KeyHash(benchmark::State& state)
{
    const QString key = cXMLCacheFile::RequestKey(Url, Params);
    for (auto _ : state)
        benchmark::DoNotOptimize(HashMD5(key));
}
BENCHMARK(BM_KeyHash);

// Same key as BM_KeyHash, so the two hash functions are timed on identical input.
void BM_KeyHashAlternative(benchmark::State& state)
{
    const QString key = cXMLCacheFile::RequestKey(Url, Params);
    for (auto _ : state)
        benchmark::DoNotOptimize(mvHashMD5(key));
}
BENCHMARK(BM_KeyHashAlternative);

void BM_Baseline_RawDigest(benchmark::State& state)
{
    // The key is converted to bytes once outside the loop, so only the digest itself is timed.
    const QByteArray bytes = cXMLCacheFile::RequestKey(Url, Params).toLatin1();
    for (auto _ : state)
        benchmark::DoNotOptimize(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
}
BENCHMARK(BM_Baseline_RawDigest);

} // namespace

BENCHMARK_MAIN();
