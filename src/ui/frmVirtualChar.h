#pragma once
// The virtual characters dialog: create, edit and delete virtual characters (a name, an
// account, three skill levels and the real characters they stand for). Modal.
//
// Opening from the main window:  ShowVirtualChars(mainWindow, [panel] { panel->FillCombos(); });
// On its own:                    frmVirtualChar w(con); w.OnClosed = ...; w.exec();

#include <QDialog>
#include <functional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
namespace tv::db { class Connection; }

class frmVirtualChar final : public QDialog
{
    Q_OBJECT
public:
    explicit frmVirtualChar(tv::db::Connection& con, QWidget* parent = nullptr);

    // Runs when the dialog closes (the character panel refills its combos).
    std::function<void()> OnClosed;

    QGroupBox* fraVirtualChar = nullptr;
    QTreeWidget* lvwVirtualChar = nullptr;
    QLineEdit* txtName = nullptr;
    QComboBox* cboAccount = nullptr;
    QComboBox* cboCharSkillAccounting = nullptr;
    QComboBox* cboCharSkillBrokerRelations = nullptr;
    QComboBox* cboCharSkillMarginTrading = nullptr;
    QTreeWidget* lvwChar = nullptr;
    QPushButton* cmdNew = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdClose = nullptr;

    void VCLVWSetup();
    // Both lists; checkedIDs: tEVEChar IDs of real characters shown checked.
    void VCLVWVirtualCharFill(const QList<qint64>& checkedIDs = {});
    void VCCBOFill();
    void VCCharSetCBOs(int accounting, int brokerRelations, int marginTrading);
    // The failure is shown as status text and the offending control gets the focus.
    bool VCValidateInput();
    bool VCSave();

    // Button and list commands.
    void lvwVirtualChar_Click();
    void cmdNew_Click();
    void cmdSave_Click();
    void cmdDelete_Click();

    void done(int r) override;

private:
    QTreeWidget* makeList(const QString& name, bool checkable);
    tv::db::Connection* m_con;
    bool m_closed = false;
};

// The "&Virtual characters" menu command: modal over mainWindow on the application's
// database; refillCharPanel runs when the dialog closes.
void ShowVirtualChars(QWidget* mainWindow, std::function<void()> refillCharPanel = {});
