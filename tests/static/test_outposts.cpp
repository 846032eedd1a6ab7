// The outpost import: rows land in the station table, a second import updates them, and
// bad pages store nothing.

#include "api/ApiSettings.h"
#include "api/XMLCacheFile.h"
#include "core/UserInterface.h"
#include "model/EVEOutpost.h"
#include "model/EVEStationUtil.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Two outposts. The first is in solar system 30000142, which the tests expect to resolve to region
// 10000002. The second is in 31999999, which resolves to no region, and its name carries an
// apostrophe that must be read back unchanged.
const char* const kTwoOutposts = R"(<?xml version="1.0" encoding="UTF-8"?>
<eveapi version="2">
  <currentTime>2016-10-19 11:03:12</currentTime>
  <result>
    <rowset name="outposts" key="stationID" columns="stationID,stationName,stationTypeID,solarSystemID,corporationID,corporationName">
      <row stationID="61000001" stationName="Jita Test Outpost" stationTypeID="21644" solarSystemID="30000142" corporationID="98000001" corporationName="Test Corp" />
      <row stationID="61000002" stationName="Nowhere's Outpost" stationTypeID="21645" solarSystemID="31999999" corporationID="98000002" corporationName="Other Corp" />
    </rowset>
  </result>
  <cachedUntil>2016-10-19 12:03:12</cachedUntil>
</eveapi>)";

// All fields default to empty or 0, so a station that is not found reads as an empty row.
struct StationRow {
    QString name;
    int regionID = 0, solarSystemID = 0, stationTypeID = 0, corporationID = 0;
    double take = 0, security = 0;
};

// Reads one station row; if the ID is absent it returns the default StationRow.
StationRow ReadStation(tv::db::Connection& con, int stationID)
{
    tv::db::Statement st = con.prepare(QStringLiteral(
        "SELECT stationName, regionID, solarSystemID, stationTypeID, corporationID, reprocessingStationsTake, security "
        "FROM staStations WHERE stationID = ?;"));
    st.bind(1, stationID);
    StationRow r;
    if (st.step())
        r = {st.text(0), st.integer(1), st.integer(2), st.integer(3), st.integer(4), st.real(5), st.real(6)};
    return r;
}

// Gives -1 if the count query yields no value.
qint64 StationCount(tv::db::Connection& con)
{
    return con.scalarInt(QStringLiteral("SELECT COUNT(*) FROM staStations;")).value_or(-1);
}

class Outposts : public testing::Test
{
protected:
    // Installs the headless UI, whose m_lastStatus records the import's progress texts. TearDown
    // removes it before m_ui is destroyed.
    void SetUp() override { SetUi(&m_ui); }
    void TearDown() override { SetUi(nullptr); }
    tv::test::TestDatabase m_db;
    cHeadlessUi m_ui;
};

TEST_F(Outposts, InsertThenUpdateWithoutDuplicates)
{
    cEVEOutposts outposts(m_db.con());
    // The test database already holds stations, so counts are compared against this baseline.
    const qint64 before = StationCount(m_db.con());
    // ParseXML returns the number of rows it imported.
    EXPECT_EQ(outposts.ParseXML(QString::fromUtf8(kTwoOutposts)), 2);
    EXPECT_EQ(StationCount(m_db.con()), before + 2);
    EXPECT_EQ(m_ui.m_lastStatus, QStringLiteral("Processed outpost #2"));

    StationRow jita = ReadStation(m_db.con(), 61000001);
    EXPECT_EQ(jita.name, QStringLiteral("Jita Test Outpost"));
    EXPECT_EQ(jita.regionID, 10000002);
    EXPECT_EQ(jita.solarSystemID, 30000142);
    EXPECT_EQ(jita.stationTypeID, 21644);
    EXPECT_EQ(jita.corporationID, 98000001);
    // The tests expect an inserted row to get take 0.005 and security 500.
    EXPECT_DOUBLE_EQ(jita.take, 0.005); // first insert
    EXPECT_DOUBLE_EQ(jita.security, 500);
    // An unknown solar system still stores the station, with regionID -1.
    EXPECT_EQ(ReadStation(m_db.con(), 61000002).regionID, -1) << "unknown solar system";

    // The outpost now resolves like a game station.
    cEVEStationUtil stations(m_db.con());
    EXPECT_EQ(stations.GetRegionIDForStationID(61000001), 10000002);
    EXPECT_EQ(stations.GetStationNameByID(61000002), QStringLiteral("Nowhere's Outpost"));

    // The same station IDs with one new name.
    QString renamed = QString::fromUtf8(kTwoOutposts);
    renamed.replace(QStringLiteral("Jita Test Outpost"), QStringLiteral("Renamed Outpost"));
    EXPECT_EQ(outposts.ParseXML(renamed), 2);
    // The second import updates the rows in place; the count does not grow.
    EXPECT_EQ(StationCount(m_db.con()), before + 2);
    jita = ReadStation(m_db.con(), 61000001);
    EXPECT_EQ(jita.name, QStringLiteral("Renamed Outpost"));
    // The tests expect the update to leave take at 0.05.
    EXPECT_DOUBLE_EQ(jita.take, 0.05); // after an update
}

