/*
 * Implements the grid view as a QTableView that owns its cGridModel, a vertical outline header
 * that draws subtotal boxes and toggles collapse on click, and a delegate that paints flood bars.
 * Mouse events on cells, and on the horizontal header's viewport through an event filter, record
 * the grid row and column under the pointer and raise signals before the view's own handling; a
 * press can be cancelled, and an uncancelled header click sorts the model. A dragged column is
 * snapped back in the header and moved in the model instead, with widths stored before the move
 * and reapplied after it. Merged cells become view spans, rebuilt only for the visible rows,
 * batched through a zero-delay timer and skipped while redraw is off.
 */
#include "ui/grid/Grid.h"
#include "ui/grid/GridExport.h"

#include <QApplication>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <vector>

namespace tv::grid {

namespace {
// Horizontal step per outline level in pixels; it sets both the box position and the bar's width.
constexpr int OutlineIndent = 11;
// Side of the +/- box in pixels.
constexpr int BoxSize = 9;
} // namespace

cGridOutlineBar::cGridOutlineBar(cGrid* grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid)
{
    // Fixed, unclickable sections: the bar only draws, and its own mousePressEvent handles
    // toggling.
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize cGridOutlineBar::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // A 6 px margin plus one indent per level, with at least one level even without an outline;
    // three levels give 6 + 3 * 11 = 39 px.
    s.setWidth(6 + OutlineIndent * std::max(1, m_grid->Model().LevelCount()));
    return s;
}

void cGridOutlineBar::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const
{
    const cGridModel& m = m_grid->Model();
    p->save();
    p->fillRect(rect, palette().window());
    // Sections are model rows, but the model's outline queries take grid rows, so the index is
    // mapped first.
    const int row = m.GridRowOfModelRow(logicalIndex);
    const int level = m.RowOutlineLevel(row);
    // The level is capped at LevelCount so the box stays inside the bar's width; level 2 puts the
    // box at left + 3 + 22.
    const int x = rect.left() + 3 + std::min(level, m.LevelCount()) * OutlineIndent;
    p->setPen(palette().color(QPalette::Mid));
    if (m.IsSubtotal(row)) {
        const QRect box(x, rect.center().y() - BoxSize / 2, BoxSize, BoxSize);
        p->setPen(palette().color(QPalette::WindowText));
        p->drawRect(box);
        // The horizontal stroke draws a minus; a collapsed row adds the vertical stroke and so
        // shows a plus.
        const int cy = box.center().y() + 1, cx = box.center().x() + 1;
        p->drawLine(box.left() + 2, cy, box.right() - 2, cy);
        if (m.IsCollapsed(row))
            p->drawLine(cx, box.top() + 2, cx, box.bottom() - 2);
    } else if (m.LevelCount() > 0) {
        // A tree line for data rows of the innermost group.
        const int lx = rect.left() + 3 + (m.LevelCount() - 1) * OutlineIndent + BoxSize / 2 + 1;
        p->drawLine(lx, rect.top(), lx, rect.bottom());
    }
    p->restore();
}

void cGridOutlineBar::mousePressEvent(QMouseEvent* e)
{
    // logicalIndexAt gives -1 below the last section, so such a click does nothing.
    const int section = logicalIndexAt(e->position().toPoint());
    if (section < 0)
        return;
    cGridModel& m = m_grid->Model();
    const int row = m.GridRowOfModelRow(section);
    // Only subtotal rows toggle; presses on data rows are ignored.
    if (m.IsSubtotal(row))
        m.SetCollapsed(row, !m.IsCollapsed(row));
}

namespace {

// Paints a cell's flood bar (a share of its width in the flood colour) between its
// background and its text; other cells are painted as usual.
class cFloodDelegate final : public QStyledItemDelegate
{
public:
    cFloodDelegate(cGridModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // An invalid FloodRole value means the cell has no bar and is painted the default way.
        const QVariant flood = index.data(cGridModel::FloodRole);
        if (!flood.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The background is filled first so the bar lands on top of it and the text on top of
        // both.
        if (opt.backgroundBrush.style() != Qt::NoBrush)
            painter->fillRect(opt.rect, opt.backgroundBrush);
        // The share is a percentage clamped to 0..100; 40 on a 201 px cell gives an inset bar of
        // 199 * 40 / 100 = 79 px.
        const int share = std::clamp(flood.toInt(), 0, 100);
        if (share > 0 && m_model->FloodColor().isValid()) {
            QRect bar = opt.rect.adjusted(1, 1, -1, -1);
            bar.setWidth(bar.width() * share / 100);
            painter->fillRect(bar, m_model->FloodColor());
        }
        // Clearing the brush stops the style from repainting the background over the bar while it
        // draws the text.
        opt.backgroundBrush = Qt::NoBrush;
        const QWidget* w = opt.widget;
        (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    }

private:
    cGridModel* m_model;
};

} // namespace

cGrid::cGrid(QWidget* parent) : QTableView(parent), m_model(new cGridModel(this)), m_bar(new cGridOutlineBar(this))
{
    // The delegate keeps the model pointer to read the flood colour at paint time.
    setItemDelegate(new cFloodDelegate(m_model, this));
    setVerticalHeader(m_bar);
    setModel(m_model);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setSortingEnabled(false);
    setMouseTracking(true);
    // Row height follows the font with 4 px to spare; a minimum of 1 lets rows shrink as far as
    // the model asks.
    m_bar->setDefaultSectionSize(fontMetrics().height() + 4);
    m_bar->setMinimumSectionSize(1);
    // The bar stays hidden until SetOutlineBar(true).
    m_bar->hide();
    QHeaderView* h = horizontalHeader();
    // Sections may be dragged; onSectionMoved undoes the header move and moves the data instead.
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setHighlightSections(false);
    // Filtering the header viewport lets a press be cancelled before QHeaderView sees it.
    h->viewport()->installEventFilter(this);
    h->setMouseTracking(true);
    connect(h, &QHeaderView::sectionMoved, this, &cGrid::onSectionMoved);
    // Scrolling and every model change that can alter visible rows or merged values reschedule the
    // spans.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &cGrid::scheduleSpans);
    connect(m_model, &QAbstractItemModel::modelReset, this, &cGrid::scheduleSpans);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &cGrid::scheduleSpans);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &cGrid::scheduleSpans);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &cGrid::scheduleSpans);
    connect(m_model, &cGridModel::outlineChanged, this, [this] {
        // The bar is resized only while shown, because SetOutlineBar sets its width when it is
        // turned on.
        if (m_outlineBar)
            m_bar->setFixedWidth(m_bar->sizeHint().width());
        m_bar->viewport()->update();
    });
}

