// What leaves the grid: HTML and BBCode tables, tab-separated text, XLSX, the grid file.
#include "GridTestSupport.h"
#include "ui/grid/ClipboardFormat.h"
#include "ui/grid/GridExport.h"
#include "ui/grid/GridFile.h"
#include "ui/frmClipboardFormat.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <cmath>

using namespace tv::grid;

namespace {

// Item | Note | Qty | Price: a grand total, a merged run, bold/underline and italic cells.
void FillFixedGrid(cGrid& g)
{
    // Rows are filled as header row 0 and data rows 1 to 3, but the Subtotal call below inserts
    // the grand total at grid row 1. That moves the data to rows 2 to 4, so the font and merge
    // calls after it address the shifted rows.
    cGridModel& m = g.Model();
    m.SetCols(4);
    m.SetRows(4);
    const char* headers[] = {"Item", "Note", "Qty", "Price"};
    for (int c = 0; c < 4; ++c)
        m.SetColHeader(c, QString::fromLatin1(headers[c]));
    m.SetColDataType(2, GridType::Integer);
    m.SetColDataType(3, GridType::Currency);
    m.SetColFormat(2, QStringLiteral("#,##0"));
    m.SetColFormat(3, QStringLiteral("#,##0.00 ISK"));
    for (int c = 0; c < 4; ++c)
        m.SetColAlignment(c, c < 2 ? GridAlign::LeftCenter : GridAlign::RightCenter);
    // The two Tritanium rows differ in Note, and the second has an empty note. Zydrine repeats its
    // name in Note, so only that row has two equal neighbours to merge.
    const char* rows[3][4] = {{"Tritanium", "a", "10", "1234.56"}, {"Tritanium", "", "5", "-2000"}, {"Zydrine", "Zydrine", "1", "0.5"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m.SetTextMatrix(r + 1, c, QString::fromLatin1(rows[r][c]));
    // A grouping column of -1 gives one grand total row over column 3: 1234.56 - 2000 + 0.5 =
    // -764.94. It shows as "-764.94 ISK" in every export below.
    m.Subtotal(SubtotalFunc::Sum, -1, 3, QString(), QColor(0, 0, 128), Qt::white, true);
    // After the subtotal shift, row 3 column 0 is the second Tritanium; it gets the bold and
    // underline seen in the expected tables.
    m.SetCellFont(3, 0, 3, 0, true, std::nullopt, true);
    // Row 4 column 3 is the Zydrine price, which is set italic, so it comes out as <em> in HTML
    // and [i] in BBCode.
    m.SetCellFont(4, 3, 4, 3, std::nullopt, true);
    // The merge takes effect only on rows marked by SetMergeRow, so here that is just the Zydrine
    // row.
    g.SetMergeCells(MergeMode::RestrictAll);
    m.SetMergeRow(4, true);
}

// The web address and creation time are fixed so that the footer line of every export is a
// constant string the tests can compare whole.
cClipboardFormatOptions FixedOptions()
{
    cClipboardFormatOptions o;
    o.webAddress = QStringLiteral("https://example.org/");
    o.createdAt = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    // The colour is a low-byte-first long: after the byte swap 0x0000FF is written as #FF0000. The
    // colour test further down shows this on the header cells.
    o.colors[0] = {0x0000FF, 0xFFFFFF}; // red on white
    return o;
}

// Header cells are th and empty cells become &nbsp;. The merged Zydrine row is one td with
// colspan='2', and the footer spans all 4 columns. Alignment follows each column's setting.
const QString HtmlPlain = QStringLiteral(
    "<table border='1'>\r\n"
    "\t<tr>\r\n"
    "\t\t<th  align='left'>Item</th>\r\n"
    "\t\t<th  align='left'>Note</th>\r\n"
    "\t\t<th  align='right'>Qty</th>\r\n"
    "\t\t<th  align='right'>Price</th>\r\n"
    "\t</tr>\r\n"
    "\t<tr>\r\n"
    "\t\t<td  align='left'><strong>Grand Total</strong></td>\r\n"
    "\t\t<td  align='left'>&nbsp;</td>\r\n"
    "\t\t<td  align='right'>&nbsp;</td>\r\n"
    "\t\t<td  align='right'><strong>-764.94 ISK</strong></td>\r\n"
    "\t</tr>\r\n"
    "\t<tr>\r\n"
    "\t\t<td  align='left'>Tritanium</td>\r\n"
    "\t\t<td  align='left'>a</td>\r\n"
    "\t\t<td  align='right'>10</td>\r\n"
    "\t\t<td  align='right'>1,234.56 ISK</td>\r\n"
    "\t</tr>\r\n"
    "\t<tr>\r\n"
    "\t\t<td  align='left'><strong><u>Tritanium</strong></u></td>\r\n"
    "\t\t<td  align='left'>&nbsp;</td>\r\n"
    "\t\t<td  align='right'>5</td>\r\n"
    "\t\t<td  align='right'>-2,000.00 ISK</td>\r\n"
    "\t</tr>\r\n"
    "\t<tr>\r\n"
    "\t\t<td  align='left' colspan='2'>Zydrine</td>\r\n"
    "\t\t<td  align='right'>1</td>\r\n"
    "\t\t<td  align='right'><em>0.50 ISK</em></td>\r\n"
    "\t</tr>\r\n"
    "\t<tr>\r\n"
    "\t\t<td colspan='4' align='right'><em>Created by <a href='https://example.org/' target='_blank'>Tallyvane</a> at 2024-05-06 07:08:09</em></td>\r\n"
    "\t</tr>\r\n"
    "</table>");

} // namespace

TEST(ClipboardFormat, HtmlTableWithoutColours)
{
    cGrid g;
    FillFixedGrid(g);
    EXPECT_EQ(CBFCreateTableHTML(g.Model(), FixedOptions()), HtmlPlain);
}

// Hidden columns 1 and 2 leave both the header and the rows. totalsOnly keeps just the grand total
// row, and the footer colspan shrinks to the 2 visible columns. htmlNoBorder drops the border
// attribute, and useColors = 2 adds a style to each header and total cell.
TEST(ClipboardFormat, HtmlTableWithCustomColoursHiddenColumnsTotalsOnly)
{
    cGrid g;
    FillFixedGrid(g);
    cClipboardFormatOptions o = FixedOptions();
    o.useColors = 2;
    o.colors[4] = {0x008000, 0xC0C0C0};
    o.htmlNoBorder = true;
    o.totalsOnly = true;
    g.SetColHidden(1, true);
    g.SetColHidden(2, true);
    EXPECT_EQ(CBFCreateTableHTML(g.Model(), o), QStringLiteral(
        "<table>\r\n"
        "\t<tr>\r\n"
        "\t\t<th style='color: #FF0000; background-color: #FFFFFF' align='left'>Item</th>\r\n"
        "\t\t<th style='color: #FF0000; background-color: #FFFFFF' align='right'>Price</th>\r\n"
        "\t</tr>\r\n"
        "\t<tr>\r\n"
        "\t\t<td style='color: #000000; background-color: #FFFFFF' align='left'><strong>Grand Total</strong></td>\r\n"
        "\t\t<td style='color: #000000; background-color: #FFFFFF' align='right'><strong>-764.94 ISK</strong></td>\r\n"
        "\t</tr>\r\n"
        "\t<tr>\r\n"
        "\t\t<td colspan='2' align='right'><em>Created by <a href='https://example.org/' target='_blank'>Tallyvane</a> at 2024-05-06 07:08:09</em></td>\r\n"
        "\t</tr>\r\n"
        "</table>"));
    // Every column hidden: the footer spans 0 columns.
    for (int c = 0; c < 4; ++c)
        g.SetColHidden(c, true);
    EXPECT_TRUE(CBFCreateTableHTML(g.Model(), o).contains(QStringLiteral("<td colspan='0' align='right'>")));
}

// BBCode has no colspan, so the merged Zydrine row is written as two cells. Empty cells stay empty
// rather than &nbsp;, and only right-aligned columns get a [right] wrapper. The footer is padded
// with empty cells so that it lands in the last column.
TEST(ClipboardFormat, BBCodeTableWithAndWithoutColours)
{
    cGrid g;
    FillFixedGrid(g);
    cClipboardFormatOptions o = FixedOptions();
    const QString expected = QStringLiteral(
        "[table]\r\n"
        "\t[tr]\r\n"
        "\t\t[td]Item[/td]\r\n"
        "\t\t[td]Note[/td]\r\n"
        "\t\t[td][right]Qty[/right][/td]\r\n"
        "\t\t[td][right]Price[/right][/td]\r\n"
        "\t[/tr]\r\n"
        "\t[tr]\r\n"
        "\t\t[td][b]Grand Total[/b][/td]\r\n"
        "\t\t[td][/td]\r\n"
        "\t\t[td][/td]\r\n"
        "\t\t[td][right][b]-764.94 ISK[/b][/right][/td]\r\n"
        "\t[/tr]\r\n"
        "\t[tr]\r\n"
        "\t\t[td]Tritanium[/td]\r\n"
        "\t\t[td]a[/td]\r\n"
        "\t\t[td][right]10[/right][/td]\r\n"
        "\t\t[td][right]1,234.56 ISK[/right][/td]\r\n"
        "\t[/tr]\r\n"
        "\t[tr]\r\n"
        "\t\t[td][b][u]Tritanium[/b][/u][/td]\r\n"
        "\t\t[td][/td]\r\n"
        "\t\t[td][right]5[/right][/td]\r\n"
        "\t\t[td][right]-2,000.00 ISK[/right][/td]\r\n"
        "\t[/tr]\r\n"
        "\t[tr]\r\n"
        "\t\t[td]Zydrine[/td]\r\n"
        "\t\t[td]Zydrine[/td]\r\n"
        "\t\t[td][right]1[/right][/td]\r\n"
        "\t\t[td][right][i]0.50 ISK[/i][/right][/td]\r\n"
        "\t[/tr]\r\n"
        "\t[tr]\r\n"
        "\t\t[td][/td]\r\n"
        "\t\t[td][/td]\r\n"
        "\t\t[td][/td]\r\n"
        "\t\t[td][right][i]Created by [url=https://example.org/]Tallyvane[/url] at 2024-05-06 07:08:09[/i][/right][/td]\r\n"
        "\t[/tr]\r\n"
        "[/table]");
    EXPECT_EQ(CBFCreateTableBBCode(g.Model(), o), expected);
    // Colours put [color] innermost, inside any [right] and [b] wrappers.
    o.useColors = 2;
    const QString coloured = CBFCreateTableBBCode(g.Model(), o);
    EXPECT_TRUE(coloured.contains(QStringLiteral("\t\t[td][color=#FF0000]Item[/color][/td]\r\n")));
    EXPECT_TRUE(coloured.contains(QStringLiteral("[td][right][b][color=#000000]-764.94 ISK[/color][/b][/right][/td]")));
    // Totals only on a grid without subtotal rows: header and footer alone.
    g.Model().Subtotal(SubtotalFunc::Clear);
    o.useColors = 0;
    o.totalsOnly = true;
    // Header and footer give the 2 [tr] tags counted here.
    EXPECT_EQ(CBFCreateTableBBCode(g.Model(), o).count(QStringLiteral("[tr]")), 2);
}

TEST(ClipboardFormat, Helpers)
{
    struct Case { const char* text; int expected; };
    // The result is a sign: -1 for a negative number, 1 for zero or a positive one, 0 for text.
    // Thousands separators and an ISK or % suffix still count as numeric, but an empty cell or "x
    // ISK" does not.
    for (const Case c : {Case{"-1,234.56 ISK", -1}, Case{"12 %", 1}, Case{"abc", 0}, Case{"0", 1}, Case{"-3", -1},
                         Case{"1,234.50", 1}, Case{"", 0}, Case{"x ISK", 0}})
        EXPECT_EQ(IsCellValueNumeric(QString::fromLatin1(c.text)), c.expected) << c.text;
    // The low byte becomes the first hex pair: 0x000A0B puts 0B first, then 0A, then 00.
    EXPECT_EQ(ColorVBLongToWebRGB(255), QStringLiteral("FF0000"));
    EXPECT_EQ(ColorVBLongToWebRGB(0xFF0000), QStringLiteral("0000FF"));
    EXPECT_EQ(ColorVBLongToWebRGB(0x000A0B), QStringLiteral("0B0A00"));
    // The indent is one tab per level, so level 0 gives an empty string.
    EXPECT_EQ(MakeIndent(3), QStringLiteral("\t\t\t"));
    EXPECT_EQ(MakeIndent(0), QString());
}

TEST(GridExport, FileNamesAndTabText)
{
    // The extension is added only when the name has none. An existing ".XLSX" or ".csv" is kept as
    // written, even when it does not match the chosen format.
    EXPECT_EQ(ExportFileName(QStringLiteral("/t/a"), true), QStringLiteral("/t/a.xlsx"));
    EXPECT_EQ(ExportFileName(QStringLiteral("/t/a.XLSX"), true), QStringLiteral("/t/a.XLSX"));
    EXPECT_EQ(ExportFileName(QStringLiteral("/t/a"), false), QStringLiteral("/t/a.txt"));
    EXPECT_EQ(ExportFileName(QStringLiteral("/t/a.csv"), false), QStringLiteral("/t/a.csv"));
    cGrid g;
    FillFixedGrid(g);
    tv::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("g.txt"));
    // The header row is not written, cells carry their formatted display text, and each row ends
    // with a bare \n, including the last.
    ASSERT_TRUE(WriteGridTsv(g.Model(), path));
    EXPECT_EQ(tv::test::ReadTextFile(path), QStringLiteral(
        "Grand Total\t\t\t-764.94 ISK\n"
        "Tritanium\ta\t10\t1,234.56 ISK\n"
        "Tritanium\t\t5\t-2,000.00 ISK\n"
        "Zydrine\tZydrine\t1\t0.50 ISK\n"));
    // A missing directory makes the write fail rather than creating it.
    EXPECT_FALSE(WriteGridTsv(g.Model(), dir.file(QStringLiteral("missing/dir/g.txt"))));
}

TEST(GridExport, XlsxHoldsNumbersWithTheirFormats)
{
    cGrid g;
    FillFixedGrid(g);
    tv::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("g.xlsx"));
    QString error;
    ASSERT_TRUE(WriteGridXlsx(g.Model(), path, &error)) << error.toStdString();
    // The test relies on an unzip program on PATH; -p prints one archive member to standard
    // output.
    auto unzip = [&](const char* member) {
        QProcess p;
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QString::fromLatin1(member)});
        p.waitForFinished();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString sheet = unzip("xl/worksheets/sheet1.xml");
    const QString strings = unzip("xl/sharedStrings.xml");
    const QString styles = unzip("xl/styles.xml");
    ASSERT_FALSE(sheet.isEmpty());
    // Numbers are numbers (no string type) with their values.
    auto number = [&](const char* ref) {
        // A match needs a <v> right after the optional style, with no t= type attribute, so a
        // shared-string cell does not match. A miss yields NaN, which equals no expected value, so
        // the check fails.
        const QRegularExpression re(QStringLiteral("<c r=\"%1\"( s=\"\\d+\")?><v>([^<]*)</v>").arg(QString::fromLatin1(ref)));
        const auto mt = re.match(sheet);
        return mt.hasMatch() ? mt.captured(2).toDouble() : std::nan("");
    };
    struct Cell { const char* ref; double v; };
    // Sheet rows are grid rows plus one: D2 is the grand total in grid row 1, and C3 is the
    // quantity 10 in grid row 2.
    for (const Cell c : {Cell{"D2", -764.94}, Cell{"D3", 1234.56}, Cell{"D4", -2000}, Cell{"D5", 0.5}, Cell{"C3", 10}})
        EXPECT_EQ(number(c.ref), c.v) << c.ref << sheet.toStdString();
    for (const char* s : {"Item", "Price", "Grand Total", "Tritanium", "Zydrine"})
        EXPECT_TRUE(strings.contains(QString::fromLatin1(s))) << s;
    // The literal " ISK" of the column format is quoted in the spreadsheet format code, which the
    // XML then escapes as &quot;.
    EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"#,##0.00&quot; ISK&quot;\"")));
    // The integer format may appear either as its own code or as the built-in number format 3.
    EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"#,##0\"")) || styles.contains(QStringLiteral("numFmtId=\"3\"")));
    // A percent format passes through unchanged.
    EXPECT_EQ(SpreadsheetFormat(QStringLiteral("#,##0.00%")), QStringLiteral("#,##0.00%"));
    EXPECT_FALSE(WriteGridXlsx(g.Model(), dir.file(QStringLiteral("no/such/dir/g.xlsx")), &error));
}

