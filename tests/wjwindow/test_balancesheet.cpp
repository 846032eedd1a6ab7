// The balance sheets on a small fixture, against figures computed by hand: with the fee
// estimates on and off, by item and by item group, the total row, the colours; the journal
// sheet with the market-related types of the setting (integers only) and an empty period.
#include "model/Application.h"
#include "model/BalanceSheet.h"
#include "model/EVEChar.h"
#include "model/EVEWalletTransactions.h"
#include "model/FeeEstimate.h"
#include "model/WalletJournalList.h"
#include "support/AppTestEnv.h"
#include "support/TestSupport.h"
#include "ui/frmBalanceSheetJournal.h"
#include "ui/frmBalanceSheetTransaction.h"
#include "ui/grid/Grid.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFont>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// Character ID of the trader whose rows the sheets count. Rows stored with 901 belong to another
// character and must never be counted.
constexpr int CharID = 900;

// Shared fixture: one current character with zero skill levels and seven stored transactions. Only
// the four of today that are neither ignored nor another character's should reach a sheet.
class BalanceSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fees start switched off so the first test sees the traded prices unchanged. A test that
        // wants the estimates sets both flags before it builds its window.
        env.app->WTSubstractBrokerFees = false;
        env.app->WTSubstractSalesTax = false;
        // The character is moved into the application, which owns it from then on. The windows
        // read its name and corporation for their titles.
        auto c = std::make_unique<cEVEChar>();
        c->ID = 1;
        c->EVECharID = CharID;
        c->EVECharName = QStringLiteral("Ann Trader");
        c->EVECorpName = QStringLiteral("Ann Corp");
        c->SLBrokerRelations = 0; // broker fee 1 %
        c->SLAccounting = 0;      // sales tax 1 %
        env.app->CurrentChar = std::move(c);
        // Tritanium (34) and Pyerite (35) are minerals (group 18), Isogen (37) too; the
        // fixture's data knows them.
        struct T { int typeID, group, qty; const char* price; int type, charID, ignore; int hour; int daysAgo; };
        // Each row gives item, group, quantity, price text, transaction type (2 for a purchase, 1
        // for a sale, as the row comments show), character, ignore flag, hour of the day and days
        // back.
        const T rows[] = {
            {34, 18, 2, "100", 2, CharID, 0, 10, 0},   // only bought: 200
            {35, 18, 3, "50", 1, CharID, 0, 11, 0},    // only sold: 150
            {37, 18, 1, "100", 2, CharID, 0, 12, 0},   // bought 100 ...
            {37, 18, 1, "150", 1, CharID, 0, 13, 0},   // ... sold 150
            {37, 18, 5, "999", 1, CharID, 1, 14, 0},   // ignored
            {37, 18, 5, "999", 1, 901, 0, 14, 0},      // another character
            {34, 18, 5, "999", 1, CharID, 0, 14, 2},   // before the period
        };
        // Gives the rows TransactionIDs 1 to 7, so no ID repeats.
        int n = 0;
        for (const T& r : rows) {
            tv::db::Statement s = env.con().prepare(QStringLiteral(
                "INSERT INTO mvnav_tWalletTransactions (TransactionDateTimeStr, TransactionDateTime, TransactionID, "
                "Quantity, TypeID, groupID, Price, CharacterID, TransactionType, TransactionFor, EVEUserID, WalletID, "
                "CharOrCorp, WTIgnore) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0, 1000, 1, ?)"));
            // The stored text is a fixed hour on a day counted back from today. daysAgo 0 keeps
            // the row in the sheets' default period, the current day, and 2 moves it out.
            const QString when = QDateTime(QDate::currentDate().addDays(-r.daysAgo), QTime(r.hour, 0))
                                     .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            // The same text fills both date columns. The price is bound as parsed Money, so the
            // sums below compare exact amounts.
            s.bindAll(when, when, qint64(++n), r.qty, r.typeID, r.group, *Money::parse(QString::fromLatin1(r.price)), r.charID,
                      r.type, r.ignore);
            // A failed insert stops SetUp at once, so no test runs on a partial fixture.
            ASSERT_TRUE(s.exec());
        }
    }
    // Dereferences the parse result unchecked, so it is only given literal amounts that parse.
    static Money isk(const char* text) { return *Money::parse(QString::fromLatin1(text)); }
    // Reads a cell as the user sees it. The grid row (0 is the header, then the item rows, then
    // the total) is turned into a model row before the display text is read.
    static QString text(frmBalanceSheetTransaction& w, int row, int col)
    {
        auto& m = w.fgrdBalanceSheetTransaction->Model();
        return m.data(m.index(m.ModelRowOfGridRow(row), col), Qt::DisplayRole).toString();
    }
    // Same lookup as text, but for the foreground colour that the checks expect to follow the sign
    // of the value.
    static QColor fore(frmBalanceSheetTransaction& w, int row, int col)
    {
        auto& m = w.fgrdBalanceSheetTransaction->Model();
        return m.data(m.index(m.ModelRowOfGridRow(row), col), Qt::ForegroundRole).value<QColor>();
    }
    // A fresh application environment and database for each test, so inserts from one test never
    // reach another.
    tv::test::AppEnv env;
};

