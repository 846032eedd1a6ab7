// Market order import from real pages (states, ranges, exact money, the 90-day and
// active-only filters, corporation names), order alerts and their acknowledgement, and the
// order queries and deletes.
#include "OrdersTestEnv.h"

#include "model/EVEMarketAlert.h"
#include "model/EVEMarketOrder.h"

#include <QDate>
#include <QTime>

using namespace tv::test;

namespace {

// Builds a local-time date on the hour, so At(2007, 12, 3) is midnight of 3 December; the tests
// use it for the pinned Now and for expected validity ends.
QDateTime At(int y, int m, int d, int h = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

// The sample pages were issued on 2007-12-02.
const QDateTime SampleNow = At(2007, 12, 3);

// Wraps row markup into a complete orders page; an empty argument gives a well-formed page whose
// row set is simply empty.
QString OrdersPage(const QString& rows)
{
    return QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n<eveapi version=\"2\"><currentTime>2007-12-02 14:55:43</currentTime>"
                          "<result><rowset name=\"orders\" key=\"orderID\">%1</rowset></result>"
                          "<cachedUntil>2007-12-02 15:55:43</cachedUntil></eveapi>")
        .arg(rows);
}

// QString::arg fills the lowest-numbered placeholder first, so these calls fill %1 orderID, %2
// orderState, %3 volRemaining, %4 issued and %5 charID even though the template uses them out of
// order. Every row otherwise shares station, type, range 32767, price 1.50, volEntered 10 and
// duration 30.
QString OrderRow(qint64 orderID, int state, int volRemaining, const QString& issued = QStringLiteral("2007-12-02 12:00:00"),
                 qint64 charID = 150208955)
{
    return QStringLiteral("<row orderID=\"%1\" charID=\"%5\" stationID=\"60010783\" volEntered=\"10\" volRemaining=\"%3\" "
                          "minVolume=\"1\" orderState=\"%2\" typeID=\"27351\" range=\"32767\" accountKey=\"1000\" "
                          "duration=\"30\" escrow=\"0.00\" price=\"1.50\" bid=\"0\" issued=\"%4\" />")
        .arg(orderID)
        .arg(state)
        .arg(volRemaining)
        .arg(issued)
        .arg(charID);
}

// Each instance gets its own database and order collection, with Now pinned to SampleNow so the
// 90-day filter gives the same result whatever day the test runs.
struct Orders {
    OrdersEnv env;
    cEVEMarketOrders mos;
    cWalletOwner owner = SampleOwner();
    Orders() { mos.Now = SampleNow; }
    // Mode 1 imports as the character and 2 as the corporation, which is the value stored in
    // CharOrCorp; the return value counts the row nodes examined.
    int parse(const QString& xml, int mode = 1) { return mos.ParseXML(xml, mode, owner); }
    // An empty condition counts the whole table; any other text is appended after the table name,
    // so it must start with WHERE.
    qint64 count(const QString& where = QString())
    {
        return env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketOrders ") + where);
    }
    qint64 alerts(const QString& where = QString())
    {
        return env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketAlert ") + where);
    }
};

} // namespace

