/*
 * Turns a grid into text or files: the selection becomes tab-separated text for the clipboard, and
 * the whole model is written either as tab-delimited UTF-8 or as an XLSX workbook through
 * libxlsxwriter, while saving as a grid file is handed to SaveGridFile. Both file writers treat
 * model row 0 as the header: the text writer leaves it out, and the XLSX writer puts the column
 * headers there in bold. The XLSX writer also reads column types, cell styles and display formats,
 * so numbers and dates become values. The dialog-driven entry points ask for a path through the
 * user interface, show a wait cursor while writing, and log any failure.
 */
#include "ui/grid/GridExport.h"
#include "ui/grid/Grid.h"
#include "ui/grid/GridFile.h"
#include "core/AppLog.h"
#include "core/UserInterface.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <xlsxwriter.h>

namespace tv::grid {

namespace {
// A cell holding a tab or a line break is quoted (inner quotes doubled), as spreadsheets read
// and write tab-separated text, so that it stays one cell of its row; other cells go as they are.
QString TabField(const QString& text)
{
    if (!text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    // Example: the cell a"b<tab>c becomes "a""b<tab>c", with the inner quote doubled so a reader
    // can tell it from the closing quote.
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
} // namespace

QString GridSelectionText(const cGrid& grid)
{
    // A negative r1 means nothing is selected and gives an empty string; otherwise r1..r2 and
    // c1..c2 are inclusive bounds.
    const cGridModel::Range s = grid.Selection();
    if (s.r1 < 0)
        return QString();
    QString out;
    // Separators go before every row and cell but the first, so there is no trailing tab or line
    // break: a 2×2 selection gives "a<tab>b\nc<tab>d".
    for (int r = s.r1; r <= s.r2; ++r) {
        if (r > s.r1)
            out.append(QLatin1Char('\n'));
        for (int c = s.c1; c <= s.c2; ++c) {
            if (c > s.c1)
                out.append(QLatin1Char('\t'));
            out.append(TabField(grid.TextMatrix(r, c)));
        }
    }
    return out;
}

void GridCopySelectionToClipboard(const cGrid& grid)
{
    Trace("modApp:GridCopySelectionToClipboard->");
    QClipboard* cb = QApplication::clipboard();
    // Clearing first drops whatever the clipboard held; with no selection it ends up holding an
    // empty text.
    cb->clear();
    cb->setText(GridSelectionText(grid));
}

QString ExportFileName(const QString& chosen, bool spreadsheet)
{
    // Examples: "report" becomes "report.xlsx" and "Report.XLSX" stays, but "report.txt" becomes
    // "report.txt.xlsx", since only the .xlsx ending is checked.
    if (spreadsheet)
        return chosen.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".xlsx");
    // For text, "report" becomes "report.txt" while "report.csv" keeps its own extension.
    return QFileInfo(chosen).suffix().isEmpty() ? chosen + QStringLiteral(".txt") : chosen;
}

bool WriteGridTsv(const cGridModel& m, const QString& path, QString* error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves any existing file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    QString line;
    // Row 0 of the model is the header and is left out; every line, the last included, ends in LF.
    for (int r = 1; r < m.Rows(); ++r) {
        line.clear();
        for (int c = 0; c < m.Cols(); ++c) {
            if (c)
                line.append(QLatin1Char('\t'));
            line.append(TabField(m.TextMatrix(r, c)));
        }
        line.append(QLatin1Char('\n'));
        f.write(line.toUtf8());
    }
    // Errors from the individual writes surface here, since commit fails when writing failed.
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

QString SpreadsheetFormat(const QString& display)
{
    // Literal text around the number is quoted; '%' keeps its percent meaning.
    int first = -1, last = -1;
    // Finds the span from the first to the last '#' or '0' placeholder; everything between them,
    // grouping commas and decimal point included, stays unquoted. For "#,##0.00 ISK", first is 0
    // and last is 7.
    for (int i = 0; i < display.size(); ++i) {
        const QChar c = display.at(i);
        if (c == QLatin1Char('#') || c == QLatin1Char('0')) {
            if (first < 0) first = i;
            last = i;
        }
    }
    // A format with no placeholder gives an empty string, which the XLSX writer treats as no
    // number format.
    if (first < 0)
        return QString();
    auto quote = [](QString t) {
        QString out;
        QString lit;
        // Literal characters are gathered into a run and wrapped in double quotes together; each
        // '%' ends a run and is written bare.
        auto flush = [&] { if (!lit.isEmpty()) { out += QLatin1Char('"') + lit + QLatin1Char('"'); lit.clear(); } };
        for (const QChar c : t) {
            if (c == QLatin1Char('%')) { flush(); out += c; }
            else lit += c;
        }
        flush();
        return out;
    };
    // Traced: "#,##0.00 ISK" gives #,##0.00" ISK", and "0.0%" gives 0.0% with nothing quoted.
    return quote(display.left(first)) + display.mid(first, last - first + 1) + quote(display.mid(last + 1));
}

bool WriteGridXlsx(const cGridModel& m, const QString& path, QString* error)
{
    auto fail = [&](const QString& e) { if (error) *error = e; return false; };
    // 1048576 is the row limit of an XLSX worksheet; the model's row count already includes the
    // header, which becomes sheet row 0.
    if (m.Rows() > 1048576)
        return fail(QStringLiteral("The grid has more rows than a worksheet can hold."));
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new(file.constData());
    if (!wb)
        return fail(QStringLiteral("Cannot create ") + path);
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    // One plain and one bold format per column.
    std::vector<lxw_format*> plain(size_t(m.Cols())), strong(size_t(m.Cols()));
    for (int c = 0; c < m.Cols(); ++c) {
        QString f = SpreadsheetFormat(m.ColFormat(c));
        // Date columns replace the display format with a fixed date-time format, as their cells
        // are written as date values below.
        if (m.ColDataType(c) == GridType::Date)
            f = QStringLiteral("yyyy-mm-dd hh:mm:ss");
        // Pass 0 fills plain and pass 1 fills strong, so each cell can pick the column's format
        // with or without bold.
        for (int b = 0; b < 2; ++b) {
            lxw_format* fmt = workbook_add_format(wb);
            if (!f.isEmpty())
                format_set_num_format(fmt, f.toUtf8().constData());
            if (b)
                format_set_bold(fmt);
            (b ? strong : plain)[size_t(c)] = fmt;
        }
        const int w = m.Column(c).width;
        // Pixel width over 7 gives the sheet's width units, e.g. 140 px becomes 20; a width of 0
        // or less falls back to 12.
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), w > 0 ? w / 7.0 : 12.0, nullptr);
    }
    for (int c = 0; c < m.Cols(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), m.ColHeader(c).toUtf8().constData(), bold);
    for (int r = 1; r < m.Rows(); ++r) {
        // Subtotal rows are written wholly bold; other rows are bold only where the cell's
        // effective style sets it.
        const bool sub = m.IsSubtotal(r);
        for (int c = 0; c < m.Cols(); ++c) {
            const QString text = m.TextMatrix(r, c);
            lxw_format* fmt = (sub || m.EffectiveStyle(r, c).bold.value_or(false) ? strong : plain)[size_t(c)];
            const GridType t = m.ColDataType(c);
            // Empty texts are skipped, leaving blank cells rather than empty strings.
            if (text.isEmpty())
                continue;
            if (!sub && t == GridType::Date) {
                qint64 p = 0;
                const QByteArray u = text.toLatin1();
                // PackDate parses the shown text into yyyymmddhhmmss, and the divisions cut out
                // each field: p / 10000000000 keeps the four year digits, p / 100000000 % 100 the
                // month. Text that doesn't parse falls through to the number and text paths.
                if (cGridData::PackDate(std::string_view(u.constData(), size_t(u.size())), p)) {
                    lxw_datetime dt{int(p / 10000000000LL), int(p / 100000000 % 100), int(p / 1000000 % 100),
                                    int(p / 10000 % 100), int(p / 100 % 100), double(p % 100)};
                    worksheet_write_datetime(ws, lxw_row_t(r), lxw_col_t(c), &dt, fmt);
                    continue;
                }
            }
            // An opened grid file holds its totals as the texts they showed.
            const CellStyle* kept = sub ? m.StyleOverride(r, c) : nullptr;
            // keptTotal covers subtotal cells of numeric columns that carry a stored text; the
            // model does not count them as numeric, but their text may still be a number.
            const bool keptTotal = kept && kept->text && t != GridType::Text && t != GridType::Date;
            if (m.IsNumericCell(r, c) || keptTotal) {
                // A code turned into a word by the window stays a word.
                QString plainText = text;
                // Grouping commas, percent signs, the ISK suffix and spaces are stripped only to
                // test the text: "1,234 ISK" tests as 1234, while a word fails and is written as a
                // string.
                plainText.remove(QLatin1Char(',')).remove(QLatin1Char('%')).remove(QStringLiteral("ISK")).remove(QLatin1Char(' '));
                bool ok = false;
                plainText.toDouble(&ok);
                if (ok) {
                    // Subtotal means are written unrounded, so that the sheet shows them as the grid does.
                    double v = t == GridType::Currency && !sub ? m.MoneyMatrix(r, c).toDouble() : m.ValueMatrix(r, c);
                    if (!m.IsNumericCell(r, c))
                        v = plainText.toDouble() / (text.contains(QLatin1Char('%')) ? 100.0 : 1.0);
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v, fmt);
                    continue;
                }
            }
            worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text.toUtf8().constData(), fmt);
        }
    }
    // workbook_close writes the file and frees the workbook and every format created above; a
    // nonzero code is turned into its text.
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR)
        return fail(QString::fromUtf8(lxw_strerror(rc)));
    return true;
}

