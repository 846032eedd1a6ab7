#pragma once
// What the main window asks of its child windows: their kind, and which grid the edit and
// export commands work on. Windows without grids answer with nothing.

#include <QList>
#include <QString>

namespace tv::grid { class cGrid; }

class IChildWindow
{
public:
    virtual ~IChildWindow() = default;
    // The window's kind, e.g. "frmWalletTransaction".
    virtual QString WindowName() const = 0;
    // The grid that "&Copy" and "Select &all" use; null when the window has none for them.
    virtual tv::grid::cGrid* CopyGrid() { return nullptr; }
    // The grid of the formatted copy (usually the same).
    virtual tv::grid::cGrid* FormattedCopyGrid() { return CopyGrid(); }
    // The grids "Ex&port grid to file" writes; empty when the window is not exportable.
    virtual QList<tv::grid::cGrid*> ExportGrids() { return {}; }
    // The row-count text of status panel 2 while the window is active.
    virtual QString RowCountText() const { return QString(); }
};
