/*
 * Plots the prices at which one item was bought and sold over time, with optional mean or median
 * index lines, for the transactions that pass the filters of the list window base. The base's grid
 * is hidden and a chart view takes its place, with a centred label on top that tells why nothing
 * is plotted. OpenItemChart calls Load before showing the window. Load rewires the base's filter
 * and reset buttons to PlotChart and ItemChartInit and clears the chart. PlotChart joins the
 * filter condition with the character selection, gets the series from tv::model::ItemChartData and
 * hands them to draw, which rebuilds axes, series and legend from scratch each time.
 */
#include "ui/frmItemChart.h"

#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "model/Application.h"
#include "model/CharSelection.h"
#include "model/EVEAPIKey.h"
#include "model/EVEWalletTransactions.h"
#include "model/ObjectDescription.h"
#include "model/WalletTransactionList.h"
#include "ui/CaptionText.h"
#include "ui/frmMDIMain.h"
#include "ui/SmallWindowUtil.h"
#include "ui/grid/Grid.h"

#include <QApplication>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QValueAxis>
#include <QVBoxLayout>

using tv::model::cItemChartData;
using tv::model::cItemChartSeries;
using tv::model::ItemChartIndex;
using tv::model::ItemChartMode;

namespace {

// Minimum window size in twips, handed to the base.
constexpr int MinWidthTwips = 12000;
constexpr int MinHeightTwips = 7000;

tv::db::Connection* con()
{
    // Null when no application exists; CombosFill then returns without filling any list.
    return gobjApp ? gobjApp->DBCon() : nullptr;
}

// Price lines are red for buy and blue for sell, and the index lines are magenta and cyan. Any
// other kind gets an invalid QColor.
QColor seriesColour(cItemChartSeries::Kind k)
{
    switch (k) {
    case cItemChartSeries::Kind::BuyPrice: return QColor(255, 0, 0);
    case cItemChartSeries::Kind::SellPrice: return QColor(0, 0, 255);
    case cItemChartSeries::Kind::BuyIndex: return QColor(255, 0, 255);
    case cItemChartSeries::Kind::SellIndex: return QColor(0, 255, 255);
    }
    return QColor();
}

} // namespace