TEST_F(BalanceSheet, FiguresWithoutFees)
{
    frmBalanceSheetTransaction w(nullptr);
    // Load queries the default period and fills both Rows() and the grid.
    w.Load();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Ann Trader, Ann Corp - Personal transaction balance"));
    using C = frmBalanceSheetTransaction;
    // Three rows, one per item. The ignored sale, the other character's sale and the trade two
    // days back are left out.
    ASSERT_EQ(w.Rows().size(), 3u);
    // Ordered by name: Isogen, Pyerite, Tritanium.
    const auto& iso = w.Rows()[0];
    const auto& pye = w.Rows()[1];
    const auto& tri = w.Rows()[2];
    // The key is the item's type ID, here 37 for Isogen.
    EXPECT_EQ(iso.key, 37);
    EXPECT_EQ(tri.buy, isk("200"));
    EXPECT_EQ(tri.sell, Money());
    EXPECT_EQ(tri.total, isk("-200")); // Sell - Buy exactly
    EXPECT_EQ(pye.total, isk("150"));
    // Isogen: one unit bought at 100 and one sold at 150 give 150 - 100 = 50.
    EXPECT_EQ(iso.total, isk("50"));
    // Profit is total over buy: 50 / 100 = 0.5, and for Tritanium -200 / 200 = -1.
    EXPECT_DOUBLE_EQ(iso.profit, 0.5);
    EXPECT_EQ(iso.avgBuy, isk("100"));
    EXPECT_EQ(iso.avgSell, isk("150"));
    EXPECT_EQ(iso.avgProfit, isk("50"));
    EXPECT_DOUBLE_EQ(iso.avgProfitPct, 0.5);

    // Only bought: Sell 0, Total red, Profit -100.00 %, Avg. Sell 0.
    const int rt = 3;
    // Grid row 3 is Tritanium, the last item row after the header and the two rows above.
    EXPECT_EQ(text(w, rt, C::ColType), QStringLiteral("Tritanium"));
    EXPECT_EQ(text(w, rt, C::ColSell), QStringLiteral("0.00"));
    EXPECT_EQ(text(w, rt, C::ColTotal), QStringLiteral("-200.00"));
    // A negative total is shown in red.
    EXPECT_EQ(fore(w, rt, C::ColTotal), QColor(Qt::red));
    // -1 is shown as -100.00 %, red as well.
    EXPECT_EQ(text(w, rt, C::ColProfit), QStringLiteral("-100.00%"));
    EXPECT_EQ(fore(w, rt, C::ColProfit), QColor(Qt::red));
    EXPECT_EQ(text(w, rt, C::ColAvgSell), QStringLiteral("0.00"));
    // Volumes are whole numbers: two units bought.
    EXPECT_EQ(text(w, rt, C::ColVolBuy), QStringLiteral("2"));
    // Only sold: Profit 0 in black.
    EXPECT_EQ(text(w, 2, C::ColProfit), QStringLiteral("0.00%"));
    // With nothing bought there is no base for a ratio, and the 0.00 % is shown in black.
    EXPECT_EQ(fore(w, 2, C::ColProfit), QColor(Qt::black));
    // Pyerite's positive total of 150 is shown in blue.
    EXPECT_EQ(fore(w, 2, C::ColTotal), QColor(Qt::blue));

    // The total row: sums, and plain means of the rows' ratios and prices.
    const int total = 4;
    // Grid row 4, after the three item rows, carries the totals.
    EXPECT_EQ(text(w, total, C::ColType), QStringLiteral("Total"));
    EXPECT_EQ(text(w, total, C::ColBuy), QStringLiteral("300.00"));
    EXPECT_EQ(text(w, total, C::ColSell), QStringLiteral("300.00"));
    // Buy 200 + 0 + 100 and sell 0 + 150 + 150 are both 300. The total is 0, and zero is shown in
    // blue like a gain.
    EXPECT_EQ(text(w, total, C::ColTotal), QStringLiteral("0.00"));
    EXPECT_EQ(fore(w, total, C::ColTotal), QColor(Qt::blue));
    // Units bought 2 + 1 = 3, units sold 3 + 1 = 4.
    EXPECT_EQ(text(w, total, C::ColVolBuy), QStringLiteral("3"));
    EXPECT_EQ(text(w, total, C::ColVolSell), QStringLiteral("4"));
    // (0.5 + 0 - 1) / 3
    EXPECT_EQ(text(w, total, C::ColProfit), QStringLiteral("-16.67%"));
    // Avg. Buy (100 + 0 + 100) / 3 = 66.67, shown without decimals.
    EXPECT_EQ(text(w, total, C::ColAvgBuy), QStringLiteral("67"));
    // The key column, whose values are the Rows() keys checked above, stays hidden.
    EXPECT_TRUE(w.fgrdBalanceSheetTransaction->ColHidden(C::ColKey));
}

