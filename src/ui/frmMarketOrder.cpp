/*
 * Lists the stored buy or sell market orders of the current owner in a filterable grid, on top of
 * cOwnerListWindow, whose hooks are overridden here to supply the query condition, columns, sort
 * orders, subtotals and cell display. The constructor registers the filter combos, the date
 * pickers and the update command. CombosFill fills the combos from MOFilterLists under
 * SelectionCondition, which adds the buy/sell condition to the owner condition. The first GridFill
 * lists only orders valid from now on; later fills use the pickers. cmdUpdate_Click downloads the
 * orders again and refilters; OpenMarketOrders creates, loads and shows a window, and deletes it
 * when it finds no rows.
 */
#include "ui/frmMarketOrder.h"

#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "model/Application.h"
#include "model/CharSelection.h"
#include "model/EVEAPIKey.h"
#include "model/EVEMarketOrder.h"
#include "model/MarketOrderList.h"
#include "model/ObjectDescription.h"
#include "model/WalletOwner.h"
#include "ui/CaptionText.h"
#include "ui/frmMDIMain.h"
#include "ui/SmallWindowUtil.h"
#include "ui/grid/Grid.h"
#include "ui/grid/GridExport.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QMenu>
#include <QPushButton>

using tv::grid::GridAlign;
using tv::grid::GridType;
using tv::grid::SubtotalFunc;

namespace {

// Minimum width and height, in twips, handed to the base window by the constructor.
constexpr int MinWidthTwips = 14325;
constexpr int MinHeightTwips = 6960;
// Table prefix for the filter fields, so that "typeID" becomes "mvnav_tMarketOrders.typeID"; the
// wallet filter below uses the bare "WalletID" without it.
const QString T = QStringLiteral("mvnav_tMarketOrders.");

// Null when no application object exists; every caller here either checks for null or passes the
// pointer on unchecked.
tv::db::Connection* con()
{
    return gobjApp ? gobjApp->DBCon() : nullptr;
}

} // namespace

// Buy and sell windows get different object names and caption prefixes for the base window; apart
// from m_buy and the texts, they are built the same way.
frmMarketOrder::frmMarketOrder(bool buy, frmMDIMain* mainWindow, int walletType, int itemID, QWidget* parent)
    : cOwnerListWindow(buy ? QStringLiteral("frmMarketOrderBuy") : QStringLiteral("frmMarketOrderSell"),
                       tr("Market order filters"), MinWidthTwips, MinHeightTwips,
                       buy ? QStringLiteral("Buy orders: ") : QStringLiteral("Sell orders: "), mainWindow, walletType, parent)
    , ItemID(itemID)
    , m_buy(buy)
{
    // The base window owns the grid; this field only gives it the program's control name.
    fgrdMarketOrder = m_grid;
    m_grid->setObjectName(QStringLiteral("fgrdMarketOrder"));
    // The update looks the owners up by the account's user id.
    if (gobjApp && gobjApp->CurrentAPIKey)
        DefaultAccount = gobjApp->CurrentAPIKey->EVEUserID;

    // Each named filter pairs a combo with a field; CombosFill later finds the filter again by
    // comparing its value combo with cboItem, cboStation and the rest.
    AddNamedFilter(tr("&Item"), T + QStringLiteral("typeID"), "cboItem", cboItem, cboItem1);
    AddNamedFilter(tr("&Station"), T + QStringLiteral("stationID"), "cboStation", cboStation, cboStation1);
    AddNamedFilter(tr("S&olar system"), T + QStringLiteral("solarSystemID"), "cboSolarSystem", cboSolarSystem, cboSolarSystem1);
    AddNamedFilter(tr("Re&gion"), T + QStringLiteral("regionID"), "cboRegion", cboRegion, cboRegion1);
    AddNamedFilter(tr("Gro&up"), T + QStringLiteral("groupID"), "cboGroup", cboGroup, cboGroup1);
    AddNamedFilter(tr("Order s&tate"), T + QStringLiteral("orderState"), "cboState", cboState, cboState1, false);
    AddNamedFilter(tr("Wa&llet"), QStringLiteral("WalletID"), "cboWallet", cboWallet, cboWallet1, false);
    dtpDateIssue = AddDatePicker(tr("Issue &date from"), QStringLiteral("dtpDateIssue"));
    dtpDateValidThru = AddDatePicker(tr("Order v&alid thru"), QStringLiteral("dtpDateValidThru"));
    AddMergeCheck(tr("&Merge cells"));
    AddSubtotalCheck(tr("Disa&ble subtotals"));
    cmdUpdate = AddCommandButton(buy ? tr("Update orders &from API") : tr("Upda&te orders from API"),
                                 QStringLiteral("cmdUpdate"));
    // The lambda calls the member directly, so m_updateOrders, when set, takes effect through
    // cmdUpdate_Click and not through this connection.
    connect(cmdUpdate, &QPushButton::clicked, this, [this] { cmdUpdate_Click(); });
    // The companion downloader replaces the same orders: no update while it runs.
    cmdUpdate->setEnabled(!CompanionDownloaderRunning());
    // Without a main window the button keeps the state it was given when the window opened,
    // because no later change of the downloader reaches it.
    if (mainWindow)
        connect(mainWindow, &frmMDIMain::companionStateChanged, cmdUpdate,
                [this](bool running) { cmdUpdate->setEnabled(!running); });
    // The flood colour paints the part of the Volume cell that Display sets as cell.flood.
    m_grid->Model().SetFloodColor(SettingColor(gobjApp ? gobjApp->MOFloodVolume : 0xFFFFFF));
    buildPopup();
}

