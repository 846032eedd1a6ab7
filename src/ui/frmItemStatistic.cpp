/*
 * Builds the item-profit list window on cOwnerListWindow and fills it from a result object it
 * keeps for itself. The constructor adds the filters, the minimum-volume box, the ignored-rows
 * check and an info line, and Load rewires the filter and reset buttons. "Calc. statistics" sets
 * FilterDirty around the base's cmdFilter_Click, so GridFill recalculates m_result only then.
 * Sorting by popup, and any other refill, runs GridFill with FilterDirty false, which only
 * re-sorts the stored result by SQLOrderBy and applies the minimum volume before writing rows.
 * Display then colours the margin and profit cells by sign.
 */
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

// Foreground colours for the margin and profit cells in Display: red below zero, blue for zero and
// above.
const QColor Positive(0, 0, 255), Negative(255, 0, 0);

tv::db::Connection* con()
{
    // Null when there is no application object; CombosFill then returns at once, while NewestDate
    // and the calculation receive the null as is.
    return gobjApp ? gobjApp->DBCon() : nullptr;
}

// The orders of the sortable columns, by header click and by the popup's entries.
const std::vector<tv::model::cSortOrder>& sortTable()
{
    // Each entry holds a column, the popup entry number that SortBy receives (1 to 3, in the same
    // order as the sort captions in buildPopup) and the ORDER BY text. That text is stored in
    // SQLOrderBy and later handed to m_result.Sort.
    static const std::vector<tv::model::cSortOrder> t = {
        {frmItemStatistic::ColMarginPercent, 1, "AvgMarginPercent DESC"},
        {frmItemStatistic::ColMargin, 2, "AvgMargin DESC"},
        {frmItemStatistic::ColProfit, 3, "AmountProfit DESC"},
    };
    return t;
}

} // namespace

frmItemStatistic::frmItemStatistic(frmMDIMain* mainWindow, int walletType, QWidget* parent)
    : cOwnerListWindow(QStringLiteral("frmItemStatistic"), tr("Calculate profit for"), MinWidthTwips, MinHeightTwips,
                       QStringLiteral("Unique items: "), mainWindow, walletType, parent)
{
    // The same grid as the base's m_grid under this window's own name; it is not a second grid.
    fgrdItemStatistic = m_grid;
    SetFiltersPerRow(3);

    // Prefix for columns of the transactions view; the client, wallet and transaction-for filters
    // use bare column names.
    const QString T = QStringLiteral("mvnav_tWalletTransactions.");
    AddNamedFilter(tr("&Client"), QStringLiteral("clientID"), "cboClient", cboClient, cboClient1);
    AddNamedFilter(tr("&Station"), T + QStringLiteral("stationID"), "cboStation", cboStation, cboStation1);
    AddNamedFilter(tr("S&olar system"), T + QStringLiteral("solarSystemID"), "cboSolarSystem", cboSolarSystem, cboSolarSystem1);
    AddNamedFilter(tr("Re&gion"), T + QStringLiteral("regionID"), "cboRegion", cboRegion, cboRegion1);
    AddNamedFilter(tr("Gro&up"), T + QStringLiteral("groupID"), "cboGroup", cboGroup, cboGroup1);
    // Only the amount input of the returned ISK filter is kept; the filter works on the price
    // column.
    txtISKAmount = AddIskFilter(QStringLiteral("price"), cboISK1, txtISK).amountInput;
    AddNamedFilter(tr("Wa&llet"), QStringLiteral("WalletID"), "cboWallet", cboWallet, cboWallet1, false);
    AddNamedFilter(tr("Tra&nsaction for"), QStringLiteral("transactionFor"), "cboTransFor", cboTransFor, cboTransFor1, false);
    // The range covers transactionDateTime; FilterSetup then moves "Date from" to the first of the
    // current month.
    AddDateRange(QStringLiteral("transactionDateTime"), tr("&Date from"), tr("D&ate to"));

    // The minimum volume is applied to the stored result, not in SQL.
    txtUnits = new QLineEdit(QStringLiteral("1"), m_frame);
    txtUnits->setObjectName(QStringLiteral("txtUnits"));
    txtUnits->setAlignment(Qt::AlignRight);
    // Whole numbers of 0 or more only; GridFill still parses the text itself and refuses anything
    // else, so the input rules alone do not guard the list.
    txtMinVolume = new clsNumInput(txtUnits);
    txtMinVolume->NumPlaces = 30;
    txtMinVolume->DecimalPlaces = 0;
    txtMinVolume->NegativeValuesAllowed = false;
    txtMinVolume->SetDecimalSeparator(clsNumInput::SystemDecimalSeparator());
    PlaceControl(new QLabel(tr("&Minimum volume"), m_frame), nullptr, txtUnits);

    // Its state feeds ignoreFlag, which decides both which values the combos offer and whether the
    // calculation includes ignored rows.
    chkShowIgnored = AddCheck(tr("Include &ignored"));
    chkShowIgnored->setObjectName(QStringLiteral("chkShowIgnored"));

    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("lblInfo"));
    m_info->setVisible(false);
    // The base's layout is treated as a QVBoxLayout; index 1 puts the info line right after its
    // first widget.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, m_info);
    buildPopup();
}

