#include "ui/frmItemStatistic.h"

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
#include "ui/frmProgress.h"
#include "ui/NumInput.h"
#include "ui/SmallWindowUtil.h"
#include "ui/grid/Grid.h"
#include "ui/grid/GridExport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using tv::grid::GridAlign;
using tv::grid::GridType;
using tv::model::cItemStatValues;

namespace {

constexpr int MinWidthTwips = 12000;
constexpr int MinHeightTwips = 6000;

const QColor Positive(0, 0, 255), Negative(255, 0, 0);

tv::db::Connection* con()
{
    return gobjApp ? gobjApp->DBCon() : nullptr;
}

// The orders of the sortable columns, by header click and by the popup's entries.
const std::vector<tv::model::cSortOrder>& sortTable()
{
    static const std::vector<tv::model::cSortOrder> t = {
        {frmItemStatistic::ColMarginPercent, 1, "AvgMarginPercent DESC"},
        {frmItemStatistic::ColMargin, 2, "AvgMargin DESC"},
        {frmItemStatistic::ColProfit, 3, "AmountProfit DESC"},
    };
    return t;
}

} // namespace

frmItemStatistic::frmItemStatistic(frmMDIMain* mainWindow, int walletType, QWidget* parent)
    : cListWindow(QStringLiteral("frmItemStatistic"), tr("Calculate profit for"), MinWidthTwips, MinHeightTwips,
                  QStringLiteral("Unique items: "), mainWindow, parent)
    , WalletType(walletType == 0 ? 0 : 1)
{
    fgrdItemStatistic = m_grid;
    if (gobjApp && gobjApp->CurrentChar)
        DefaultChar = *gobjApp->CurrentChar;
    if (gobjApp && gobjApp->CurrentAPIKey)
        DefaultAccount = gobjApp->CurrentAPIKey->IDAPIKey;
    SetFiltersPerRow(3);

    const QString T = QStringLiteral("mvnav_tWalletTransactions.");
    auto add = [this](const QString& label, const QString& column, QComboBox*& value, QComboBox*& op, bool editable,
                      const char* name) {
        cFilter& f = AddValueFilter(label, column, editable);
        value = f.value;
        op = f.op;
        value->setObjectName(QLatin1String(name));
        op->setObjectName(QLatin1String(name) + QStringLiteral("1"));
    };
    add(tr("&Client"), QStringLiteral("clientID"), cboClient, cboClient1, true, "cboClient");
    add(tr("&Station"), T + QStringLiteral("stationID"), cboStation, cboStation1, true, "cboStation");
    add(tr("S&olar system"), T + QStringLiteral("solarSystemID"), cboSolarSystem, cboSolarSystem1, true, "cboSolarSystem");
    add(tr("Re&gion"), T + QStringLiteral("regionID"), cboRegion, cboRegion1, true, "cboRegion");
    add(tr("Gro&up"), T + QStringLiteral("groupID"), cboGroup, cboGroup1, true, "cboGroup");
    cFilter& isk = AddAmountFilter(tr("IS&K"), QStringLiteral("price"));
    cboISK1 = isk.op;
    cboISK1->setObjectName(QStringLiteral("cboISK1"));
    txtISK = isk.amount;
    txtISK->setObjectName(QStringLiteral("txtISK"));
    txtISKAmount = isk.amountInput;
    add(tr("Wa&llet"), QStringLiteral("WalletID"), cboWallet, cboWallet1, false, "cboWallet");
    add(tr("Tra&nsaction for"), QStringLiteral("transactionFor"), cboTransFor, cboTransFor1, false, "cboTransFor");
    AddDateRange(QStringLiteral("transactionDateTime"), tr("&Date from"), tr("D&ate to"));

    // The minimum volume is applied to the stored result, not in SQL.
    txtUnits = new QLineEdit(QStringLiteral("1"), m_frame);
    txtUnits->setObjectName(QStringLiteral("txtUnits"));
    txtUnits->setAlignment(Qt::AlignRight);
    txtMinVolume = new clsNumInput(txtUnits);
    txtMinVolume->NumPlaces = 30;
    txtMinVolume->DecimalPlaces = 0;
    txtMinVolume->NegativeValuesAllowed = false;
    txtMinVolume->SetDecimalSeparator(clsNumInput::SystemDecimalSeparator());
    PlaceControl(new QLabel(tr("&Minimum volume"), m_frame), nullptr, txtUnits);

    chkShowIgnored = AddCheck(tr("Include &ignored"));
    chkShowIgnored->setObjectName(QStringLiteral("chkShowIgnored"));

    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("lblInfo"));
    m_info->setVisible(false);
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, m_info);
    buildPopup();
}

