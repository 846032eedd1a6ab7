#include "ui/frmLoadGrid.h"
#include "ui/WindowPosition.h"
#include "ui/grid/Grid.h"
#include "ui/grid/GridFile.h"
#include "app/AppLog.h"
#include "app/UserInterface.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QVBoxLayout>

frmLoadGrid::frmLoadGrid(QWidget* parent) : QWidget(parent), fgrdLoadGrid(new tv::grid::cGrid(this))
{
    setObjectName(QStringLiteral("frmLoadGrid"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 8, 8, 8);
    lay->addWidget(fgrdLoadGrid);
    cWindowPosition pos;
    pos.RestorePosition(this, -1, -1);
}

frmLoadGrid::~frmLoadGrid() = default;

QString frmLoadGrid::GridFileName(const QString& chosen)
{
    return chosen.endsWith(QStringLiteral(".qor"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".qor");
}

bool frmLoadGrid::LoadFile(const QString& path)
{
    Trace("frmLoadGrid:LoadFile->", path);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool ok = tv::grid::LoadGridFile(*fgrdLoadGrid, path, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        LogError("frmLoadGrid:LoadFile->", 0, path, error);
        ShowStatusText(QStringLiteral("An error occured. Make sure ") + path + QStringLiteral(" is a valid Qor file."));
        return false;
    }
    setWindowTitle(QFileInfo(path).absoluteFilePath());
    return true;
}

frmLoadGrid* frmLoadGrid::OpenGridFile(QWidget* parent)
{
    const QString chosen = QFileDialog::getOpenFileName(parent, QString(), QString(), QStringLiteral("Qor grid (*.qor)"));
    if (chosen.isEmpty())
        return nullptr;
    auto* w = new frmLoadGrid(parent);
    if (parent && !parent->isWindow())
        w->setWindowIcon(parent->window()->windowIcon());
    if (!w->LoadFile(GridFileName(chosen))) {
        delete w;
        return nullptr;
    }
    w->show();
    return w;
}

void frmLoadGrid::closeEvent(QCloseEvent* e)
{
    cWindowPosition pos;
    pos.SavePosition(this);
    QWidget::closeEvent(e);
}

void frmLoadGrid::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape || (e->modifiers() == Qt::ControlModifier && (e->key() == Qt::Key_W || e->key() == Qt::Key_F4))) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}
