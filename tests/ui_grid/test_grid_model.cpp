// The grid model: typed binding, formats, subtotals with exact sums, outline, merging,
// the display callback, checked by Qt's model tester while it changes.
#include "GridTestSupport.h"
#include "ui/grid/GridFormat.h"

#include <QAbstractItemModelTester>

using namespace tv::grid;
using tv::test::GridFixtureDb;

TEST(GridFormat, FormatsExactValues)
{
    // value is a scaled integer: 12345678 at scale 4 is 1234.5678, shown as 1,234.57. Percent
    // patterns multiply by 100, so 0.1234 shows as 12.34%. An empty pattern shows 123.4500 as
    // 123.45, and the 18-digit case must print every digit.
    struct Case { const char* pattern; qint64 value; int scale; const char* expected; };
    const Case cases[] = {
        {"#,##0", 1234567, 0, "1,234,567"},
        {"#,##0", -1234567, 0, "-1,234,567"},
        {"#,##0.00", 12345678, 4, "1,234.57"},
        {"#,##0.00", 50, 4, "0.01"},          // 0.005 rounds away from zero
        {"#,##0.00", -50, 4, "-0.01"},
        {"#,##0.00", -40, 4, "0.00"},         // no sign on a zero
        {"#,##0.00 ISK", -12345600, 4, "-1,234.56 ISK"},
        {"#,##0.00%", 1234, 4, "12.34%"},
        {"#,##0.00%", 3, 0, "300.00%"},
        {"#,##0", 999999999999999999LL, 0, "999,999,999,999,999,999"},
        {"", 1234500, 4, "123.45"},
        {"0", 12, 0, "12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cNumberFormat(QString::fromLatin1(c.pattern)).formatScaled(c.value, c.scale), QString::fromLatin1(c.expected))
            << c.pattern << " " << c.value;
    EXPECT_EQ(cNumberFormat(QStringLiteral("#,##0.00")).formatReal(1234.565), QStringLiteral("1,234.57"));
}

TEST(GridModel, BindReadsTypedColumns)
{
    GridFixtureDb db;
    cGrid g;
    ASSERT_TRUE(db.bind(g));
    const cGridModel& m = g.Model();
    // Six grid rows: header row 0 carries the query's column names, followed by five data rows in
    // query order. Grid row 2 is Tritanium and Alpha on the 3rd, with price 1000001 units, total
    // 5000005 and a NULL note.
    EXPECT_EQ(m.Rows(), 6);
    EXPECT_EQ(m.Cols(), 7);
    EXPECT_EQ(m.ColDataType(0), GridType::Text);
    EXPECT_EQ(m.ColDataType(2), GridType::Integer);
    EXPECT_EQ(m.ColDataType(3), GridType::Currency);
    EXPECT_EQ(m.ColDataType(4), GridType::Currency);
    EXPECT_EQ(m.ColDataType(5), GridType::Date);
    EXPECT_EQ(m.TextMatrix(0, 4), QStringLiteral("Total"));
    EXPECT_EQ(m.TextMatrix(2, 3), QStringLiteral("100.00"));
    EXPECT_EQ(m.MoneyMatrix(2, 3), Money::fromUnits(1000001));
    EXPECT_EQ(m.MoneyMatrix(2, 4), Money::fromUnits(5000005));
    EXPECT_EQ(m.TextMatrix(1, 5), QStringLiteral("2024-01-02 10:00:00"));
    EXPECT_EQ(m.TextMatrix(2, 6), QString()); // Null
    EXPECT_DOUBLE_EQ(m.ValueMatrix(1, 2), 10.0);
    // A text that is not a date turns the column into text instead of losing it.
    tv::db::Statement st = db.con.prepare(QStringLiteral("SELECT dt FROM t UNION ALL SELECT 'soon' ORDER BY 1"));
    ASSERT_TRUE(g.Bind(st, {GridType::Date}));
    EXPECT_EQ(m.ColDataType(0), GridType::Text);
    EXPECT_EQ(m.TextMatrix(6, 0), QStringLiteral("soon"));
    EXPECT_EQ(m.TextMatrix(1, 0), QStringLiteral("2024-01-02 10:00:00"));
}

TEST(GridModel, ColumnsTypedByTheirFirstValueKeepLaterFractions)
{
    // Query results without declared types (the SQL query window): a column whose first value
    // is a whole number may go on with fractions, as COALESCE(price, 0) does.
    GridFixtureDb db;
    ASSERT_TRUE(db.con.exec(
        QStringLiteral("CREATE TABLE r (v REAL); INSERT INTO r VALUES (NULL), (2.75), (-0.5), (4);")));
    struct Case { const char* sql; std::vector<const char*> shown; };
    // Null shows as an empty cell, and a whole first value must not make the column drop the
    // fractions that follow.
    const Case cases[] = {
        {"SELECT column1 FROM (VALUES (1), (2.5), (-3.25))", {"1", "2.5", "-3.25"}},
        {"SELECT COALESCE(v, 0) FROM r ORDER BY rowid", {"0", "2.75", "-0.5", "4"}},
        {"SELECT column1 FROM (VALUES (NULL), (7), (0.125))", {"", "7", "0.125"}},
    };
    for (const Case& k : cases) {
        cGrid g;
        tv::db::Statement st = db.con.prepare(QString::fromLatin1(k.sql));
        ASSERT_TRUE(g.Bind(st)) << k.sql;
        const cGridModel& m = g.Model();
        ASSERT_EQ(m.Rows(), int(k.shown.size()) + 1) << k.sql;
        for (size_t i = 0; i < k.shown.size(); ++i)
            EXPECT_EQ(m.TextMatrix(int(i) + 1, 0), QString::fromLatin1(k.shown[i])) << k.sql << " row " << i + 1;
    }
    // A column whose type the window gives keeps it: amounts in units are rounded to whole units.
    cGrid g;
    // With Currency given, 25000.6 units round to 25001.
    tv::db::Statement st = db.con.prepare(QStringLiteral("SELECT column1 FROM (VALUES (10000), (25000.6))"));
    ASSERT_TRUE(g.Bind(st, {GridType::Currency}));
    EXPECT_EQ(g.Model().MoneyMatrix(2, 0), Money::fromUnits(25001));
}

TEST(GridModel, RowsOneEmptiesAndUnboundCellsKeepTypes)
{
    cGrid g;
    cGridModel& m = g.Model();
    m.SetCols(2);
    // Grid row 0 is the header, so three rows leave two for data. The Qt model's rowCount leaves
    // the header out, so Rows 1 gives rowCount 0.
    m.SetRows(3);
    m.SetColDataType(1, GridType::Currency);
    // A Currency cell parses grouped text into units. Text that does not parse is kept as text,
    // and the column stays Currency.
    m.SetTextMatrix(1, 1, QStringLiteral("1,234.5601"));
    m.SetTextMatrix(2, 1, QStringLiteral("n/a"));
    EXPECT_EQ(m.MoneyMatrix(1, 1), Money::fromUnits(12345601));
    EXPECT_EQ(m.TextMatrix(2, 1), QStringLiteral("n/a"));
    EXPECT_EQ(m.ColDataType(1), GridType::Currency);
    m.SetRows(1);
    EXPECT_EQ(m.Rows(), 1);
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.Cols(), 2);
}

class GridSubtotals : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.bind(g));
        // The tester is made after binding and checks the Qt model contract at every later change,
        // failing fatally. Declared last, it is destroyed before the grid and its model.
        tester = std::make_unique<QAbstractItemModelTester>(&g.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    GridFixtureDb db;
    cGrid g;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(GridSubtotals, SumsAreExactAndAveragesKeepFourDecimals)
{
    cGridModel& m = g.Model();
    // The arguments are function, group column (-1 for a grand total), target column, format,
    // colours and a flag. The totals are 10000000 + 5000005 + 3 - 5000000 + 3 = 10000011 units
    // overall, 15000008 for Tritanium and -4999997 for Zydrine.
    m.Subtotal(SubtotalFunc::Sum, -1, 4, QString(), Qt::blue, Qt::white, true);
    m.Subtotal(SubtotalFunc::Sum, 0, 4);
    m.Subtotal(SubtotalFunc::Average, 0, 3, QStringLiteral("#,##0.0000"));
    m.Subtotal(SubtotalFunc::Average, 0, 2, QStringLiteral("#,##0.0000"));
    m.Subtotal(SubtotalFunc::Count, 0, 6);
    // Grand total above everything, one row per item above its rows.
    ASSERT_EQ(m.Rows(), 9);
    const bool sub[] = {false, true, true, false, false, false, true, false, false};
    for (int r = 1; r < 9; ++r)
        EXPECT_EQ(m.IsSubtotal(r), sub[r]) << r;
    EXPECT_EQ(m.TextMatrix(1, 0), QStringLiteral("Grand Total"));
    EXPECT_EQ(m.MoneyMatrix(1, 4), Money::fromUnits(10000011));
    EXPECT_EQ(m.TextMatrix(1, 4), QStringLiteral("1,000.00"));
    EXPECT_EQ(m.TextMatrix(2, 0), QStringLiteral("Tritanium"));
    EXPECT_EQ(m.MoneyMatrix(2, 4), Money::fromUnits(15000008));
    EXPECT_EQ(m.MoneyMatrix(6, 4), Money::fromUnits(-4999997));
    EXPECT_EQ(m.TextMatrix(2, 3), QStringLiteral("66.6668"));   // 200.0004 / 3
    EXPECT_EQ(m.TextMatrix(6, 3), QStringLiteral("-125.0000")); // -124.99995 away from zero
    EXPECT_EQ(m.TextMatrix(2, 2), QStringLiteral("5.3333"));
    EXPECT_EQ(m.TextMatrix(2, 6), QStringLiteral("2"));         // Null note not counted
    EXPECT_EQ(m.EffectiveStyle(1, 2).back, QColor(Qt::blue));
    EXPECT_TRUE(m.EffectiveStyle(1, 2).bold.value_or(false));
    m.Subtotal(SubtotalFunc::Clear);
    EXPECT_EQ(m.Rows(), 6);
    EXPECT_FALSE(m.IsSubtotal(1));
}

TEST_F(GridSubtotals, GroupsBreakOnLeftColumnsAndOutlineCollapses)
{
    cGridModel& m = g.Model();
    m.Subtotal(SubtotalFunc::Sum, -1, 4);
    m.Subtotal(SubtotalFunc::Sum, 0, 4);
    m.Subtotal(SubtotalFunc::Sum, 1, 2);
    // Beta under Tritanium and Beta under Zydrine are separate groups.
    ASSERT_EQ(m.Rows(), 13);
    EXPECT_EQ(m.TextMatrix(6, 1), QStringLiteral("Beta"));
    EXPECT_EQ(m.TextMatrix(6, 2), QStringLiteral("1"));
    EXPECT_EQ(m.TextMatrix(9, 1), QStringLiteral("Beta"));
    EXPECT_EQ(m.TextMatrix(9, 2), QStringLiteral("2"));
    EXPECT_EQ(m.RowOutlineLevel(1), 0);
    EXPECT_EQ(m.RowOutlineLevel(2), 1);
    EXPECT_EQ(m.RowOutlineLevel(3), 2);
    struct Case { int level; int visible; };
    // Outline(n) shows levels up to n: one row at level 0, plus the two items at 1, plus the four
    // clients at 2. -1 shows all twelve non-header rows.
    for (const Case c : {Case{0, 1}, Case{1, 3}, Case{2, 7}, Case{-1, 12}}) {
        m.Outline(c.level);
        EXPECT_EQ(m.rowCount(), c.visible) << c.level;
        EXPECT_EQ(m.Rows(), 13); // hidden rows are still rows
    }
    // Collapsing grid row 2 hides rows 3 to 7, leaving 12 - 5 = 7. Model row 2 is then Zydrine at
    // grid row 8.
    m.SetCollapsed(2, true); // Tritanium: its two clients and three rows go
    EXPECT_EQ(m.rowCount(), 7);
    EXPECT_EQ(m.ModelRowOfGridRow(4), -1);
    EXPECT_EQ(m.GridRowOfModelRow(2), 8);
    m.SetCollapsed(1, true);
    EXPECT_EQ(m.rowCount(), 1);
    m.SetCollapsed(1, false); // Tritanium stays collapsed inside
    EXPECT_EQ(m.rowCount(), 7);
    m.SetCollapsed(2, false);
    EXPECT_EQ(m.rowCount(), 12);
    // With everything shown, model row 3 is grid row 4, the first Tritanium data row.
    EXPECT_EQ(m.data(m.index(3, 0), Qt::DisplayRole).toString(), QStringLiteral("Tritanium"));
}

TEST_F(GridSubtotals, MergedRunsFollowTheRestriction)
{
    cGridModel& m = g.Model();
    g.SetMergeCells(MergeMode::RestrictAll);
    m.SetColMergeable(0, true);
    m.SetColMergeable(1, true);
    auto range = [&](int r, int c) { auto x = m.MergedRange(r, c); return std::vector<int>{x.r1, x.c1, x.r2, x.c2}; };
    // Without subtotals the data rows are 1 to 5. Tritanium spans 1 to 3 and Alpha 1 to 2; the
    // Beta in row 4 stays alone because the item above it differs.
    EXPECT_EQ(range(2, 0), (std::vector<int>{1, 0, 3, 0}));
    EXPECT_EQ(range(1, 1), (std::vector<int>{1, 1, 2, 1}));
    EXPECT_EQ(range(4, 1), (std::vector<int>{4, 1, 4, 1})); // Beta, but the item changed
    EXPECT_EQ(range(1, 2), (std::vector<int>{1, 2, 1, 2})); // not mergeable
    m.SetTextMatrix(5, 6, QStringLiteral("Gamma"));
    // SetMergeRow lets row 5 merge sideways across equal neighbours, even into a column that is
    // not mergeable. The note Gamma has only a date beside it, and the client Gamma merges once
    // the quantity is also Gamma.
    m.SetMergeRow(5, true);
    EXPECT_EQ(range(5, 1), (std::vector<int>{5, 1, 5, 1}));
    EXPECT_EQ(range(5, 6), (std::vector<int>{5, 6, 5, 6}));
    m.SetTextMatrix(5, 2, QStringLiteral("Gamma"));
    EXPECT_EQ(range(5, 1), (std::vector<int>{5, 1, 5, 2}));
    g.SetMergeCells(MergeMode::Never);
    EXPECT_EQ(range(2, 0), (std::vector<int>{2, 0, 2, 0}));
}

TEST_F(GridSubtotals, DisplayCallbackIsLazyAndOnlyForDataRows)
{
    cGridModel& m = g.Model();
    // The grand total takes grid row 1, so the first data row is grid row 2 and model row 1.
    m.Subtotal(SubtotalFunc::Sum, -1, 4);
    int calls = 0;
    std::vector<int> rowsSeen;
    m.SetDisplayCallback([&](CellDisplay& d) {
        ++calls;
        rowsSeen.push_back(d.row);
        if (d.col == 2 && d.text == QStringLiteral("10")) {
            d.text = QStringLiteral("ten");
            d.back = Qt::yellow;
        }
    });
    // The callback runs only when a cell is read, and it receives the grid row.
    EXPECT_EQ(calls, 0);
    const QModelIndex i = m.index(1, 2); // grid row 2: first data row
    EXPECT_EQ(m.data(i, Qt::DisplayRole).toString(), QStringLiteral("ten"));
    EXPECT_EQ(m.data(i, Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    EXPECT_EQ(m.data(i, Qt::TextAlignmentRole).isValid(), true);
    EXPECT_EQ(calls, 1); // one call serves every role of the cell
    EXPECT_EQ(m.TextMatrix(1, 4), QStringLiteral("1,000.00")); // subtotal row: no call
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rowsSeen, std::vector<int>{2});
    EXPECT_DOUBLE_EQ(m.ValueMatrix(2, 2), 10.0); // the value stays
}

TEST_F(GridSubtotals, MovingAColumnMovesItsDataAndClearsSubtotals)
{
    cGridModel& m = g.Model();
    m.Subtotal(SubtotalFunc::Sum, -1, 4);
    m.SetCellBackColor(2, 0, 2, 0, Qt::red);
    // Column 0 moves to 2, so client and quantity shift left along with their formats. The red
    // cell set at grid row 2, the first data row under the grand total, becomes row 1 once the
    // subtotals are cleared, and it sits in column 2 with its data.
    m.MoveColumn(0, 2);
    EXPECT_EQ(m.TextMatrix(0, 2), QStringLiteral("item"));
    EXPECT_EQ(m.TextMatrix(1, 2), QStringLiteral("Tritanium"));
    EXPECT_EQ(m.TextMatrix(1, 0), QStringLiteral("Alpha"));
    EXPECT_EQ(m.ColFormat(1), QStringLiteral("#,##0"));
    EXPECT_EQ(m.Rows(), 6);
    EXPECT_EQ(m.EffectiveStyle(1, 2).back, QColor(Qt::red));
}

TEST(GridSubtotalRounding, MeansAreRoundedOnceToTheShownDecimals)
{
    struct Case { const char* name; bool quotient; const char* format; const char* buy; const char* sell; };
    const Case cases[] = {
        {"total over quantity", true, "#,##0.00", "-1.00", "1.00"},
        {"average", false, "#,##0.00", "-1.00", "1.00"},
        {"average, four decimals", false, "#,##0.0000", "-1.0050", "1.0050"},
        {"average, three decimals", false, "#,##0.000", "-1.005", "1.005"},
    };
    for (const Case& k : cases) {
        cGrid g;
        cGridModel& m = g.Model();
        tv::test::FillLotsGrid(m);
        // Both the total over quantity and the average come to 199.99 / 199 = 1.0049748. This
        // rounds once to 1.00, 1.0050 or 1.005; rounding to four places first would give 1.0050
        // and then 1.01. The subtotals sit at row 1 over buys 2 to 200 and at row 201 over sells.
        if (k.quotient)
            m.SubtotalQuotient(0, 2, 3, 1, QString::fromLatin1(k.format));
        else
            m.Subtotal(SubtotalFunc::Average, 0, 2, QString::fromLatin1(k.format));
        ASSERT_TRUE(m.IsSubtotal(1) && m.IsSubtotal(201)) << k.name;
        EXPECT_EQ(m.TextMatrix(1, 2), QString::fromLatin1(k.buy)) << k.name;
        EXPECT_EQ(m.TextMatrix(201, 2), QString::fromLatin1(k.sell)) << k.name;
        // The amount itself keeps its four decimals.
        EXPECT_EQ(m.MoneyMatrix(201, 2), Money::fromUnits(10050)) << k.name;
    }
}
