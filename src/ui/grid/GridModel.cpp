/*
 * Presents a cGridData as a Qt table model with grid-row addressing: row 0 is the header and grid
 * row r is full index r - 1. fullAt maps each full index to a data row (non-negative) or to a
 * subtotal in m_refs at -v - 1, and m_visible narrows these to the model rows when not every row
 * is shown. Per-cell overrides live in m_styles and merge flags in m_mergeRows, both keyed through
 * rowKey. The display callback's result is cached for one cell, so every change to what it would
 * see resets m_cbKey to -1. Sorts, column moves and reloads reset the model and drop subtotals.
 */
#include "ui/grid/GridModel.h"
#include "db/Database.h"

#include <QFont>
#include <algorithm>

namespace tv::grid {

namespace {
// Data-row keys stay below 2^40 and subtotal keys start there, so both share one key space. A
// style key is rowKey * 4096 + col: data row 7, column 3 gives 28675. Keys stay distinct only
// while columns number fewer than 4096.
constexpr qint64 SubtotalKeyBase = qint64(1) << 40;
constexpr qint64 ColsPerKey = 4096;

double ParseNumberText(QString t)
{
    t.remove(QLatin1Char(',')).remove(QLatin1Char(' ')).remove(QLatin1Char('%'));
    t.remove(QStringLiteral("isk"), Qt::CaseInsensitive);
    return t.toDouble();
}
} // namespace

cGridModel::cGridModel(QObject* parent) : QAbstractTableModel(parent) {}
cGridModel::~cGridModel() = default;

void cGridModel::ensureColInfo()
{
    // resize keeps existing column settings and appends defaults for new columns.
    m_colInfo.resize(size_t(m_data.colCount()));
}

void cGridModel::resetOverrides()
{
    m_order.clear();
    m_full.clear();
    m_refs.clear();
    m_levels.clear();
    m_visible.clear();
    m_allVisible = true;
    m_styles.clear();
    m_mergeRows.clear();
    m_cbKey = -1;
}

// Column settings survive only when the column count is unchanged, so formats and alignments
// persist across reloads of the same shape. Headers are always taken from the statement. The model
// is reset even when loading fails, and the load result is returned.
bool cGridModel::Bind(tv::db::Statement& st, const std::vector<GridType>& types, const cLoadLimit& limit)
{
    beginResetModel();
    resetOverrides();
    const int oldCols = int(m_colInfo.size());
    const bool ok = m_data.load(st, types, limit);
    if (oldCols != m_data.colCount())
        m_colInfo.assign(size_t(m_data.colCount()), ColumnInfo());
    for (int c = 0; c < m_data.colCount(); ++c)
        m_colInfo[size_t(c)].header = st.columnName(c);
    endResetModel();
    return ok;
}

void cGridModel::SetData(cGridData data)
{
    beginResetModel();
    resetOverrides();
    m_data = std::move(data);
    ensureColInfo();
    endResetModel();
}

// The count includes the header row: SetRows(1) or less leaves no data rows, and SetRows(5) leaves
// 4. Resizing rows may change the column count, so the old count is restored afterwards.
void cGridModel::SetRows(int rows)
{
    beginResetModel();
    const int cols = m_data.colCount();
    resetOverrides();
    if (rows <= 1)
        m_data.resizeRows(0);
    else
        m_data.resizeRows(rows - 1);
    if (m_data.colCount() != cols)
        m_data.resizeCols(cols);
    ensureColInfo();
    endResetModel();
}

// Unlike SetRows, this keeps the sort order, outline and per-cell overrides; only the callback
// cache is invalidated.
void cGridModel::SetCols(int cols)
{
    beginResetModel();
    m_data.resizeCols(cols);
    ensureColInfo();
    m_cbKey = -1;
    endResetModel();
}

void cGridModel::SetColHeader(int c, const QString& text)
{
    // No bounds check is made, so c must be a valid column.
    m_colInfo[size_t(c)].header = text;
    emit headerDataChanged(Qt::Horizontal, c, c);
}

void cGridModel::SetColHeaderStyle(int c, const QColor& back, const QColor& fore, bool bold)
{
    ColumnInfo& info = m_colInfo[size_t(c)];
    info.headerBack = back;
    info.headerFore = fore;
    info.headerBold = bold;
    emit headerDataChanged(Qt::Horizontal, c, c);
}

void cGridModel::SetColDataType(int c, GridType t)
{
    m_data.setType(c, t);
    // dataText depends on the type, so any cached callback text is stale after the change.
    m_cbKey = -1;
    if (rowCount() > 0)
        emit dataChanged(index(0, c), index(rowCount() - 1, c));
}

void cGridModel::SetColFormat(int c, const QString& format)
{
    m_colInfo[size_t(c)].format = cNumberFormat(format);
    m_cbKey = -1;
    if (rowCount() > 0)
        emit dataChanged(index(0, c), index(rowCount() - 1, c));
}

void cGridModel::SetColAlignment(int c, GridAlign a)
{
    m_colInfo[size_t(c)].align = a;
    if (rowCount() > 0)
        emit dataChanged(index(0, c), index(rowCount() - 1, c), {Qt::TextAlignmentRole});
}

void cGridModel::SetColMergeable(int c, bool on)
{
    // Nothing is signalled here, because merges are computed on demand in MergesWithAbove and
    // MergedRange.
    m_colInfo[size_t(c)].mergeable = on;
}

void cGridModel::MoveColumn(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= Cols() || to >= Cols())
        return;
    beginResetModel();
    m_data.moveColumn(from, to);
    ColumnInfo info = m_colInfo[size_t(from)];
    m_colInfo.erase(m_colInfo.begin() + from);
    m_colInfo.insert(m_colInfo.begin() + to, info);
    // Per-cell overrides follow their column.
    QHash<qint64, CellStyle> moved;
    // Remaps override keys the way the erase and insert moved the column info. Moving 1 to 3 sends
    // column 1 to 3 and shifts columns 2 and 3 down to 1 and 2; moving 3 to 1 shifts columns 1 and
    // 2 up.
    for (auto it = m_styles.cbegin(); it != m_styles.cend(); ++it) {
        const qint64 rk = it.key() / ColsPerKey;
        int c = int(it.key() % ColsPerKey);
        if (c == from) c = to;
        else if (from < to && c > from && c <= to) --c;
        else if (from > to && c >= to && c < from) ++c;
        moved.insert(rk * ColsPerKey + c, it.value());
    }
    m_styles = moved;
    m_full.clear();
    m_refs.clear();
    m_levels.clear();
    m_visible.clear();
    m_allVisible = true;
    m_cbKey = -1;
    endResetModel();
}