frmMarketOrder::~frmMarketOrder() = default;

// Caption: the buy or sell title, combined with "Personal" or "Corporation" by OwnerCaption.
QString frmMarketOrder::Caption() const
{
    return OwnerCaption(m_buy ? QStringLiteral("Market orders (Buy)") : QStringLiteral("Market orders (Sell)"),
                        QStringLiteral("Personal"), QStringLiteral("Corporation"));
}

QString frmMarketOrder::SelectionCondition() const
{
    // Every count, list, newest-date and grid query of the window goes through this condition, so
    // each window sees only its own kind of order.
    return cOwnerListWindow::SelectionCondition() + QStringLiteral(" AND ") + tv::model::MOBidCondition(m_buy);
}

void frmMarketOrder::loadTexts()
{
    // Loads the texts at most once. Without a connection it returns with nothing loaded, and the
    // next call (Display runs once per cell) tries again.
    if (m_textsLoaded || !con())
        return;
    cObjectDescription od(*con());
    m_stateTexts = od.GetTextMap(cObjectDescription::OrderState);
    m_rangeTexts = od.GetTextMap(cObjectDescription::OrderRange);
    m_textsLoaded = true;
}

// --- filters --------------------------------------------------------------------------------------

void frmMarketOrder::CombosFill()
{
    // The same tag goes to the trace and to MOFilterLists, so both name the buy or sell variant.
    const char* tag = m_buy ? "frmMarketOrderBuyHelper:MOBCombosFill->" : "frmMarketOrderSellHelper:MOSCombosFill->";
    Trace(tag);
    tv::db::Connection* c = con();
    if (!c)
        return;
    const tv::model::cMOFilterLists lists = tv::model::MOFilterLists(*c, SelectionCondition(), tag);
    const std::pair<QComboBox*, const std::vector<tv::model::cListValue>*> fills[] = {
        {cboItem, &lists.items},     {cboStation, &lists.stations}, {cboSolarSystem, &lists.solarSystems},
        {cboRegion, &lists.regions}, {cboGroup, &lists.groups},     {cboWallet, &lists.wallets},
    };
    // Only filters whose value combo is listed in fills get filled here; the state filter is
    // filled separately from the object descriptions.
    for (auto& p : m_filters)
        for (const auto& [combo, values] : fills)
            if (p->value == combo)
                FillValueCombo(*p, *values);
    loadTexts();
    cObjectDescription od(*c);
    std::vector<tv::model::cListValue> states;
    for (const auto& e : od.GetEntries(cObjectDescription::OrderState, true))
        states.push_back({e.value, e.text});
    // The state combo is filled with the order-state entries as value/text pairs, the same way as
    // the other filters.
    for (auto& p : m_filters)
        if (p->value == cboState)
            FillValueCombo(*p, states);
    // Active orders first; the item the window was opened for.
    if (const int i = cboState->findData(qint64(0)); i >= 0)
        cboState->setCurrentIndex(i);
    // ItemID is cleared even when the item is missing from the list, so a later refill or reset
    // never selects it again; for example, if itemID 34 has no orders, the combo keeps its default
    // and ItemID becomes 0.
    if (ItemID > 0) {
        if (const int i = cboItem->findData(qint64(ItemID)); i >= 0)
            cboItem->setCurrentIndex(i);
        ItemID = 0;
    }
}

