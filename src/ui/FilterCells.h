#pragma once
// The filter cells of a list window's frame: each cell is a label, an optional operator and a
// value control, laid out in rows of up to a chosen number of cells with their columns lined
// up. When the window is narrower than a full row, the cells flow into fewer per row (down to
// one), so a control is never cut off by the window's edge; they flow back as it widens.

#include <QWidget>
#include <vector>

class QGridLayout;
class QLabel;

namespace tv::ui {

class cFilterCells final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cFilterCells)
public:
    explicit cFilterCells(QWidget* parent = nullptr);

    // The most cells in a row (set before adding cells).
    void SetMaxPerRow(int n);
    int MaxPerRow() const { return m_maxPerRow; }
    // Cells per row now.
    int PerRow() const { return m_perRow; }
    // A new cell after the last one; op may be null.
    void Add(QLabel* label, QWidget* op, QWidget* value);

    // The width the cells need with n in a row.
    int WidthFor(int n) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Cell {
        QLabel* label;
        QWidget* op;
        QWidget* value;
    };
    int perRowFor(int width) const;
    void place(int perRow);
    void placeCell(size_t i, int perRow);

    QGridLayout* m_layout;
    std::vector<Cell> m_cells;
    int m_maxPerRow = 3;
    int m_perRow = 3;
};

} // namespace tv::ui