frmItemStatistic::~frmItemStatistic() = default;

QString frmItemStatistic::Caption() const
{
    return tv::ui::JoinCaptionParts({DefaultChar.EVECharName, DefaultChar.EVECorpName, QStringLiteral("Item profits ")})
           + QStringLiteral(" - ")
           + (WalletType == 0 ? QStringLiteral("Personal wallet") : QStringLiteral("Corporation wallet"));
}

QString frmItemStatistic::SelectionCondition() const
{
    return WalletType == 0 ? WhereSQLChar(DefaultChar) : WhereSQLCorp(DefaultChar);
}

int frmItemStatistic::ignoreFlag() const
{
    return chkShowIgnored && chkShowIgnored->isChecked() ? 1 : 0;
}

QString frmItemStatistic::InfoText() const
{
    return m_info->text();
}

void frmItemStatistic::setInfo(const QString& text)
{
    m_info->setText(text);
    m_info->setVisible(!text.isEmpty());
}

// --- filters ------------------------------------------------------------------------------------

void frmItemStatistic::CombosFill()
{
    Trace("frmItemStatisticHelper:ISCombosFill->");
    tv::db::Connection* c = con();
    if (!c)
        return;
    using tv::model::WTIgnoredRows;
    using tv::model::WTValueList;
    const bool clients = !(gobjApp && gobjApp->WTDisableClientFilter);
    FillTransactionCombos(*c, {
        {cboClient, WTValueList::Clients, "Populating clients ..."},
        {cboStation, WTValueList::Stations, "Populating stations ..."},
        {cboSolarSystem, WTValueList::SolarSystems, "Populating solar systems ..."},
        {cboRegion, WTValueList::Regions, "Populating regions ..."},
        {cboGroup, WTValueList::Groups, "Populating groups ..."},
        {cboWallet, WTValueList::Wallets, nullptr},
    }, ignoreFlag() == 1 ? WTIgnoredRows::Included : WTIgnoredRows::LeftOut);
    cboClient->setEnabled(clients);
    cboClient1->setEnabled(clients);
    FillTransactionCodeCombo(*c, cboTransFor, true);
    ShowStatusText(QString());
}

void frmItemStatistic::FilterSetup()
{
    Trace("frmItemStatisticHelper:ISFilterSetup->");
    cListWindow::FilterSetup();
    // From the first day of the current month.
    const QDate today = QDate::currentDate();
    dtpDateFrom->setDateTime(QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0, 0)));
    txtUnits->setText(QStringLiteral("1"));
}

QDateTime frmItemStatistic::NewestDate(const QString& condition)
{
    return cEVEWalletTransactions(con()).GetNewestWTDate(condition, 0);
}

void frmItemStatistic::Load()
{
    cListWindow::Load();
    // The window calculates only on request: its buttons do its own steps.
    cmdFilter->setText(tr("Calc. s&tatistics"));
    // Never narrower than the filters need (labels and date pickers must not overlap).
    setMinimumWidth(std::max(minimumWidth(), layout()->minimumSize().width()));
    disconnect(cmdFilter, &QPushButton::clicked, nullptr, nullptr);
    disconnect(cmdFilterReset, &QPushButton::clicked, nullptr, nullptr);
    connect(cmdFilter, &QPushButton::clicked, this, [this] { CalcStatistics(); });
    connect(cmdFilterReset, &QPushButton::clicked, this, [this] { ResetFilter(); });
}