ExportResult ExportGridToFile(cGrid& grid, QWidget* parent)
{
    Q_UNUSED(parent);
    Trace("modApp:ExportGridToFile->");
    const QString xlsxFilter = QStringLiteral("Excel (*.xlsx)");
    const QString txtFilter = QStringLiteral("Tab delimited text (*.txt)");
    QString selected;
    const QString chosen = Ui().BrowseSaveFile(QString(), xlsxFilter + QStringLiteral(";;") + txtFilter, &selected);
    // An empty name means the dialog was cancelled.
    if (chosen.isEmpty())
        return ExportResult::Cancelled;
    // Any chosen filter other than the text one, none included, exports XLSX.
    const bool spreadsheet = selected != txtFilter;
    const QString path = ExportFileName(chosen, spreadsheet);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // StoreWidths runs before writing; the XLSX writer sizes its columns from the widths in the
    // model's columns.
    grid.StoreWidths();
    QString error;
    const bool ok = spreadsheet ? WriteGridXlsx(grid.Model(), path, &error) : WriteGridTsv(grid.Model(), path, &error);
    // The cursor is restored before the result is checked, so the failure path does not leave the
    // wait cursor showing.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        LogError("modApp:ExportGridToFile->", 0, QStringLiteral("ExportGridToFile"), error);
        return ExportResult::Failed;
    }
    return ExportResult::Written;
}

void SaveGridToFile(cGrid& grid, QWidget* parent)
{
    Trace("modApp:SaveGridToFile->");
    Q_UNUSED(parent);
    QString path = Ui().BrowseSaveFile(QString(), QStringLiteral("Qor grid (*.qor)"));
    if (path.isEmpty())
        return;
    // A grid file always ends in .qor, which is appended when the name has another extension or
    // none.
    if (!path.endsWith(QStringLiteral(".qor"), Qt::CaseInsensitive))
        path += QStringLiteral(".qor");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool ok = SaveGridFile(grid, path, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        LogError("modApp:SaveGridToFile->", 0, QStringLiteral("SaveGridToFile"), error);
        // The cause goes only to the log; the user sees a status message.
        ShowStatusText(QStringLiteral("An error occurred while saving!"));
    }
}

} // namespace tv::grid
