// Import speed of an asset page of 50,000 nested items (parse, per-item existence test,
// insert, placeholder item values) in one transaction, against a baseline measured in the
// same run: a bare prepared insert of the same number of rows. The target is at least 50,000
// items per second. A second case imports the page into a table that already holds 200,000
// items of other owners: the per-item existence test must keep the import from slowing down
// as the table grows (the ratio to the empty-table import stays near 1).

#include "common/Data.h"
#include "common/Runs.h"
#include "db/Database.h"
#include "model/EVEAsset.h"
#include "model/WalletOwner.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int kContainers = 1852; // each: a container holding 20 items and 2 boxes of 2 items
constexpr int kItems = kContainers * 27; // 50,004

const int kTypes[] = {34, 35, 36, 37, 23, 27, 587, 12618, 12620, 24697};
const int kStations[] = {60003760, 60003466, 60008494, 60011866, 60004588};

// The page's items; ids start at firstID.
QString assetPage(qint64 firstID)
{
    QString s;
    s.reserve(kItems * 110);
    s += QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n<eveapi version=\"2\"><currentTime>2015-01-01 00:00:00</currentTime>"
                        "<result><rowset name=\"assets\" key=\"itemID\">\n");
    qint64 id = firstID;
    for (int c = 0; c < kContainers; ++c) {
        s += QStringLiteral("<row itemID=\"%1\" locationID=\"%2\" typeID=\"23\" quantity=\"1\" flag=\"4\" singleton=\"1\" rawQuantity=\"-1\">"
                            "<rowset name=\"contents\">\n")
                 .arg(id++)
                 .arg(c % 3 == 0 ? 66000000 + (kStations[c % 5] - 60000000) + 1 : kStations[c % 5]);
        for (int i = 0; i < 20; ++i)
            s += QStringLiteral("<row itemID=\"%1\" typeID=\"%2\" quantity=\"%3\" flag=\"117\" singleton=\"0\" />\n")
                     .arg(id++)
                     .arg(kTypes[(c + i) % 10])
                     .arg(1 + i);
        for (int i = 0; i < 2; ++i) {
            s += QStringLiteral("<row itemID=\"%1\" typeID=\"27\" quantity=\"1\" flag=\"5\" singleton=\"1\"><rowset name=\"contents\">"
                                "<row itemID=\"%2\" typeID=\"34\" quantity=\"9\" flag=\"0\" singleton=\"0\" />"
                                "<row itemID=\"%3\" typeID=\"35\" quantity=\"9\" flag=\"0\" singleton=\"0\" rawQuantity=\"-2\" />"
                                "</rowset></row>\n")
                     .arg(id)
                     .arg(id + 1)
                     .arg(id + 2);
            id += 3;
        }
        s += QStringLiteral("</rowset></row>\n");
    }
    return s + QStringLiteral("</rowset></result><cachedUntil>2015-01-01 01:00:00</cachedUntil></eveapi>");
}

using Db = tv::bench::TempDatabase;

cWalletOwner owner(int user)
{
    cWalletOwner o;
    o.EVEUserID = user;
    o.EVECharID = 90000001 + user;
    o.EVECharName = QStringLiteral("Bench");
    return o;
}

// Imports the page as the download does (one transaction); the import's time in ns.
qint64 importPage(tv::db::Connection& con, const QString& xml, int user)
{
    QElapsedTimer t;
    t.start();
    tv::db::Transaction tx(con);
    cEVEAssets assets(&con);
    assets.DeleteEVEAssetsForCharID(user, int(owner(user).EVECharID));
    assets.ParseXML(xml, 1, owner(user));
    tx.commit();
    return t.nsecsElapsed();
}

void BM_ImportAssetPage(benchmark::State& state)
{
    const QString xml = assetPage(1000000000);
    for (auto _ : state) {
        state.PauseTiming();
        Db db;
        state.ResumeTiming();
        importPage(db.con, xml, 1);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ImportAssetPage)->Unit(benchmark::kMillisecond);

void BM_BareAssetInsert(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Db db;
        state.ResumeTiming();
        tv::db::Transaction tx(db.con);
        tv::db::Statement s = db.con.prepare(QStringLiteral(
            "INSERT INTO mvnav_tAssets (itemID, itemIDParent, locationID, stationID, solarSystemID, regionID, typeID, groupID, quantity, "
            "rawQuantity, flag, singleton, characterID, characterName, EVEUserID, corpID, corpName, CharOrCorp, HexID) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"));
        for (int i = 0; i < kItems; ++i) {
            s.bindAll(qint64(1000000000 + i), qint64(-1), qint64(0), 60003760, 30000142, 10000002, 34, 18, 5, 0, 4, 0, 90000002,
                      QStringLiteral("Bench"), 1, -1, QString(), 1, QStringLiteral("155F5E12"));
            s.exec();
            s.reset();
        }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_BareAssetInsert)->Unit(benchmark::kMillisecond);

// The same page into an empty table and into one holding four other owners' pages.
void BM_AssetImportGrowingTable(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Db db;
        QList<QString> pages;
        for (int p = 0; p < 5; ++p)
            pages.append(assetPage(1000000000 + qint64(p) * 1000000));
        state.ResumeTiming();
        const qint64 first = importPage(db.con, pages[0], 1);
        for (int p = 1; p < 4; ++p)
            importPage(db.con, pages[p], 1 + p);
        const qint64 last = importPage(db.con, pages[4], 5);
        state.counters["last_to_first_ratio"] = double(last) / double(first);
        state.counters["items_per_second_last"] = double(kItems) / (double(last) / 1e9);
    }
    state.SetItemsProcessed(state.iterations() * 5 * kItems);
}
BENCHMARK(BM_AssetImportGrowingTable)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return tv::bench::RunInCoreApplication(argc, argv);
}