TEST_F(BalanceSheet, FiguresWithFees)
{
    // Both flags are set before the window is built, so Load already computes with the estimates.
    env.app->WTSubstractBrokerFees = true;
    env.app->WTSubstractSalesTax = true;
    frmBalanceSheetTransaction w(nullptr);
    w.Load();
    ASSERT_EQ(w.Rows().size(), 3u);
    const auto& iso = w.Rows()[0];
    const auto& pye = w.Rows()[1];
    const auto& tri = w.Rows()[2];
    // Buy and Sell as traded; the rest with fees: a purchase + 1 % broker fee, a sale - 1 %
    // broker fee - 1 % tax.
    EXPECT_EQ(tri.buy, isk("200"));
    // Tritanium: 200 bought plus a 1 % broker fee of 2 is 202. The total is -202 and the average
    // is 202 / 2 = 101 per unit.
    EXPECT_EQ(tri.total, isk("-202"));
    EXPECT_DOUBLE_EQ(tri.profit, -1.0);
    EXPECT_EQ(tri.avgBuy, isk("101"));
    EXPECT_EQ(pye.sell, isk("150"));
    // Pyerite: 150 sold, less 1.5 broker fee and 1.5 tax, is 147. That gives 147 / 3 = 49 per
    // unit.
    EXPECT_EQ(pye.total, isk("147"));
    EXPECT_DOUBLE_EQ(pye.profit, 0.0);
    EXPECT_EQ(pye.avgSell, isk("49"));
    EXPECT_EQ(iso.total, isk("46"));  // 147 - 101
    // Isogen: 100 + 1 = 101 paid and 150 - 3 = 147 received make a total of 46. The profit is
    // measured against the 101 with fees, not the traded 100.
    EXPECT_DOUBLE_EQ(iso.profit, 46.0 / 101.0);
    EXPECT_EQ(iso.avgProfit, isk("46"));
    EXPECT_EQ(text(w, 3, frmBalanceSheetTransaction::ColProfit), QStringLiteral("-100.00%"));
    // 46 / 101 = 0.45544..., shown rounded to two places.
    EXPECT_EQ(text(w, 1, frmBalanceSheetTransaction::ColProfit), QStringLiteral("45.54%"));
    // The total row sums the fee-adjusted totals: -202 + 147 + 46 = -9, red for negative.
    EXPECT_EQ(text(w, 4, frmBalanceSheetTransaction::ColTotal), QStringLiteral("-9.00"));
    EXPECT_EQ(fore(w, 4, frmBalanceSheetTransaction::ColTotal), QColor(Qt::red));

    // Without a character no fee is applied.
    const auto plain = tv::model::BSTransactionFigures(isk("200"), Money(), 2, 0, [](Money m, int kind) {
        // With false passed to ApplyFeeEstimate the amount stays as traded. The purchase of 200
        // gives -200, not the -202 the window shows with fees.
        return tv::model::ApplyFeeEstimate(m, kind, false, 0, 0, *gobjApp);
    });
    EXPECT_EQ(plain.total, isk("-200"));
}