TEST(GridFile, RoundTripKeepsDataAndFormatting)
{
    cGrid g;
    FillFixedGrid(g);
    g.Model().SetColMergeable(0, true);
    g.setColumnWidth(1, 77);
    g.SetColHidden(2, true);
    g.Model().SetCellBackColor(2, 1, 2, 1, QColor(255, 0, 0));
    // The callback changes only the shown text of the note "a". The cell checks below compare
    // TextMatrix and styles, not that display text.
    g.Model().SetDisplayCallback([](CellDisplay& d) {
        if (d.col == 1 && d.text == QStringLiteral("a"))
            d.text = QStringLiteral("code a");
    });
    tv::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("g.qor"));
    QString error;
    ASSERT_TRUE(SaveGridFile(g, path, &error)) << error.toStdString();
    cGrid h;
    ASSERT_TRUE(LoadGridFile(h, path, &error)) << error.toStdString();
    const cGridModel &a = g.Model(), &b = h.Model();
    ASSERT_EQ(b.Rows(), a.Rows());
    ASSERT_EQ(b.Cols(), a.Cols());
    for (int r = 0; r < a.Rows(); ++r) {
        EXPECT_EQ(b.IsSubtotal(r), a.IsSubtotal(r)) << r;
        for (int c = 0; c < a.Cols(); ++c) {
            EXPECT_EQ(b.TextMatrix(r, c), a.TextMatrix(r, c)) << r << "," << c;
            const CellStyle sa = a.EffectiveStyle(r, c), sb = b.EffectiveStyle(r, c);
            EXPECT_EQ(sb.back, sa.back) << r << "," << c;
            EXPECT_EQ(sb.bold.value_or(false), sa.bold.value_or(false)) << r << "," << c;
            EXPECT_EQ(sb.italic.value_or(false), sa.italic.value_or(false));
        }
    }
    EXPECT_EQ(b.ColDataType(3), GridType::Currency);
    // Grid row 2 is the first Tritanium row, whose price 1234.56 must come back as exactly
    // 12345600 money units.
    EXPECT_EQ(b.MoneyMatrix(2, 3), Money::fromUnits(12345600));
    EXPECT_EQ(b.ColFormat(3), QStringLiteral("#,##0.00 ISK"));
    EXPECT_TRUE(b.ColHidden(2));
    EXPECT_TRUE(b.ColMergeable(0));
    EXPECT_EQ(h.columnWidth(1), 77);
    EXPECT_TRUE(b.MergeRow(4));
    EXPECT_EQ(b.MergeCells(), MergeMode::RestrictAll);
    // The same table comes out of the loaded grid.
    g.SetColHidden(2, false);
    h.SetColHidden(2, false);
    EXPECT_EQ(CBFCreateTableHTML(b, FixedOptions()), CBFCreateTableHTML(a, FixedOptions()));
}

