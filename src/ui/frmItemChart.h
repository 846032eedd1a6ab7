#pragma once
// frmItemChart ("Item Chart"): the unit prices of one item's transactions over time — buys,
// sells or both — with an optional flat line at the mean or median price, under the filters
// of the list windows (client, location, wallet, "for", date range). The chart takes the
// place of the grid; the data come from model/ItemChartData.
//
//     main->SetItemCommand(frmMDIMain::ItemCommand::ItemChart, [main](int t) { OpenItemChart(main, 0, t); });

#include "model/EVEChar.h"
#include "model/ItemChartData.h"
#include "ui/ListWindow.h"

class QChart;
class QChartView;
class QLabel;
class QRadioButton;

class frmItemChart final : public cOwnerListWindow
{
    Q_OBJECT
public:
    frmItemChart(frmMDIMain* mainWindow, int walletType = 0, int itemID = 0, QWidget* parent = nullptr);
    ~frmItemChart() override;

    int ItemID = 0;

    // The base's load, with the window's own buttons.
    void Load();
    // "&Plot chart" and "&Reset filter".
    void PlotChart();
    void ItemChartInit();
    void ItemChartReset();
    bool SelectItem(int typeID);
    // The text over the chart area when nothing is plotted (empty while a chart shows).
    QString EmptyText() const;

    // The window is a chart: nothing for the grid commands.
    tv::grid::cGrid* CopyGrid() override { return nullptr; }
    QList<tv::grid::cGrid*> ExportGrids() override { return {}; }
    QString RowCountText() const override { return QString(); }

    QComboBox *cboItem, *cboItem1, *cboClient, *cboClient1, *cboStation, *cboStation1, *cboSolarSystem,
        *cboSolarSystem1, *cboRegion, *cboRegion1, *cboWallet, *cboWallet1, *cboTransFor, *cboTransFor1;
    QComboBox* cboChartData = nullptr;
    QRadioButton* optIndices[3] = {};
    QChartView* chrtItemChart = nullptr;
    QChart* Chart() const;

protected:
    QString Caption() const override;
    QString DefaultOrderBy() const override { return QString(); }
    void CombosFill() override;
    void FilterSetup() override;
    QDateTime NewestDate(const QString& condition) override;
    int GridFill() override { return 0; }
    void GridSetup() override {}

private:
    void draw(const tv::model::cItemChartData& data, const QString& itemName);
    void setEmptyText(const QString& text);
    QLabel* m_empty = nullptr;
};

frmItemChart* OpenItemChart(frmMDIMain* main, int walletType = 0, int itemID = 0);
