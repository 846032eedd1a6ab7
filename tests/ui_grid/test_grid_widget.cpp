// The grid widget offscreen: presses the window cancels, clicks, column drags, the
// outline bar, keyboard selection and copy.
#include "GridTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

using namespace tv::grid;
using tv::test::GridFixtureDb;

namespace {
// The grid is bound to the fixture database and shown, and the constructor waits until it is
// exposed. Only then do visualRect and the header positions used by the click helpers give real
// coordinates.
struct ShownGrid {
    GridFixtureDb db;
    cGrid g;
    ShownGrid()
    {
        db.bind(g);
        g.resize(800, 300);
        g.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&g));
    }
    // The grid row is mapped to a model row through ModelRowOfGridRow before the view is asked for
    // its rectangle.
    QPoint cell(int gridRow, int col) { return g.visualRect(g.Model().index(g.Model().ModelRowOfGridRow(gridRow), col)).center(); }
    // Clicks land 5 pixels into the section from its left edge and 5 pixels down, inside the
    // header cell.
    QPoint header(int col) { return QPoint(g.horizontalHeader()->sectionViewportPosition(col) + 5, 5); }
    // The loop starts at row 1, so header row 0 is left out.
    QStringList column(int c)
    {
        QStringList out;
        for (int r = 1; r < g.Rows(); ++r)
            out << g.TextMatrix(r, c);
        return out;
    }
};
} // namespace

TEST(GridWidget, CancelledHeaderPressNeverReorders)
{
    ShownGrid s;
    const QStringList before = s.column(2);
    int presses = 0;
    // A press reported with row 0 is a header press. Setting *cancel stops the sort that the press
    // would start.
    auto conn = QObject::connect(&s.g, &cGrid::BeforeMouseDown, [&](Qt::MouseButton, Qt::KeyboardModifiers, int row, int col, bool* cancel) {
        if (row == 0) {
            ++presses;
            EXPECT_EQ(col, 2);
            *cancel = true;
        }
    });
    QTest::mouseClick(s.g.horizontalHeader()->viewport(), Qt::LeftButton, {}, s.header(2));
    QTest::mouseClick(s.g.horizontalHeader()->viewport(), Qt::LeftButton, {}, s.header(2));
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(s.column(2), before);
    // Not cancelled, the grid sorts by itself.
    QObject::disconnect(conn);
    QTest::mouseClick(s.g.horizontalHeader()->viewport(), Qt::LeftButton, {}, s.header(2));
    // The sort is numeric, so "10" comes after "5" rather than after "1".
    EXPECT_EQ(s.column(2), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("10")}));
}

TEST(GridWidget, ClicksReportRowAndColumn)
{
    ShownGrid s;
    QSignalSpy up(&s.g, &cGrid::MouseUp);
    QSignalSpy dbl(&s.g, &cGrid::DblClick);
    QTest::mouseClick(s.g.viewport(), Qt::LeftButton, {}, s.cell(3, 1));
    ASSERT_EQ(up.count(), 1);
    // Argument 0 is the button, 2 the grid row and 3 the column. Argument 1 is not checked.
    EXPECT_EQ(up.at(0).at(0).value<Qt::MouseButton>(), Qt::LeftButton);
    EXPECT_EQ(up.at(0).at(2).toInt(), 3);
    EXPECT_EQ(up.at(0).at(3).toInt(), 1);
    // A right click also emits MouseUp and updates MouseRow and MouseCol.
    QTest::mouseClick(s.g.viewport(), Qt::RightButton, {}, s.cell(2, 4));
    ASSERT_EQ(up.count(), 2);
    EXPECT_EQ(up.at(1).at(0).value<Qt::MouseButton>(), Qt::RightButton);
    EXPECT_EQ(s.g.MouseRow(), 2);
    EXPECT_EQ(s.g.MouseCol(), 4);
    QTest::mouseDClick(s.g.viewport(), Qt::LeftButton, {}, s.cell(5, 0));
    ASSERT_EQ(dbl.count(), 1);
    EXPECT_EQ(dbl.at(0).at(0).toInt(), 5);
}

TEST(GridWidget, DraggedColumnTakesItsDataAlong)
{
    ShownGrid s;
    QSignalSpy moved(&s.g, &cGrid::AfterMoveColumn);
    // The header move is reported as AfterMoveColumn(0, 2), and the column's data, header "item"
    // included, moves into column 2.
    s.g.horizontalHeader()->moveSection(0, 2); // what a header drag does
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).toInt(), 0);
    EXPECT_EQ(moved.at(0).at(1).toInt(), 2);
    EXPECT_EQ(s.g.TextMatrix(0, 2), QStringLiteral("item"));
    EXPECT_EQ(s.g.TextMatrix(1, 0), QStringLiteral("Alpha"));
    // The visual order is put back to the logical order, so a column number always means a
    // position on screen.
    EXPECT_EQ(s.g.horizontalHeader()->visualIndex(2), 2); // columns stay positions
}

