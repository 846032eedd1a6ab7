#pragma once
// frmDashboard, the quick briefing: for the selected character or corporation the daily
// purchases, sales and profit of the last days (grid and line chart), the journal's daily
// net change, the items most bought and most sold (two pie charts) and the market orders
// whose alerts are not acknowledged yet (grid with its popup mnuMarketAlertPopup). F5
// refreshes everything. One exists at a time.
//
//     auto* w = new frmDashboard(main, [panel] { return panel->CorporationSelected(); });
//     main->AddChild(w);   // fills on construction

#include "model/EVEChar.h"
#include "ui/ChildWindow.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QAction;
class QChart;
class QChartView;
class QGroupBox;
class QMenu;
class QTabWidget;
class frmMDIMain;
namespace tv::grid { class cGrid; struct CellDisplay; }

class frmDashboard final : public QWidget, public IChildWindow
{
    Q_OBJECT
public:
    enum Tab { TabRevenue, TabTopBuy, TabTopSell, TabOrderAlerts };
    // Column ids of the alert grid.
    enum MACol {
        MAItem, MAPrice, MAVolume, MAStation, MAVolRemaining, MAType, MAIssued, MAValidThru, MADuration, MARange,
        MAState, MACharacter, MAWallet, MAItemID, MAOrderID, MADBID, MAColCount
    };

    // corporationSelected tells which wallet the character panel has chosen (null: personal).
    explicit frmDashboard(frmMDIMain* mainWindow, std::function<bool()> corporationSelected = {},
                          QWidget* parent = nullptr);
    ~frmDashboard() override;

    // IChildWindow
    QString WindowName() const override { return objectName(); }
    QString RowCountText() const override;

    // Fills everything with the current account, character and wallet type.
    void DashFill();
    // F5: the same, then the alert grid fitted again.
    void Refresh();

    int DefaultAccount = 0;
    cEVEChar DefaultChar;
    bool WalletType = false; // true = corporation wallet
    int GridMouseRow = -1;
    int EntryCount = 0;

    QTabWidget* tbsDashboard = nullptr;
    std::array<QWidget*, 4> picDashboard{};
    std::array<QGroupBox*, 7> fraDashboard{};
    tv::grid::cGrid* fgrdDashboardWT = nullptr;
    tv::grid::cGrid* fgrdDashboardWJ = nullptr;
    tv::grid::cGrid* fgrdDashboardMA = nullptr;
    std::array<QChartView*, 3> chrtDashboard{};
    QChart* Chart(int index) const;

    // The alert popup and its items by object name (tests and the main window trigger them).
    QMenu* PopupMenu() const { return m_popup; }
    QAction* PopupAction(const QString& name) const;
    // What a right click on the alert grid does before the popup opens.
    void PreparePopup();

private:
    void buildRevenueTab();
    void buildAlertTab();
    void buildPopup();
    void setCaptions();
    void DashGridSetup();
    void DashGridRevenueFill();
    void DashChartRevenueFill();
    void DashChartTopFill();
    void DashGridMAFill();
    void DashGridMASetup();
    void alertSubtotalsAndSize();
    void alertDisplay(tv::grid::CellDisplay& cell);
    void fitGridHeight(tv::grid::cGrid* grid);
    qint64 alertCell(int row, int col) const;
    void acknowledgeOne();
    void acknowledgeAll();
    void openItem(int kind);

    QPointer<frmMDIMain> m_main;
    std::function<bool()> m_corporationSelected;
    QMenu* m_popup = nullptr;
    std::vector<std::pair<QAction*, int>> m_itemActions;
    QList<QAction*> m_outlineActions;
    bool m_lookupsLoaded = false;
    QHash<int, QString> m_rangeTexts, m_stateTexts;
};

// Opens the dashboard in the main window, or brings the open one to the front.
frmDashboard* OpenDashboard(frmMDIMain* main, std::function<bool()> corporationSelected);