cGrid::~cGrid() = default;

bool cGrid::Bind(tv::db::Statement& st, const std::vector<GridType>& types, const cLoadLimit& limit)
{
    // Widths go into the model before rebinding and come back from it afterwards, so the header
    // follows the widths the model keeps per column.
    StoreWidths();
    const bool ok = m_model->Bind(st, types, limit);
    ApplyWidths();
    return ok;
}

// 1500 twips give 100 px at 96 dpi and 150 px at 144 dpi.
int cGrid::TwipsToPx(int twips) const
{
    // 15 twips are one pixel at 96 dpi.
    return int(std::lround(twips / 15.0 * logicalDpiX() / 96.0));
}

void cGrid::SetMergeCells(MergeMode m)
{
    m_model->SetMergeCells(m);
    // Spans depend on the merge mode, so they are rebuilt.
    scheduleSpans();
}

void cGrid::SetColHidden(int c, bool hidden)
{
    m_model->SetColHidden(c, hidden);
    // Set in both the model, where it is kept, and the view, where it is shown.
    setColumnHidden(c, hidden);
}

void cGrid::SetRedraw(bool on)
{
    m_redraw = on;
    setUpdatesEnabled(on);
    if (on) {
        // Column widths and counts may have changed the sideways range meanwhile; the header
        // must follow the clamped scroll position or it no longer labels the data below it.
        updateGeometries();
        horizontalHeader()->setOffset(horizontalScrollBar()->value());
        // updateSpans does nothing while m_redraw is false, so spans skipped meanwhile are rebuilt
        // here.
        updateSpans();
        viewport()->update();
    }
}

void cGrid::SetOutlineBar(bool on)
{
    m_outlineBar = on;
    m_bar->setVisible(on);
    if (on)
        m_bar->setFixedWidth(m_bar->sizeHint().width());
}