TEST_F(BalanceSheet, ByItemGroupAndPopup)
{
    frmBalanceSheetTransaction w(nullptr);
    // After Load the window is in single-item mode, the mode that offers the popup.
    w.Load();
    // Single-item mode: the popup offers the item details of the row's item.
    QStringList captions;
    for (QAction* a : w.PopupMenu()->actions())
        if (!a->isSeparator())
            captions << a->text();
    // Separators are skipped above, so only these three captions are compared, in menu order.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Copy"), QStringLiteral("&Item details"), QStringLiteral("Save grid")}));
    // The window is shown first so that the menu can become visible.
    w.show();
    // A right-button release on grid row 1, column 0, is what opens the popup.
    emit w.fgrdBalanceSheetTransaction->MouseUp(Qt::RightButton, Qt::NoModifier, 1, 0);
    EXPECT_TRUE(w.PopupMenu()->isVisible());
    // Hidden again so the group-mode check below starts from a closed menu.
    w.PopupMenu()->hide();

    // The second grouping option switches to item groups, and the filter button reloads with it.
    w.optBSTransGroupBy[1]->setChecked(true);
    w.cmdFilter->click();
    // All three minerals fold into group 18, whose name comes from the fixture's data.
    ASSERT_EQ(w.Rows().size(), 1u);
    EXPECT_EQ(w.Rows()[0].key, 18);
    EXPECT_EQ(w.Rows()[0].name, QStringLiteral("Mineral"));
    // Group buy is 200 + 100 = 300, sell is 150 + 150 = 300, and units sold are 3 + 1 = 4.
    EXPECT_EQ(w.Rows()[0].buy, isk("300"));
    EXPECT_EQ(w.Rows()[0].sell, isk("300"));
    EXPECT_EQ(w.Rows()[0].qtySell, 4);
    // The group figures are those of the single group operations.
    cEVEWalletTransactions wts(env.app->DBCon());
    // LastCondition is the filter the window's own query used, so the single group operations
    // count the same rows.
    EXPECT_EQ(w.Rows()[0].sell, wts.GetWTItemGroupTotal(18, 1, w.LastCondition(), 0));
    EXPECT_EQ(w.Rows()[0].qtyBuy, wts.GetWTItemGroupCount(18, 2, w.LastCondition(), -1, 0));
    // No popup in group mode.
    emit w.fgrdBalanceSheetTransaction->MouseUp(Qt::RightButton, Qt::NoModifier, 1, 0);
    // The same right click now leaves the popup closed.
    EXPECT_FALSE(w.PopupMenu()->isVisible());

    // A period without trades: only the header row.
    w.dtpDateFrom->setDate(QDate::currentDate().addDays(-10));
    // Ten to nine days back holds no fixture trade; the oldest is two days back.
    w.dtpDateTo->setDate(QDate::currentDate().addDays(-9));
    w.cmdFilter->click();
    // Only the header row remains.
    EXPECT_EQ(w.fgrdBalanceSheetTransaction->Rows(), 1);
    // Times forced to whole days.
    EXPECT_EQ(w.dtpDateTo->time(), QTime(23, 59, 59));
}

// --- journal sheet ------------------------------------------------------------------------------

