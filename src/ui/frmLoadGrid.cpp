/*
 * Shows a saved grid file in a read-only child window. OpenGridFile asks for a path, adds ".qor"
 * when it is missing, loads the file into a new window's grid and deletes that window again if
 * loading fails, so the caller gets either a loaded window or nullptr.
 */
#include "ui/frmLoadGrid.h"
#include "ui/SmallWindowUtil.h"
#include "ui/grid/Grid.h"
#include "ui/grid/GridFile.h"
#include "core/AppLog.h"
#include "core/UserInterface.h"

#include <QApplication>
#include <QFileInfo>
#include <QVBoxLayout>

frmLoadGrid::frmLoadGrid(QWidget* parent) : QWidget(parent), fgrdLoadGrid(new tv::grid::cGrid(this))
{
    setObjectName(QStringLiteral("frmLoadGrid"));
    // The window deletes itself when closed.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 8, 8, 8);
    lay->addWidget(fgrdLoadGrid);
    fgrdLoadGrid->setObjectName(QStringLiteral("fgrdLoadGrid"));
    tv::ui::AddCloseKeys(this);
}

frmLoadGrid::~frmLoadGrid() = default;

QString frmLoadGrid::GridFileName(const QString& chosen)
{
    // The check ignores case: "data.QOR" stays as it is, while "data" becomes "data.qor".
    return chosen.endsWith(QStringLiteral(".qor"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".qor");
}

bool frmLoadGrid::LoadFile(const QString& path)
{
    Trace("frmLoadGrid:LoadFile->", path);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool ok = tv::grid::LoadGridFile(*fgrdLoadGrid, path, &error);
    // The wait cursor is restored before the result is checked, so it ends on both paths.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        LogError("frmLoadGrid:LoadFile->", 0, path, error);
        ShowStatusText(QStringLiteral("An error occurred. Make sure ") + path + QStringLiteral(" is a valid Qor file."));
        return false;
    }
    setWindowTitle(QFileInfo(path).absoluteFilePath());
    return true;
}

frmLoadGrid* frmLoadGrid::OpenGridFile(QWidget* parent)
{
    const QString chosen = Ui().BrowseOpenFile(QStringLiteral("Open Qor grid ..."), QStringLiteral("Qor grid (*.qor)"), QString());
    if (chosen.isEmpty())
        return nullptr;
    auto* w = new frmLoadGrid(parent);
    // The icon is taken from the parent's top-level window.
    if (parent)
        w->setWindowIcon(parent->window()->windowIcon());
    if (!w->LoadFile(GridFileName(chosen))) {
        delete w;
        return nullptr;
    }
    return w;
}