// --- calculation and fill ---------------------------------------------------------------------------

void frmItemStatistic::CalcStatistics()
{
    Trace("frmItemStatistic:cmdFilter_Click->");
    FilterDirty = true;
    cmdFilter_Click();
    FilterDirty = false;
}

void frmItemStatistic::ResetFilter()
{
    Trace("frmItemStatistic:cmdFilterReset_Click->");
    m_result.Clear();
    setInfo(QString());
    cmdFilterReset_Click();
}

void frmItemStatistic::SortBy(int item)
{
    const QString clause = SortMenuClause(item);
    if (clause.isEmpty())
        return;
    SQLOrderBy = clause;
    cmdFilter_Click();
}

int frmItemStatistic::GridFill()
{
    Trace("frmItemStatisticHelper:ISGridFill->", FilterDirty);
    const auto minVolume = tv::model::ParseMinVolume(txtUnits->text());
    if (FilterDirty) {
        ShowStatusText(QStringLiteral("Retrieving list of items ..."));
        // The filters (which may move "Date from") and the character or corporation.
        QString cond = CreateFilterFromOptions();
        cond = (cond.isEmpty() ? QString() : cond + QStringLiteral(" AND ")) + SelectionCondition();
        frmProgress progress(QStringLiteral("Calculating profits ..."), this);
        m_result.Calculate(con(), cond, ignoreFlag(), progress.Handler());
        ShowStatusText(QString());
    }
    SetRowCount(m_result.ItemCount());
    m_grid->SetRedraw(false);
    tv::grid::cGridData data;
    data.reset(0, ColCount);
    static const GridType types[ColCount] = {
        GridType::Text,     GridType::Currency, GridType::Currency, GridType::Currency, GridType::Currency,
        GridType::Currency, GridType::Currency, GridType::Currency, GridType::Currency, GridType::Currency,
        GridType::Currency, GridType::Currency, GridType::Currency, GridType::Currency, GridType::Currency,
        GridType::Currency, GridType::Integer,  GridType::Integer,  GridType::Integer};
    for (int c = 0; c < ColCount; ++c)
        data.setType(c, types[c]);
    if (!minVolume) {
        setInfo(QStringLiteral("The minimum volume must be a whole number of 0 or more; the list is not shown until it is."));
        ShowStatusText(QStringLiteral("Please enter a whole number of 0 or more as the minimum volume."));
    } else if (m_result.Calculated() && m_result.ItemCount() == 0) {
        setInfo(QStringLiteral("No transactions match the filter settings."));
    } else {
        setInfo(QString());
    }
    int written = 0;
    if (minVolume) {
        m_result.Sort(SQLOrderBy);
        const auto rows = m_result.Visible(*minVolume);
        if (m_result.ItemCount() > 0 && rows.empty())
            setInfo(QStringLiteral("No item reaches the minimum volume in both units bought and units sold."));
        for (const cItemStatValues* v : rows) {
            const int r = written++;
            data.resizeRows(r + 1);
            data.setFromText(r, ColItem, v->typeName.trimmed());
            const Money money[] = {v->AvgMarginPercent, v->AvgMargin, v->AvgBuy,   v->AvgSell,    v->AmountProfit,
                                   v->AmountBuy,        v->AmountSell, v->MedianBuy, v->MedianSell, v->BuyLow,
                                   v->BuyHigh,          v->BuyLast,    v->SellLow,   v->SellHigh,   v->SellLast};
            for (int i = 0; i < 15; ++i)
                data.setInt(r, ColMarginPercent + i, money[i].units());
            data.setInt(r, ColUnitsBought, v->UnitBuy);
            data.setInt(r, ColUnitsSold, v->UnitSell);
            data.setInt(r, ColItemID, v->typeID);
        }
    }
    m_grid->Model().SetData(std::move(data));
    m_grid->SetRedraw(true);
    return written;
}