TEST(GridFile, BadFilesAreRefusedAndLeaveAnEmptyGrid)
{
    tv::test::TempDir dir;
    struct Case { const char* name; const char* content; };
    // The three files fail in different ways: the first is not JSON, the second has a foreign
    // format tag, and the third has a version of 99.
    for (const Case c : {Case{"broken.qor", "{ not json"}, Case{"other.qor", "{\"format\":\"x\",\"version\":1}"},
                         Case{"future.qor", "{\"format\":\"tallyvane-grid\",\"version\":99}"}}) {
        const QString path = dir.file(QString::fromLatin1(c.name));
        tv::test::WriteTextFile(path, QString::fromLatin1(c.content));
        cGrid g;
        FillFixedGrid(g);
        QString error;
        EXPECT_FALSE(LoadGridFile(g, path, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty());
        // A refused file still clears the grid that FillFixedGrid filled, leaving only the header
        // row.
        EXPECT_EQ(g.Rows(), 1);
    }
    cGrid g;
    QString error;
    EXPECT_FALSE(LoadGridFile(g, dir.file(QStringLiteral("missing.qor")), &error));
}

TEST(ClipboardFormat, CopyOffersHtmlBesideAPlainTextFormOfTheSameRows)
{
    cGrid g;
    FillFixedGrid(g);
    frmClipboardFormat dlg(&g, QStringLiteral("Source"), FixedOptions());
    // The dialog works on its own grid, fgrd. It is filled from the source grid here, so hiding a
    // column in it leaves the source grid as it was.
    ASSERT_TRUE(dlg.CBFFill());
    dlg.fgrd->SetColHidden(1, true); // a right-clicked column stays out of both forms
    dlg.CopyToClipboard();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    EXPECT_TRUE(mime->hasHtml());
    EXPECT_TRUE(mime->html().startsWith(QStringLiteral("<table")));
    // Unlike WriteGridTsv, the plain-text form includes the header row and leaves out the footer.
    // The hidden Note column is missing from both forms.
    EXPECT_EQ(mime->text(), QStringLiteral("Item\tQty\tPrice\n"
                                           "Grand Total\t\t-764.94 ISK\n"
                                           "Tritanium\t10\t1,234.56 ISK\n"
                                           "Tritanium\t5\t-2,000.00 ISK\n"
                                           "Zydrine\t1\t0.50 ISK\n"));
    // BBCode is meant to be pasted as text: that is what the clipboard holds.
    dlg.optTableFormat[1]->setChecked(true);
    dlg.CopyToClipboard();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("[table]")));
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasHtml());
}

