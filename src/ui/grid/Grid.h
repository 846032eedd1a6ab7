#pragma once
// The grid control of every list window: a table view over cGridModel with an outline bar,
// merged runs shown as spans, and hooks in place of per-cell events — a header/cell press
// that the window may cancel (list windows sort in SQL), column moves, mouse row/column,
// tool tips, double and right clicks. Rows and columns are grid numbers (row 0 = header).

#include "ui/grid/GridModel.h"

#include <QHeaderView>
#include <QTableView>

namespace tv::grid {

class cGrid;

// The outline bar: +/- symbols of subtotal rows, indented by outline level.
class cGridOutlineBar final : public QHeaderView
{
    Q_OBJECT
public:
    explicit cGridOutlineBar(cGrid* grid);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    cGrid* m_grid;
};

class cGrid : public QTableView
{
    Q_OBJECT
public:
    explicit cGrid(QWidget* parent = nullptr);
    ~cGrid() override;

    cGridModel& Model() { return *m_model; }
    const cGridModel& Model() const { return *m_model; }

    // Frequently used model operations, in grid numbers.
    bool Bind(tv::db::Statement& st, const std::vector<GridType>& types = {}, const cLoadLimit& limit = {});
    int Rows() const { return m_model->Rows(); }
    void SetRows(int rows) { m_model->SetRows(rows); }
    int Cols() const { return m_model->Cols(); }
    void SetCols(int cols) { m_model->SetCols(cols); }
    QString TextMatrix(int row, int col) const { return m_model->TextMatrix(row, col); }
    void SetTextMatrix(int row, int col, const QString& t) { m_model->SetTextMatrix(row, col, t); }
    void Subtotal(SubtotalFunc func, int groupOn = -1, int totalOn = 0, const QString& format = QString(),
                  const QColor& back = QColor(), const QColor& fore = QColor(), bool bold = false)
    {
        m_model->Subtotal(func, groupOn, totalOn, format, back, fore, bold);
    }
    void SubtotalQuotient(int groupOn, int totalOn, int numeratorCol, int denominatorCol, const QString& format = QString(),
                          const QColor& back = QColor(), const QColor& fore = QColor(), bool bold = false)
    {
        m_model->SubtotalQuotient(groupOn, totalOn, numeratorCol, denominatorCol, format, back, fore, bold);
    }
    bool IsSubtotal(int row) const { return m_model->IsSubtotal(row); }
    void Outline(int level) { m_model->Outline(level); }
    void SetMergeCells(MergeMode m);
    void SetColHidden(int c, bool hidden);
    bool ColHidden(int c) const { return m_model->ColHidden(c); }
    void SetColWidth(int c, int px) { setColumnWidth(c, px); }
    int ColWidth(int c) const { return columnWidth(c); }

    // Redrawing off during bulk changes; on again repaints and refreshes merged spans.
    void SetRedraw(bool on);
    bool Redraw() const { return m_redraw; }
    // Fits widths of columns c1..c2 to header and cell texts plus extra space in twips.
    void AutoSize(int c1, int c2, int extraTwips = 100);
    void SetOutlineBar(bool on);
    bool OutlineBar() const { return m_outlineBar; }

    // Grid row and column under the mouse at the last mouse event (-1 = none).
    int MouseRow() const { return m_mouseRow; }
    int MouseCol() const { return m_mouseCol; }
    void SetToolTipText(const QString& t) { m_toolTip = t; }
    QString ToolTipText() const { return m_toolTip; }

    // Selection as grid rows/columns (first row/col, last row/col); r1 = -1 when empty.
    cGridModel::Range Selection() const;
    void Select(int r1, int c1, int r2, int c2);

    // Model column widths are kept in the model for saving.
    void StoreWidths();
    void ApplyWidths();

    int TwipsToPx(int twips) const;

signals:
    // A press on a cell or the header (row 0); setting *cancel stops the grid's own handling
    // (for the header: its sorting).
    void BeforeMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int row, int col, bool* cancel);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int row, int col);
    void MouseMove(int row, int col);
    void DblClick(int row, int col);
    // A column was dragged from one position to another (its data moved with it).
    void AfterMoveColumn(int col, int position);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void scheduleSpans();
    void updateSpans();
    void onSectionMoved(int logical, int oldVisual, int newVisual);
    void trackMouse(const QPoint& viewportPos);

    cGridModel* m_model;
    cGridOutlineBar* m_bar;
    bool m_redraw = true;
    bool m_outlineBar = false;
    bool m_spansPending = false;
    bool m_movingBack = false;
    bool m_headerCancelled = false;
    int m_mouseRow = -1, m_mouseCol = -1;
    int m_sortCol = -1;
    bool m_sortAsc = true;
    QString m_toolTip;
};

} // namespace tv::grid
