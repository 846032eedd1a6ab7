/*
 * Places each cell's label, operator and value in three grid-layout columns and reflows the cells
 * when the widget is resized. WidthFor measures a row length from the widest control in each
 * layout column. perRowFor takes the largest count, up to the maximum, that fits. place clears
 * every control and adds it again at that count. The size hints give the full-row width as
 * preferred and the one-per-row width as minimum.
 */
#include "ui/FilterCells.h"

#include <QGridLayout>
#include <QLabel>
#include <algorithm>

namespace tv::ui {

namespace {

// The width a layout gives a control at the least: its own minimum when one is set, its hint
// otherwise; nothing when it is hidden (layouts skip hidden controls).
int leastWidth(const QWidget* w)
{
    if (!w || w->isHidden())
        return 0;
    const int set = w->minimumWidth();
    return set > 0 ? set : w->minimumSizeHint().width();
}

} // namespace

cFilterCells::cFilterCells(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QGridLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setHorizontalSpacing(6);
    m_layout->setVerticalSpacing(4);
}

void cFilterCells::SetMaxPerRow(int n)
{
    // At least one per row; the cells are placed again at the new maximum, which also becomes the
    // current count.
    m_maxPerRow = std::max(1, n);
    place(m_maxPerRow);
}

void cFilterCells::Add(QLabel* label, QWidget* op, QWidget* value)
{
    label->setBuddy(value);
    m_cells.push_back({label, op, value});
    // The new cell goes in at the current count; the count itself changes only on a resize or
    // through SetMaxPerRow.
    placeCell(m_cells.size() - 1, m_perRow);
    updateGeometry();
}

int cFilterCells::WidthFor(int n) const
{
    n = std::clamp(n, 1, m_maxPerRow);
    int width = 0, columns = 0;
    for (int c = 0; c < n; ++c) {
        int label = 0, op = 0, value = 0;
        // Cell column c holds cells c, c+n, c+2n and so on; e.g. 5 cells at n=2 give the groups
        // {0,2,4} and {1,3}.
        for (size_t i = size_t(c); i < m_cells.size(); i += size_t(n)) {
            label = std::max(label, leastWidth(m_cells[i].label));
            op = std::max(op, leastWidth(m_cells[i].op));
            value = std::max(value, leastWidth(m_cells[i].value));
        }
        for (int part : {label, op, value})
            if (part > 0) {
                width += part;
                ++columns;
            }
    }
    const QMargins m = m_layout->contentsMargins();
    // One spacing per gap between measured parts: e.g. 4 non-empty parts at spacing 6 add 18
    // pixels.
    return width + std::max(0, columns - 1) * m_layout->horizontalSpacing() + m.left() + m.right();
}

int cFilterCells::perRowFor(int width) const
{
    for (int n = m_maxPerRow; n > 1; --n)
        if (WidthFor(n) <= width)
            return n;
    return 1;
}

void cFilterCells::place(int perRow)
{
    perRow = std::clamp(perRow, 1, m_maxPerRow);
    for (const Cell& cell : m_cells)
        for (QWidget* w : {static_cast<QWidget*>(cell.label), cell.op, cell.value})
            if (w)
                m_layout->removeWidget(w);
    for (int col = 0; col < m_layout->columnCount(); ++col)
        m_layout->setColumnStretch(col, 0);
    for (size_t i = 0; i < m_cells.size(); ++i)
        placeCell(i, perRow);
    m_perRow = perRow;
    updateGeometry();
}

void cFilterCells::placeCell(size_t i, int perRow)
{
    // Each cell takes three layout columns; e.g. cell 4 at 3 per row sits in row 1, layout columns
    // 3 to 5.
    const int row = int(i) / perRow, col = (int(i) % perRow) * 3;
    const Cell& cell = m_cells[i];
    m_layout->addWidget(cell.label, row, col);
    if (cell.op)
        m_layout->addWidget(cell.op, row, col + 1);
    m_layout->addWidget(cell.value, row, col + 2);
    // Room to spare goes to the values.
    m_layout->setColumnStretch(col + 2, 1);
}

QSize cFilterCells::sizeHint() const
{
    return {WidthFor(m_maxPerRow), m_layout->sizeHint().height()};
}

QSize cFilterCells::minimumSizeHint() const
{
    return {WidthFor(1), m_layout->minimumSize().height()};
}

void cFilterCells::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int n = perRowFor(width());
    if (n != m_perRow)
        place(n);
}

} // namespace tv::ui
