#pragma once
// The dialog that moves stored data from one character to another: wallet transactions,
// journal entries, market orders and assets, personal, corporation or both. Modal; the work
// is done by tools/DataMove.
//
//     frmDBMoveData dlg(con, mainWindow);  dlg.exec();

#include <QDialog>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
namespace tv::db { class Connection; }

class frmDBMoveData final : public QDialog
{
    Q_OBJECT
public:
    explicit frmDBMoveData(tv::db::Connection& con, QWidget* parent = nullptr);

    std::array<QListWidget*, 2> lstChars{};
    QGroupBox* fraWarning = nullptr;
    QLabel* lblDBMoveData = nullptr;
    std::array<QCheckBox*, 4> chkTable{};
    std::array<QRadioButton*, 3> optMoveOptions{};
    QPushButton* cmdMoveData = nullptr;

    void DBMDFillListbox();
    void cmdMoveData_Click();
    // Selects the list entry carrying this character row id (tests, remembered choices).
    void SelectChar(int list, int id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    tv::db::Connection* m_con;
};

// The "&Move data between characters" menu command: modal, centred on the main window.
void ShowDBMoveData(QWidget* mainWindow);