TEST(MarketOrders, RealPageStoresEveryStateWithExactValues)
{
    Orders t;
    // The sample page holds nine rows, all in states 0, 2 or 3 and issued on the sample day, so
    // every one is kept.
    EXPECT_EQ(t.parse(OrdersFixture(QStringLiteral("char_MarketOrders.xml"))), 9);
    EXPECT_FALSE(t.mos.LastParseFailed());
    EXPECT_EQ(t.count(), 9);
    EXPECT_EQ(t.count(QStringLiteral("WHERE orderState = 0")), 7);
    EXPECT_EQ(t.count(QStringLiteral("WHERE orderState = 2")), 1);
    EXPECT_EQ(t.count(QStringLiteral("WHERE orderState = 3")), 1);
    // Name, user and HexID come from the owner passed to the parse and are copied onto every row.
    EXPECT_EQ(t.count(QStringLiteral("WHERE CharOrCorp = 1 AND characterID = 150208955 AND EVEUserID = 3 "
                                     "AND characterName = 'Sample Pilot' AND HexID = '38F401BB'")),
              9);

    cEVEMarketOrder mo;
    ASSERT_TRUE(mo.LoadByOrderID(5630652));
    EXPECT_EQ(mo.range, -1);
    EXPECT_EQ(mo.bid, 1);
    // Money keeps ten-thousandths of an ISK: 91955600 units are 9195.56, held as an integer.
    EXPECT_EQ(mo.escrow, Money::fromUnits(91955600)); // 9195.56 exactly
    EXPECT_EQ(mo.price, Money::fromIsk(250));
    EXPECT_EQ(mo.volEntered, 155);
    EXPECT_EQ(mo.duration, 1);
    EXPECT_EQ(mo.issuedStr, QStringLiteral("2007-12-02 13:58:23"));
    // The validity end is the issue time plus duration days: 2007-12-02 13:58:23 plus one day
    // gives 2007-12-03 13:58:23.
    EXPECT_EQ(mo.DateValidThru, At(2007, 12, 3, 13).addSecs(58 * 60 + 23));
    // The unique key is the issue time's digits 20071202135823 followed by the order ID 5630652.
    EXPECT_EQ(mo.orderIDUnique, QStringLiteral("200712021358235630652"));
    EXPECT_EQ(mo.WalletID, 1000);
    EXPECT_EQ(mo.stationID, 60010783);
    EXPECT_EQ(mo.solarSystemID, 30004969);
    EXPECT_EQ(mo.regionID, 10000064);
    EXPECT_EQ(mo.typeID(), 27359);
    EXPECT_GT(mo.groupID(), 0);
    EXPECT_FALSE(mo.TypeName().isEmpty());
    EXPECT_FALSE(mo.StationName().isEmpty());

    // Reloading the same object with another order replaces the checked fields, here with a range
    // of 32767 after the -1 above.
    ASSERT_TRUE(mo.LoadByOrderID(5630643));
    EXPECT_EQ(mo.price, Money::fromIsk(435333));
    EXPECT_EQ(mo.range, 32767);
    EXPECT_EQ(t.count(QStringLiteral("WHERE range IN (-1, 0, 1, 2, 32767)")), 9);
}

