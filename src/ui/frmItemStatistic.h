#pragma once
// frmItemStatistic ("Most profitable items"): for every item traded under the filters, the
// units, amounts, profit, price extremes, averages, margin and medians, one row per item.
// "Calc. s&tatistics" calculates; header clicks, the popup's sort entries and the minimum
// volume only re-sort and re-filter the window's own stored result (each window keeps its
// own, so two windows never overwrite each other's figures).
//
//     main->SetCommand("mnuItemStatistics", [main] { OpenItemStatistic(main); });

#include "model/EVEChar.h"
#include "model/ItemStatistics.h"
#include "ui/ListWindow.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class frmItemStatistic final : public cOwnerListWindow
{
    Q_OBJECT
public:
    enum Col {
        ColItem, ColMarginPercent, ColMargin, ColAvgBuy, ColAvgSell, ColProfit, ColAmountBuy, ColAmountSell,
        ColMedianBuy, ColMedianSell, ColBuyLow, ColBuyHigh, ColBuyLast, ColSellLow, ColSellHigh, ColSellLast,
        ColUnitsBought, ColUnitsSold, ColItemID, ColCount
    };

    // walletType 0 personal, 1 corporation.
    explicit frmItemStatistic(frmMDIMain* mainWindow, int walletType = 0, QWidget* parent = nullptr);
    ~frmItemStatistic() override;

    bool FilterDirty = false;

    // The base's load, with the window's own button actions.
    void Load();
    // "Calc. s&tatistics" and "&Reset filter".
    void CalcStatistics();
    void ResetFilter();
    // A "S&ort by ..." entry: 1 margin %, 2 margin, 3 profit.
    void SortBy(int item);
    const tv::model::cItemStatResult& Result() const { return m_result; }
    // The message line under the filters (empty result, refused minimum volume).
    QString InfoText() const;

    QComboBox *cboClient, *cboClient1, *cboStation, *cboStation1, *cboSolarSystem, *cboSolarSystem1, *cboRegion,
        *cboRegion1, *cboGroup, *cboGroup1, *cboISK1, *cboWallet, *cboWallet1, *cboTransFor, *cboTransFor1;
    QLineEdit* txtISK = nullptr;
    QLineEdit* txtUnits = nullptr;
    clsNumInput* txtISKAmount = nullptr;
    clsNumInput* txtMinVolume = nullptr;
    QCheckBox* chkShowIgnored = nullptr;
    tv::grid::cGrid* fgrdItemStatistic = nullptr;

protected:
    QString Caption() const override;
    QString DefaultOrderBy() const override { return QStringLiteral("AmountProfit DESC"); }
    void CombosFill() override;
    void FilterSetup() override;
    QDateTime NewestDate(const QString& condition) override;
    int GridFill() override;
    const std::vector<cColumn>& Columns() const override;
    const std::vector<tv::model::cSortOrder>& SortOrders() const override;
    void Display(tv::grid::CellDisplay& cell) override;

private:
    void buildPopup();
    void setInfo(const QString& text);
    int ignoreFlag() const;
    tv::model::cItemStatResult m_result;
    QLabel* m_info = nullptr;
};

// A new item-statistics window for the current character, shown in the main window.
frmItemStatistic* OpenItemStatistic(frmMDIMain* main, int walletType = 0);