// Lets the base reset all filters, then puts the item and state selections back unless the user
// pressed reset.
void frmMarketOrder::FilterSetup()
{
    Trace(m_buy ? "frmMarketOrderBuyHelper:MOBFilterSetup->" : "frmMarketOrderSellHelper:MOSFilterSetup->",
          FilterResetRunning());
    // While loading, the item and state chosen by CombosFill stay; "&Reset filter" resets them too.
    const int item = cboItem->currentIndex(), state = cboState->currentIndex();
    cListWindow::FilterSetup();
    if (!FilterResetRunning()) {
        cboItem->setCurrentIndex(item);
        cboState->setCurrentIndex(state);
    }
    // Valid-thru starts at the current moment, and the issue date starts 90 days before today at
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    dtpDateValidThru->setDateTime(now);
    dtpDateIssue->setDateTime(now.date().addDays(-90).startOfDay());
}

// NewestDate runs on the condition without date terms, so the newest end date seen is independent
// of the pickers' current values.
void frmMarketOrder::AddDateConditions(tv::model::cListQuery& q)
{
    // The valid-thru picker only ever moves back, to the newest order's end, so that this
    // step never hides an order.
    const QDateTime newest = NewestDate(q.WhereClauseWithoutDates(SelectionCondition()));
    // An invalid newest date, or one in year 1900 or earlier, leaves the picker unchanged. A
    // picker later than the newest end moves back to that end, so that order still passes the test
    // DateValidThru >= picker.
    if (newest.isValid() && newest.date().year() > 1900 && dtpDateValidThru->dateTime() > newest)
        dtpDateValidThru->setDateTime(newest);
    // Before the first fill, only orders whose end lies after the current moment are shown, and
    // there is no issue-date limit; after it, both pickers apply.
    if (m_usePickers) {
        q.AddDateFrom(QStringLiteral("DateValidThru"), dtpDateValidThru->dateTime());
        q.AddDateFrom(QStringLiteral("issuedDateTime"), dtpDateIssue->dateTime());
    } else {
        q.AddDateFrom(QStringLiteral("DateValidThru"), QDateTime::currentDateTime());
    }
}

QDateTime frmMarketOrder::NewestDate(const QString& condition)
{
    return cEVEMarketOrders(con()).GetNewestMODate(condition);
}

QString frmMarketOrder::NoRowsText() const
{
    return m_buy ? QStringLiteral("0 market buy orders found.") : QStringLiteral("0 market sell orders found.");
}

// --- fill ----------------------------------------------------------------------------------------

int frmMarketOrder::CountRows(const QString& condition)
{
    return cEVEMarketOrders(con()).GetEVEMarketOrdersCount(condition);
}

// SQLOrderBy is the sort clause the base window currently holds; fields and FROM come from the
// model helpers shared by buy and sell.
tv::db::Statement frmMarketOrder::GridQuery(const QString& condition)
{
    Trace(m_buy ? "frmMarketOrderBuyHelper:MOBGridFill->" : "frmMarketOrderSellHelper:MOSGridFill->", condition);
    return cEVEMarketOrders(con()).GetEVEMarketOrders(condition, SQLOrderBy, tv::model::MOGridFields(),
                                                      tv::model::MOGridFrom());
}

int frmMarketOrder::GridFill()
{
    // The flag switches even when the first fill returns no rows, so every later fill reads the
    // pickers.
    const int n = cListWindow::GridFill();
    // Only the fill of the load shows the orders valid from now on; later ones use the pickers.
    m_usePickers = true;
    return n;
}

QString frmMarketOrder::LoadingText(int count) const
{
    return QStringLiteral("Done loading %1 Market %2 orders, now populating the grid ...")
        .arg(count)
        .arg(m_buy ? QStringLiteral("buy") : QStringLiteral("sell"));
}

const std::vector<cListWindow::cColumn>& frmMarketOrder::Columns() const
{
    using A = GridAlign;
    using T = GridType;
    // The order must match the Col enum, because ColPos and CellInt address columns through those
    // ids. The list is built once and shared by both windows.
    static const std::vector<cColumn> columns = {
        {"Item", T::Text, A::LeftCenter},
        {"Vol. remain.", T::Integer, A::General, "#,##0"},
        {"Price", T::Currency, A::General, "#,##0.00"},
        {"Total", T::Currency, A::General, "#,##0.00"},
        {"Volume", T::Integer, A::General, "#,##0"},
        {"Escrow", T::Currency, A::General, "#,##0.00"},
        {"Station", T::Text},
        {"Issue date", T::Date, A::LeftCenter},
        {"Order valid thru", T::Date, A::LeftCenter},
        {"Order duration (days)", T::Integer, A::General, "#,##0"},
        {"Range", T::Integer, A::LeftCenter},
        {"State", T::Integer, A::LeftCenter},
        {"Character", T::Text},
        {"Wallet", T::Integer},
        {"Item ID", T::Integer},
        {"DB ID", T::Integer},
    };
    return columns;
}