class JournalSheet : public BalanceSheet
{
protected:
    // Keeps the transaction fixture and adds type names and eight journal entries.
    void SetUp() override
    {
        BalanceSheet::SetUp();
        // Every named type here is shown and sorted by its name in the journal sheet.
        for (auto [id, name] : {std::pair{2, "Market Transaction"}, {10, "Player Donation"}, {42, "Market Escrow"},
                                {54, "Transaction Tax"}, {46, "Broker Fee"}}) {
            tv::db::Statement s = env.con().prepare(QStringLiteral("INSERT INTO mvnav_tRefType (refTypeID, refTypeName) VALUES (?, ?)"));
            s.bindAll(id, QString::fromLatin1(name));
            ASSERT_TRUE(s.exec());
        }
        // Each entry has a reference type, an amount text, a character and days back; all are
        // stored at noon.
        struct J { int type; const char* amount; int charID; int daysAgo; };
        // The entry of character 901 and the one three days back fall outside the sheet. The two
        // broker fee entries, -2 and +2, cancel to 0.
        const J rows[] = {{2, "-200", CharID, 0}, {2, "150", CharID, 0}, {54, "-1.5", CharID, 0}, {10, "1000", CharID, 0},
                          {46, "-2", CharID, 0},  {46, "2", CharID, 0},   {2, "-9", 901, 0},     {2, "-9", CharID, 3}};
        int n = 0;
        for (const J& r : rows) {
            tv::db::Statement s = env.con().prepare(QStringLiteral(
                "INSERT INTO mvnav_tWalletJournal (journalDateTimeStr, journalDateTime, refID, refTypeID, amount, "
                "characterID, CharOrCorp, WalletID) VALUES (?, ?, ?, ?, ?, ?, 1, 1000)"));
            const QString when = QDateTime(QDate::currentDate().addDays(-r.daysAgo), QTime(12, 0))
                                     .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            // Amounts are bound as Money through isk, so -1.5 is kept exactly.
            s.bindAll(when, when, qint64(++n), r.type, isk(r.amount), r.charID);
            ASSERT_TRUE(s.exec());
        }
    }
    // Same grid-to-model lookup as text, for the journal sheet's grid.
    static QString cell(frmBalanceSheetJournal& w, int row, int col)
    {
        auto& m = w.fgrdBalanceSheetJournal->Model();
        return m.data(m.index(m.ModelRowOfGridRow(row), col), Qt::DisplayRole).toString();
    }
};

