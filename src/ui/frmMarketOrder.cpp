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

constexpr int MinWidthTwips = 14325;
constexpr int MinHeightTwips = 6960;
const QString T = QStringLiteral("mvnav_tMarketOrders.");

tv::db::Connection* con()
{
    return gobjApp ? gobjApp->DBCon() : nullptr;
}

} // namespace

frmMarketOrder::frmMarketOrder(bool buy, frmMDIMain* mainWindow, int walletType, int itemID, QWidget* parent)
    : cListWindow(buy ? QStringLiteral("frmMarketOrderBuy") : QStringLiteral("frmMarketOrderSell"),
                  tr("Market order filters"), MinWidthTwips, MinHeightTwips,
                  buy ? QStringLiteral("Buy orders: ") : QStringLiteral("Sell orders: "), mainWindow, parent)
    , WalletType(walletType == 0 ? 0 : 1)
    , ItemID(itemID)
    , m_buy(buy)
{
    fgrdMarketOrder = m_grid;
    m_grid->setObjectName(QStringLiteral("fgrdMarketOrder"));
    if (gobjApp && gobjApp->CurrentChar)
        DefaultChar = *gobjApp->CurrentChar;
    if (gobjApp && gobjApp->CurrentAPIKey)
        DefaultAccount = gobjApp->CurrentAPIKey->EVEUserID;

    auto add = [this](const QString& label, const QString& column, QComboBox*& value, QComboBox*& op, bool editable,
                      const char* name) {
        cFilter& f = AddValueFilter(label, column, editable);
        value = f.value;
        op = f.op;
        value->setObjectName(QLatin1String(name));
        op->setObjectName(QLatin1String(name) + QStringLiteral("1"));
    };
    add(tr("&Item"), T + QStringLiteral("typeID"), cboItem, cboItem1, true, "cboItem");
    add(tr("&Station"), T + QStringLiteral("stationID"), cboStation, cboStation1, true, "cboStation");
    add(tr("S&olar system"), T + QStringLiteral("solarSystemID"), cboSolarSystem, cboSolarSystem1, true, "cboSolarSystem");
    add(tr("Re&gion"), T + QStringLiteral("regionID"), cboRegion, cboRegion1, true, "cboRegion");
    add(tr("Gro&up"), T + QStringLiteral("groupID"), cboGroup, cboGroup1, true, "cboGroup");
    add(tr("Order s&tate"), T + QStringLiteral("orderState"), cboState, cboState1, false, "cboState");
    add(tr("Wa&llet"), QStringLiteral("WalletID"), cboWallet, cboWallet1, false, "cboWallet");
    dtpDateIssue = AddDatePicker(tr("Issue &date from"), QStringLiteral("dtpDateIssue"));
    dtpDateValidThru = AddDatePicker(tr("Order v&alid thru"), QStringLiteral("dtpDateValidThru"));
    AddMergeCheck(tr("&Merge cells"));
    AddSubtotalCheck(tr("Disa&ble subtotals"));
    cmdUpdate = AddCommandButton(buy ? tr("Update orders &from API") : tr("Upda&te orders from API"),
                                 QStringLiteral("cmdUpdate"));
    connect(cmdUpdate, &QPushButton::clicked, this, [this] { cmdUpdate_Click(); });
    // The companion downloader replaces the same orders: no update while it runs.
    cmdUpdate->setEnabled(!CompanionDownloaderRunning());
    if (mainWindow)
        connect(mainWindow, &frmMDIMain::companionStateChanged, cmdUpdate,
                [this](bool running) { cmdUpdate->setEnabled(!running); });
    m_grid->Model().SetFloodColor(SettingColor(gobjApp ? gobjApp->MOFloodVolume : 0xFFFFFF));
    buildPopup();
}

frmMarketOrder::~frmMarketOrder() = default;

QString frmMarketOrder::Caption() const
{
    return tv::ui::JoinCaptionParts({DefaultChar.EVECharName, DefaultChar.EVECorpName,
                                     m_buy ? QStringLiteral("Market orders (Buy)") : QStringLiteral("Market orders (Sell)")})
           + QStringLiteral(" - ") + (WalletType == 0 ? QStringLiteral("Personal") : QStringLiteral("Corporation"));
}

QString frmMarketOrder::SelectionCondition() const
{
    return (WalletType == 0 ? WhereSQLChar(DefaultChar) : WhereSQLCorp(DefaultChar)) + QStringLiteral(" AND ")
           + tv::model::MOBidCondition(m_buy);
}