bool frmMarketOrder::OutlineBar() const
{
    return gobjApp && gobjApp->MOOutline;
}

// The full flag is ignored. Total, remaining volume, escrow and volume are summed at levels -1 and
// 0; price is averaged at level 0 only.
void frmMarketOrder::AddSubtotals(bool)
{
    const QColor back = ActiveTitleBack(), text = ActiveTitleText();
    const QString money = QStringLiteral("#,##0.00"), count = QStringLiteral("#,##0");
    const int total = ColPos(ColTotal), rem = ColPos(ColVolRemaining), escrow = ColPos(ColEscrow),
              vol = ColPos(ColVolume), price = ColPos(ColPrice);
    for (int group : {-1, 0}) {
        m_grid->Subtotal(SubtotalFunc::Sum, group, total, money, back, text, true);
        m_grid->Subtotal(SubtotalFunc::Sum, group, rem, count, back, text, true);
        m_grid->Subtotal(SubtotalFunc::Sum, group, escrow, money, back, text, true);
        m_grid->Subtotal(SubtotalFunc::Sum, group, vol, count, back, text, true);
    }
    m_grid->Subtotal(SubtotalFunc::Average, 0, price, money, back, text, true);
}

const std::vector<tv::model::cSortOrder>& frmMarketOrder::SortOrders() const
{
    // The numbers 1 to 9 match the popup's sort entries "&1 - Item name" through "&9 - Order
    // state". Each sort breaks ties by type, station and volumes; Total sorts on price *
    // volRemaining, largest first.
    static const std::vector<tv::model::cSortOrder> orders = {
        {ColItem, 1, InitialOrderBy},
        {ColVolRemaining, 2, "ORDER BY volRemaining, typeName, stationName, volEntered"},
        {ColPrice, 3, "ORDER BY price DESC, typeName, stationName, volRemaining, volEntered"},
        {ColTotal, 4, "ORDER BY (price * volRemaining) DESC, typeName, stationName, volRemaining, volEntered"},
        {ColVolume, 5, "ORDER BY volEntered, typeName, stationName, volRemaining"},
        {ColStation, 6, "ORDER BY stationName, typeName, volRemaining, volEntered"},
        {ColIssued, 7, "ORDER BY issuedDateTime, typeName, stationName, volRemaining, volEntered"},
        {ColValidThru, 8, "ORDER BY DateValidThru, typeName, stationName, volRemaining, volEntered"},
        {ColState, 9, "ORDER BY orderState, typeName, stationName, volRemaining, volEntered"},
    };
    return orders;
}

// --- display ---------------------------------------------------------------------------------------

void frmMarketOrder::Display(tv::grid::CellDisplay& cell)
{
    // Called for every cell; loadTexts returns at once after its first successful load.
    loadTexts();
    const int state = int(CellInt(cell.row, ColState));
    // Only states 0 and 2 recolour the whole row (the active and expired colour settings); other
    // states keep the grid's background.
    if (gobjApp && (state == 0 || state == 2))
        cell.back = SettingColor(state == 0 ? gobjApp->MOBCActive : gobjApp->MOBCExpired);
    switch (cell.col) {
    case ColVolume: {
        const qint64 entered = CellInt(cell.row, ColVolume), left = CellInt(cell.row, ColVolRemaining);
        // Integer percent left. Entered 300 with 100 left gives 100*100/300 = 33; entered 0 gives
        // 0 instead of dividing by zero; the clamp keeps odd data within 0..100.
        cell.flood = entered > 0 ? int(std::clamp<qint64>(left * 100 / entered, 0, 100)) : 0;
        break;
    }
    case ColRange:
        // A range or state number with no description keeps the cell's own text.
        cell.text = m_rangeTexts.value(int(CellInt(cell.row, ColRange)), cell.text);
        break;
    case ColState:
        cell.text = m_stateTexts.value(state, cell.text);
        break;
    default:
        break;
    }
}

void frmMarketOrder::RowDoubleClicked(int row)
{
    // The DB ID column holds the record key that the record view is opened on.
    OpenRecordView(QStringLiteral("mvnav_tMarketOrders"), CellInt(row, ColDBID));
}