frmItemStatistic::~frmItemStatistic() = default;

QString frmItemStatistic::Caption() const
{
    return OwnerCaption(QStringLiteral("Item profits "));
}

int frmItemStatistic::ignoreFlag() const
{
    // 1 when the box exists and is checked, otherwise 0, also before the box is created.
    return chkShowIgnored && chkShowIgnored->isChecked() ? 1 : 0;
}

QString frmItemStatistic::InfoText() const
{
    return m_info->text();
}

void frmItemStatistic::setInfo(const QString& text)
{
    m_info->setText(text);
    // An empty text hides the label, so an empty info line takes no room.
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
    // Each combo gets the values found in the transactions, with the given status text while it
    // loads (none for wallets). When "Include ignored" is checked, values that only occur in
    // ignored rows are offered as well.
    FillTransactionCombos(*c, {
        {cboClient, WTValueList::Clients, "Populating clients ..."},
        {cboStation, WTValueList::Stations, "Populating stations ..."},
        {cboSolarSystem, WTValueList::SolarSystems, "Populating solar systems ..."},
        {cboRegion, WTValueList::Regions, "Populating regions ..."},
        {cboGroup, WTValueList::Groups, "Populating groups ..."},
        {cboWallet, WTValueList::Wallets, nullptr},
    }, ignoreFlag() == 1 ? WTIgnoredRows::Included : WTIgnoredRows::LeftOut);
    FillTransactionCodeCombo(*c, cboTransFor, true);
    // Clears the last loading message the fill left in the status bar.
    ShowStatusText(QString());
}

void frmItemStatistic::FilterSetup()
{
    Trace("frmItemStatisticHelper:ISFilterSetup->");
    // The base resets the filters first; only the start date and the minimum volume are then set
    // here.
    cListWindow::FilterSetup();
    // From the first day of the current month (its first local time, should the clocks skip
    // its midnight).
    const QDate today = QDate::currentDate();
    // For any day of a month this gives the 1st of that month at its first valid local time.
    dtpDateFrom->setDateTime(QDate(today.year(), today.month(), 1).startOfDay());
    txtUnits->setText(QStringLiteral("1"));
}

QDateTime frmItemStatistic::NewestDate(const QString& condition)
{
    return cEVEWalletTransactions(con()).GetNewestWTDate(condition, 0);
}

void frmItemStatistic::Load()
{
    // The base load runs first, so the caption, width and button wiring below replace what it set.
    cListWindow::Load();
    // The window calculates only on request: its buttons do its own steps.
    cmdFilter->setText(tr("Calc. s&tatistics"));
    // Never narrower than the filters need (labels and date pickers must not overlap).
    setMinimumWidth(std::max(minimumWidth(), layout()->minimumSize().width()));
    // Every connection to clicked is removed first, so the base's own handlers no longer run;
    // connecting before this would have removed the new handlers too.
    disconnect(cmdFilter, &QPushButton::clicked, nullptr, nullptr);
    disconnect(cmdFilterReset, &QPushButton::clicked, nullptr, nullptr);
    connect(cmdFilter, &QPushButton::clicked, this, [this] { CalcStatistics(); });
    connect(cmdFilterReset, &QPushButton::clicked, this, [this] { ResetFilter(); });
}