namespace {

// The width of a text as the sum of its characters' advances, each measured once. Shaping a
// whole text is what costs; the sum ranks texts closely enough (kerning moves a text by a pixel
// or two) to pick the few that need exact measuring.
class cAdvanceSum
{
public:
    // -1 marks an ASCII slot that has not been measured yet.
    explicit cAdvanceSum(const QFontMetrics& fm) : m_fm(fm) { m_ascii.fill(-1); }
    int operator()(const QString& text)
    {
        int sum = 0;
        for (const QChar ch : text) {
            const char16_t u = ch.unicode();
            // Characters below 128 use the array and all others a hash, so each distinct character
            // is measured once.
            if (u < m_ascii.size()) {
                int& w = m_ascii[u];
                if (w < 0)
                    w = m_fm.horizontalAdvance(ch);
                sum += w;
            } else {
                auto it = m_other.constFind(u);
                if (it == m_other.constEnd())
                    it = m_other.insert(u, m_fm.horizontalAdvance(ch));
                sum += *it;
            }
        }
        return sum;
    }

private:
    // Held by reference: the metrics must outlive this object, as the locals in AutoSize do.
    const QFontMetrics& m_fm;
    std::array<int, 128> m_ascii;
    QHash<char16_t, int> m_other;
};

} // namespace

