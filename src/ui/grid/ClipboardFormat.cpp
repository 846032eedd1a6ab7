/*
 * Turns a grid model into clipboard text: an HTML table, a BBCode table or tab-separated plain
 * text. The table writers walk the rows and skip hidden columns; with totalsOnly set they also
 * skip every row except the header and the subtotals. They write a colour placeholder for each
 * cell and add a last row with the creation stamp. Only then are the placeholders replaced or
 * stripped in one pass, by CreateHTMLColor or CreateBBCodeColor. A cell's colour entry comes from
 * its row kind and from the sign class that IsCellValueNumeric gives its text.
 */
#include "ui/grid/ClipboardFormat.h"
#include "ui/grid/GridModel.h"
#include "core/AppLog.h"
#include "core/UserInterface.h"

namespace tv::grid {

namespace {
// The index into this array is the colour entry that ColorEntry returns and that the colors array
// uses; Labels follows the same order.
const char* const Placeholders[6] = {"%COLOR_HEADER%", "%COLOR_TEXT%", "%COLOR_VPOS%",
                                     "%COLOR_VNEG%", "%COLOR_TPOS%", "%COLOR_TNEG%"};
const char* const Labels[6] = {"Column header:", "Cell (text):", "Cell (positive value):",
                               "Cell (negative value):", "Total (positive)", "Total (negative):"};
const QString CRLF = QStringLiteral("\r\n");

QString StampText(const cClipboardFormatOptions& o)
{
    // A set createdAt gives a fixed stamp; an invalid one falls back to the current local time.
    const QDateTime t = o.createdAt.isValid() ? o.createdAt : QDateTime::currentDateTime();
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The placeholder of a cell by row kind and value class.
int ColorEntry(const cGridModel& m, int row, const QString& text)
{
    if (row == 0)
        return 0;
    // Example: "-1,250.00" on a subtotal row gives 5, on a data row 3, and "Jita" on either gives
    // 1.
    const int cls = IsCellValueNumeric(text);
    if (cls == 0)
        return 1;
    if (m.IsSubtotal(row))
        return cls > 0 ? 4 : 5;
    return cls > 0 ? 2 : 3;
}

bool RowWritten(const cGridModel& m, int row, bool totalsOnly)
{
    // The header row (row 0) is always written.
    return row == 0 || !totalsOnly || m.IsSubtotal(row);
}

void ShowProgress(int row, int rows)
{
    // Example: with 250 rows the status is updated at rows 0, 100, 200 and 249, showing "Preparing
    // row 1 of 250" up to "Preparing row 250 of 250".
    if (row % 100 == 0 || row == rows - 1)
        ShowStatusText(QStringLiteral("Preparing row ") + cNumberFormat(QStringLiteral("#,##0")).formatInt(row + 1)
                       + QStringLiteral(" of ") + cNumberFormat(QStringLiteral("#,##0")).formatInt(rows));
}

QString HtmlEscape(const QString& t)
{
    QString out = t;
    // The ampersand goes first, so the entities added by the next two replacements are not escaped
    // again.
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return out;
}
} // namespace

QString ClipboardColorLabel(int entry) { return QString::fromLatin1(Labels[entry]); }
QString ClipboardColorPlaceholder(int entry) { return QString::fromLatin1(Placeholders[entry]); }

QString MakeIndent(int depth)
{
    // A negative depth gives an empty string.
    return QString(std::max(depth, 0), QLatin1Char('\t'));
}

QString ColorVBLongToWebRGB(qint64 color)
{
    // The low byte is red, then green, then blue. Example: 0x0000FF gives "FF0000" and 0xFF0000
    // gives "0000FF".
    const int r = int(color & 0xFF), g = int((color >> 8) & 0xFF), b = int((color >> 16) & 0xFF);
    return QStringLiteral("%1%2%3").arg(r, 2, 16, QLatin1Char('0')).arg(g, 2, 16, QLatin1Char('0'))
        .arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

// Returns 1 for zero or positive, -1 for negative, 0 for text. Example: "1,234.5 ISK" loses its
// space, ends in isk, becomes "1234.5" and gives 1; "-12 %" gives -1.
int IsCellValueNumeric(const QString& value)
{
    QString t = value;
    t.remove(QLatin1Char(' '));
    if (t.endsWith(QLatin1Char('%')) || t.endsWith(QStringLiteral("isk"), Qt::CaseInsensitive)) {
        t.remove(QLatin1Char('%'));
        t.remove(QStringLiteral("isk"), Qt::CaseInsensitive);
        t.remove(QLatin1Char(','));
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok) {
            // Only a value with a % or isk ending that still does not parse is logged; plain text
            // goes to the branch below without a log entry.
            WriteLog(cAppLog::ApplicationError, QStringLiteral("frmClipboardFormatHelper:IsCellValueNumeric->") + value);
            return 0;
        }
        return v < 0 ? -1 : 1;
    }
    // A value that does not read as a number is text.
    bool ok = false;
    const double v = QString(t).remove(QLatin1Char(',')).toDouble(&ok);
    if (!ok)
        return 0;
    return v < 0 ? -1 : 1;
}

int ColsVisible(const cGridModel& m)
{
    int n = 0;
    for (int c = 0; c < m.Cols(); ++c)
        n += m.ColHidden(c) ? 0 : 1;
    return n;
}

QString CreateHTMLColor(int mode, QString text, const std::array<cClipboardColor, 6>& colors)
{
    for (int i = 0; i < 6; ++i) {
        const QString ph = ClipboardColorPlaceholder(i);
        // Mode 2 puts a style attribute in place of the bare placeholder. Example: fore 0x0000FF
        // and back 0xFFFFFF give style='color: #FF0000; background-color: #FFFFFF'. Other modes
        // only remove it, which leaves the space written before it.
        if (mode == 2)
            text.replace(ph, QStringLiteral("style='color: #") + ColorVBLongToWebRGB(colors[size_t(i)].fore)
                             + QStringLiteral("; background-color: #") + ColorVBLongToWebRGB(colors[size_t(i)].back)
                             + QStringLiteral("'"));
        else
            text.remove(ph);
    }
    return text;
}

QString CreateBBCodeColor(int mode, QString text, const std::array<cClipboardColor, 6>& colors)
{
    for (int i = 0; i < 6; ++i) {
        const QString ph = ClipboardColorPlaceholder(i);
        // Mode 2 turns "[%COLOR_VPOS%]" into "[color=#...]".
        if (mode == 2)
            text.replace(ph, QStringLiteral("color=#") + ColorVBLongToWebRGB(colors[size_t(i)].fore));
        else
            text.remove(QLatin1Char('[') + ph + QLatin1Char(']'));
    }
    // In other modes the opening brackets and every closing [/color] are removed, which leaves the
    // bare text.
    if (mode != 2)
        text.remove(QStringLiteral("[/color]"));
    return text;
}

QString CBFCreateTableHTML(const cGridModel& m, const cClipboardFormatOptions& o)
{
    Trace("frmClipboardFormatHelper:CBFCreateTableHTML->");
    QString s = QStringLiteral("<table") + (o.htmlNoBorder ? QStringLiteral(">") : QStringLiteral(" border='1'>")) + CRLF;
    const int rows = m.Rows();
    for (int r = 0; r < rows; ++r) {
        ShowProgress(r, rows);
        if (!RowWritten(m, r, o.totalsOnly))
            continue;
        s += MakeIndent(1) + QStringLiteral("<tr>") + CRLF;
        const QString tag = r == 0 ? QStringLiteral("th") : QStringLiteral("td");
        // Merging applies only to data rows, and only when the model merges cells and merges this
        // row.
        const bool rowMerge = r > 0 && m.MergeCells() != MergeMode::Never && m.MergeRow(r);
        for (int c = 0; c < m.Cols(); ++c) {
            if (m.ColHidden(c))
                continue;
            QString span;
            if (rowMerge) {
                // Excluded columns are no table columns: they neither hold nor widen a merged cell.
                const cGridModel::Range mr = m.MergedRange(r, c);
                int shownBefore = 0, shown = 0;
                // Example: a merged range over columns 2 to 5 with column 3 hidden is written once
                // at column 2 with colspan 3, and column 4 is skipped; if column 2 is hidden
                // instead, column 3 writes it.
                for (int k = mr.c1; k <= mr.c2; ++k) {
                    if (!m.ColHidden(k)) {
                        shownBefore += k < c ? 1 : 0;
                        ++shown;
                    }
                }
                if (shownBefore > 0)
                    continue; // inside a merged range written by its first shown cell
                if (shown > 1)
                    span = QStringLiteral(" colspan='%1'").arg(shown);
            }
            const QString text = m.TextMatrix(r, c);
            // Header cells take the column alignment, data cells the alignment that applies to the
            // cell.
            const HAlign h = Horizontal(r == 0 ? m.ColAlignment(c) : m.EffectiveAlignment(r, c));
            const QString align = h == HAlign::Right ? QStringLiteral(" align='right'")
                : h == HAlign::Center ? QStringLiteral(" align='center'") : QStringLiteral(" align='left'");
            // The placeholder is written as a bare attribute; CreateHTMLColor later turns it into
            // a style or removes it.
            s += MakeIndent(2) + QLatin1Char('<') + tag + QLatin1Char(' ')
                + ClipboardColorPlaceholder(ColorEntry(m, r, text)) + align + span + QLatin1Char('>');
            if (!text.trimmed().isEmpty()) {
                // Header cells get no font style tags.
                const CellStyle st = r == 0 ? CellStyle() : m.EffectiveStyle(r, c);
                QString open, close;
                if (st.bold.value_or(false)) { open += QStringLiteral("<strong>"); close += QStringLiteral("</strong>"); }
                if (st.italic.value_or(false)) { open += QStringLiteral("<em>"); close += QStringLiteral("</em>"); }
                if (st.underline.value_or(false)) { open += QStringLiteral("<u>"); close += QStringLiteral("</u>"); }
                if (st.strikeOut.value_or(false)) { open += QStringLiteral("<s>"); close += QStringLiteral("</s>"); }
                s += open + HtmlEscape(text) + close;
            } else {
                // Blank cells get a non-breaking space so the cell is not empty.
                s += QStringLiteral("&nbsp;");
            }
            s += QStringLiteral("</") + tag + QLatin1Char('>') + CRLF;
        }
        s += MakeIndent(1) + QStringLiteral("</tr>") + CRLF;
    }
    s += MakeIndent(1) + QStringLiteral("<tr>") + CRLF;
    // The stamp row spans every visible column and carries no placeholder, so colours never apply
    // to it.
    s += MakeIndent(2) + QStringLiteral("<td colspan='%1' align='right'>").arg(ColsVisible(m))
        + QStringLiteral("<em>Created by <a href='") + o.webAddress + QStringLiteral("' target='_blank'>Tallyvane</a> at ")
        + StampText(o) + QStringLiteral("</em></td>") + CRLF;
    s += MakeIndent(1) + QStringLiteral("</tr>") + CRLF;
    // Placeholders are resolved once, over the finished table text.
    s = CreateHTMLColor(o.useColors, s, o.colors);
    return s + QStringLiteral("</table>");
}

QString CBFCreateTableBBCode(const cGridModel& m, const cClipboardFormatOptions& o)
{
    Trace("frmClipboardFormatHelper:CBFCreateTableBBCode->");
    QString s = QStringLiteral("[table]") + CRLF;
    const int rows = m.Rows();
    for (int r = 0; r < rows; ++r) {
        ShowProgress(r, rows);
        if (!RowWritten(m, r, o.totalsOnly))
            continue;
        s += MakeIndent(1) + QStringLiteral("[tr]") + CRLF;
        // BBCode has no column spans, so merged ranges are written cell by cell.
        for (int c = 0; c < m.Cols(); ++c) {
            if (m.ColHidden(c))
                continue;
            const QString text = m.TextMatrix(r, c);
            s += MakeIndent(2) + QStringLiteral("[td]");
            // Blank cells get an empty [td][/td] with neither alignment nor colour tag.
            if (!text.trimmed().isEmpty()) {
                const HAlign h = Horizontal(r == 0 ? m.ColAlignment(c) : m.EffectiveAlignment(r, c));
                const CellStyle st = r == 0 ? CellStyle() : m.EffectiveStyle(r, c);
                QString open, close;
                if (h == HAlign::Center) open += QStringLiteral("[center]");
                if (h == HAlign::Right) open += QStringLiteral("[right]");
                if (st.bold.value_or(false)) { open += QStringLiteral("[b]"); close += QStringLiteral("[/b]"); }
                if (st.italic.value_or(false)) { open += QStringLiteral("[i]"); close += QStringLiteral("[/i]"); }
                if (st.underline.value_or(false)) { open += QStringLiteral("[u]"); close += QStringLiteral("[/u]"); }
                if (st.strikeOut.value_or(false)) { open += QStringLiteral("[s]"); close += QStringLiteral("[/s]"); }
                if (h == HAlign::Center) close += QStringLiteral("[/center]");
                if (h == HAlign::Right) close += QStringLiteral("[/right]");
                // The colour tag is innermost, directly around the text.
                s += open + QLatin1Char('[') + ClipboardColorPlaceholder(ColorEntry(m, r, text)) + QLatin1Char(']')
                    + text + QStringLiteral("[/color]") + close;
            }
            s += QStringLiteral("[/td]") + CRLF;
        }
        s += MakeIndent(1) + QStringLiteral("[/tr]") + CRLF;
    }
    s += MakeIndent(1) + QStringLiteral("[tr]") + CRLF;
    // One empty cell fewer than the visible columns, so the stamp lands in the last visible
    // column; with a single visible column none are added.
    for (int i = 0; i < ColsVisible(m) - 1; ++i)
        s += MakeIndent(2) + QStringLiteral("[td][/td]") + CRLF;
    s += MakeIndent(2) + QStringLiteral("[td][right][i]Created by [url=") + o.webAddress + QStringLiteral("]Tallyvane[/url] at ")
        + StampText(o) + QStringLiteral("[/i][/right][/td]") + CRLF;
    s += MakeIndent(1) + QStringLiteral("[/tr]") + CRLF;
    s = CreateBBCodeColor(o.useColors, s, o.colors);
    return s + QStringLiteral("[/table]");
}

QString CBFCreateTable(const cGridModel& m, const cClipboardFormatOptions& o)
{
    // Format 1 gives BBCode; every other value gives HTML.
    return o.tableFormat == 1 ? CBFCreateTableBBCode(m, o) : CBFCreateTableHTML(m, o);
}

// Plain text skips progress and colours, writes every visible cell on its own whether merged or
// not, and ends each row with a bare line feed.
QString CBFCreatePlainText(const cGridModel& m, const cClipboardFormatOptions& o)
{
    QString s;
    for (int r = 0; r < m.Rows(); ++r) {
        if (!RowWritten(m, r, o.totalsOnly))
            continue;
        bool first = true;
        for (int c = 0; c < m.Cols(); ++c) {
            if (m.ColHidden(c))
                continue;
            if (!first)
                s += QLatin1Char('\t');
            first = false;
            s += m.TextMatrix(r, c);
        }
        s += QLatin1Char('\n');
    }
    return s;
}

} // namespace tv::grid