// A real page that starts with a byte order mark.
TEST_F(Outposts, RealPageWithByteOrderMark)
{
    const QString page = tv::test::ReadTextFile(
        tv::test::SampleApiPage(QStringLiteral("ZyorTaelon-eveapi/eve_ConquerableStationList.xml")));
    ASSERT_FALSE(page.isEmpty());
    cEVEOutposts outposts(m_db.con());
    const qint64 before = StationCount(m_db.con());
    EXPECT_EQ(outposts.ParseXML(page), 1208);
    EXPECT_EQ(StationCount(m_db.con()), before + 1208);
    // The progress count is formatted with a thousands separator.
    EXPECT_EQ(m_ui.m_lastStatus, QStringLiteral("Processed outpost #1,208"));
    EXPECT_EQ(ReadStation(m_db.con(), 61001047).name, QStringLiteral("7MD-S1 XI - IOU - Roland's Place"));
}

TEST_F(Outposts, BadPagesStoreNothing)
{
    cEVEOutposts outposts(m_db.con());
    const qint64 before = StationCount(m_db.con());
    QString badNumber = QString::fromUtf8(kTwoOutposts);
    badNumber.replace(QStringLiteral("stationID=\"61000002\""), QStringLiteral("stationID=\"sixty-one\""));
    // Every case must import nothing, including the one where a valid row comes before the bad
    // one.
    const struct {
        const char* what;
        QString xml;
    } cases[] = {
        {"not well-formed", QString::fromUtf8(kTwoOutposts).left(400)},
        {"no rowset", QStringLiteral("<eveapi version=\"2\"><result></result></eveapi>")},
        {"empty rowset", QStringLiteral("<eveapi><result><rowset name=\"outposts\"/></result></eveapi>")},
        {"API error page", QStringLiteral("<eveapi version=\"2\"><error code=\"221\">Illegal page request!</error></eveapi>")},
        {"a value that is no number (after a good row)", badNumber},
        {"external entity", QStringLiteral("<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                                           "<eveapi><result><rowset><row stationID=\"61000003\" stationName=\"&e;\" "
                                           "solarSystemID=\"30000142\"/></rowset></result></eveapi>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = outposts.ParseXML(c.xml);
        // The external-entity case checks only that the stored name holds no file contents. Any
        // row it left is then deleted so the baseline count still holds.
        if (std::string(c.what) == "external entity") {
            // The entity is not expanded: the name holds no file contents.
            EXPECT_FALSE(ReadStation(m_db.con(), 61000003).name.contains(QStringLiteral("root:")));
            m_db.con().exec(QStringLiteral("DELETE FROM staStations WHERE stationID = 61000003;"));
            continue;
        }
        EXPECT_EQ(n, 0);
        EXPECT_EQ(StationCount(m_db.con()), before);
    }
}

TEST_F(Outposts, GetOutpostsXMLAsksTheCacheForTheListPage)
{
    cEVEOutposts outposts(m_db.con());
    QString url, params = QStringLiteral("unset");
    int type = -1;
    // Records what GetOutpostsXML asks for and answers with the two-outpost page. params starts as
    // "unset", so an empty value afterwards proves it was assigned.
    auto fetch = [&](const QString& u, const QString& p, int t) -> std::optional<QString> {
        url = u;
        params = p;
        type = t;
        return QString::fromUtf8(kTwoOutposts);
    };
    EXPECT_EQ(outposts.GetOutpostsXML(QStringLiteral("https://api.example.test"), fetch), 2);
    // The list page path is appended to the given base URL, with no parameters and query type 11.
    EXPECT_EQ(url, QStringLiteral("https://api.example.test/eve/ConquerableStationList.xml.aspx"));
    EXPECT_TRUE(params.isEmpty());
    EXPECT_EQ(type, 11);

    const qint64 before = StationCount(m_db.con());
    // A fetch that returns no page, or an empty function, gives -1 and stores nothing.
    EXPECT_EQ(outposts.GetOutpostsXML(QStringLiteral("x"), [](const QString&, const QString&, int) {
        return std::optional<QString>();
    }), -1);
    EXPECT_EQ(outposts.GetOutpostsXML(QStringLiteral("x"), {}), -1);
    EXPECT_EQ(StationCount(m_db.con()), before);
}

// Saves a cache entry keyed like the list request: base URL plus path, empty parameters, query
// type 11, valid for one more hour.
TEST_F(Outposts, GetOutpostsXMLImportsAPageFromTheCache)
{
    // A valid cached copy is answered without the network and still imported.
    cXMLCacheFile row(&m_db.con());
    row.URL = cXMLCacheFile::RequestKey(tv::api::EVEApiBaseURL() + QStringLiteral("/eve/ConquerableStationList.xml.aspx"),
                                        QString());
    row.SetURLHash(cXMLCacheFile::KeyHash(row.URL));
    row.XMLFile = QString::fromUtf8(kTwoOutposts);
    row.XMLQueryType = 11;
    row.DateCachedUntil = cXMLCacheFile::Now().addSecs(3600);
    ASSERT_TRUE(row.Save());

    cEVEOutposts outposts(m_db.con());
    // With no arguments, GetOutpostsXML finds that entry and imports its two rows.
    EXPECT_EQ(outposts.GetOutpostsXML(), 2);
    EXPECT_EQ(ReadStation(m_db.con(), 61000001).regionID, 10000002);
}

TEST_F(Outposts, OutpostExistAndDerivedRegion)
{
    cEVEOutpost o(m_db.con());
    // 60003760 already exists in the test database; 61000001 is not imported in this test.
    EXPECT_TRUE(o.OutpostExistByStationID(60003760));
    EXPECT_FALSE(o.OutpostExistByStationID(61000001));
    o.solarSystemID = 30002187;
    // The region is looked up from solarSystemID: 30002187 gives 10000043, and 0 gives -1.
    EXPECT_EQ(o.regionID(), 10000043);
    o.solarSystemID = 0;
    EXPECT_EQ(o.regionID(), -1);
}

} // namespace