TEST(GridWidget, KeyboardSelectionAndCopy)
{
    ShownGrid s;
    QTest::mouseClick(s.g.viewport(), Qt::LeftButton, {}, s.cell(1, 0));
    QTest::keyClick(&s.g, Qt::Key_C, Qt::ControlModifier);
    // A single cell copies as its bare text.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Tritanium")); // one cell: no tab, no line end
    // Shift+Down then Shift+Right extends the selection to two rows by two columns. It copies as
    // tab-separated cells with \n between rows and none at the end.
    QTest::keyClick(&s.g, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&s.g, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&s.g, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Tritanium\tAlpha\nTritanium\tAlpha"));
}

TEST(GridWidget, OutlineBarTogglesGroupsAndCallbackStaysLazy)
{
    GridFixtureDb db;
    cGrid g;
    // Many rows: only what is on screen may reach the callback.
    tv::db::Statement st = db.con.prepare(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
        "SELECT i / 100 AS grp, i FROM n"));
    ASSERT_TRUE(g.Bind(st));
    int calls = 0;
    g.Model().SetDisplayCallback([&](CellDisplay&) { ++calls; });
    g.Subtotal(SubtotalFunc::Sum, 0, 1);
    g.SetOutlineBar(true);
    g.resize(400, 300);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    QApplication::processEvents();
    // Far fewer than the 40000 data cells may reach the callback; it is called only for cells that
    // are drawn.
    EXPECT_GT(calls, 0);
    EXPECT_LT(calls, 2000);
    ASSERT_TRUE(g.IsSubtotal(1));
    const int before = g.Model().rowCount();
    QHeaderView* bar = g.verticalHeader();
    // The first section of the outline bar is the subtotal at grid row 1, and clicking it
    // collapses group 0.
    QTest::mouseClick(bar->viewport(), Qt::LeftButton, {}, QPoint(6, bar->sectionViewportPosition(0) + 3));
    EXPECT_TRUE(g.Model().IsCollapsed(1));
    EXPECT_EQ(g.Model().rowCount(), before - 99); // group 0 holds 1..99
    // Outline(0) leaves only the 201 subtotal rows, and Outline(-1) opens every group again.
    g.Outline(0);
    EXPECT_EQ(g.Model().rowCount(), 201);
    g.Outline(-1);
    EXPECT_EQ(g.Model().rowCount(), 20201);
}

// The column fits its widest text, however long or short that text is: a few wide letters
// can outmeasure many narrow ones, and a bold subtotal outmeasures the same text plain.
TEST(GridWidget, AutoSizeFitsTheWidestTextWhateverItsLength)
{
    struct Case {
        const char* name;
        QStringList texts;
    };
    const std::vector<Case> cases = {
        {"short wide among long narrow", {QStringLiteral("iiiiiiiiiiiiiiiiiiii"), QStringLiteral("WWWWWWWWWWWWWW"), QStringLiteral("l.l.l.l.l.l.l.l.l.l.l")}},
        {"widest last of many", [] {
             QStringList t;
             for (int i = 0; i < 300; ++i)
                 t << QString::number(1000 + i);
             t << QStringLiteral("MMMM MMMM");
             return t;
         }()},
        {"numbers of one length", {QStringLiteral("1,111.11"), QStringLiteral("8,888.88"), QStringLiteral("4,444.44")}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        cGrid g;
        g.SetCols(1);
        g.SetRows(int(tc.texts.size()) + 1);
        // The header text is a single narrow letter, so the data texts decide the width.
        g.SetTextMatrix(0, 0, QStringLiteral("x"));
        for (int r = 0; r < tc.texts.size(); ++r)
            g.SetTextMatrix(r + 1, 0, tc.texts[r]);
        g.AutoSize(0, 0, 0);
        const QFontMetrics fm(g.font());
        int widest = 0;
        for (const QString& t : tc.texts)
            widest = std::max(widest, fm.horizontalAdvance(t));
        // The fitted width must cover the widest measured text plus 6, and may exceed that by at
        // most the width of an "x" plus 12.
        EXPECT_GE(g.columnWidth(0), widest + 6);
        EXPECT_LE(g.columnWidth(0), widest + 6 + fm.horizontalAdvance(QStringLiteral("x")) + 12);
    }
}