qint64 cGridModel::rowKey(int fullIndex) const
{
    const qint32 v = fullAt(size_t(fullIndex));
    // A data row keys as itself, so its overrides follow it through sorts. Subtotal -1 keys as
    // SubtotalKeyBase + 0, and -2 as SubtotalKeyBase + 1.
    return v >= 0 ? qint64(v) : SubtotalKeyBase + qint64(-v - 1);
}

QString cGridModel::dataText(qint32 r, int c) const
{
    if (m_data.isNull(r, c))
        return QString();
    const cNumberFormat& f = m_colInfo[size_t(c)].format;
    // Currency always formats at scale 4. Under an empty format, units 12000 give "1.2" once
    // trailing zeros are trimmed. Dates and text are returned as stored, with no pattern applied.
    switch (m_data.type(c)) {
    case GridType::Integer: return f.formatInt(m_data.intValue(r, c));
    case GridType::Currency: return f.formatScaled(m_data.intValue(r, c), 4);
    case GridType::Real: return f.formatReal(m_data.realValue(r, c));
    case GridType::Date:
    case GridType::Text: return m_data.textValue(r, c);
    }
    return QString();
}

// A one-entry cache lets display, colour, font and flood queries for one cell share a single
// callback run. The callback receives the grid row (full index + 1) and the formatted text, and
// may replace them. The key uses the same packing as style keys.
const CellDisplay* cGridModel::callbackResult(qint32 dataRow, int fullIndex, int col) const
{
    if (!m_callback)
        return nullptr;
    const qint64 key = qint64(fullIndex) * ColsPerKey + col;
    if (key != m_cbKey) {
        m_cbCache = CellDisplay();
        m_cbCache.row = fullIndex + 1;
        m_cbCache.col = col;
        m_cbCache.text = dataText(dataRow, col);
        m_callback(m_cbCache);
        m_cbKey = key;
    }
    return &m_cbCache;
}