void frmItemStatistic::GridSetup()
{
    Trace("frmItemStatisticHelper:ISGridSetup->");
    tv::grid::cGridModel& m = m_grid->Model();
    m_grid->SetRedraw(false);
    static const char* headers[ColCount] = {
        "Item",          "Avg. margin %",   "Avg. margin",     "Avg. buy",      "Avg. sell",
        "Total profit",  "Total amt. buy",  "Total amt. sell", "Median buy",    "Median sell",
        "Buy (lowest)",  "Buy (highest)",   "Buy (last price)", "Sell (lowest)", "Sell (highest)",
        "Sell (last price)", "Units bought", "Units sold",     "Item ID"};
    if (m.Cols() != ColCount)
        m.SetCols(ColCount);
    for (int c = 0; c < ColCount; ++c) {
        m.SetColHeader(c, QLatin1String(headers[c]));
        m.SetColAlignment(c, c == ColItem ? GridAlign::LeftCenter : GridAlign::RightCenter);
        m.SetColFormat(c, c >= ColUnitsBought ? QStringLiteral("#,##0") : QStringLiteral("#,##0.00"));
    }
    m.SetColFormat(ColItem, QString());
    m.SetColFormat(ColMarginPercent, QStringLiteral("#,##0.00%"));
    m_grid->SetRedraw(true);
}

const std::vector<tv::model::cSortOrder>& frmItemStatistic::SortOrders() const
{
    return sortTable();
}

void frmItemStatistic::Display(tv::grid::CellDisplay& cell)
{
    if (cell.col == ColItem) {
        cell.bold = true;
        return;
    }
    if (cell.col == ColMarginPercent || cell.col == ColMargin || cell.col == ColProfit) {
        const int data = m_grid->Model().DataRowOfGridRow(cell.row);
        const int pos = ColPos(cell.col);
        if (data >= 0 && pos >= 0)
            cell.fore = m_grid->Model().Data().intValue(data, pos) < 0 ? Negative : Positive;
    }
}

// --- popup ----------------------------------------------------------------------------------------

void frmItemStatistic::buildPopup()
{
    QMenu* p = m_popup;
    p->setObjectName(QStringLiteral("mnuItemStat"));
    AddPopupAction(p, QStringLiteral("mnuISCopy"), tr("Copy"), [this] { tv::grid::GridCopySelectionToClipboard(*m_grid); });
    p->addSeparator();
    AddItemPopupActions(p, QStringLiteral("mnuIS"), [this](int row) { return int(CellInt(row, ColItemID)); });
    p->addSeparator();
    AddPopupAction(p, QStringLiteral("mnuISSaveGrid"), tr("Save grid"), [this] { tv::grid::SaveGridToFile(*m_grid, this); });
    QMenu* sort = new QMenu(tr("S&ort by ..."), p);
    sort->setObjectName(QStringLiteral("mnuISSort"));
    p->addMenu(sort);
    const char* sorts[] = {"&1 - Average margin (%)", "&2 - Average margin (absolute)", "&3 - Total profit"};
    for (int i = 0; i < 3; ++i)
        AddPopupAction(sort, QStringLiteral("mnuISSort%1").arg(i + 1), tr(sorts[i]), [this, i] { SortBy(i + 1); });
}

// --- opening ----------------------------------------------------------------------------------------

frmItemStatistic* OpenItemStatistic(frmMDIMain* main, int walletType)
{
    auto* w = new frmItemStatistic(main, walletType);
    w->Load();
    if (main) {
        main->AddChild(w);
        main->SetRowCountText(w->RowCountText());
    } else {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
    return w;
}