// --- calculation and fill ---------------------------------------------------------------------------

void frmItemStatistic::CalcStatistics()
{
    Trace("frmItemStatistic:cmdFilter_Click->");
    // FilterDirty is true only while this call runs, so just this path makes GridFill recalculate;
    // afterwards refills reuse m_result.
    FilterDirty = true;
    cmdFilter_Click();
    FilterDirty = false;
}

void frmItemStatistic::ResetFilter()
{
    Trace("frmItemStatistic:cmdFilterReset_Click->");
    // The stored result is emptied before the base reset, so a later fill without recalculation
    // has no old figures to show.
    m_result.Clear();
    setInfo(QString());
    cmdFilterReset_Click();
}

void frmItemStatistic::SortBy(int item)
{
    const QString clause = SortMenuClause(item);
    // An entry number without a clause in the sort table does nothing.
    if (clause.isEmpty())
        return;
    SQLOrderBy = clause;
    // Refills with FilterDirty false: the stored result is re-sorted, nothing is recalculated.
    cmdFilter_Click();
}

int frmItemStatistic::GridFill()
{
    Trace("frmItemStatisticHelper:ISGridFill->", FilterDirty);
    // Parsed before any calculation; an empty result means the text was refused, and then no rows
    // are written, although the calculation below still runs when asked.
    const auto minVolume = tv::model::ParseMinVolume(txtUnits->text());
    if (FilterDirty) {
        ShowStatusText(QStringLiteral("Retrieving list of items ..."));
        // The filters (which may move "Date from") and the character or corporation.
        QString cond = CreateFilterFromOptions();
        // The owner's condition is always added; with filter text "x" the condition is "x AND "
        // plus the selection, and with no filter text it is the selection alone.
        cond = (cond.isEmpty() ? QString() : cond + QStringLiteral(" AND ")) + SelectionCondition();
        // The progress window lives for the calculation only and reports through its handler.
        frmProgress progress(QStringLiteral("Calculating profits ..."), this);
        m_result.Calculate(con(), cond, ignoreFlag(), progress.Handler());
        ShowStatusText(QString());
    }
    // The row count is that of all calculated items, also when the minimum volume hides some of
    // them.
    SetRowCount(m_result.ItemCount());
    m_grid->SetRedraw(false);
    // Starts with zero rows; each written row grows the data by one.
    tv::grid::cGridData data = NewGridData(0);
    // Order of messages: a refused minimum volume wins, then an empty calculated result; otherwise
    // the line is cleared, and the check below may set it again.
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
        // Sorted before filtering, so the visible rows keep the chosen order.
        m_result.Sort(SQLOrderBy);
        const auto rows = m_result.Visible(*minVolume);
        // Items exist but none passes the minimum volume, so the line says why the list is empty.
        if (m_result.ItemCount() > 0 && rows.empty())
            setInfo(QStringLiteral("No item reaches the minimum volume in both units bought and units sold."));
        for (const cItemStatValues* v : rows) {
            const int r = written++;
            data.resizeRows(r + 1);
            data.setFromText(r, ColItem, v->typeName.trimmed());
            // The 15 values follow the columns from ColMarginPercent to ColSellLast in order; each
            // is stored as its whole units, so changing either order swaps columns.
            const Money money[] = {v->AvgMarginPercent, v->AvgMargin, v->AvgBuy,   v->AvgSell,    v->AmountProfit,
                                   v->AmountBuy,        v->AmountSell, v->MedianBuy, v->MedianSell, v->BuyLow,
                                   v->BuyHigh,          v->BuyLast,    v->SellLow,   v->SellHigh,   v->SellLast};
            for (int i = 0; i < 15; ++i)
                data.setInt(r, ColMarginPercent + i, money[i].units());
            data.setInt(r, ColUnitsBought, v->UnitBuy);
            data.setInt(r, ColUnitsSold, v->UnitSell);
            // The hidden-to-the-user item ID is what the popup reads back through itemOfRow.
            data.setInt(r, ColItemID, v->typeID);
        }
    }
    m_grid->Model().SetData(std::move(data));
    m_grid->SetRedraw(true);
    // The number of rows actually written, after the minimum volume.
    return written;
}