void cGrid::AutoSize(int c1, int c2, int extraTwips)
{
    const int extra = TwipsToPx(extraTwips);
    QFont bold = font();
    bold.setBold(true);
    // Plain, bold and header metrics, since each text is measured in the font it is drawn in.
    const QFontMetrics fm(font()), fb(bold), fh(horizontalHeader()->font());
    cAdvanceSum sumPlain(fm), sumBold(fb);
    // Measuring every row of a million-row result would stall; the first rows, the
    // visible ones and the subtotal rows give the width the user sees.
    const int rows = m_model->rowCount();
    // At most the first 2000 rows in display order are sampled.
    const int sample = std::min(rows, 2000);
    struct Candidate {
        int estimate;
        int row;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(size_t(sample));
    // Exactly measured: the widest few by the summed advances and any close to them (a short
    // text of wide letters can be wider than a long one of narrow letters).
    constexpr size_t MinMeasured = 4, MaxMeasured = 16;
    // Bold cells (subtotals, and those the display callback or an override makes bold) are
    // measured in bold.
    auto isBold = [this](int row, int c) {
        return m_model->IsSubtotal(row) || m_model->EffectiveStyle(row, c).bold.value_or(false);
    };
    for (int c = std::max(c1, 0); c <= std::min(c2, Cols() - 1); ++c) {
        // The header text plus 12 px is the least width.
        int w = fh.horizontalAdvance(m_model->ColHeader(c)) + 12;
        candidates.clear();
        for (int r = 0; r < sample; ++r) {
            const int row = m_model->GridRowOfModelRow(r);
            const QString t = m_model->TextMatrix(row, c);
            // Empty texts add no candidate.
            if (!t.isEmpty())
                candidates.push_back({(isBold(row, c) ? sumBold : sumPlain)(t), row});
        }
        const size_t measured = std::min(candidates.size(), MaxMeasured);
        // Only the first `measured` entries need ordering: the widest estimates, in descending
        // order.
        std::partial_sort(candidates.begin(), candidates.begin() + ptrdiff_t(measured), candidates.end(),
                          [](const Candidate& a, const Candidate& b) { return a.estimate > b.estimate; });
        for (size_t i = 0; i < measured; ++i) {
            // Past the first four, measuring stops at an estimate below 90% of the widest; with
            // the widest at 200, 179 stops (1790 < 1800) and 180 goes on.
            if (i >= MinMeasured && candidates[i].estimate * 10 < candidates[0].estimate * 9)
                break;
            const int row = candidates[i].row;
            // The exact width plus 6 px of padding, in the font the cell is drawn in.
            w = std::max(w, (isBold(row, c) ? fb : fm).horizontalAdvance(m_model->TextMatrix(row, c)) + 6);
        }
        setColumnWidth(c, w + extra);
    }
    // The fitted widths are copied into the model so they are saved.
    StoreWidths();
}

void cGrid::StoreWidths()
{
    // Capped at the header's count, which can lag behind the model's column count.
    for (int c = 0; c < std::min(Cols(), horizontalHeader()->count()); ++c)
        m_model->SetColWidth(c, columnWidth(c));
}

void cGrid::ApplyWidths()
{
    for (int c = 0; c < Cols(); ++c) {
        const int w = m_model->Column(c).width;
        // A stored width of zero or less means none, and the view's current width is kept.
        if (w > 0)
            setColumnWidth(c, w);
        setColumnHidden(c, m_model->ColHidden(c));
    }
}

cGridModel::Range cGrid::Selection() const
{
    const QModelIndexList idx = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    cGridModel::Range r{-1, -1, -1, -1};
    QModelIndex cur = currentIndex();
    // With nothing selected, the current cell is a one-cell range, or all four values are -1
    // without one.
    if (idx.isEmpty()) {
        if (!cur.isValid())
            return r;
        const int row = m_model->GridRowOfModelRow(cur.row());
        return {row, cur.column(), row, cur.column()};
    }
    // The bounding box of the selected indices; with contiguous selection this is the selection
    // itself.
    int r1 = INT_MAX, r2 = -1, c1 = INT_MAX, c2 = -1;
    for (const QModelIndex& i : idx) {
        r1 = std::min(r1, i.row()); r2 = std::max(r2, i.row());
        c1 = std::min(c1, i.column()); c2 = std::max(c2, i.column());
    }
    // Only the corner rows are mapped to grid rows.
    return {m_model->GridRowOfModelRow(r1), c1, m_model->GridRowOfModelRow(r2), c2};
}

void cGrid::Select(int r1, int c1, int r2, int c2)
{
    const int m1 = m_model->ModelRowOfGridRow(r1), m2 = m_model->ModelRowOfGridRow(r2);
    // Nothing is selected when either grid row has no model row.
    if (m1 < 0 || m2 < 0)
        return;
    const QItemSelection sel(m_model->index(m1, c1), m_model->index(m2, c2));
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current index to the top-left corner without changing the selection.
    selectionModel()->setCurrentIndex(m_model->index(m1, c1), QItemSelectionModel::NoUpdate);
}

void cGrid::trackMouse(const QPoint& pos)
{
    const QModelIndex i = indexAt(pos);
    m_mouseRow = i.isValid() ? m_model->GridRowOfModelRow(i.row()) : -1;
    // Outside any cell the row is -1, but the column still comes from x, so a point below the last
    // row reports a column.
    m_mouseCol = i.isValid() ? i.column() : columnAt(pos.x());
}

bool cGrid::eventFilter(QObject* o, QEvent* e)
{
    if (o == horizontalHeader()->viewport()) {
        if (e->type() == QEvent::MouseMove) {
            auto* me = static_cast<QMouseEvent*>(e);
            // The header counts as grid row 0.
            m_mouseRow = 0;
            m_mouseCol = horizontalHeader()->logicalIndexAt(me->position().toPoint());
            emit MouseMove(m_mouseRow, m_mouseCol);
        } else if (e->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(e);
            m_mouseRow = 0;
            m_mouseCol = horizontalHeader()->logicalIndexAt(me->position().toPoint());
            bool cancel = false;
            emit BeforeMouseDown(me->button(), me->modifiers(), 0, m_mouseCol, &cancel);
            // Remembered so that the release after a cancelled press does not count as a click.
            m_headerCancelled = cancel;
            if (cancel)
                return true; // neither sorting nor a drag starts
        } else if (e->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(e);
            const int col = horizontalHeader()->logicalIndexAt(me->position().toPoint());
            // A click is a release over the same header column as the press, and the press was not
            // cancelled.
            const bool click = col >= 0 && col == m_mouseCol && m_mouseRow == 0 && !m_headerCancelled;
            m_headerCancelled = false;
            emit MouseUp(me->button(), me->modifiers(), 0, col);
            // The grid's own sorting, for windows that do not cancel the press.
            if (click && me->button() == Qt::LeftButton && !horizontalHeader()->sectionsMoved()) {
                // The same column again flips the direction; a new column starts ascending.
                m_sortAsc = (m_sortCol == col) ? !m_sortAsc : true;
                m_sortCol = col;
                m_model->SortByColumn(col, m_sortAsc);
            }
        }
    }
    return QTableView::eventFilter(o, e);
}

void cGrid::onSectionMoved(int, int oldVisual, int newVisual)
{
    // moveSection below emits sectionMoved again; the flag ignores that nested call.
    if (m_movingBack)
        return;
    // The data moves with the column, so grid column numbers stay positions.
    m_movingBack = true;
    // The header is put back so each visual position stays equal to its model column.
    horizontalHeader()->moveSection(newVisual, oldVisual);
    m_movingBack = false;
    StoreWidths();
    // Widths are stored first and reapplied afterwards because the model moves each column's width
    // along with its data.
    m_model->MoveColumn(oldVisual, newVisual);
    ApplyWidths();
    // The sorted column number no longer points at the same data after a move.
    m_sortCol = -1;
    m_mouseCol = -1; // a move is not a click
    emit AfterMoveColumn(oldVisual, newVisual);
}

void cGrid::mousePressEvent(QMouseEvent* e)
{
    trackMouse(e->position().toPoint());
    bool cancel = false;
    // The signal runs before the view handles the press, so a cancel suppresses selection changes
    // too.
    emit BeforeMouseDown(e->button(), e->modifiers(), m_mouseRow, m_mouseCol, &cancel);
    if (cancel)
        return;
    if (e->button() == Qt::RightButton) {
        // A right click over the selection keeps it (for the popup's copy).
        const QModelIndex i = indexAt(e->position().toPoint());
        // Returning before the base handler keeps the current selection.
        if (i.isValid() && selectionModel()->isSelected(i))
            return;
    }
    QTableView::mousePressEvent(e);
}

void cGrid::mouseReleaseEvent(QMouseEvent* e)
{
    trackMouse(e->position().toPoint());
    QTableView::mouseReleaseEvent(e);
    // MouseUp follows the view's own release handling.
    emit MouseUp(e->button(), e->modifiers(), m_mouseRow, m_mouseCol);
}

void cGrid::mouseMoveEvent(QMouseEvent* e)
{
    trackMouse(e->position().toPoint());
    // MouseMove is raised before the view's own handling.
    emit MouseMove(m_mouseRow, m_mouseCol);
    QTableView::mouseMoveEvent(e);
}

void cGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    trackMouse(e->position().toPoint());
    QTableView::mouseDoubleClickEvent(e);
    emit DblClick(m_mouseRow, m_mouseCol);
}

