#pragma once
// frmWalletStatistic: for a chosen period, the top N clients, items, item groups, regions,
// solar systems or stations of the selected character's or corporation's transactions by
// traded value — all trades, purchases and sales side by side, with their sums.
//
// The main window opens a new one per command:
//     main->SetCommand("mnuWalletStatistics", [main] { OpenWalletStatistic(main); });

#include "model/EVEChar.h"
#include "ui/ChildWindow.h"

#include <QWidget>

class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class frmMDIMain;
namespace tv::grid { class cGrid; }

class frmWalletStatistic final : public QWidget, public IChildWindow
{
    Q_OBJECT
public:
    // walletType 0 personal, 1 corporation; account and character are the current ones.
    explicit frmWalletStatistic(int walletType = 0, QWidget* parent = nullptr);
    ~frmWalletStatistic() override;

    // IChildWindow
    QString WindowName() const override { return objectName(); }
    tv::grid::cGrid* CopyGrid() override { return fgrdWalletStatistic; }
    QList<tv::grid::cGrid*> ExportGrids() override { return {fgrdWalletStatistic}; }

    int DefaultAccount = 0;
    cEVEChar DefaultChar;
    int WalletType = 0;

    // The type combo: the kinds in their order, no entry selected.
    void WalletStatisticCombosFill();
    // Builds the table for the top n; nothing happens without a type or with n below 1.
    void WalletStatisticFillGrid(int n);
    // "&Go": the "&Show top" text as a whole number, refused with a status text when it is
    // not one from 1 to MaxTop.
    void cmdGo_Click();
    static constexpr int MaxTop = 10000;
    static QString RefusedTopText();

    QGroupBox* fraWalletStatistic = nullptr;
    QComboBox* cboWalletStatistic = nullptr;
    QLineEdit* txtWalletStatistic = nullptr;
    QDateTimeEdit* dtpDateFrom = nullptr;
    QDateTimeEdit* dtpDateTo = nullptr;
    QPushButton* cmdGo = nullptr;
    tv::grid::cGrid* fgrdWalletStatistic = nullptr;
};

frmWalletStatistic* OpenWalletStatistic(frmMDIMain* main, int walletType = 0);
