/*
 * Shows every column of one database row as Column/Value lines in a single grid. OpenDBRecord
 * makes the window on the application's connection, sets ID and SourceTable, and fills it through
 * DBRecFillGrid, which reads the row with ReadRecordByID; showing the window is left to the
 * caller.
 */
#include "ui/frmDBRecord.h"

#include "core/AppLog.h"
#include "model/Application.h"
#include "core/UserInterface.h"
#include "model/SmallWindowData.h"
#include "ui/SmallWindowUtil.h"
#include "ui/grid/Grid.h"

#include <QVBoxLayout>

frmDBRecord::frmDBRecord(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmDBRecord"));
    setWindowTitle(QStringLiteral("Record details"));
    // Closing the window deletes it, so a caller's pointer must not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    fgrdDBRecord = new tv::grid::cGrid(this);
    fgrdDBRecord->setObjectName(QStringLiteral("fgrdDBRecord"));
    auto* lay = new QVBoxLayout(this);
    const int m = tv::ui::Twips(this, 120);
    lay->setContentsMargins(m, m, m, m);
    lay->addWidget(fgrdDBRecord);
    resize(tv::ui::Twips(this, 4680), tv::ui::Twips(this, 6480));
    tv::ui::AddCloseKeys(this);
}

void frmDBRecord::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
}

namespace frmDBRecordHelper {

bool DBRecFillGrid(frmDBRecord& w, tv::db::Connection& con)
{
    Trace("frmDBRecordHelper:DBRecFillGrid->", w.SourceTable, w.ID);
    tv::grid::cGrid* g = w.fgrdDBRecord;
    const auto fields = tv::model::ReadRecordByID(con, w.SourceTable, w.ID);
    // When the row is missing, the grid keeps only its header row and the caller gets false.
    if (!fields) {
        g->SetRows(1);
        ShowStatusText(QStringLiteral("Record not found."));
        return false;
    }
    // Redrawing is off while the cells are written, so the grid is not repainted for each cell.
    g->SetRedraw(false);
    g->SetCols(2);
    // One line per field, plus row 0 for the headers.
    g->SetRows(int(fields->size()) + 1);
    g->SetTextMatrix(0, 0, QStringLiteral("Column"));
    g->SetTextMatrix(0, 1, QStringLiteral("Value"));
    // After the loop r is one past the last field row: three fields give r = 4, and rows 1..3 of
    // the name column are shaded.
    int r = 1;
    for (const auto& [name, value] : *fields) {
        g->SetTextMatrix(r, 0, name);
        g->SetTextMatrix(r, 1, value);
        ++r;
    }
    // The name column looks like a fixed column.
    if (r > 1)
        g->Model().SetCellBackColor(1, 0, r - 1, 0, w.palette().color(QPalette::Button));
    g->SetRedraw(true);
    g->AutoSize(0, 1, 100);
    return true;
}

} // namespace frmDBRecordHelper

frmDBRecord* OpenDBRecord(const QString& sourceTable, qint64 id, QWidget* mainWindow)
{
    // Gives null without the application or its connection.
    if (!gobjApp || !gobjApp->DBCon())
        return nullptr;
    auto* w = new frmDBRecord;
    if (mainWindow)
        w->setWindowIcon(mainWindow->windowIcon());
    w->ID = id;
    w->SourceTable = sourceTable;
    // The fill result is ignored, so a missing row still yields the empty window.
    frmDBRecordHelper::DBRecFillGrid(*w, *gobjApp->DBCon());
    return w;
}