// Precedence: an override text, then subtotal text, then the callback's text, then the formatted
// value.
QString cGridModel::displayText(int f, int c) const
{
    if (const auto it = m_styles.constFind(rowKey(f) * ColsPerKey + c); it != m_styles.cend() && it->text)
        return *it->text;
    const qint32 v = fullAt(size_t(f));
    if (v < 0)
        return subtotalText(f, c);
    if (const CellDisplay* d = callbackResult(v, f, c))
        return d->text;
    return dataText(v, c);
}

QString cGridModel::TextMatrix(int row, int col) const
{
    if (col < 0 || col >= Cols() || row < 0 || row >= Rows())
        return QString();
    if (row == 0)
        return m_colInfo[size_t(col)].header;
    return displayText(row - 1, col);
}

void cGridModel::SetTextMatrix(int row, int col, const QString& text)
{
    if (col < 0 || col >= Cols() || row < 0 || row >= Rows())
        return;
    if (row == 0) {
        SetColHeader(col, text);
        return;
    }
    const qint32 v = fullAt(size_t(row - 1));
    // Data cells keep typed values when the text is one; other texts show over the value.
    if (v >= 0 && m_data.setFromText(v, col, text, false)) {
        if (auto it = m_styles.find(rowKey(row - 1) * ColsPerKey + col); it != m_styles.end())
            it->text.reset();
    } else {
        m_styles[rowKey(row - 1) * ColsPerKey + col].text = text;
    }
    m_cbKey = -1;
    // Only a visible row is signalled; a hidden row changes silently.
    const int mr = ModelRowOfGridRow(row);
    if (mr >= 0)
        emit dataChanged(index(mr, col), index(mr, col));
}

void cGridModel::SetTextOverride(int row, int col, const QString& text)
{
    if (row < 1 || row >= Rows() || col < 0 || col >= Cols())
        return;
    // Always stores an override, even for text a data cell could hold as a value, and emits no
    // change signal. The header row cannot be set through this path.
    m_styles[rowKey(row - 1) * ColsPerKey + col].text = text;
    m_cbKey = -1;
}

QString cGridModel::FormattedText(int row, int col) const
{
    const int dr = DataRowOfGridRow(row);
    if (dr < 0 || col < 0 || col >= Cols())
        return row == 0 ? ColHeader(col) : QString();
    // Bypasses overrides, subtotals and the callback, giving the stored value in its column
    // format.
    return dataText(dr, col);
}

const CellStyle* cGridModel::StyleOverride(int row, int col) const
{
    if (row < 1 || row >= Rows())
        return nullptr;
    const auto it = m_styles.constFind(rowKey(row - 1) * ColsPerKey + col);
    return it == m_styles.cend() ? nullptr : &*it;
}

double cGridModel::ValueMatrix(int row, int col) const
{
    if (row < 1 || row >= Rows() || col < 0 || col >= Cols())
        return 0.0;
    if (const CellStyle* s = StyleOverride(row, col); s && s->text)
        return ParseNumberText(*s->text);
    const qint32 v = fullAt(size_t(row - 1));
    if (v >= 0)
        return m_data.number(v, col);
    // Subtotal values come per group of the ref. Integer sums are scaled, so ints 12345 at scale 4
    // give 1.2345; a mean with a denominator gives num / den / scale.
    const SubValue* sv = subValue(m_refs[size_t(-v - 1)], col);
    if (!sv)
        return 0.0;
    const Ref& ref = m_refs[size_t(-v - 1)];
    const size_t g = size_t(ref.group);
    if (sv->real)
        return sv->reals[g];
    double scale = 1.0;
    for (int i = 0; i < sv->scale; ++i)
        scale *= 10.0;
    // A mean as exactly as a double holds it, so that it rounds as its shown text does.
    if (!sv->den.empty() && sv->den[g] != 0)
        return double(sv->num[g]) / double(sv->den[g]) / scale;
    return double(sv->ints[g]) / scale;
}