const std::vector<cListWindow::cColumn>& frmItemStatistic::Columns() const
{
    using A = GridAlign;
    using T = GridType;
    constexpr A R = A::RightCenter;
    // One entry per Col value in the same order, 19 in all, matching ColCount; a column added to
    // one must be added at the same place in the other.
    static const std::vector<cColumn> columns = {
        {"Item", T::Text, A::LeftCenter},
        {"Avg. margin %", T::Currency, R, "#,##0.00%"},
        {"Avg. margin", T::Currency, R, "#,##0.00"},
        {"Avg. buy", T::Currency, R, "#,##0.00"},
        {"Avg. sell", T::Currency, R, "#,##0.00"},
        {"Total profit", T::Currency, R, "#,##0.00"},
        {"Total amt. buy", T::Currency, R, "#,##0.00"},
        {"Total amt. sell", T::Currency, R, "#,##0.00"},
        {"Median buy", T::Currency, R, "#,##0.00"},
        {"Median sell", T::Currency, R, "#,##0.00"},
        {"Buy (lowest)", T::Currency, R, "#,##0.00"},
        {"Buy (highest)", T::Currency, R, "#,##0.00"},
        {"Buy (last price)", T::Currency, R, "#,##0.00"},
        {"Sell (lowest)", T::Currency, R, "#,##0.00"},
        {"Sell (highest)", T::Currency, R, "#,##0.00"},
        {"Sell (last price)", T::Currency, R, "#,##0.00"},
        {"Units bought", T::Integer, R, "#,##0"},
        {"Units sold", T::Integer, R, "#,##0"},
        {"Item ID", T::Integer, R, "#,##0"},
    };
    return columns;
}

const std::vector<tv::model::cSortOrder>& frmItemStatistic::SortOrders() const
{
    return sortTable();
}

void frmItemStatistic::Display(tv::grid::CellDisplay& cell)
{
    if (cell.col == ColItem) {
        // Item names are drawn bold and get no sign colour.
        cell.bold = true;
        return;
    }
    if (cell.col == ColMarginPercent || cell.col == ColMargin || cell.col == ColProfit) {
        // The grid row is mapped to its data row and the column to its data position; when either
        // lookup gives a negative index the cell keeps its default colour.
        const int data = m_grid->Model().DataRowOfGridRow(cell.row);
        const int pos = ColPos(cell.col);
        if (data >= 0 && pos >= 0)
            cell.fore = m_grid->Model().Data().intValue(data, pos) < 0 ? Negative : Positive;
    }
}

// --- popup ----------------------------------------------------------------------------------------

void frmItemStatistic::buildPopup()
{
    cPopupLayout layout;
    layout.menuName = QStringLiteral("mnuItemStat");
    layout.prefix = QStringLiteral("mnuIS");
    // Item commands of the popup get the type ID from the row's item ID column.
    layout.itemOfRow = [this](int row) { return int(CellInt(row, ColItemID)); };
    layout.outline = false;
    // Entries 1 to 3, in the order of the sort table, each passed to SortBy.
    layout.sorts = {"&1 - Average margin (%)", "&2 - Average margin (absolute)", "&3 - Total profit"};
    layout.sortBy = [this](int item) { SortBy(item); };
    BuildListPopup(layout);
}

// --- opening ----------------------------------------------------------------------------------------

frmItemStatistic* OpenItemStatistic(frmMDIMain* main, int walletType)
{
    auto* w = new frmItemStatistic(main, walletType);
    // Loaded before it is shown, so the row count text handed to the main window is already set.
    w->Load();
    ShowChildWindow(main, w, w->RowCountText());
    return w;
}
