// The subtotal and outline engine of the grid model: groups of equal leading columns,
// exact sums of amounts, and the mapping of visible rows when groups collapse.
#include "ui/grid/GridModel.h"

#include <algorithm>
#include <numeric>

namespace tv::grid {

namespace {
// Integer division rounding half away from zero.
qint64 DivRound(__int128 a, __int128 b)
{
    // A zero divisor yields 0, so a Quotient group whose denominator sums to 0, or an empty group,
    // shows 0.
    if (b == 0)
        return 0;
    const bool neg = (a < 0) != (b < 0);
    // Rounds on magnitudes so the result is symmetric: 7/2 gives q=3 with remainder 1, and 1*2>=2
    // makes it 4; -7/2 gives -4, where plain truncation would give -3.
    __int128 ua = a < 0 ? -a : a, ub = b < 0 ? -b : b;
    __int128 q = ua / ub;
    if ((ua % ub) * 2 >= ub)
        ++q;
    return qint64(neg ? -q : q);
}
} // namespace

// Splits the data positions (in sort order, through dataAt) into runs for one level. Each run's
// start goes in first and its end in last, and both vectors always end up the same length. For
// example, column-0 values A, A, B give first {0,2} and last {1,2}.
void cGridModel::buildGroups(SubLevel& lv) const
{
    lv.first.clear();
    lv.last.clear();
    const qint32 n = m_data.rowCount();
    // An empty table has no groups, so the level contributes no subtotal rows.
    if (n == 0)
        return;
    lv.first.push_back(0);
    // A groupCol of -1 (grand total) skips the scan and makes one group covering positions 0..n-1.
    if (lv.groupCol >= 0) {
        const int maxCol = std::min(lv.groupCol, m_data.colCount() - 1);
        for (qint32 i = 1; i < n; ++i) {
            const qint32 a = dataAt(i - 1), b = dataAt(i);
            // A group ends where the group column or any column left of it changes.
            for (int c = 0; c <= maxCol; ++c) {
                if (!m_data.equal(a, b, c)) {
                    lv.last.push_back(i - 1);
                    lv.first.push_back(i);
                    break;
                }
            }
        }
    }
    // Closes the final run, which the loop never closes itself.
    lv.last.push_back(n - 1);
    // Every group starts expanded, so rebuilding groups drops any earlier collapse state.
    lv.collapsed.assign(lv.first.size(), 0);
}

// Fills v's per-group results for lv's current groups, one slot per group, so it must run after
// buildGroups or after the groups are restored.
void cGridModel::computeValue(SubLevel& lv, SubValue& v) const
{
    const size_t groups = lv.first.size();
    if (v.func == SubtotalFunc::Quotient) {
        // Exact sums of both columns, then one division rounded half away from zero.
        v.real = false;
        // A quotient is stored as an integer holding value * 10^4, like a currency amount.
        v.scale = 4;
        v.ints.assign(groups, 0);
        v.reals.clear();
        v.num.assign(groups, 0);
        v.den.assign(groups, 0);
        auto scaleOf = [&](int c) { return m_data.type(c) == GridType::Currency ? 4 : 0; };
        auto intLike = [&](int c) { const GridType t = m_data.type(c); return t == GridType::Integer || t == GridType::Currency; };
        // Unless both columns are Integer or Currency, every group keeps 0.
        if (!intLike(v.numCol) || !intLike(v.denCol))
            return;
        const qint64* num = m_data.column(v.numCol).ints.data();
        const qint64* den = m_data.column(v.denCol).ints.data();
        // Null vectors are checked once, so the per-row null test runs only when a column has
        // nulls.
        const bool nulls = !m_data.column(v.numCol).nulls.empty() || !m_data.column(v.denCol).nulls.empty();
        // value * 10^4 = num / 10^numScale / (den / 10^denScale) * 10^4
        __int128 mult = 1;
        // The exponent is 4 - numScale + denScale. For a Currency total over an Integer quantity
        // it is 0: totals 125000 (12.5000) over quantity 4 give 31250, shown as 3.1250.
        for (int i = 0; i < 4 - scaleOf(v.numCol) + scaleOf(v.denCol); ++i)
            mult *= 10;
        for (size_t g = 0; g < groups; ++g) {
            __int128 n = 0, d = 0;
            for (qint32 p = lv.first[g]; p <= lv.last[g]; ++p) {
                const qint32 r = dataAt(p);
                if (nulls && (m_data.isNull(r, v.numCol) || m_data.isNull(r, v.denCol)))
                    continue;
                n += num[r];
                d += den[r];
            }
            // The unrounded numerator and denominator are kept so subtotalText can round once to
            // fewer shown decimals.
            v.num[g] = n * mult;
            v.den[g] = d;
            v.ints[g] = DivRound(n * mult, d);
        }
        return;
    }
    const int c = v.col;
    const GridType t = m_data.type(c);
    const bool intLike = t == GridType::Integer || t == GridType::Currency;
    const int srcScale = t == GridType::Currency ? 4 : 0;
    // Real arithmetic is used only for non-integer columns, and Count is always an integer.
    v.real = !intLike && v.func != SubtotalFunc::Count;
    // Count has scale 0, Average keeps four decimals, and Sum inherits the column's scale (4 for
    // Currency).
    v.scale = v.func == SubtotalFunc::Count ? 0 : v.func == SubtotalFunc::Average ? 4 : srcScale;
    v.ints.assign(v.real ? 0 : groups, 0);
    v.reals.assign(v.real ? groups : 0, 0.0);
    // Exact num/den pairs exist only for averages of Integer or Currency columns.
    const bool exactMean = v.func == SubtotalFunc::Average && !v.real;
    v.num.assign(exactMean ? groups : 0, 0);
    v.den.assign(exactMean ? groups : 0, 0);
    const bool anyNull = !m_data.column(c).nulls.empty();
    const qint64* ints = intLike ? m_data.column(c).ints.data() : nullptr;
    for (size_t g = 0; g < groups; ++g) {
        __int128 sum = 0;
        double rsum = 0.0;
        qint64 count = 0;
        for (qint32 p = lv.first[g]; p <= lv.last[g]; ++p) {
            const qint32 r = dataAt(p);
            // Null cells are skipped entirely, so they neither count nor add to the sum.
            if (anyNull && m_data.isNull(r, c))
                continue;
            ++count;
            if (v.func == SubtotalFunc::Count)
                continue;
            if (ints)
                sum += ints[r];
            else
                rsum += m_data.number(r, c);
        }
        switch (v.func) {
        case SubtotalFunc::Count:
            v.ints[g] = count;
            break;
        case SubtotalFunc::Sum:
            if (v.real) v.reals[g] = rsum;
            else v.ints[g] = qint64(sum);
            break;
        // Real means are rounded to four decimals with std::round, which also rounds half away
        // from zero.
        case SubtotalFunc::Average:
            // Averages keep four decimals, rounded half away from zero.
            if (v.real)
                v.reals[g] = count ? std::round(rsum / double(count) * 10000.0) / 10000.0 : 0.0;
            else if (count) {
                // Currency sums already carry 10^4, while Integer sums are scaled here. For
                // Integer values 1 and 2, num is 30000 and den is 2, giving ints 15000 (1.5000). A
                // group with no counted rows keeps ints 0 and den 0.
                v.num[g] = srcScale == 4 ? sum : sum * 10000;
                v.den[g] = count;
                v.ints[g] = DivRound(v.num[g], count);
            }
            break;
        case SubtotalFunc::Clear:
        case SubtotalFunc::Quotient: // computed above
            break;
        }
    }
}

// Interleaves subtotal rows with data rows. Each group's subtotal row goes just above its first
// data row, and outer levels come first because m_levels is sorted by group column. For a grand
// total and column-0 groups {0,1},{2}, the list is [-1, -2, d0, d1, -3, d2]. With no levels,
// m_full stays empty and fullCount falls back to the data rows.
void cGridModel::rebuildFull()
{
    m_full.clear();
    m_refs.clear();
    if (m_levels.empty())
        return;
    const qint32 n = m_data.rowCount();
    size_t total = size_t(n);
    for (const SubLevel& lv : m_levels)
        total += lv.first.size();
    m_full.reserve(total);
    m_refs.reserve(total - size_t(n));
    const size_t L = m_levels.size();
    std::vector<size_t> next(L, 0);
    for (SubLevel& lv : m_levels) {
        lv.fullPos.assign(lv.first.size(), 0);
        lv.fullEnd.assign(lv.first.size(), 0);
    }
    for (qint32 i = 0; i < n; ++i) {
        for (size_t l = 0; l < L; ++l) {
            SubLevel& lv = m_levels[l];
            if (next[l] < lv.first.size() && lv.first[next[l]] == i) {
                lv.fullPos[next[l]] = qint32(m_full.size());
                m_full.push_back(-(1 + qint32(m_refs.size())));
                m_refs.push_back({qint32(l), qint32(next[l])});
            }
        }
        // dataAt makes the full list follow the grid's own sort order.
        m_full.push_back(dataAt(i));
        for (size_t l = 0; l < L; ++l) {
            SubLevel& lv = m_levels[l];
            if (next[l] < lv.first.size() && lv.last[next[l]] == i)
                lv.fullEnd[next[l]++] = qint32(m_full.size()) - 1;
        }
    }
}

// Walks full indexes ff..fl, counting each shown row and optionally recording it. A collapsed
// subtotal row stays visible, but the walk jumps to its fullEnd+1, so nested groups inside it are
// never looked at.
int cGridModel::visibleRowsIn(int ff, int fl, std::vector<qint32>* out) const
{
    int count = 0;
    for (int i = ff; i <= fl;) {
        ++count;
        if (out)
            out->push_back(i);
        const qint32 v = fullAt(size_t(i));
        if (v < 0) {
            const Ref& ref = m_refs[size_t(-v - 1)];
            const SubLevel& lv = m_levels[size_t(ref.level)];
            if (lv.collapsed[size_t(ref.group)]) {
                i = lv.fullEnd[size_t(ref.group)] + 1;
                continue;
            }
        }
        ++i;
    }
    return count;
}

void cGridModel::rebuildVisible()
{
    // When nothing is collapsed, m_visible stays empty and model rows map straight to full
    // indexes.
    bool any = false;
    for (const SubLevel& lv : m_levels)
        any = any || std::find(lv.collapsed.begin(), lv.collapsed.end(), 1) != lv.collapsed.end();
    m_visible.clear();
    m_allVisible = !any;
    if (any) {
        m_visible.reserve(fullCount());
        visibleRowsIn(0, int(fullCount()) - 1, &m_visible);
        m_visible.shrink_to_fit();
    }
}

// Clear drops every level in one reset. Out-of-range columns end the reset with nothing changed
// and emit no outlineChanged.
void cGridModel::Subtotal(SubtotalFunc func, int groupOn, int totalOn, const QString& format, const QColor& back,
                          const QColor& fore, bool bold, const QString& caption)
{
    beginResetModel();
    // The cached callback result is keyed by row position, which the new row list invalidates.
    m_cbKey = -1;
    if (func == SubtotalFunc::Clear) {
        m_levels.clear();
        rebuildFull();
        rebuildVisible();
        endResetModel();
        emit outlineChanged();
        return;
    }
    if (totalOn < 0 || totalOn >= Cols() || groupOn >= Cols()) {
        endResetModel();
        return;
    }
    SubValue v;
    v.col = totalOn;
    v.func = func;
    // An empty format falls back to the total column's own format.
    v.format = format.isEmpty() ? m_colInfo[size_t(totalOn)].format : cNumberFormat(format);
    addSubtotal(std::move(v), groupOn, back, fore, bold, caption);
}

void cGridModel::SubtotalQuotient(int groupOn, int totalOn, int numeratorCol, int denominatorCol, const QString& format,
                                  const QColor& back, const QColor& fore, bool bold)
{
    beginResetModel();
    m_cbKey = -1;
    if (totalOn < 0 || totalOn >= Cols() || groupOn >= Cols() || numeratorCol < 0 || numeratorCol >= Cols()
        || denominatorCol < 0 || denominatorCol >= Cols()) {
        endResetModel();
        return;
    }
    SubValue v;
    v.col = totalOn;
    v.func = SubtotalFunc::Quotient;
    v.numCol = numeratorCol;
    v.denCol = denominatorCol;
    v.format = format.isEmpty() ? m_colInfo[size_t(totalOn)].format : cNumberFormat(format);
    addSubtotal(std::move(v), groupOn, back, fore, bold, QString());
}

// Adds one total to the rows of its group column (inside a model reset begun by the caller).
void cGridModel::addSubtotal(SubValue v, int groupOn, const QColor& back, const QColor& fore, bool bold,
                             const QString& caption)
{
    groupOn = std::max(groupOn, -1);
    // There is one level per group column. Inserting with upper_bound keeps m_levels ascending, so
    // -1 (grand total) is always outermost.
    auto it = std::find_if(m_levels.begin(), m_levels.end(), [&](const SubLevel& l) { return l.groupCol == groupOn; });
    bool newLevel = false;
    if (it == m_levels.end()) {
        SubLevel lv;
        lv.groupCol = groupOn;
        buildGroups(lv);
        it = m_levels.insert(std::upper_bound(m_levels.begin(), m_levels.end(), groupOn,
                                              [](int g, const SubLevel& l) { return g < l.groupCol; }),
                             std::move(lv));
        newLevel = true;
    }
    SubLevel& lv = *it;
    // Several totals of one group column share its subtotal rows; the last call's look wins.
    lv.back = back;
    lv.fore = fore;
    lv.bold = bold;
    if (!caption.isEmpty())
        lv.caption = caption;
    const int totalOn = v.col;
    computeValue(lv, v);
    // A second total on the same column replaces the first.
    auto vit = std::find_if(lv.values.begin(), lv.values.end(), [&](const SubValue& x) { return x.col == totalOn; });
    if (vit != lv.values.end())
        *vit = std::move(v);
    else
        lv.values.push_back(std::move(v));
    // Adding a value to an existing level changes only texts, so its rows and collapse states
    // stay; only a new level rebuilds them.
    if (newLevel) {
        rebuildFull();
        rebuildVisible();
    }
    endResetModel();
    emit outlineChanged();
}

// Returns null when this level has no total in the column; subtotalText then shows the caption or
// nothing.
const cGridModel::SubValue* cGridModel::subValue(const Ref& ref, int col) const
{
    for (const SubValue& v : m_levels[size_t(ref.level)].values)
        if (v.col == col)
            return &v;
    return nullptr;
}

QString cGridModel::subtotalText(int f, int c) const
{
    const Ref& ref = m_refs[size_t(-fullAt(size_t(f)) - 1)];
    const SubLevel& lv = m_levels[size_t(ref.level)];
    if (const SubValue* v = subValue(ref, c)) {
        const size_t g = size_t(ref.group);
        if (v->real)
            return v->format.formatReal(v->reals[g]);
        // A mean shown with fewer than its four decimals is rounded from the exact quotient:
        // 1.0049748 shows 1.00, where the four-decimal 1.0050 would show 1.01.
        const int shown = v->format.decimals() + (v->format.percent() ? 2 : 0);
        // den is filled only for exact means and quotients. A percent format shows two more
        // fraction digits of the stored value. With scale 4 and 2 shown digits, div is 100 and num
        // / (den*100) is rounded once.
        if (!v->den.empty() && v->den[g] != 0 && v->format.decimals() >= 0 && shown < v->scale) {
            __int128 div = 1;
            for (int i = shown; i < v->scale; ++i)
                div *= 10;
            return v->format.formatScaled(DivRound(v->num[g], v->den[g] * div), shown);
        }
        return v->format.formatScaled(v->ints[g], v->scale);
    }
    // The caption sits in the group column, or column 0 for the grand total. Restored levels show
    // nothing here because their texts live in cell overrides.
    const int captionCol = std::max(lv.groupCol, 0);
    if (c != captionCol || lv.restored)
        return QString();
    if (!lv.caption.isEmpty())
        return lv.caption;
    if (lv.groupCol < 0)
        return QStringLiteral("Grand Total");
    // Without a caption, the subtotal row repeats the group's value from its first data row.
    return dataText(dataAt(lv.first[size_t(ref.group)]), c);
}

cGridModel::LevelLook cGridModel::Level(int l) const
{
    const SubLevel& lv = m_levels[size_t(l)];
    return {lv.groupCol, lv.back, lv.fore, lv.bold};
}

// Rebuilds groups by walking the saved rows, and clears the sort order because the saved data rows
// are in stored order. Levels are taken in the given order without sorting, and they carry no
// values. For [S0, S1, D, D, S1, D], the second S1 closes level-1 group 0 at data 1 (fullEnd 3),
// and the end closes both remaining groups at data 2 (fullEnd 5).
void cGridModel::RestoreLayout(const std::vector<LevelLook>& levels, const std::vector<RowLayout>& rows)
{
    beginResetModel();
    m_levels.clear();
    m_full.clear();
    m_refs.clear();
    m_order.clear();
    for (const LevelLook& l : levels) {
        SubLevel lv;
        lv.groupCol = l.groupCol;
        lv.back = l.back;
        lv.fore = l.fore;
        lv.bold = l.bold;
        lv.restored = true;
        m_levels.push_back(std::move(lv));
    }
    bool anySub = false;
    qint32 data = 0;
    std::vector<std::pair<int, int>> open; // (level, group) of groups still collecting rows
    for (const RowLayout& r : rows) {
        // A subtotal entry with an out-of-range level falls through to the else branch and is
        // taken as a data row.
        if (r.subtotal && r.level >= 0 && size_t(r.level) < m_levels.size()) {
            anySub = true;
            // A subtotal row closes the open groups of its own and deeper levels.
            while (!open.empty() && open.back().first >= r.level) {
                SubLevel& lv = m_levels[size_t(open.back().first)];
                lv.last[size_t(open.back().second)] = data - 1;
                lv.fullEnd[size_t(open.back().second)] = qint32(m_full.size()) - 1;
                open.pop_back();
            }
            SubLevel& lv = m_levels[size_t(r.level)];
            const int g = int(lv.first.size());
            lv.first.push_back(data);
            // last stays at data-1, an empty group, until a later subtotal row or the end closes
            // it.
            lv.last.push_back(data - 1);
            lv.fullPos.push_back(qint32(m_full.size()));
            lv.fullEnd.push_back(qint32(m_full.size()));
            lv.collapsed.push_back(r.collapsed ? 1 : 0);
            m_full.push_back(-(1 + qint32(m_refs.size())));
            m_refs.push_back({r.level, g});
            open.emplace_back(r.level, g);
        } else if (data < m_data.rowCount()) {
            m_full.push_back(data++);
        }
    }
    for (const auto& [l, g] : open) {
        m_levels[size_t(l)].last[size_t(g)] = data - 1;
        m_levels[size_t(l)].fullEnd[size_t(g)] = qint32(m_full.size()) - 1;
    }
    // Leftover table rows are appended after the layout's rows, outside every group.
    while (data < m_data.rowCount())
        m_full.push_back(data++);
    // A layout with no subtotal rows leaves a plain data list with no levels.
    if (!anySub) {
        m_full.clear();
        m_refs.clear();
        m_levels.clear();
    }
    rebuildVisible();
    m_cbKey = -1;
    endResetModel();
    emit outlineChanged();
}

bool cGridModel::IsSubtotal(int row) const
{
    // Grid row 0 is the header, so grid row r is full index r-1; a negative entry marks a subtotal
    // row.
    return row >= 1 && row < Rows() && fullAt(size_t(row - 1)) < 0;
}

int cGridModel::RowOutlineLevel(int row) const
{
    // Data rows report LevelCount(), one deeper than any subtotal level.
    if (!IsSubtotal(row))
        return LevelCount();
    return m_refs[size_t(-fullAt(size_t(row - 1)) - 1)].level;
}

bool cGridModel::IsCollapsed(int row) const
{
    if (!IsSubtotal(row))
        return false;
    const Ref& ref = m_refs[size_t(-fullAt(size_t(row - 1)) - 1)];
    return m_levels[size_t(ref.level)].collapsed[size_t(ref.group)] != 0;
}

// Updates the visible list in place with row insert and remove notifications, rather than
// resetting the model.
void cGridModel::SetCollapsed(int row, bool collapsed)
{
    if (!IsSubtotal(row) || IsCollapsed(row) == collapsed)
        return;
    const int f = row - 1;
    const Ref ref = m_refs[size_t(-fullAt(size_t(f)) - 1)];
    SubLevel& lv = m_levels[size_t(ref.level)];
    const int end = lv.fullEnd[size_t(ref.group)];
    // A row hidden by an outer collapsed group changes only its flag.
    const int mr = ModelRowOfGridRow(row);
    if (mr < 0) { // inside a collapsed group: nothing visible changes
        lv.collapsed[size_t(ref.group)] = collapsed ? 1 : 0;
        emit outlineChanged();
        return;
    }
    // The implicit identity mapping is written out as real indexes before it is edited.
    if (m_allVisible) {
        m_visible.resize(fullCount());
        std::iota(m_visible.begin(), m_visible.end(), 0);
        m_allVisible = false;
    }
    if (collapsed) {
        // m_visible is ascending, so upper_bound on fullEnd finds the first row past the group.
        // For mr=3, all ten rows visible and end=6, stop lands on 7, k=3, and model rows 4..6 go.
        const auto stop = std::upper_bound(m_visible.begin() + mr + 1, m_visible.end(), end);
        const int k = int(stop - (m_visible.begin() + mr + 1));
        if (k > 0)
            beginRemoveRows(QModelIndex(), mr + 1, mr + k);
        lv.collapsed[size_t(ref.group)] = 1;
        m_visible.erase(m_visible.begin() + mr + 1, stop);
        if (k > 0)
            endRemoveRows();
    } else {
        lv.collapsed[size_t(ref.group)] = 0;
        std::vector<qint32> rows;
        // Expanding re-walks the group's interior, so nested groups that are still collapsed stay
        // folded.
        visibleRowsIn(f + 1, end, &rows);
        if (!rows.empty()) {
            beginInsertRows(QModelIndex(), mr + 1, mr + int(rows.size()));
            m_visible.insert(m_visible.begin() + mr + 1, rows.begin(), rows.end());
            endInsertRows();
        }
    }
    m_cbKey = -1;
    // The subtotal row itself is repainted because its collapsed state changed.
    emit dataChanged(index(mr, 0), index(mr, std::max(Cols() - 1, 0)));
    emit outlineChanged();
}

void cGridModel::Outline(int level)
{
    beginResetModel();
    for (size_t l = 0; l < m_levels.size(); ++l) {
        // Levels at index level and deeper collapse. With a grand total and one column level,
        // Outline(1) keeps the grand total open and folds every column group.
        const char c = (level >= 0 && int(l) >= level) ? 1 : 0;
        std::fill(m_levels[l].collapsed.begin(), m_levels[l].collapsed.end(), c);
    }
    rebuildVisible();
    m_cbKey = -1;
    endResetModel();
    emit outlineChanged();
}

} // namespace tv::grid