Money cGridModel::MoneyMatrix(int row, int col) const
{
    if (row < 1 || row >= Rows() || col < 0 || col >= Cols())
        return Money();
    const qint32 v = fullAt(size_t(row - 1));
    if (v >= 0) {
        if (m_data.type(col) == GridType::Currency)
            return Money::fromUnits(m_data.intValue(v, col));
        return Money::fromDouble(m_data.number(v, col));
    }
    const Ref& ref = m_refs[size_t(-v - 1)];
    const SubValue* sv = subValue(ref, col);
    if (!sv)
        return Money();
    if (sv->real)
        return Money::fromDouble(sv->reals[size_t(ref.group)]);
    // Subtotal integers are widened to Money's 4 digits: scale 2 and 123 give 12300 units, which
    // is 1.23.
    qint64 u = sv->ints[size_t(ref.group)];
    for (int i = sv->scale; i < 4; ++i)
        u *= 10;
    return Money::fromUnits(u);
}

bool cGridModel::IsNumericCell(int row, int col) const
{
    if (row < 1 || row >= Rows())
        return false;
    // A cell with override text never counts as numeric, so it keeps its General alignment. On
    // subtotal rows, only columns that have a subtotal value are numeric.
    if (const CellStyle* s = StyleOverride(row, col); s && s->text)
        return false;
    const qint32 v = fullAt(size_t(row - 1));
    if (v < 0)
        return subValue(m_refs[size_t(-v - 1)], col) != nullptr;
    const GridType t = m_data.type(col);
    return t == GridType::Integer || t == GridType::Currency || t == GridType::Real;
}

// Normalises swapped corners and clamps to rows 1..Rows()-1 and valid columns, so the header row
// is never styled. m_styles[] creates an entry for each cell in range. The signal covers every
// model row of the affected columns.
void cGridModel::forRange(int r1, int c1, int r2, int c2, const std::function<void(CellStyle&)>& f)
{
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    r1 = std::max(r1, 1);
    r2 = std::min(r2, Rows() - 1);
    c1 = std::max(c1, 0);
    c2 = std::min(c2, Cols() - 1);
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c)
            f(m_styles[rowKey(r - 1) * ColsPerKey + c]);
    m_cbKey = -1;
    if (rowCount() > 0 && r1 <= r2 && c1 <= c2)
        emit dataChanged(index(0, c1), index(rowCount() - 1, c2));
}

void cGridModel::SetCellBackColor(int r1, int c1, int r2, int c2, const QColor& color)
{
    forRange(r1, c1, r2, c2, [&](CellStyle& s) { s.back = color; });
}

void cGridModel::SetCellForeColor(int r1, int c1, int r2, int c2, const QColor& color)
{
    forRange(r1, c1, r2, c2, [&](CellStyle& s) { s.fore = color; });
}

void cGridModel::SetCellFont(int r1, int c1, int r2, int c2, std::optional<bool> bold, std::optional<bool> italic,
                             std::optional<bool> underline, std::optional<bool> strikeOut)
{
    forRange(r1, c1, r2, c2, [&](CellStyle& s) {
        // Only flags that are given are written; nullopt leaves an earlier setting in place.
        if (bold) s.bold = bold;
        if (italic) s.italic = italic;
        if (underline) s.underline = underline;
        if (strikeOut) s.strikeOut = strikeOut;
    });
}

void cGridModel::SetCellAlignment(int r1, int c1, int r2, int c2, GridAlign a)
{
    forRange(r1, c1, r2, c2, [&](CellStyle& s) { s.align = a; });
}

CellStyle cGridModel::EffectiveStyle(int row, int col) const
{
    CellStyle s;
    if (row < 1 || row >= Rows() || col < 0 || col >= Cols())
        return s;
    const int f = row - 1;
    const qint32 v = fullAt(size_t(f));
    // Base look comes from the subtotal level, or from the callback for data rows. Overrides then
    // replace it field by field, and the override text is copied as is.
    if (v < 0) {
        const SubLevel& lv = m_levels[size_t(m_refs[size_t(-v - 1)].level)];
        s.back = lv.back;
        s.fore = lv.fore;
        if (lv.bold)
            s.bold = true;
    } else if (const CellDisplay* d = callbackResult(v, f, col)) {
        s.back = d->back;
        s.fore = d->fore;
        if (d->bold)
            s.bold = true;
    }
    if (const CellStyle* o = StyleOverride(row, col)) {
        if (o->back.isValid()) s.back = o->back;
        if (o->fore.isValid()) s.fore = o->fore;
        if (o->bold) s.bold = o->bold;
        if (o->italic) s.italic = o->italic;
        if (o->underline) s.underline = o->underline;
        if (o->strikeOut) s.strikeOut = o->strikeOut;
        if (o->align) s.align = o->align;
        s.text = o->text;
    }
    return s;
}

