#pragma once
// Shared value types of the grid control: column data types (numbered as the windows know
// them), alignments, subtotal functions, merge modes and the sparse per-cell style.

#include <QColor>
#include <QString>
#include <optional>

namespace tv::grid {

// Column data types; the numbers are the ones the list windows pass.
enum class GridType : int { Integer = 3, Real = 5, Currency = 6, Date = 7, Text = 8 };

// Column and cell alignment; the numbers are the ones the list windows pass.
enum class GridAlign : int {
    LeftTop = 0, LeftCenter = 1, LeftBottom = 2,
    CenterTop = 3, CenterCenter = 4, CenterBottom = 5,
    RightTop = 6, RightCenter = 7, RightBottom = 8,
    General = 9,
};
enum class HAlign { Left, Center, Right };
// left-* and general count as left, centre-* as centre, right-* as right.
HAlign Horizontal(GridAlign a);

// Quotient: the sum of one column divided by the sum of another (e.g. total / quantity, so
// that a subtotal row's price times its quantity gives its total).
enum class SubtotalFunc : int { Clear = 1, Sum = 2, Count = 4, Average = 5, Quotient = 100 };

enum class MergeMode : int { Never = 0, RestrictAll = 4 };

// Sparse overrides of one cell; unset members fall back to the column and the callback.
struct CellStyle {
    std::optional<QString> text;
    QColor back;      // invalid = not set
    QColor fore;
    std::optional<bool> bold, italic, underline, strikeOut;
    std::optional<GridAlign> align;
    bool isEmpty() const
    {
        return !text && !back.isValid() && !fore.isValid() && !bold && !italic && !underline
            && !strikeOut && !align;
    }
};

// What the display callback may change for one visible data cell.
struct CellDisplay {
    int row = 0;      // grid row (1 = first data row)
    int col = 0;
    QString text;     // the formatted value; the callback may replace it
    QColor back, fore;
    bool bold = false;
    // A bar filling this share (0..100) of the cell in the grid's flood colour; -1 none.
    int flood = -1;
};

} // namespace tv::grid
