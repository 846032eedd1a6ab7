#pragma once
// The data export/import dialog: exports the wallet transactions and/or journal of the
// selected character (personal data) or its corporation (corporation data) into an export
// file, and imports checked sets of such a file for the selected character. Modal; the work
// is done by tools/QorExport.
//
//     frmDBImportExport dlg(con, character, walletType, mainWindow);  dlg.exec();

#include "model/EVEChar.h"
#include "tools/QorExport.h"

#include <QDialog>
#include <QList>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
namespace tv::db { class Connection; }

class frmDBImportExport final : public QDialog
{
    Q_OBJECT
public:
    // walletType 0 personal data, 1 corporation data.
    frmDBImportExport(tv::db::Connection& con, const cEVEChar& character, int walletType, QWidget* parent = nullptr);

    QTabWidget* tbsOptions = nullptr;
    std::array<QWidget*, 2> picOptions{};
    std::array<QCheckBox*, 2> chkDBExport{};
    QLineEdit* txtDBExportFile = nullptr;
    QPushButton* cmdDBExportBrowse = nullptr;
    QLabel* lblDBExportMsg = nullptr;
    QPushButton* cmdExport = nullptr;
    QLineEdit* txtDBImportFile = nullptr;
    QPushButton* cmdDBImportBrowse = nullptr;
    std::array<QCheckBox*, 2> chkDBImport{};
    QTreeWidget* lvwDBImport = nullptr;
    QLabel* lblDBImportMsg = nullptr;
    QPushButton* cmdImport = nullptr;
    QPushButton* cmdClose = nullptr;

    // The sets of the import list, in its order.
    const QList<tv::tools::cQorExportSet>& ImportSets() const { return m_sets; }
    void SetImportChecked(int row, bool checked);

    void DBIOLVWHeaderFill();
    void DBIOLVWFill(const QList<tv::tools::cQorExportSet>& sets);
    // Checks the import file and fills the list (the browse button's second half).
    void ImportFileChosen();

    void cmdExport_Click();
    void cmdImport_Click();
    void cmdDBExportBrowse_Click();
    void cmdDBImportBrowse_Click();

private:
    void chkDBImport_Click(int index, bool checked);
    void focusFor(const tv::tools::cIECheck& check, bool isExport);
    void runBusy(const std::function<void()>& work);

    tv::db::Connection* m_con;
    cEVEChar m_char;
    int m_walletType = 0;
    QList<tv::tools::cQorExportSet> m_sets;
};

// The "&Export/Import Qor data" menu command: modal over mainWindow for the application's
// current character; walletType as the character panel has it selected.
void ShowDBImportExport(QWidget* mainWindow, int walletType);