GridAlign cGridModel::EffectiveAlignment(int row, int col) const
{
    if (row >= 1) {
        // An override wins only when it is not General and differs from the column's alignment;
        // otherwise the column decides.
        if (const CellStyle* o = StyleOverride(row, col); o && o->align && *o->align != GridAlign::General
            && *o->align != m_colInfo[size_t(col)].align)
            return *o->align;
    }
    return m_colInfo[size_t(col)].align;
}

void cGridModel::SetDisplayCallback(std::function<void(CellDisplay&)> cb)
{
    m_callback = std::move(cb);
    m_cbKey = -1;
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void cGridModel::SetMergeRow(int row, bool on)
{
    if (row >= 1 && row < Rows())
        m_mergeRows[rowKey(row - 1)] = on;
}

bool cGridModel::MergeRow(int row) const
{
    return row >= 1 && row < Rows() && m_mergeRows.value(rowKey(row - 1), false);
}

bool cGridModel::MergesWithAbove(int modelRow, int col) const
{
    if (m_merge == MergeMode::Never || modelRow <= 0 || modelRow >= rowCount())
        return false;
    const int fa = fullIndexOfModelRow(modelRow - 1), fb = fullIndexOfModelRow(modelRow);
    for (int c = 0; c <= col; ++c) {
        // A cell merges only where the mergeable cells to its left merge too.
        if (!m_colInfo[size_t(c)].mergeable) {
            if (c == col)
                return false;
            continue;
        }
        if (fullAt(size_t(fa)) < 0 || fullAt(size_t(fb)) < 0)
            return false;
        // Neither a subtotal row nor a row marked as a merge row ever merges vertically.
        if (m_mergeRows.value(rowKey(fa)) || m_mergeRows.value(rowKey(fb)))
            return false;
        // With columns A and B mergeable, ("x","1") over ("x","1") merges B, while ("y","1") under
        // ("x","1") does not, because A differs.
        if (displayText(fa, c) != displayText(fb, c))
            return false;
    }
    return true;
}

cGridModel::Range cGridModel::MergedRange(int row, int col) const
{
    Range r{row, col, row, col};
    if (m_merge == MergeMode::Never || row < 1 || row >= Rows() || col < 0 || col >= Cols())
        return r;
    // Merge rows join horizontally, extending left and right while the neighbouring text is equal.
    if (MergeRow(row)) {
        const QString t = TextMatrix(row, col);
        while (r.c1 > 0 && TextMatrix(row, r.c1 - 1) == t) --r.c1;
        while (r.c2 < Cols() - 1 && TextMatrix(row, r.c2 + 1) == t) ++r.c2;
        return r;
    }
    if (m_colInfo[size_t(col)].mergeable) {
        auto merges = [&](int upper) { // grid rows upper, upper + 1
            const int mr = ModelRowOfGridRow(upper + 1);
            // Both grid rows must be visible and adjacent model rows, so a collapsed row between
            // them breaks the run.
            return mr > 0 && ModelRowOfGridRow(upper) == mr - 1 && MergesWithAbove(mr, col);
        };
        while (r.r1 > 1 && merges(r.r1 - 1)) --r.r1;
        while (r.r2 < Rows() - 1 && merges(r.r2)) ++r.r2;
    }
    return r;
}

void cGridModel::SortByColumn(int col, bool ascending)
{
    if (col < 0 || col >= Cols())
        return;
    beginResetModel();
    std::vector<qint32> order(size_t(m_data.rowCount()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = m_order.empty() ? qint32(i) : m_order[i];
    const GridType t = m_data.type(col);
    auto less = [&](qint32 a, qint32 b) {
        const bool na = m_data.isNull(a, col), nb = m_data.isNull(b, col);
        if (na || nb)
            return na && !nb;
        switch (t) {
        case GridType::Text: return m_data.textValue(a, col).localeAwareCompare(m_data.textValue(b, col)) < 0;
        case GridType::Real: return m_data.realValue(a, col) < m_data.realValue(b, col);
        default: return m_data.intValue(a, col) < m_data.intValue(b, col);
        }
    };
    if (ascending)
        std::stable_sort(order.begin(), order.end(), less);
    else
        std::stable_sort(order.begin(), order.end(), [&](qint32 a, qint32 b) { return less(b, a); });
    // Styles are keyed by data row, so they follow their rows; subtotals no longer fit.
    m_order = std::move(order);
    m_full.clear();
    m_refs.clear();
    m_levels.clear();
    m_visible.clear();
    m_allVisible = true;
    m_cbKey = -1;
    endResetModel();
}

int cGridModel::ModelRowOfGridRow(int gridRow) const
{
    const int f = gridRow - 1;
    if (f < 0 || size_t(f) >= fullCount())
        return -1;
    if (m_allVisible)
        return f;
    // m_visible holds full indices in ascending order for the binary search. Hidden or
    // out-of-range rows give -1.
    const auto it = std::lower_bound(m_visible.begin(), m_visible.end(), f);
    return it != m_visible.end() && *it == f ? int(it - m_visible.begin()) : -1;
}

int cGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_allVisible ? int(fullCount()) : int(m_visible.size());
}

int cGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Cols();
}

QVariant cGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= Cols())
        return QVariant();
    const int f = fullIndexOfModelRow(index.row());
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(f, c);
    case Qt::TextAlignmentRole: {
        // Style helpers take grid rows, hence f + 1.
        GridAlign a = EffectiveAlignment(f + 1, c);
        HAlign h = Horizontal(a);
        // General alignment right-aligns numeric cells and left-aligns the rest.
        if (a == GridAlign::General && IsNumericCell(f + 1, c))
            h = HAlign::Right;
        const Qt::Alignment hq = h == HAlign::Right ? Qt::AlignRight : h == HAlign::Center ? Qt::AlignHCenter : Qt::AlignLeft;
        return QVariant::fromValue(hq | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        const CellStyle s = EffectiveStyle(f + 1, c);
        const QColor& col = role == Qt::BackgroundRole ? s.back : s.fore;
        return col.isValid() ? QVariant(col) : QVariant();
    }
    case Qt::FontRole: {
        const CellStyle s = EffectiveStyle(f + 1, c);
        // With no flag set, no font is returned, so the view's own font applies.
        if (!s.bold && !s.italic && !s.underline && !s.strikeOut)
            return QVariant();
        QFont font;
        font.setBold(s.bold.value_or(false));
        font.setItalic(s.italic.value_or(false));
        font.setUnderline(s.underline.value_or(false));
        font.setStrikeOut(s.strikeOut.value_or(false));
        return font;
    }
    case FloodRole: {
        const qint32 v = fullAt(size_t(f));
        const CellDisplay* d = v >= 0 ? callbackResult(v, f, c) : nullptr;
        // Flood comes only from the callback on data rows. A negative value means none, and values
        // above 100 are clamped.
        return d && d->flood >= 0 ? QVariant(std::min(d->flood, 100)) : QVariant();
    }
    default:
        return QVariant();
    }
}

void cGridModel::SetHeaderLook(const QColor& back, const QColor& fore, bool bold)
{
    for (int c = 0; c < Cols(); ++c)
        SetColHeaderStyle(c, back, fore, bold);
}

QVariant cGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && section >= 0 && section < Cols()) {
        const ColumnInfo& info = m_colInfo[size_t(section)];
        switch (role) {
        case Qt::DisplayRole:
            return info.header;
        case Qt::BackgroundRole:
            return info.headerBack.isValid() ? QVariant(info.headerBack) : QVariant();
        case Qt::ForegroundRole:
            return info.headerFore.isValid() ? QVariant(info.headerFore) : QVariant();
        case Qt::FontRole:
            if (info.headerBold) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return QVariant();
        default:
            break;
        }
    }
    // Vertical headers show empty text.
    if (o == Qt::Vertical && role == Qt::DisplayRole)
        return QString();
    return QVariant();
}

Qt::ItemFlags cGridModel::flags(const QModelIndex& index) const
{
    // Items are enabled and selectable but not editable; text changes go through SetTextMatrix.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace tv::grid
