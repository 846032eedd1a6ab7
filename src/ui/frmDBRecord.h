#pragma once
// The record view: every column of one database row, as "Column" / "Value" lines. A child
// window of the main window; list windows open one per double-clicked row.
//
// Opening from a list window:  if (auto* w = OpenDBRecord("mvnav_tWalletTransactions", id, mainWindow))
//                                  mainWindow->AddChild(w);
// On its own:                  frmDBRecord w; w.ID = id; w.SourceTable = t;
//                              frmDBRecordHelper::DBRecFillGrid(w, con); w.show();

#include "ui/ChildWindow.h"

#include <QWidget>

namespace tv::db { class Connection; }
namespace tv::grid { class cGrid; }

class frmDBRecord final : public QWidget, public IChildWindow
{
    Q_OBJECT
public:
    explicit frmDBRecord(QWidget* parent = nullptr);

    QString WindowName() const override { return QStringLiteral("frmDBRecord"); }
    tv::grid::cGrid* CopyGrid() override { return fgrdDBRecord; }
    // The record view takes part in "&Copy" only.
    tv::grid::cGrid* FormattedCopyGrid() override { return nullptr; }

    qint64 ID = 0;
    QString SourceTable;
    tv::grid::cGrid* fgrdDBRecord = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
};

namespace frmDBRecordHelper {
// Fills the grid with the row's columns; false (status text "Record not found.", empty
// grid) when the row or the table does not exist.
bool DBRecFillGrid(frmDBRecord& w, tv::db::Connection& con);
} // namespace frmDBRecordHelper

// A filled record window (not shown yet) on the application's database; null without one.
// A missing row still gives the (empty) window.
frmDBRecord* OpenDBRecord(const QString& sourceTable, qint64 id, QWidget* mainWindow = nullptr);
