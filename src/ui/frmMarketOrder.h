#pragma once
// frmMarketOrderBuy / frmMarketOrderSell: the stored buy or sell orders of the selected
// character, virtual character or corporation, filtered by item, location, group, state,
// wallet, issue date and validity; a volume bar showing how much of each order is left;
// rows coloured by state; subtotals per item; merged cells; the download of the orders
// again. The two windows differ only in which orders they list and in their texts.
//
// The main window opens one per command (several may be open); a window that finds no
// orders closes at once with "0 market buy orders found." (sell: "... sell ...").
//     main->SetCommand("mnuMarketOrdersBuy", [main] { OpenMarketOrders(main, true); });

#include "model/EVEChar.h"
#include "ui/ListWindow.h"

#include <QHash>

class QComboBox;
class QDateTimeEdit;
class QPushButton;

class frmMarketOrder : public cOwnerListWindow
{
    Q_OBJECT
public:
    // Column ids of the grid (the query order).
    enum Col {
        ColItem, ColVolRemaining, ColPrice, ColTotal, ColVolume, ColEscrow, ColStation, ColIssued, ColValidThru,
        ColDuration, ColRange, ColState, ColCharacter, ColWallet, ColItemID, ColDBID, ColCount
    };
    static constexpr const char* InitialOrderBy = "ORDER BY typeName, stationName, volRemaining, volEntered";

    // buy: the buy window, else the sell window; walletType 0 personal, 1 corporation.
    // itemID: an item to preselect (0 none).
    frmMarketOrder(bool buy, frmMDIMain* mainWindow, int walletType, int itemID, QWidget* parent);
    ~frmMarketOrder() override;

    bool IsBuy() const { return m_buy; }
    int ItemID = 0; // reset to 0 once the item combo has selected it

    // "Update orders &from API" (sell: "Upda&te orders from API").
    void cmdUpdate_Click();
    // The download behind it (tests replace it): true when the orders were retrieved;
    // *failure says why not.
    std::function<bool(QString* failure)> m_updateOrders;

    QComboBox *cboItem, *cboItem1, *cboStation, *cboStation1, *cboSolarSystem, *cboSolarSystem1, *cboRegion,
        *cboRegion1, *cboGroup, *cboGroup1, *cboState, *cboState1, *cboWallet, *cboWallet1;
    QDateTimeEdit* dtpDateIssue = nullptr;
    QDateTimeEdit* dtpDateValidThru = nullptr;
    QPushButton* cmdUpdate = nullptr;
    tv::grid::cGrid* fgrdMarketOrder = nullptr;


protected:
    QString Caption() const override;
    QString DefaultOrderBy() const override { return QString::fromLatin1(InitialOrderBy); }
    void CombosFill() override;
    void FilterSetup() override;
    QString SelectionCondition() const override;
    QDateTime NewestDate(const QString& condition) override;
    void AddDateConditions(tv::model::cListQuery& q) override;
    QString NoRowsText() const override;
    int CountRows(const QString& condition) override;
    tv::db::Statement GridQuery(const QString& condition) override;
    QString LoadingText(int count) const override;
    int GridFill() override;
    const std::vector<cColumn>& Columns() const override;
    bool OutlineBar() const override;
    void AddSubtotals(bool full) override;
    QList<int> MergeColumns() const override { return {ColItem, ColVolRemaining, ColPrice}; }
    const std::vector<tv::model::cSortOrder>& SortOrders() const override;
    void Display(tv::grid::CellDisplay& cell) override;
    void RowDoubleClicked(int row) override;

private:
    void buildPopup();
    void loadTexts();

    bool m_buy;
    bool m_usePickers = false; // the first fill shows the orders valid from now on
    bool m_textsLoaded = false;
    QHash<int, QString> m_stateTexts, m_rangeTexts;
};

class frmMarketOrderBuy final : public frmMarketOrder
{
    Q_OBJECT
public:
    explicit frmMarketOrderBuy(frmMDIMain* mainWindow, int walletType = 0, int itemID = 0, QWidget* parent = nullptr)
        : frmMarketOrder(true, mainWindow, walletType, itemID, parent)
    {
    }
};

class frmMarketOrderSell final : public frmMarketOrder
{
    Q_OBJECT
public:
    explicit frmMarketOrderSell(frmMDIMain* mainWindow, int walletType = 0, int itemID = 0, QWidget* parent = nullptr)
        : frmMarketOrder(false, mainWindow, walletType, itemID, parent)
    {
    }
};

// A new buy (sell) order window for the current character, loaded and shown in the main
// window; null when it found no orders (the status bar then says so).
frmMarketOrder* OpenMarketOrders(frmMDIMain* main, bool buy, int walletType = 0, int itemID = 0);
