#pragma once
// frmItemDetails ("Item details"): one item's trading figures over all time, the last 30
// and the last 7 days (with the estimated fees where the settings ask for them), and on a
// second tab its buy and sell transactions with prices before and after the fees. Opened
// from the main menu or, for a given item, from the item entries of other windows' popups.
//
//     main->SetItemCommand(frmMDIMain::ItemCommand::ItemDetails, [main](int t) { OpenItemDetails(main, t); });

#include "model/EVEChar.h"
#include "model/ItemDetailsReport.h"
#include "ui/ChildWindow.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class frmMDIMain;
namespace tv::grid { class cGrid; }

class frmItemDetails final : public QWidget, public IChildWindow
{
    Q_OBJECT
public:
    // walletType 0 personal, 1 corporation; itemID: the item to preselect (0: none).
    frmItemDetails(frmMDIMain* mainWindow, int walletType = 0, int itemID = 0, QWidget* parent = nullptr);
    ~frmItemDetails() override;

    int DefaultAccount = 0;
    cEVEChar DefaultChar;
    int WalletType = 0;
    int ItemID = 0;

    // IChildWindow: the visible tab's grids.
    QString WindowName() const override { return objectName(); }
    tv::grid::cGrid* CopyGrid() override;
    QList<tv::grid::cGrid*> ExportGrids() override;

    void ItemDetailsCombosFill();
    void ItemDetailsFilterSetup();
    QString ItemDetailsCreateFilterFromOptions() const;
    // Refills the report and the history for the selected item (nothing without one).
    void ItemDetailsFillGrid();
    // Selects the entry of an item; false when the item is not in the list.
    bool SelectItem(int typeID);
    void cmdMarketInfo_Click();
    void cmdFilterReset_Click();
    // The line under the report: why figures are missing (empty when nothing is).
    QString InfoText() const;
    // The report shown (rows below the three title rows).
    const tv::model::cItemDetailsReport& Report() const { return m_report; }

    QTabWidget* tbsItemDetails = nullptr;
    QComboBox* cboItemDetails = nullptr;
    QComboBox *cboSolarSystem, *cboSolarSystem1, *cboRegion, *cboRegion1;
    QPushButton* cmdFilterReset = nullptr;
    QPushButton* cmdMarketInfo = nullptr;
    tv::grid::cGrid* fgrdItemDetails = nullptr;
    tv::grid::cGrid* fgrdItemDetailsBuy = nullptr;
    tv::grid::cGrid* fgrdItemDetailsSell = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QString scope() const;
    void fillHistory(int typeID, const QString& condition);
    void clearReport();
    void setInfo(const QString& text);
    QPointer<frmMDIMain> m_main;
    QLabel* m_info = nullptr;
    tv::model::cItemDetailsReport m_report;
};

frmItemDetails* OpenItemDetails(frmMDIMain* main, int walletType = 0, int itemID = 0);
