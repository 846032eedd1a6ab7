#pragma once
// A read-only window showing a saved grid file; its caption is the file's full path.

#include <QWidget>

namespace tv::grid { class cGrid; }

class frmLoadGrid final : public QWidget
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

    tv::grid::cGrid* fgrdLoadGrid;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};
