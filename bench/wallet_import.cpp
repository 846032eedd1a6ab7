// Import speed of one 2560-row transactions page (parse, duplicate test, insert, cache row)
// against two baselines measured in the same run: the literal per-row scheme (an
// auto-committed count query and insert per row, no index) and a bare prepared bulk insert of
// the same rows in one transaction. Also a growing table (pages imported one after another),
// whose rows per second must not fall as the table grows, and a journal page. The ratios are
// printed at the end, by processor time beside elapsed time (elapsed time includes waits for
// the disk). Creating and removing each run's database (its last checkpoint, the folder) is
// never timed.

#include "api/XMLCacheFile.h"
#include "core/AppLog.h"
#include "db/Database.h"
#include "model/EVEWalletJournals.h"
#include "model/EVEWalletTransactions.h"
#include "model/WalletOwner.h"
#include "Server.h"
#include "common/Data.h"
#include "common/Runs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

namespace {

constexpr int kRows = 2560;

QString transactionsPage(qint64 firstID, int rows)
{
    QString s = QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n<eveapi version=\"2\"><currentTime>2015-01-01 00:00:00</currentTime><result>"
                               "<rowset name=\"transactions\" key=\"transactionID\" columns=\"\">\n");
    const QDateTime t0(QDate(2014, 1, 1), QTime(0, 0));
    for (int i = rows - 1; i >= 0; --i) {
        const qint64 id = firstID + i;
        s += QStringLiteral("<row transactionDateTime=\"%1\" transactionID=\"%2\" quantity=\"%3\" typeName=\"X\" typeID=\"%4\" price=\"%5.25\" "
                            "clientID=\"77\" clientName=\"Client\" stationID=\"%6\" stationName=\"S\" transactionType=\"%7\" transactionFor=\"personal\" />\n")
                 .arg(t0.addSecs(id).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                 .arg(id)
                 .arg(1 + id % 50)
                 .arg(34 + id % 20)
                 .arg(100 + id % 1000)
                 .arg(60003760 + id % 10)
                 .arg(id % 2 ? QStringLiteral("buy") : QStringLiteral("sell"));
    }
    return s + QStringLiteral("</rowset></result><cachedUntil>2015-01-01 01:00:00</cachedUntil></eveapi>");
}

QString journalPage(qint64 firstID, int rows)
{
    QString s = QStringLiteral("<eveapi version=\"2\"><currentTime>2015-01-01 00:00:00</currentTime><result><rowset name=\"entries\" key=\"refID\" columns=\"\">\n");
    const QDateTime t0(QDate(2014, 1, 1), QTime(0, 0));
    for (int i = rows - 1; i >= 0; --i) {
        const qint64 id = firstID + i;
        s += QStringLiteral("<row date=\"%1\" refID=\"%2\" refTypeID=\"%3\" ownerName1=\"A\" ownerID1=\"1\" ownerName2=\"B\" ownerID2=\"2\" argName1=\"%2\" argID1=\"0\" amount=\"-%4.50\" balance=\"1000.00\" reason=\"\" />\n")
                 .arg(t0.addSecs(id).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                 .arg(id)
                 .arg(id % 3 == 0 ? 2 : 54)
                 .arg(id % 977);
    }
    return s + QStringLiteral("</rowset></result><cachedUntil>2015-01-01 01:00:00</cachedUntil></eveapi>");
}

using Db = tv::bench::TempDatabase;

cWalletOwner owner()
{
    cWalletOwner o;
    o.EVEUserID = 1;
    o.EVECharID = 90000001;
    o.EVECharName = QStringLiteral("Bench");
    return o;
}

// What the importer does per page: one transaction with the rows and the cache row.
void importPage(tv::db::Connection& con, cEVEWalletTransactions& wts, const QString& xml, int n)
{
    tv::db::Transaction tx(con);
    int rows = 0;
    wts.ParseXML(owner(), xml, 1, 1000, rows);
    cXMLCacheFile cache(&con);
    cache.URL = QStringLiteral("http://127.0.0.1/char/WalletTransactions.xml.aspx?page=%1").arg(n);
    cache.XMLFile = xml;
    cache.DateCachedUntil = QDateTime::currentDateTime().addSecs(3600);
    cache.XMLQueryType = 5;
    cache.Save();
    tx.commit();
}

void BM_ImportPage(benchmark::State& state)
{
    const QString xml = transactionsPage(1000000, kRows);
    int n = 0;
    std::optional<Db> db;
    for (auto _ : state) {
        state.PauseTiming();
        db.reset(); // the previous run's database closes and goes while the clock stands
        db.emplace();
        cEVEWalletTransactions wts(&db->con);
        state.ResumeTiming();
        importPage(db->con, wts, xml, ++n);
    }
    db.reset(); // the clock stopped with the loop
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ImportPage)->Unit(benchmark::kMillisecond);

// The literal scheme: per row an auto-committed count query and insert, no key index.
void BM_LiteralPerRow(benchmark::State& state)
{
    const int rowsPerRun = kRows;
    std::optional<Db> db;
    for (auto _ : state) {
        state.PauseTiming();
        db.reset();
        db.emplace();
        db->con.exec(QStringLiteral("DROP INDEX ix_WT_Key;"));
        db->con.exec(QStringLiteral("PRAGMA synchronous=FULL;"));
        state.ResumeTiming();
        for (int i = 0; i < rowsPerRun; ++i) {
            tv::db::Statement c = db->con.prepare(QStringLiteral("SELECT COUNT(ID) FROM mvnav_tWalletTransactions WHERE transactionID = %1 AND CharOrCorp = 1 AND TransactionType = 1;").arg(i));
            c.step();
            tv::db::Statement s = db->con.prepare(QStringLiteral("INSERT INTO mvnav_tWalletTransactions (TransactionID, Quantity, Price, CharOrCorp, TransactionType) VALUES (?, ?, ?, 1, 1);"));
            s.bindAll(qint64(i), 1, Money::fromIsk(5));
            s.exec();
        }
    }
    db.reset(); // the clock stopped with the loop
    state.SetItemsProcessed(state.iterations() * rowsPerRun);
}
BENCHMARK(BM_LiteralPerRow)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BareBulkInsert(benchmark::State& state)
{
    std::optional<Db> db;
    for (auto _ : state) {
        state.PauseTiming();
        db.reset();
        db.emplace();
        state.ResumeTiming();
        tv::db::Transaction tx(db->con);
        tv::db::Statement s = db->con.prepare(QStringLiteral(
            "INSERT INTO mvnav_tWalletTransactions (TransactionDateTimeStr, TransactionDateTime, TransactionID, Quantity, TypeID, groupID, marketGroupID, Price, "
            "ClientID, ClientName, CharacterID, CharacterName, StationID, solarSystemID, regionID, TransactionType, TransactionFor, DateImported, EVEUserID, "
            "WalletID, CharOrCorp, corpID, corpName, HexID, SalesTax) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"));
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < kRows; ++i) {
            s.bindAll(QStringLiteral("2014-01-01 00:00:00"), now, qint64(1000000 + i), 3, 34, 18, 1857, Money::fromIsk(100), 77,
                      QStringLiteral("Client"), 90000001, QStringLiteral("Bench"), 60003760, 30000142, 10000002, 1 + i % 2, 1, now, 1,
                      1000, 1, -1, QString(), QStringLiteral("155F5E11"), Money());
            s.exec();
            s.reset();
        }
        tx.commit();
    }
    db.reset(); // the clock stopped with the loop
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_BareBulkInsert)->Unit(benchmark::kMillisecond);

qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Serves the pages of a wallet walk from the simulator on a loopback port, one per fromID
// (recorded-page replay), answering as the API does.
class PageServer
{
public:
    explicit PageServer(const std::vector<QString>& pages)
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("char"));
        for (std::size_t n = 0; n < pages.size(); ++n) {
            QFile f(m_dir.filePath(n == 0 ? QStringLiteral("char/WalletTransactions.xml.aspx.xml")
                                          : QStringLiteral("char/WalletTransactions.xml.aspx.fromID=%1.xml").arg(n)));
            if (f.open(QIODevice::WriteOnly))
                f.write(pages[n].toUtf8());
        }
        tv::sim::ServerOptions options;
        options.pagesDir = m_dir.path().toStdString();
        m_server = std::make_unique<tv::sim::Server>(nullptr, options);
        if (!m_server->start())
            std::fprintf(stderr, "wallet_import: the simulator does not start\n");
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/char/WalletTransactions.xml.aspx").arg(m_server->port()); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<tv::sim::Server> m_server;
};

