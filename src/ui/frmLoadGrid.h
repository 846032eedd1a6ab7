#pragma once
// A read-only window showing a saved grid file; its caption is the file's full path. It is a
// full child window: copy, select all, export and the formatted copy work on its grid.

#include "ui/ChildWindow.h"

#include <QWidget>

namespace tv::grid { class cGrid; }

class frmLoadGrid final : public QWidget, public IChildWindow
{
    Q_OBJECT
public:
    explicit frmLoadGrid(QWidget* parent = nullptr);
    ~frmLoadGrid() override;

    // Loads the file into the grid; false with the status text set when it is not valid.
    bool LoadFile(const QString& path);
    // Asks for a grid file and opens it in a new window (nullptr when cancelled or failed).
    static frmLoadGrid* OpenGridFile(QWidget* parent = nullptr);
    // ".qor" appended when missing.
    static QString GridFileName(const QString& chosen);

    // IChildWindow
    QString WindowName() const override { return objectName(); }
    tv::grid::cGrid* CopyGrid() override { return fgrdLoadGrid; }
    QList<tv::grid::cGrid*> ExportGrids() override { return {fgrdLoadGrid}; }

    tv::grid::cGrid* fgrdLoadGrid;
};