void cGrid::keyPressEvent(QKeyEvent* e)
{
    if (e->matches(QKeySequence::Copy)) {
        // Copy goes to the grid's own clipboard export in place of the view's default copy.
        GridCopySelectionToClipboard(*this);
        return;
    }
    QTableView::keyPressEvent(e);
}

bool cGrid::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        // The event is consumed either way, so only m_toolTip is ever shown, and an empty one
        // hides any tip.
        if (m_toolTip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(he->globalPos(), m_toolTip, viewport());
        return true;
    }
    return QTableView::viewportEvent(e);
}

void cGrid::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    // A resize can bring more rows into view, which need spans.
    scheduleSpans();
}

void cGrid::scheduleSpans()
{
    // Many signals within one event-loop turn lead to one rebuild.
    if (m_spansPending)
        return;
    m_spansPending = true;
    // A zero delay runs the rebuild after the current event has been handled.
    QTimer::singleShot(0, this, [this] {
        m_spansPending = false;
        updateSpans();
    });
}

void cGrid::updateSpans()
{
    if (!m_redraw)
        return;
    // Spans from the previous viewport are cleared before the visible rows are rebuilt.
    clearSpans();
    if (m_model->MergeCells() == MergeMode::Never || m_model->rowCount() == 0)
        return;
    // Spans cover the visible rows only, so a million rows cost no more than a screen.
    int top = rowAt(0);
    // rowAt gives -1 when the last row ends above the viewport's bottom, and the range then runs
    // to the last row.
    int bottom = rowAt(viewport()->height() - 1);
    if (top < 0)
        return;
    if (bottom < 0)
        bottom = m_model->rowCount() - 1;
    const int cols = m_model->Cols();
    for (int r = top; r <= bottom; ++r) {
        const int row = m_model->GridRowOfModelRow(r);
        // Horizontal runs are built only on rows MergeRow allows.
        if (!m_model->MergeRow(row))
            continue;
        for (int c = 0; c < cols;) {
            const cGridModel::Range mr = m_model->MergedRange(row, c);
            // MergedRange gives the last column of the run at c; with c = 2 and c2 = 4, a span
            // three columns wide is set and the scan goes on at 5.
            if (mr.c2 > c)
                setSpan(r, c, 1, mr.c2 - c + 1);
            // Taking the max ensures c advances even if c2 is less than c.
            c = std::max(mr.c2, c) + 1;
        }
    }
    for (int c = 0; c < cols; ++c) {
        if (!m_model->ColMergeable(c))
            continue;
        // A vertical run that started above the first visible row is cut at it.
        int start = top;
        // r runs one past the bottom so the last run is closed; with top 10, rows 11 and 12
        // merging and 13 not, r = 13 sets a span of 3 from row 10.
        for (int r = top + 1; r <= bottom + 1; ++r) {
            if (r <= bottom && m_model->MergesWithAbove(r, c))
                continue;
            if (r - 1 > start)
                setSpan(start, c, r - start, 1);
            start = r;
        }
    }
}

} // namespace tv::grid