TEST(MarketOrders, FiltersByStateActiveSettingAndIssueDate)
{
    // Rows: active, open (1), expired (2), cancelled (3), pending (4), deleted (5), and an
    // active one issued long before the others.
    const QString page = OrdersPage(OrderRow(1, 0, 5) + OrderRow(2, 1, 0) + OrderRow(3, 2, 0) + OrderRow(4, 3, 5)
                                    + OrderRow(5, 4, 5) + OrderRow(6, 5, 5)
                                    + OrderRow(7, 0, 5, QStringLiteral("2007-08-01 10:00:00")));
    struct Case {
        const char* name;
        bool activeOnly;
        QDateTime now;
        QList<qint64> stored;
    };
    // With SampleNow the 90-day limit is 2007-09-04, so order 7 (issued 1 August, 124 days
    // earlier) drops out with states 4 and 5; on 1 October order 7 is only 61 days old and rows
    // issued after Now are still kept; on 5 March 2008 the limit is 6 December 2007, later than
    // every issue date.
    const Case cases[] = {
        {"all states below 4", false, SampleNow, {1, 2, 3, 4}},
        {"active only", true, SampleNow, {1}},
        {"old order inside 90 days", false, At(2007, 10, 1), {1, 2, 3, 4, 7}},
        {"everything older than 90 days", false, At(2008, 3, 5), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Orders t;
        // The active-only setting lives on the application object, so it must be set before the
        // parse.
        t.env.app->MOImportActiveOnly = c.activeOnly;
        t.mos.Now = c.now;
        const int examined = t.parse(page);
        // With active-only the count is 2, the number of state-0 rows (orders 1 and 7).
        EXPECT_EQ(examined, c.activeOnly ? 2 : 7); // nodes examined, stored or not
        QList<qint64> stored;
        // Empty condition, ordered by orderID and selecting only that column, so column 0 of each
        // step is the ID.
        tv::db::Statement s = t.mos.GetEVEMarketOrders(QString(), QStringLiteral("ORDER BY orderID"), QStringLiteral("orderID"));
        while (s.step())
            stored.append(s.int64(0));
        EXPECT_EQ(stored, c.stored);
    }
}

TEST(MarketOrders, TheNinetyDaysAreWholeDaysAlsoAcrossADaylightSavingChange)
{
    // Now is 2024-12-10 12:00 in Berlin (11:00 UTC); ninety whole days back is 2024-09-11
    // 11:00 UTC, when Berlin's clock was an hour further ahead than in December.
    const QByteArray zone = qgetenv("TZ");
    // The zone is set before the parse and tzset makes the C library pick it up, because Now is a
    // local time.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    Orders t;
    t.mos.Now = QDateTime(QDate(2024, 12, 10), QTime(12, 0));
    // The cutoff is 11:00 UTC on 11 September; taken on the local calendar instead, 12:00 Berlin
    // summer time is 10:00 UTC and would keep order 1 too. Issue times are read as UTC, as the
    // expected result needs: 10:30 falls before the cutoff, 11:30 after it.
    const int n = t.parse(OrdersPage(OrderRow(1, 0, 5, QStringLiteral("2024-09-11 10:30:00"))
                       + OrderRow(2, 0, 5, QStringLiteral("2024-09-11 11:30:00"))));
    // TZ is restored before any expectation runs; a null value means it was unset rather than
    // empty, so it is removed again.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
    EXPECT_EQ(n, 2);
    QList<qint64> stored;
    tv::db::Statement s = t.mos.GetEVEMarketOrders(QString(), QStringLiteral("ORDER BY orderID"), QStringLiteral("orderID"));
    while (s.step())
        stored.append(s.int64(0));
    EXPECT_EQ(stored, QList<qint64>{2});
}

TEST(MarketOrders, CorporationOrdersTakeNamesFromTheMemberList)
{
    Orders t;
    // The doubled quote is SQL escaping; the stored member name is Trader O'Neil.
    ASSERT_TRUE(t.env.exec(QStringLiteral("INSERT INTO mvnav_tCorpMemberList (characterID, characterName, corpID) "
                                          "VALUES (150208955, 'Trader O''Neil', 150212025);")));
    // Order 2 belongs to character 777, who is not in the member list.
    const QString page = OrdersPage(OrderRow(1, 0, 5) + OrderRow(2, 0, 5, QStringLiteral("2007-12-02 12:00:00"), 777));
    EXPECT_EQ(t.parse(page, 2), 2);
    cEVEMarketOrder mo;
    ASSERT_TRUE(mo.LoadByOrderID(1));
    EXPECT_EQ(mo.characterID, 150208955);
    EXPECT_EQ(mo.characterName, QStringLiteral("Trader O'Neil"));
    EXPECT_EQ(mo.CharOrCorp, 2);
    EXPECT_EQ(mo.EVEUserID, 3);
    ASSERT_TRUE(mo.LoadByOrderID(2));
    EXPECT_EQ(mo.characterID, 777);
    // A character missing from the member list gets the name n/a.
    EXPECT_EQ(mo.characterName, QStringLiteral("n/a"));

    // The real corporation page is read the same way.
    Orders real;
    // This fixture has no member rows inserted, so all nine rows of the real page are named n/a.
    EXPECT_EQ(real.parse(OrdersFixture(QStringLiteral("corp_MarketOrders.xml")), 2), 9);
    EXPECT_EQ(real.count(QStringLiteral("WHERE CharOrCorp = 2 AND characterName = 'n/a'")), 9);
}

TEST(MarketAlerts, OneAlertPerExhaustedOrderAndAcknowledgementSurvivesReimport)
{
    Orders t;
    const QString page = OrdersFixture(QStringLiteral("char_MarketOrders.xml"));
    t.parse(page);
    // Only 5630647 has nothing left.
    EXPECT_EQ(t.alerts(), 1);
    cEVEMarketAlert alert;
    ASSERT_TRUE(alert.LoadByOrderID(5630647));
    EXPECT_EQ(alert.IsACK, 0);
    EXPECT_EQ(alert.EVECharacterID, 150208955);
    EXPECT_EQ(alert.EVECharacterName, QStringLiteral("Sample Pilot"));
    EXPECT_EQ(alert.EVEUserID, 3);
    EXPECT_EQ(alert.CharOrCorp, 1);
    EXPECT_EQ(alert.HexID, QStringLiteral("38F401BB"));
    EXPECT_EQ(alert.EVECorpID, 0);
    EXPECT_TRUE(alert.EVECorpName.isEmpty());
    cEVEMarketOrder mo;
    ASSERT_TRUE(mo.LoadByOrderID(5630647));
    // The alert links to its order both by game order ID and by the stored row's ID.
    EXPECT_EQ(alert.IDOrder, mo.ID);

    // SetACK works from the game order ID; Load rereads the alert so the check sees the stored
    // value.
    ASSERT_TRUE(alert.SetACK(5630647));
    ASSERT_TRUE(alert.Load());
    EXPECT_EQ(alert.IsACK, 1); // 1, not -1
    EXPECT_TRUE(alert.IsAcknowledged());

    // The same page again, on top of the stored rows: orders updated in place, the alert
    // refreshed, still acknowledged.
    t.parse(page);
    // Re-importing updates in place instead of adding copies: still nine orders and one alert.
    EXPECT_EQ(t.count(), 9);
    EXPECT_EQ(t.alerts(), 1);
    ASSERT_TRUE(alert.LoadByOrderID(5630647));
    EXPECT_EQ(alert.IsACK, 1);

    // After the owner's orders are replaced the alert points to the new row, still acknowledged.
    t.mos.DeleteMOAllEx(t.owner, 1);
    EXPECT_EQ(t.count(), 0);
    t.parse(page);
    // The re-imported order is a new row, and the alert's IDOrder is compared with its current ID.
    ASSERT_TRUE(mo.LoadByOrderID(5630647));
    ASSERT_TRUE(alert.LoadByOrderID(5630647));
    EXPECT_EQ(alert.IDOrder, mo.ID);
    EXPECT_EQ(alert.IsACK, 1);
    EXPECT_EQ(t.alerts(), 1);
    // MAExistsByIDOrder returns the linked alert's ID; MAExistsByorderID gives 0 for 5630641,
    // which has volume left and so no alert.
    EXPECT_EQ(alert.MAExistsByIDOrder(mo.ID), alert.ID);
    EXPECT_EQ(alert.MAExistsByorderID(5630641), 0);
}

TEST(MarketAlerts, FilterListIsUsableWhenNothingMatches)
{
    Orders t;
    cEVEMarketAlerts alerts;
    bool ok = false;
    // With no alerts stored the list is "()" and ok is still true.
    const QString none = alerts.GetEVEMarketAlertsFilterOrderID(QStringLiteral("WHERE (IsACK = 0)"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(none, QStringLiteral("()"));
    t.parse(OrdersFixture(QStringLiteral("char_MarketOrders.xml")));

    // The dashboard's query with the list: valid with "()" (no rows, no error) and with ids.
    auto dashboardRows = [&](const QString& list) {
        // The list is spliced into the SQL text after IN, so it must be a parenthesised list;
        // SQLite accepts the empty form.
        tv::db::Statement s = t.env.con().prepare(
            QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketOrders WHERE (orderState = 2) AND (duration > 0) AND (orderID IN %1);")
                .arg(list));
        // -1 marks a statement that gave no row, which never equals an expected count.
        const qint64 n = s.step() ? s.int64(0) : -1;
        EXPECT_FALSE(t.env.con().hasErrors());
        // Errors are cleared so each call checks only its own statement.
        t.env.con().clearErrors();
        return n;
    };
    EXPECT_EQ(dashboardRows(none), 0);
    const QString open = alerts.GetEVEMarketAlertsFilterOrderID(QStringLiteral("WHERE (IsACK = 0) AND EVECharacterID = 150208955 AND CharOrCorp = 1"));
    EXPECT_EQ(open, QStringLiteral("(5630647)"));
    EXPECT_EQ(dashboardRows(open), 1);
    EXPECT_EQ(alerts.GetEVEMarketAlertsCount(QStringLiteral("WHERE IsACK = 0")), 1);

    // A broken condition: logged, and the caller still gets a list it can use.
    const QString broken = alerts.GetEVEMarketAlertsFilterOrderID(QStringLiteral("WHERE NoSuchColumn = 1"), &ok);
    // A bad column sets ok false, yet the returned list still runs in the dashboard query and
    // matches nothing; the count call gives 0 for the same condition.
    EXPECT_FALSE(ok);
    EXPECT_EQ(dashboardRows(broken), 0);
    EXPECT_EQ(alerts.GetEVEMarketAlertsCount(QStringLiteral("WHERE NoSuchColumn = 1")), 0);
}

TEST(MarketOrders, QueriesAndDeletes)
{
    Orders t;
    EXPECT_TRUE(tv::IsZeroDate(t.mos.GetNewestMODate(QString())));
    // After this import the newest validity end is 5630641's: issued 2007-12-02 12:18:18, ninety
    // days on across February 2008's 29 days is 2008-03-01 12:18:18.
    t.parse(OrdersFixture(QStringLiteral("char_MarketOrders.xml")));
    // Valid until: 90 days for 5630641, 30 for 5630643, 14 and 1 for the others.
    EXPECT_EQ(t.mos.GetNewestMODate(QString()), At(2008, 3, 1, 12).addSecs(18 * 60 + 18));
    EXPECT_EQ(t.mos.GetEVEMarketOrdersCount(QStringLiteral("WHERE bid = 1")), 5);
    // A condition that is not valid SQL gives a count of 0 and a statement that is not valid.
    EXPECT_EQ(t.mos.GetEVEMarketOrdersCount(QStringLiteral("WHERE nonsense")), 0);
    EXPECT_FALSE(t.mos.GetEVEMarketOrders(QStringLiteral("WHERE nonsense")).isValid());

    // The 1-day orders end on 3 December and go; the 14-day ones issued on 2 December end on the
    // 16th and stay.
    t.mos.DeleteMOByValidDate(At(2007, 12, 10));
    EXPECT_EQ(t.count(), 4); // 90, 30 and the two 14-day orders
    // Of the four left, only 5630643 was issued after 13:00 on the sample day.
    t.mos.DeleteMOByIssueDate(At(2007, 12, 2, 13));
    EXPECT_EQ(t.count(), 1); // 5630643, issued at 13:57
    t.mos.DeleteMOAll();
    EXPECT_EQ(t.count(), 0);
}

TEST(MarketOrders, ReplacingOneOwnerLeavesTheOthers)
{
    Orders t;
    const QString page = OrdersFixture(QStringLiteral("char_MarketOrders.xml"));
    t.parse(page);
    cWalletOwner other = t.owner;
    other.EVECharID = 42;
    other.EVEUserID = 4;
    // The second owner's character and corporation imports each add their own nine rows: 9 + 9 + 9
    // = 27.
    t.mos.ParseXML(page, 1, other);
    t.mos.ParseXML(page, 2, other);
    // The same game orders are kept once per owner.
    EXPECT_EQ(t.count(), 27);
    // DeleteMOAllEx removes only rows matching both the owner and the mode.
    t.mos.DeleteMOAllEx(other, 1);
    EXPECT_EQ(t.count(QStringLiteral("WHERE characterID = 42 AND CharOrCorp = 1")), 0);
    EXPECT_EQ(t.count(), 18);
    t.mos.DeleteMOAllEx(other, 2);
    EXPECT_EQ(t.count(), 9);
    EXPECT_EQ(t.count(QStringLiteral("WHERE characterID = 150208955 AND CharOrCorp = 1")), 9);
}

TEST(MarketOrders, UnreadablePageIsReported)
{
    Orders t;
    // LastParseFailed is what tells this broken page apart from a valid page with no rows, which
    // also returns 0.
    EXPECT_EQ(t.parse(QStringLiteral("<eveapi><result><rowset>")), 0);
    EXPECT_TRUE(t.mos.LastParseFailed());
    EXPECT_EQ(t.parse(OrdersPage(QString())), 0);
    EXPECT_FALSE(t.mos.LastParseFailed()); // an empty page is a valid page
    EXPECT_EQ(t.count(), 0);
}