// Row 1 has a caption and "Tritanium" in columns 1 to 3, and only row 1 is marked for merging. Row
// 2 holds 1, 2 and 3, so it never merges.
TEST(ClipboardFormat, ExcludedColumnsNeitherDropNorWidenAMergedCell)
{
    // Item details style: a caption, then the item's name merged over the three value columns.
    cGrid g;
    cGridModel& m = g.Model();
    m.SetCols(4);
    m.SetRows(3);
    m.SetTextMatrix(1, 0, QStringLiteral("Item name"));
    for (int c = 1; c < 4; ++c) {
        m.SetTextMatrix(1, c, QStringLiteral("Tritanium"));
        m.SetTextMatrix(2, c, QString::number(c));
    }
    m.SetMergeRow(1, true);
    g.SetMergeCells(MergeMode::RestrictAll);
    const QString caption = QStringLiteral("\t\t<td  align='left'>Item name</td>\r\n");
    struct Case { int hidden; const char* nameCell; };
    // Hiding no column (-1) gives colspan 3. Hiding any one of the three merged columns, whether
    // at an edge or in the middle, gives colspan 2, and the name is written once.
    for (const Case k : {Case{-1, "\t\t<td  align='left' colspan='3'>Tritanium</td>\r\n"},
                         Case{1, "\t\t<td  align='left' colspan='2'>Tritanium</td>\r\n"},
                         Case{3, "\t\t<td  align='left' colspan='2'>Tritanium</td>\r\n"},
                         Case{2, "\t\t<td  align='left' colspan='2'>Tritanium</td>\r\n"}}) {
        for (int c = 0; c < 4; ++c)
            g.SetColHidden(c, c == k.hidden);
        const QString html = CBFCreateTableHTML(m, FixedOptions());
        const QString row = QStringLiteral("\t<tr>\r\n") + caption + QString::fromLatin1(k.nameCell)
            + QStringLiteral("\t</tr>\r\n");
        EXPECT_TRUE(html.contains(row)) << k.hidden << "\n" << html.toStdString();
    }
    // With only one of the merged columns left the name stands alone.
    g.SetColHidden(1, true);
    g.SetColHidden(2, true);
    const QString alone = QStringLiteral("\t\t<td  align='left'>Tritanium</td>\r\n");
    EXPECT_TRUE(CBFCreateTableHTML(m, FixedOptions())
                    .contains(QStringLiteral("\t<tr>\r\n") + caption + alone + QStringLiteral("\t</tr>\r\n")));
}