// One walk page the way the importer takes it: downloaded through the page cache, its rows
// and the page stored in one transaction, the cache's clean-up of expired pages included.
void importDownloadedPage(tv::db::Connection& con, cEVEWalletTransactions& wts, const QString& url, int n)
{
    cXMLCacheFile cache(&con);
    cache.DeferSave = true;
    if (!cache.GetXML(url, QStringLiteral("keyID=1&vCode=bench&characterID=90000001&fromID=%1").arg(n), 5) || cache.FromCache()) {
        std::fprintf(stderr, "wallet_import: page %d was not downloaded\n", n);
        return;
    }
    tv::db::Transaction tx(con);
    int rows = 0;
    wts.ParseXML(owner(), cache.XMLFile, 1, 1000, rows);
    cache.SaveDownloaded();
    tx.commit();
}

// 40 pages (102,400 rows) into one table, each downloaded from the simulator and stored
// through the page cache: the last pages must be about as fast as the first (processor time
// of this thread per page, so a busy machine does not blur it; the server runs in another).
void BM_GrowingTable(benchmark::State& state)
{
    const int pages = 40;
    std::vector<QString> xml;
    for (int p = 0; p < pages; ++p)
        xml.push_back(transactionsPage(1000000 + qint64(pages - 1 - p) * kRows, kRows));
    PageServer server(xml);
    std::optional<Db> db;
    for (auto _ : state) {
        state.PauseTiming();
        db.reset();
        db.emplace();
        cEVEWalletTransactions wts(&db->con);
        state.ResumeTiming();
        qint64 firstFive = 0, lastFive = 0;
        for (int p = 0; p < pages; ++p) {
            const qint64 start = threadCpuNs();
            importDownloadedPage(db->con, wts, server.url(), p);
            const qint64 spent = threadCpuNs() - start;
            if (p < 5)
                firstFive += spent;
            if (p >= pages - 5)
                lastFive += spent;
        }
        state.counters["last_to_first_ratio"] = double(lastFive) / double(firstFive);
        state.counters["first_pages_rows_per_s"] = 5.0 * kRows / (double(firstFive) / 1e9);
        state.counters["last_pages_rows_per_s"] = 5.0 * kRows / (double(lastFive) / 1e9);
    }
    db.reset(); // the clock stopped with the loop
    state.SetItemsProcessed(state.iterations() * pages * kRows);
}
BENCHMARK(BM_GrowingTable)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ImportJournalPage(benchmark::State& state)
{
    const QString xml = journalPage(5000000, kRows);
    std::optional<Db> db;
    for (auto _ : state) {
        state.PauseTiming();
        db.reset();
        db.emplace();
        cEVEWalletJournals wjs(&db->con);
        state.ResumeTiming();
        tv::db::Transaction tx(db->con);
        int rows = 0;
        wjs.ParseXML(owner(), xml, 1, 1000, rows);
        tx.commit();
    }
    db.reset(); // the clock stopped with the loop
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ImportJournalPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Every run's times, so that the ratios against the baselines of the same run can be printed.
    tv::bench::RunKeeper reporter(tv::bench::RunKeeper::Keep::Iterations);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto* page = reporter.find("BM_ImportPage");
    const auto* literal = reporter.find("BM_LiteralPerRow");
    const auto* bulk = reporter.find("BM_BareBulkInsert");
    const auto* journal = reporter.find("BM_ImportJournalPage");
    if (page)
        std::printf("transactions page: %.0f rows/s (processor time)\n", kRows / (page->GetAdjustedCPUTime() / 1000.0));
    if (journal)
        std::printf("journal page:      %.0f rows/s (processor time)\n", kRows / (journal->GetAdjustedCPUTime() / 1000.0));
    if (page && literal)
        std::printf("literal per-row scheme / page import: %.1fx elapsed (its auto-commits wait for the disk), %.1fx processor time (goal: at least 100x)\n",
                    literal->GetAdjustedRealTime() / page->GetAdjustedRealTime(),
                    literal->GetAdjustedCPUTime() / page->GetAdjustedCPUTime());
    if (page && bulk)
        std::printf("page import / bare bulk insert: %.2fx processor time, %.2fx elapsed (goal: at most 2x)\n",
                    page->GetAdjustedCPUTime() / bulk->GetAdjustedCPUTime(),
                    page->GetAdjustedRealTime() / bulk->GetAdjustedRealTime());
    benchmark::Shutdown();
    return 0;
}