frmItemChart::frmItemChart(frmMDIMain* mainWindow, int walletType, int itemID, QWidget* parent)
    : cOwnerListWindow(QStringLiteral("frmItemChart"), tr("Chart filters"), MinWidthTwips, MinHeightTwips, QString(),
                       mainWindow, walletType, parent)
    , ItemID(itemID)
{
    SetFiltersPerRow(3);
    // Filters on columns of the transactions view carry this prefix, while the client, wallet and
    // transaction-for fields are named without it.
    const QString T = QStringLiteral("mvnav_tWalletTransactions.");
    AddNamedFilter(tr("&Item"), T + QStringLiteral("typeID"), "cboItem", cboItem, cboItem1, true, {QStringLiteral("=")});
    // The item filter is given only "=", and its second combo is disabled so that this choice
    // stays fixed.
    cboItem1->setEnabled(false);
    AddNamedFilter(tr("&Client"), QStringLiteral("clientID"), "cboClient", cboClient, cboClient1);
    AddNamedFilter(tr("&Station"), T + QStringLiteral("stationID"), "cboStation", cboStation, cboStation1);
    AddNamedFilter(tr("S&olar system"), T + QStringLiteral("solarSystemID"), "cboSolarSystem", cboSolarSystem, cboSolarSystem1);
    AddNamedFilter(tr("Re&gion"), T + QStringLiteral("regionID"), "cboRegion", cboRegion, cboRegion1);
    AddNamedFilter(tr("Wa&llet"), QStringLiteral("WalletID"), "cboWallet", cboWallet, cboWallet1, false);
    AddNamedFilter(tr("Tra&nsaction for"), QStringLiteral("transactionFor"), "cboTransFor", cboTransFor, cboTransFor1, false);
    AddDateRange(QStringLiteral("transactionDateTime"), tr("&Date from"), tr("D&ate to"));

    // Each chart mode's enum value is stored as item data, and PlotChart reads it back with
    // currentData.
    cboChartData = new QComboBox(m_frame);
    cboChartData->setObjectName(QStringLiteral("cboChartData"));
    cboChartData->addItem(QStringLiteral("Buy + Sell - Price"), int(ItemChartMode::BuySellPrice));
    cboChartData->addItem(QStringLiteral("Buy - Price"), int(ItemChartMode::BuyPrice));
    cboChartData->addItem(QStringLiteral("Sell - Price"), int(ItemChartMode::SellPrice));
    PlaceControl(new QLabel(tr("Char&t data"), m_frame), nullptr, cboChartData);

    auto* indices = new QWidget(m_frame);
    auto* il = new QHBoxLayout(indices);
    il->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(indices);
    // Button ids 0 to 2 stand for None, Mean and Median. PlotChart checks buttons 1 and 2 and
    // falls back to None.
    const char* names[3] = {"None", "Mean", "Median"};
    for (int i = 0; i < 3; ++i) {
        optIndices[i] = new QRadioButton(tr(names[i]), indices);
        optIndices[i]->setObjectName(QStringLiteral("optIndices%1").arg(i));
        group->addButton(optIndices[i], i);
        il->addWidget(optIndices[i]);
    }
    il->addStretch(1);
    optIndices[0]->setChecked(true);
    auto* indicesLabel = new QLabel(tr("Additional indices"), m_frame);
    PlaceControl(indicesLabel, nullptr, indices);
    indicesLabel->setBuddy(optIndices[0]);

    // The chart takes the grid's place.
    m_grid->hide();
    chrtItemChart = new QChartView(new QChart, this);
    chrtItemChart->setObjectName(QStringLiteral("chrtItemChart"));
    chrtItemChart->setRenderHint(QPainter::Antialiasing);
    static_cast<QVBoxLayout*>(layout())->addWidget(chrtItemChart, 1);
    // A layout inside the chart view centres the empty-text label over the plot.
    auto* overlay = new QVBoxLayout(chrtItemChart);
    m_empty = new QLabel(chrtItemChart);
    m_empty->setObjectName(QStringLiteral("lblEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    // Mouse events pass through the label to the chart underneath.
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->addWidget(m_empty);
}

frmItemChart::~frmItemChart() = default;

QChart* frmItemChart::Chart() const
{
    return chrtItemChart->chart();
}

QString frmItemChart::Caption() const
{
    return OwnerCaption(QStringLiteral("Item chart "));
}

QDateTime frmItemChart::NewestDate(const QString& condition)
{
    // Returns the newest transaction date that matches the condition, read through
    // cEVEWalletTransactions on the shared connection.
    return cEVEWalletTransactions(con()).GetNewestWTDate(condition, 0);
}

QString frmItemChart::EmptyText() const
{
    return m_empty->text();
}

void frmItemChart::setEmptyText(const QString& text)
{
    m_empty->setText(text);
    // An empty text hides the label, so a drawn chart is never covered.
    m_empty->setVisible(!text.isEmpty());
}

void frmItemChart::Load()
{
    cListWindow::Load();
    // The initial window title of the base is the caption; the chart's own steps follow.
    cmdFilter->setText(tr("&Plot chart"));
    // Never narrower than the filters need (labels and date pickers must not overlap).
    setMinimumWidth(std::max(minimumWidth(), layout()->minimumSize().width()));
    // Every slot on the two buttons' clicked signals is dropped first, so a click runs only the
    // chart's handler and not also the base's filtering.
    disconnect(cmdFilter, &QPushButton::clicked, nullptr, nullptr);
    disconnect(cmdFilterReset, &QPushButton::clicked, nullptr, nullptr);
    connect(cmdFilter, &QPushButton::clicked, this, [this] { PlotChart(); });
    connect(cmdFilterReset, &QPushButton::clicked, this, [this] { ItemChartInit(); });
    // Starts with an empty chart and the prompt to plot.
    ItemChartReset();
}

void frmItemChart::CombosFill()
{
    Trace("frmItemChartHelper:ItemChartCombosFill->");
    tv::db::Connection* c = con();
    if (!c)
        return;
    using tv::model::WTIgnoredRows;
    using tv::model::WTValueList;
    // The chart plots ignored trades too, so their items can be chosen; the other filters
    // offer the values of the trades that count.
    FillTransactionCombos(*c, {
        {cboItem, WTValueList::Items, "Populating items ..."},
        {cboClient, WTValueList::Clients, "Populating clients ..."},
        {cboStation, WTValueList::Stations, "Populating stations ..."},
        {cboSolarSystem, WTValueList::SolarSystems, "Populating solar systems ..."},
        {cboRegion, WTValueList::Regions, "Populating regions ..."},
        {cboWallet, WTValueList::Wallets, nullptr},
    }, WTIgnoredRows::ItemsOnly);
    // Entry 0 is the no-item placeholder, and PlotChart refuses to plot while it is chosen.
    cboItem->setItemText(0, QStringLiteral("<Select item>"));
    FillTransactionCodeCombo(*c, cboTransFor, true);
    // The item passed to the constructor is chosen only on the first fill. Setting ItemID to 0
    // keeps later refills from forcing it again.
    if (ItemID > 0) {
        SelectItem(ItemID);
        ItemID = 0;
    }
    ShowStatusText(QString());
}

bool frmItemChart::SelectItem(int typeID)
{
    // An item missing from the list leaves the current choice unchanged, and the call returns
    // false.
    const int i = cboItem->findData(qint64(typeID));
    if (i < 0)
        return false;
    cboItem->setCurrentIndex(i);
    return true;
}

void frmItemChart::FilterSetup()
{
    Trace("frmItemChartHelper:ItemChartFilterSetup->");
    // The item choice and "Date from" survive a reset.
    const int item = cboItem->currentIndex();
    // The tvFilterSet property records whether FilterSetup has run before. That decides between
    // the one-year default and keeping the user's From date.
    const bool first = !property("tvFilterSet").toBool();
    const QDateTime from = dtpDateFrom->dateTime();
    cListWindow::FilterSetup();
    // Every reset returns to "Buy + Sell - Price" and sets the To date to the last second of
    // today.
    cboChartData->setCurrentIndex(0);
    dtpDateTo->setDateTime(QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
    if (first) {
        // A year of history to begin with; the date guard moves it back to the newest trade.
        dtpDateFrom->setDateTime(QDate::currentDate().addYears(-1).startOfDay());
        setProperty("tvFilterSet", true);
    } else {
        dtpDateFrom->setDateTime(from);
    }
    // The item index saved before the base reset is restored.
    if (item >= 0)
        cboItem->setCurrentIndex(item);
}

void frmItemChart::ItemChartInit()
{
    tv::ui::cBusyScope busy;
    // The refilled lists keep the chosen item.
    const qint64 item = SelectedId(cboItem);
    CombosFill();
    if (item > 0)
        SelectItem(int(item));
    FilterSetup();
    ItemChartReset();
}

void frmItemChart::ItemChartReset()
{
    QChart* ch = Chart();
    ch->removeAllSeries();
    for (QAbstractAxis* a : ch->axes())
        ch->removeAxis(a);
    ch->legend()->setVisible(false);
    ch->setTitle(QString());
    setEmptyText(QStringLiteral("Select an item and press \"Plot chart\"."));
}

void frmItemChart::PlotChart()
{
    // Index 0 is the <Select item> placeholder, and a negative id also counts as no item. In
    // either case the chart is cleared and its prompt is replaced by the request to select an
    // item.
    if (cboItem->currentIndex() <= 0 || SelectedId(cboItem) < 0) {
        ShowStatusText(QStringLiteral("Please select an item."));
        ItemChartReset();
        setEmptyText(QStringLiteral("Please select an item."));
        return;
    }
    tv::ui::cBusyScope busy;
    // Whichever widget had focus gets it back once plotting ends.
    QWidget* previous = QApplication::focusWidget();
    const int typeID = int(SelectedId(cboItem));
    const QString name = cboItem->currentText();
    QString cond = CreateFilterFromOptions();
    // For example, filters "a = 1" give "a = 1 AND " followed by the selection condition; with no
    // filters, the selection condition stands alone.
    cond = (cond.isEmpty() ? QString() : cond + QStringLiteral(" AND ")) + SelectionCondition();
    const auto mode = ItemChartMode(cboChartData->currentData().toInt());
    // Median is used only when Mean isn't checked; with None checked, no index series is
    // requested.
    const auto index = optIndices[1]->isChecked()   ? ItemChartIndex::Mean
                       : optIndices[2]->isChecked() ? ItemChartIndex::Median
                                                    : ItemChartIndex::None;
    const cItemChartData data = tv::model::ItemChartData(con(), typeID, cond, mode, index);
    // An empty result shows the model's reason both in the status bar and over the chart.
    if (data.empty()) {
        ItemChartReset();
        ShowStatusText(data.emptyText);
        setEmptyText(data.emptyText);
    } else {
        draw(data, name);
    }
    if (previous)
        previous->setFocus();
}

void frmItemChart::draw(const cItemChartData& data, const QString& itemName)
{
    QChart* ch = Chart();
    // Clears the old series and axes, then hides the prompt so the new chart shows.
    ItemChartReset();
    setEmptyText(QString());
    QFont axisFont(QStringLiteral("Arial"), 9);
    auto* x = new QDateTimeAxis;
    x->setFormat(QStringLiteral("yyyy-MM-dd"));
    x->setLabelsFont(axisFont);
    x->setGridLineVisible(true);
    auto* y = new QValueAxis;
    y->setTitleText(QStringLiteral("Price in ISK"));
    y->setTitleFont(axisFont);
    y->setLabelsFont(axisFont);
    y->setLabelFormat(QStringLiteral("%.2f ISK"));
    y->setGridLineVisible(true);
    // With a fixed English locale and localized numbers, the axis labels come out the same
    // whatever the system locale is.
    ch->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    ch->setLocalizeNumbers(true);
    ch->addAxis(x, Qt::AlignBottom);
    ch->addAxis(y, Qt::AlignLeft);

    double lowY = 0, highY = 0;
    int lowX = 0, highX = 0;
    // any marks whether a point has been seen yet, so the first point sets all four bounds instead
    // of being compared with the zero start values.
    bool any = false;
    for (const cItemChartSeries& s : data.series) {
        auto* line = new QLineSeries;
        line->setName(s.legend);
        QPen pen(seriesColour(s.kind));
        pen.setWidth(s.kind == cItemChartSeries::Kind::BuyPrice || s.kind == cItemChartSeries::Kind::SellPrice ? 2 : 1);
        line->setPen(pen);
        line->setColor(seriesColour(s.kind));
        line->setPointsVisible(true);
        const bool price = s.kind == cItemChartSeries::Kind::BuyPrice || s.kind == cItemChartSeries::Kind::SellPrice;
        line->setMarkerSize(price ? 4 : 3);
        for (const auto& p : s.points) {
            // Each point sits at midnight of baseDate plus its day offset, and the x value is that
            // time in milliseconds since the epoch, as the date axis expects.
            const QDateTime when(data.baseDate.addDays(p.day), QTime(0, 0));
            const double v = p.price.toDouble();
            line->append(double(when.toMSecsSinceEpoch()), v);
            if (!any || v < lowY) lowY = v;
            if (!any || v > highY) highY = v;
            if (!any || p.day < lowX) lowX = p.day;
            if (!any || p.day > highX) highX = p.day;
            any = true;
        }
        ch->addSeries(line);
        line->attachAxis(x);
        line->attachAxis(y);
    }
    // Some room around the points, also when they all lie on one day or at one price.
    const double pad = highY > lowY ? (highY - lowY) * 0.05 : std::max(1.0, highY * 0.05);
    // Prices from 100 to 200 give a pad of 5 and a range of 95 to 205. A single price of 50 gives
    // a pad of 2.5, and a single price of 10 gives the 1.0 floor. The lower end never drops below
    // 0.
    y->setRange(std::max(0.0, lowY - pad), highY + pad);
    y->applyNiceNumbers();
    // The margin is one day for every 20 days of span, and at least one day. A 100-day span gets 5
    // days on each side, and a 10-day span gets 1 day.
    const int days = std::max(1, (highX - lowX) / 20);
    x->setRange(QDateTime(data.baseDate.addDays(lowX - days), QTime(0, 0)),
                QDateTime(data.baseDate.addDays(highX + days), QTime(0, 0)));
    // The tick count is the day span plus 3, held between 3 and 8. Points all on one day give 3
    // ticks, a 2-day span gives 5, and a month gives 8.
    x->setTickCount(std::clamp(highX - lowX + 3, 3, 8));

    QLegend* legend = ch->legend();
    legend->setVisible(true);
    legend->setAlignment(Qt::AlignBottom);
    QFont lf = legend->font();
    lf.setPointSize(8);
    legend->setFont(lf);
    QFont tf(QStringLiteral("Arial"), 10);
    tf.setBold(true);
    ch->setTitleFont(tf);
    ch->setTitle(itemName);
}

// --- opening ----------------------------------------------------------------------------------------

frmItemChart* OpenItemChart(frmMDIMain* main, int walletType, int itemID)
{
    auto* w = new frmItemChart(main, walletType, itemID);
    // Load runs before the window is shown, so the buttons are already rewired and the chart
    // cleared when it first appears. The empty string is passed on to ShowChildWindow as it
    // stands.
    w->Load();
    ShowChildWindow(main, w, QString());
    return w;
}