TEST(GridExport, XlsxMeanPriceShowsAsInTheGrid)
{
    cGrid g;
    tv::test::FillLotsGrid(g.Model());
    g.Model().SubtotalQuotient(0, 2, 3, 1);
    g.Model().Subtotal(SubtotalFunc::Average, 0, 3);
    // Grid row 201 column 2 shows "1.00" after the quotient and average subtotals.
    ASSERT_EQ(g.TextMatrix(201, 2), QStringLiteral("1.00"));
    tv::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("lots.xlsx"));
    QString error;
    ASSERT_TRUE(WriteGridXlsx(g.Model(), path, &error)) << error.toStdString();
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
    p.waitForFinished();
    const QString sheet = QString::fromUtf8(p.readAllStandardOutput());
    // Grid row 201 is sheet row 202; with two decimals the sheet must show 1.00 and -1.00 too.
    for (const char* ref : {"C202", "D202", "C2", "D2"}) {
        const QRegularExpression re(
            QStringLiteral("<c r=\"%1\"( s=\"\\d+\")?><v>([^<]*)</v>").arg(QString::fromLatin1(ref)));
        const auto mt = re.match(sheet);
        ASSERT_TRUE(mt.hasMatch()) << ref;
        const double v = std::fabs(mt.captured(2).toDouble());
        EXPECT_GT(v, 1.0049) << ref;
        EXPECT_LT(v, 1.005) << ref;
    }
}