TEST_F(JournalSheet, TotalsPerType)
{
    frmBalanceSheetJournal w(nullptr);
    w.Load();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Ann Trader, Ann Corp - Personal journal balance"));
    // Types ordered by name; Broker Fee sums to 0 and is left out.
    ASSERT_EQ(w.Rows().size(), 3u);
    // Market Transaction sums -200 + 150 = -50.
    EXPECT_EQ(cell(w, 1, 0), QStringLiteral("Market Transaction"));
    EXPECT_EQ(cell(w, 1, 1), QStringLiteral("-50.00 ISK"));
    EXPECT_EQ(cell(w, 2, 0), QStringLiteral("Player Donation"));
    EXPECT_EQ(cell(w, 3, 0), QStringLiteral("Transaction Tax"));
    // Row 4 is an empty row between the types and the total.
    EXPECT_EQ(cell(w, 4, 0), QString());
    EXPECT_EQ(cell(w, 5, 0), QStringLiteral("Total"));
    EXPECT_EQ(cell(w, 5, 1), QStringLiteral("948.50 ISK")); // -50 + 1000 - 1.5
    // Header, three types, the empty row and the total make six grid rows.
    EXPECT_EQ(w.fgrdBalanceSheetJournal->Rows(), 6);
    // Header cells bold, the total bold and blue (positive).
    const auto& m = w.fgrdBalanceSheetJournal->Model();
    EXPECT_TRUE(m.headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    // Row 5, the total: blue for its positive 948.50, with bold text.
    EXPECT_EQ(m.EffectiveStyle(5, 1).fore, QColor(Qt::blue));
    EXPECT_TRUE(m.EffectiveStyle(5, 0).bold.value_or(false));
    // Row 1's -50 is red, while the positive 1000 of row 2 is black, unlike the blue of the
    // positive total.
    EXPECT_EQ(m.EffectiveStyle(1, 1).fore, QColor(Qt::red));
    EXPECT_EQ(m.EffectiveStyle(2, 1).fore, QColor(Qt::black));
}

TEST_F(JournalSheet, MarketRelatedOnlyTakesTheIntegersOfTheSetting)
{
    // Each case gives the setting text, the integers ParseRefTypeList must take from it, and the
    // expected total, or nullptr for an empty sheet.
    struct Case { const char* setting; std::vector<int> parsed; const char* total; };
    // In case one, types 2 (-50), 54 (-1.5) and 46 (0) have entries and 42 and 44 have none, so
    // -51.50. Case two keeps only the trimmed 2, as the other pieces are no whole integers.
    const Case cases[] = {
        {"2,42,44,46,54", {2, 42, 44, 46, 54}, "-51.50 ISK"},
        {" 2 , junk, 54) OR 1=1 --, 10x", {2}, "-50.00 ISK"},
        {"", {}, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tv::model::ParseRefTypeList(QString::fromLatin1(c.setting)), c.parsed) << c.setting;
        // The setting is stored before the window is built, and Load runs with chkMarketOnly
        // already checked. The first query therefore already filters by it.
        env.app->BSWJMarketOnlyRefTypeID = QString::fromLatin1(c.setting);
        frmBalanceSheetJournal w(nullptr);
        w.chkMarketOnly->setChecked(true);
        w.Load();
        // With no type parsed the sheet shows only its header row and has no total to read.
        if (!c.total) {
            EXPECT_EQ(w.fgrdBalanceSheetJournal->Rows(), 1) << c.setting;
            continue;
        }
        // The total is on the last grid row, whatever the count of types.
        const int last = w.fgrdBalanceSheetJournal->Rows() - 1;
        EXPECT_EQ(cell(w, last, 1), QString::fromLatin1(c.total)) << c.setting;
    }
    // All eight journal rows still exist after the three loads, so no setting text changed the
    // table.
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal")), 8);
}

TEST_F(JournalSheet, EmptyPeriodShowsOnlyTheHeader)
{
    frmBalanceSheetJournal w(nullptr);
    w.Load();
    // Ten to nine days back holds no journal entry; the oldest counted one is three days back.
    w.dtpDateFrom->setDate(QDate::currentDate().addDays(-10));
    w.dtpDateTo->setDate(QDate::currentDate().addDays(-9));
    w.cmdFilter->click();
    EXPECT_EQ(w.fgrdBalanceSheetJournal->Rows(), 1);
    // Rows() is empty as well as the grid.
    EXPECT_TRUE(w.Rows().empty());
}

TEST_F(JournalSheet, BothSheetsTakeTheWholeDayAlsoWhenTheLocalClockSkipsItsMidnight)
{
    // In Santiago 6 September 2026 began at 01:00, so the pickers cannot hold 00:00 of that
    // day; the stored times of its first hour belong to the chosen day all the same.
    struct Zone {
        // Saves whether TZ was set and its value, so the destructor can restore the process's
        // zone.
        QByteArray old = qgetenv("TZ");
        bool had = qEnvironmentVariableIsSet("TZ");
        // tzset makes the C library reread TZ, so local times change at once.
        Zone() { qputenv("TZ", "America/Santiago"); tzset(); }
        // Restores or unsets TZ and rereads it. The destructor runs also when an assertion leaves
        // the test early.
        ~Zone() { had ? qputenv("TZ", old) : qunsetenv("TZ"); tzset(); }
    } zone;
    const QDate day(2026, 9, 6);
    // Two sales of item 34 on that day: four units at 00:30, a time the local clock skips, and one
    // unit at 23:59:59.
    ASSERT_TRUE(env.exec(QStringLiteral(
        "INSERT INTO mvnav_tWalletTransactions (TransactionDateTimeStr, TransactionDateTime, TransactionID, Quantity, "
        "TypeID, groupID, Price, CharacterID, TransactionType, TransactionFor, EVEUserID, WalletID, CharOrCorp, WTIgnore) "
        "VALUES ('2026-09-06 00:30:00', '2026-09-06 00:30:00', 77, 4, 34, 18, 1000000, 900, 1, 1, 0, 1000, 1, 0), "
        "('2026-09-06 23:59:59', '2026-09-06 23:59:59', 78, 1, 34, 18, 1000000, 900, 1, 1, 0, 1000, 1, 0);")));
    ASSERT_TRUE(env.exec(QStringLiteral(
        "INSERT INTO mvnav_tWalletJournal (journalDateTimeStr, journalDateTime, refID, refTypeID, amount, characterID, "
        "CharOrCorp, WalletID) VALUES ('2026-09-06 00:30:00', '2026-09-06 00:30:00', 77, 10, 2500000, 900, 1, 1000), "
        "('2026-09-06 23:59:59', '2026-09-06 23:59:59', 78, 10, 10000, 900, 1, 1000);")));

    frmBalanceSheetTransaction t(nullptr);
    t.Load();
    // From and to are the same day; the filter has to widen them to the whole stored day.
    t.dtpDateFrom->setDate(day);
    t.dtpDateTo->setDate(day);
    t.cmdFilter->click();
    // One row, as both sales are of the same item.
    ASSERT_EQ(t.Rows().size(), 1u);
    EXPECT_EQ(t.Rows()[0].sell, isk("500")); // 4 x 100 in the first hour, 1 x 100 at its end
    EXPECT_EQ(t.Rows()[0].qtySell, 5);

    frmBalanceSheetJournal j(nullptr);
    j.Load();
    j.dtpDateFrom->setDate(day);
    j.dtpDateTo->setDate(day);
    j.cmdFilter->click();
    ASSERT_EQ(j.Rows().size(), 1u);
    // Both journal entries are of type 10, so they sum into one row.
    EXPECT_EQ(j.Rows()[0].total, isk("251"));
}

TEST_F(JournalSheet, OnADayWithoutMidnightBothSheetsOpenOnThatDay)
{
    // The clocks went from 00:00 to 01:00 this morning: the sheets still show today, not
    // every trade since the pickers' fallback date.
    tv::test::ZoneWithoutMidnight zone;
    // A trade and a journal entry ten days back lie outside the default period. They would show
    // only if a sheet fell back to an earlier start.
    const QString old = QDateTime(zone.Day().addDays(-10), QTime(12, 0)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    ASSERT_TRUE(env.exec(QStringLiteral(
        "INSERT INTO mvnav_tWalletTransactions (TransactionDateTimeStr, TransactionDateTime, TransactionID, Quantity, "
        "TypeID, groupID, Price, CharacterID, TransactionType, TransactionFor, EVEUserID, WalletID, CharOrCorp, WTIgnore) "
        "VALUES ('%1', '%1', 79, 1, 36, 18, 1000000, 900, 1, 1, 0, 1000, 1, 0);").arg(old)));
    ASSERT_TRUE(env.exec(QStringLiteral(
        "INSERT INTO mvnav_tWalletJournal (journalDateTimeStr, journalDateTime, refID, refTypeID, amount, characterID, "
        "CharOrCorp, WalletID) VALUES ('%1', '%1', 79, 42, 70000, 900, 1, 1000);").arg(old)));

    frmBalanceSheetTransaction t(nullptr);
    t.Load();
    // The default start is the local day ZoneWithoutMidnight sets up, though that day has no
    // midnight.
    EXPECT_EQ(t.dtpDateFrom->date(), zone.Day());
    // Item 36 is only in the old trade, so no row may carry its key.
    for (const auto& r : t.Rows())
        EXPECT_NE(r.key, 36) << "a trade of ten days ago";

    frmBalanceSheetJournal j(nullptr);
    j.Load();
    EXPECT_EQ(j.dtpDateFrom->date(), zone.Day());
    // Type 42 is only in the old journal entry.
    for (const auto& r : j.Rows())
        EXPECT_NE(r.refTypeID, 42) << "an entry of ten days ago";
}

} // namespace