// --- commands ---------------------------------------------------------------------------------------

void frmMarketOrder::cmdUpdate_Click()
{
    // Failure text collects the reason; it stays empty on success, and the status messages below
    // depend on that.
    Trace(m_buy ? "frmMarketOrderBuy:cmdUpdate_Click->" : "frmMarketOrderSell:cmdUpdate_Click->");
    QString failure;
    {
        // The busy scope ends with this block, so the refill below runs after the busy state is
        // released.
        tv::ui::cBusyScope busy;
        ShowStatusText(QStringLiteral("Retrieving EVE API data ..."));
        // A replacement download takes precedence over everything below; when it returns false
        // without a reason, a general message is used.
        if (m_updateOrders) {
            if (!m_updateOrders(&failure) && failure.isEmpty())
                failure = QStringLiteral("The market orders could not be retrieved.");
        } else if (DefaultChar.EVECharID <= 0) {
            failure = QStringLiteral("A virtual character has no market orders of its own to retrieve.");
        } else if (gobjApp && gobjApp->DBVersion > 5 && con()) {
            // The owners are looked up by the account's user id set in the constructor; only the
            // first owner returned is used.
            const auto owners = LoadWalletOwners(*con(), DefaultAccount, DefaultChar.EVECharID);
            if (!owners || owners->isEmpty()) {
                failure = QStringLiteral("The market orders could not be retrieved: the character is not stored.");
            } else {
                cEVEMarketOrders mos(con());
                // Progress callback: only kind-1 counts reach the status bar, with English
                // grouping, so 1234 shows as "Processed market order #1,234".
                mos.MOCount = [](int kind, int n) {
                    if (kind == 1)
                        ShowStatusText(QStringLiteral("Processed market order #") + QLocale(QLocale::English).toString(n));
                };
                // WalletType 0 downloads the character's orders, any other value the
                // corporation's.
                const bool ok = WalletType == 0 ? mos.GetMarketOrdersCharXML(owners->first())
                                                : mos.GetMarketOrdersCorpXML(owners->first());
                failure = mos.LastFailure();
                if (!ok && failure.isEmpty())
                    failure = QStringLiteral("The market orders could not be retrieved: the account has no key for them.");
            }
        }
    }
    if (failure.isEmpty())
        ShowStatusText(QStringLiteral("Done retrieving data."));
    // Refilters with the current filters so the grid shows the freshly stored orders.
    cmdFilter_Click();
    // The fill clears the status text: what went wrong stays readable after it.
    if (!failure.isEmpty())
        ShowStatusText(failure);
}

// --- popup ---------------------------------------------------------------------------------------

void frmMarketOrder::buildPopup()
{
    cPopupLayout layout;
    layout.menuName = QStringLiteral("mnuMarketOrder");
    layout.prefix = QStringLiteral("mnuMO");
    // The popup's item commands act on the item ID of the clicked row.
    layout.itemOfRow = [this](int row) { return int(CellInt(row, ColItemID)); };
    // This popup offers the item's details, chart and market info, not the order windows.
    layout.hiddenItems = {QStringLiteral("BuyOrders"), QStringLiteral("SellOrders")};
    // The labels' numbers match the sort numbers in SortOrders.
    layout.sorts = {"&1 - Item name", "&2 - Volume remaining", "&3 - Price (Single item)", "&4 - Price (Total)",
                    "&5 - Volume",    "&6 - Station name",     "&7 - Issue date",           "&8 - Date valid thru",
                    "&9 - Order state"};
    BuildListPopup(layout);
}

// --- opening -----------------------------------------------------------------------------------------

frmMarketOrder* OpenMarketOrders(frmMDIMain* main, bool buy, int walletType, int itemID)
{
    // Both branches are cast to the common base so the conditional expression has one type.
    frmMarketOrder* w = buy ? static_cast<frmMarketOrder*>(new frmMarketOrderBuy(main, walletType, itemID))
                            : static_cast<frmMarketOrder*>(new frmMarketOrderSell(main, walletType, itemID));
    w->Load();
    // A window without rows is deleted before it is ever shown, and the row count text is cleared
    // so no stale count remains.
    if (w->EntryCount == 0) {
        delete w;
        if (main)
            main->SetRowCountText(QString());
        ShowStatusText(buy ? QStringLiteral("0 market buy orders found.") : QStringLiteral("0 market sell orders found."));
        return nullptr;
    }
    // Only a window with rows reaches the main window, together with its row count text.
    ShowChildWindow(main, w, w->RowCountText());
    return w;
}