TEST(GridExport, XlsxOfAnOpenedGridFileKeepsItsTotalsNumbers)
{
    cGrid g;
    FillFixedGrid(g);
    g.Model().Subtotal(SubtotalFunc::Sum, 0, 2, QStringLiteral("#,##0%"));
    // The Tritanium group sums 10 + 5 = 15, and the % format multiplies by 100, so the total shows
    // as "1,500%".
    ASSERT_EQ(g.TextMatrix(2, 2), QStringLiteral("1,500%"));
    tv::test::TempDir dir;
    QString error;
    ASSERT_TRUE(SaveGridFile(g, dir.file(QStringLiteral("g.qor")), &error)) << error.toStdString();
    cGrid opened;
    ASSERT_TRUE(LoadGridFile(opened, dir.file(QStringLiteral("g.qor")), &error)) << error.toStdString();
    // Each grid is written to its own file, and only the worksheet XML is compared. error is
    // shared, so it holds the last write's message.
    auto sheetOf = [&](const cGrid& grid, const QString& name) {
        const QString path = dir.file(name);
        EXPECT_TRUE(WriteGridXlsx(grid.Model(), path, &error)) << error.toStdString();
        QProcess p;
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
        p.waitForFinished();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString live = sheetOf(g, QStringLiteral("live.xlsx"));
    // The opened file's spreadsheet is the grid's own: totals are numbers, not texts.
    EXPECT_EQ(sheetOf(opened, QStringLiteral("opened.xlsx")).toStdString(), live.toStdString());
}

TEST(GridExport, TabTextKeepsCellsWithLineBreaksAndTabsInTheirRow)
{
    // Journal reasons decode "\x0a" into line breaks; such a cell must not start a new row.
    struct Case { const char* cell; const char* field; };
    // A cell is quoted only when it holds a line break, \r or a tab, and its inner quotes are then
    // doubled. A quote alone, as in the second case, is left as written.
    const Case cases[] = {
        {"plain", "plain"},
        {"say \"hi\"", "say \"hi\""},
        {"line one\nline two", "\"line one\nline two\""},
        {"a\tb", "\"a\tb\""},
        {"cr\r\nlf \"quoted\"", "\"cr\r\nlf \"\"quoted\"\"\""},
    };
    cGrid g;
    cGridModel& m = g.Model();
    m.SetCols(2);
    // One row more than the cases, for header row 0, which the file does not contain.
    m.SetRows(int(std::size(cases)) + 1);
    QString expected;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        m.SetTextMatrix(i + 1, 0, QString::number(i));
        m.SetTextMatrix(i + 1, 1, QString::fromLatin1(cases[i].cell));
        expected += QString::number(i) + QLatin1Char('\t') + QString::fromLatin1(cases[i].field) + QLatin1Char('\n');
    }
    tv::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("reasons.txt"));
    ASSERT_TRUE(WriteGridTsv(m, path));
    // The file is opened without QIODevice::Text, so no line-ending translation alters the \r\n
    // inside the last case.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).toStdString(), expected.toStdString());
    // A copied selection follows the same rule.
    g.Select(3, 0, 4, 1);
    EXPECT_EQ(GridSelectionText(g).toStdString(), "2\t\"line one\nline two\"\n3\t\"a\tb\"");
}