void frmMarketOrder::loadTexts()
{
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
    for (auto& p : m_filters)
        for (const auto& [combo, values] : fills)
            if (p->value == combo)
                FillValueCombo(*p, *values);
    loadTexts();
    cObjectDescription od(*c);
    std::vector<tv::model::cListValue> states;
    for (const auto& e : od.GetEntries(cObjectDescription::OrderState, true))
        states.push_back({e.value, e.text});
    for (auto& p : m_filters)
        if (p->value == cboState)
            FillValueCombo(*p, states);
    // Active orders first; the item the window was opened for.
    if (const int i = cboState->findData(qint64(0)); i >= 0)
        cboState->setCurrentIndex(i);
    if (ItemID > 0) {
        if (const int i = cboItem->findData(qint64(ItemID)); i >= 0)
            cboItem->setCurrentIndex(i);
        ItemID = 0;
    }
}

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
    const QDateTime now = QDateTime::currentDateTime();
    dtpDateValidThru->setDateTime(now);
    dtpDateIssue->setDateTime(QDateTime(now.date().addDays(-90), QTime(0, 0, 0)));
}

void frmMarketOrder::AddDateConditions(tv::model::cListQuery& q)
{
    // The valid-thru picker only ever moves back, to the newest order's end, so that this
    // step never hides an order.
    const QDateTime newest = NewestDate(q.WhereClauseWithoutDates(SelectionCondition()));
    if (newest.isValid() && newest.date().year() > 1900 && dtpDateValidThru->dateTime() > newest)
        dtpDateValidThru->setDateTime(newest);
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

tv::db::Statement frmMarketOrder::GridQuery(const QString& condition)
{
    Trace(m_buy ? "frmMarketOrderBuyHelper:MOBGridFill->" : "frmMarketOrderSellHelper:MOSGridFill->", condition);
    return cEVEMarketOrders(con()).GetEVEMarketOrders(condition, SQLOrderBy, tv::model::MOGridFields(),
                                                      tv::model::MOGridFrom());
}

int frmMarketOrder::GridFill()
{
    const int n = cListWindow::GridFill();
    // Only the fill of the load shows the orders valid from now on; later ones use the pickers.
    m_usePickers = true;
    return n;
}

std::vector<GridType> frmMarketOrder::ColumnTypes() const
{
    return {GridType::Text,    GridType::Integer, GridType::Currency, GridType::Currency, GridType::Integer,
            GridType::Currency, GridType::Text,   GridType::Date,     GridType::Date,     GridType::Integer,
            GridType::Integer, GridType::Integer, GridType::Text,     GridType::Integer,  GridType::Integer,
            GridType::Integer};
}

QString frmMarketOrder::LoadingText(int count) const
{
    return QStringLiteral("Done loading %1 Market %2 orders, now populating the grid ...")
        .arg(count)
        .arg(m_buy ? QStringLiteral("buy") : QStringLiteral("sell"));
}

void frmMarketOrder::GridSetup()
{
    Trace(m_buy ? "frmMarketOrderBuyHelper:MOBGridSetup->" : "frmMarketOrderSellHelper:MOSGridSetup->");
    tv::grid::cGridModel& m = m_grid->Model();
    m_grid->SetRedraw(false);
    if (m.Cols() != ColCount) {
        m.SetCols(ColCount);
        const auto types = ColumnTypes();
        for (int c = 0; c < ColCount; ++c)
            m.SetColDataType(c, types[size_t(c)]);
    }
    static const char* headers[ColCount] = {"Item", "Vol. remain.", "Price", "Total", "Volume", "Escrow", "Station",
                                            "Issue date", "Order valid thru", "Order duration (days)", "Range", "State",
                                            "Character", "Wallet", "Item ID", "DB ID"};
    for (int id = 0; id < ColCount; ++id) {
        const int c = ColPos(id);
        m.SetColHeader(c, QLatin1String(headers[id]));
        m.SetColAlignment(c, GridAlign::General);
    }
    for (int id : {ColVolRemaining, ColVolume, ColDuration})
        m.SetColFormat(ColPos(id), QStringLiteral("#,##0"));
    for (int id : {ColPrice, ColTotal, ColEscrow})
        m.SetColFormat(ColPos(id), QStringLiteral("#,##0.00"));
    for (int id : {ColItem, ColIssued, ColValidThru, ColRange, ColState})
        m.SetColAlignment(ColPos(id), GridAlign::LeftCenter);
    m_grid->SetOutlineBar(gobjApp && gobjApp->MOOutline);
    m_grid->SetRedraw(true);
}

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
    loadTexts();
    const int state = int(CellInt(cell.row, ColState));
    if (gobjApp && (state == 0 || state == 2))
        cell.back = SettingColor(state == 0 ? gobjApp->MOBCActive : gobjApp->MOBCExpired);
    switch (cell.col) {
    case ColVolume: {
        const qint64 entered = CellInt(cell.row, ColVolume), left = CellInt(cell.row, ColVolRemaining);
        cell.flood = entered > 0 ? int(std::clamp<qint64>(left * 100 / entered, 0, 100)) : 0;
        break;
    }
    case ColRange:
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
    OpenRecordView(QStringLiteral("mvnav_tMarketOrders"), CellInt(row, ColDBID));
}

// --- commands ---------------------------------------------------------------------------------------

void frmMarketOrder::cmdUpdate_Click()
{
    Trace(m_buy ? "frmMarketOrderBuy:cmdUpdate_Click->" : "frmMarketOrderSell:cmdUpdate_Click->");
    QString failure;
    {
        tv::ui::cBusyScope busy;
        ShowStatusText(QStringLiteral("Retrieving EVE API data ..."));
        if (m_updateOrders) {
            if (!m_updateOrders(&failure) && failure.isEmpty())
                failure = QStringLiteral("The market orders could not be retrieved.");
        } else if (DefaultChar.EVECharID <= 0) {
            failure = QStringLiteral("A virtual character has no market orders of its own to retrieve.");
        } else if (gobjApp && gobjApp->DBVersion > 5 && con()) {
            const auto owners = LoadWalletOwners(*con(), DefaultAccount, DefaultChar.EVECharID);
            if (!owners || owners->isEmpty()) {
                failure = QStringLiteral("The market orders could not be retrieved: the character is not stored.");
            } else {
                cEVEMarketOrders mos(con());
                mos.MOCount = [](int kind, int n) {
                    if (kind == 1)
                        ShowStatusText(QStringLiteral("Processed market order #") + QLocale(QLocale::English).toString(n));
                };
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
    cmdFilter_Click();
    // The fill clears the status text: what went wrong stays readable after it.
    if (!failure.isEmpty())
        ShowStatusText(failure);
}

// --- popup ---------------------------------------------------------------------------------------

void frmMarketOrder::buildPopup()
{
    QMenu* p = m_popup;
    p->setObjectName(QStringLiteral("mnuMarketOrder"));
    AddPopupAction(p, QStringLiteral("mnuMOCopy"), tr("Copy"), [this] { tv::grid::GridCopySelectionToClipboard(*m_grid); });
    p->addSeparator();
    AddItemPopupActions(p, QStringLiteral("mnuMO"), [this](int row) { return int(CellInt(row, ColItemID)); });
    // This popup offers the item's details, chart and market info, not the order windows.
    PopupAction(QStringLiteral("mnuMOBuyOrders"))->setVisible(false);
    PopupAction(QStringLiteral("mnuMOSellOrders"))->setVisible(false);
    p->addSeparator();
    AddPopupAction(p, QStringLiteral("mnuMOExpandAll"), tr("E&xpand all"), [this] { m_grid->Outline(-1); });
    AddPopupAction(p, QStringLiteral("mnuMOCollapseAll"), tr("&Collapse all"), [this] { m_grid->Outline(0); });
    p->addSeparator();
    AddPopupAction(p, QStringLiteral("mnuMOSaveGrid"), tr("Save grid"), [this] { tv::grid::SaveGridToFile(*m_grid, this); });
    QMenu* sort = new QMenu(tr("S&ort by ..."), p);
    sort->setObjectName(QStringLiteral("mnuMOSort"));
    p->addMenu(sort);
    const char* sorts[] = {"&1 - Item name", "&2 - Volume remaining", "&3 - Price (Single item)", "&4 - Price (Total)",
                           "&5 - Volume",    "&6 - Station name",     "&7 - Issue date",           "&8 - Date valid thru",
                           "&9 - Order state"};
    for (int i = 0; i < 9; ++i)
        AddPopupAction(sort, QStringLiteral("mnuMOSort%1").arg(i + 1), tr(sorts[i]), [this, i] {
            SQLOrderBy = SortMenuClause(i + 1);
            cmdFilter_Click();
        });
}

void frmMarketOrder::UpdatePopup()
{
    const bool outline = gobjApp && gobjApp->MOOutline;
    PopupAction(QStringLiteral("mnuMOExpandAll"))->setEnabled(outline);
    PopupAction(QStringLiteral("mnuMOCollapseAll"))->setEnabled(outline);
}

// --- opening -----------------------------------------------------------------------------------------

frmMarketOrder* OpenMarketOrders(frmMDIMain* main, bool buy, int walletType, int itemID)
{
    frmMarketOrder* w = buy ? static_cast<frmMarketOrder*>(new frmMarketOrderBuy(main, walletType, itemID))
                            : static_cast<frmMarketOrder*>(new frmMarketOrderSell(main, walletType, itemID));
    w->Load();
    if (w->EntryCount == 0) {
        delete w;
        if (main)
            main->SetRowCountText(QString());
        ShowStatusText(buy ? QStringLiteral("0 market buy orders found.") : QStringLiteral("0 market sell orders found."));
        return nullptr;
    }
    if (main) {
        main->AddChild(w);
        main->SetRowCountText(w->RowCountText());
    } else {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
    return w;
}
