/*
 * Supplies the transaction-specific parts that the cOwnerListWindow base calls into: the filter
 * controls and their columns, the value lists, the count and grid queries, the column layout,
 * subtotals, sort orders, cell display, tool tips and the row popup. The constructor registers the
 * filters and builds the popup, and OpenWalletTransactions then loads the window and shows it.
 * Single-row actions turn the grid row into its database id through rowDBID, change the record
 * through cEVEWalletTransaction and call Refill so the grid matches the table again. The Show
 * ignored check feeds both queries through ignoreFlag and decides which ignore entries the popup
 * enables.
 */
#include "ui/frmWalletTransaction.h"

#include "core/AppLog.h"
#include "model/Application.h"
#include "core/UserInterface.h"
#include "db/Database.h"
#include "model/CharSelection.h"
#include "model/EVEAPIKey.h"
#include "model/EVEWalletTransaction.h"
#include "model/EVEWalletTransactions.h"
#include "model/ObjectDescription.h"
#include "model/WalletTransactionList.h"
#include "ui/CaptionText.h"
#include "ui/frmDBRecord.h"
#include "ui/frmMDIMain.h"
#include "ui/NumInput.h"
#include "ui/SmallWindowUtil.h"
#include "ui/grid/Grid.h"
#include "ui/grid/GridExport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRadioButton>

using tv::grid::GridAlign;
using tv::grid::GridType;
using tv::grid::SubtotalFunc;
using tv::model::WTValueList;

namespace {

// Passed to the cOwnerListWindow constructor together with MinHeightTwips.
constexpr int MinWidthTwips = 14325;

// Price and total sort by the signed amounts the columns show (purchases negative, fees
// taken off), highest first.
constexpr const char* PriceOrderBy = "ORDER BY SignedPrice DESC, typeName, clientName, quantity, transactionDateTime DESC";
constexpr const char* TotalOrderBy = "ORDER BY Total DESC, typeName, clientName, quantity, transactionDateTime DESC";
constexpr int MinHeightTwips = 6960;

// Null when there is no application object. CombosFill stops on null, while the other callers hand
// the result straight to the model classes.
tv::db::Connection* con()
{
    return gobjApp ? gobjApp->DBCon() : nullptr;
}

} // namespace

frmWalletTransaction::frmWalletTransaction(frmMDIMain* mainWindow, int walletType, QWidget* parent)
    : cOwnerListWindow(QStringLiteral("frmWalletTransaction"), tr("Wallet transaction filters"), MinWidthTwips,
                       MinHeightTwips, QStringLiteral("Transactions: "), mainWindow, walletType, parent)
{
    // The base owns the grid; this member only gives it the form's own name for outside callers.
    fgrdWalletTransaction = m_grid;

    // Item, station, solar system, region and group filters name their column with this view
    // prefix; client, vendor, wallet, type and "for" use bare column names.
    const QString T = QStringLiteral("mvnav_tWalletTransactions.");
    AddNamedFilter(tr("&Item"), T + QStringLiteral("typeID"), "cboItem", cboItem, cboItem1);
    AddNamedFilter(tr("&Client"), QStringLiteral("clientID"), "cboClient", cboClient, cboClient1);
    AddNamedFilter(tr("&Station"), T + QStringLiteral("stationID"), "cboStation", cboStation, cboStation1);
    AddNamedFilter(tr("S&olar system"), T + QStringLiteral("solarSystemID"), "cboSolarSystem", cboSolarSystem, cboSolarSystem1);
    AddNamedFilter(tr("Re&gion"), T + QStringLiteral("regionID"), "cboRegion", cboRegion, cboRegion1);
    AddNamedFilter(tr("Gro&up"), T + QStringLiteral("groupID"), "cboGroup", cboGroup, cboGroup1);
    // Of what AddIskFilter returns, only the amount input is kept, as txtISKAmount.
    txtISKAmount = AddIskFilter(QStringLiteral("price"), cboISK1, txtISK).amountInput;
    AddNamedFilter(tr("&Vendor"), QStringLiteral("characterID"), "cboVendor", cboVendor, cboVendor1);
    AddNamedFilter(tr("Wa&llet"), QStringLiteral("WalletID"), "cboWallet", cboWallet, cboWallet1, false);
    AddNamedFilter(tr("&Transaction type"), QStringLiteral("transactionType"), "cboTransType", cboTransType, cboTransType1, false);
    AddNamedFilter(tr("Tra&nsaction for"), QStringLiteral("transactionFor"), "cboTransFor", cboTransFor, cboTransFor1, false);
    AddDateRange(QStringLiteral("transactionDateTime"), tr("&Date from"), tr("D&ate to"));
    AddMergeCheck(tr("&Merge cells"));
    AddSubtotalCheck(tr("Disa&ble subtotals"));
    // Its state feeds ignoreFlag, which both CountRows and GridQuery use, and it decides which
    // entries UpdatePopup enables.
    chkShowIgnored = AddCheck(tr("S&how ignored"));
    chkShowIgnored->setObjectName(QStringLiteral("chkShowIgnored"));
    // The popup is built once here; UpdatePopup later only toggles its four ignore entries.
    buildPopup();
}

frmWalletTransaction::~frmWalletTransaction() = default;

QString frmWalletTransaction::Caption() const
{
    return OwnerCaption(QStringLiteral("Wallet transactions "));
}

int frmWalletTransaction::ignoreFlag() const
{
    // 1 when ignored rows are to be shown, otherwise 0 (also when the check does not exist yet).
    return chkShowIgnored && chkShowIgnored->isChecked() ? 1 : 0;
}

// --- filter value lists -----------------------------------------------------------------------------------

void frmWalletTransaction::CombosFill()
{
    Trace("frmWalletTransactionHelper:WTCombosFill->");
    // With no connection every list stays as it was and the status text is not touched.
    tv::db::Connection* c = con();
    if (!c)
        return;
    // One pass over the rows gives every list; the status shows each list as it is filled.
    FillTransactionCombos(*c, {
        {cboItem, WTValueList::Items, "Populating items ..."},
        {cboClient, WTValueList::Clients, "Populating clients ..."},
        {cboStation, WTValueList::Stations, "Populating stations ..."},
        {cboSolarSystem, WTValueList::SolarSystems, "Populating solar systems ..."},
        {cboRegion, WTValueList::Regions, "Populating regions ..."},
        {cboGroup, WTValueList::Groups, "Populating groups ..."},
        {cboVendor, WTValueList::Vendors, "Populating vendors ..."},
        {cboWallet, WTValueList::Wallets, nullptr},
    });
    // The same helper fills both code combos; the flag picks the transaction-for codes (true) or
    // the transaction types (false).
    FillTransactionCodeCombo(*c, cboTransType, false);
    FillTransactionCodeCombo(*c, cboTransFor, true);
    // Clears the last "Populating ..." text.
    ShowStatusText(QString());
}

// --- fill -----------------------------------------------------------------------------------------

QDateTime frmWalletTransaction::NewestDate(const QString& condition)
{
    // Ignored rows do not hold the start back.
    return cEVEWalletTransactions(con()).GetNewestWTDate(condition, 0);
}

int frmWalletTransaction::CountRows(const QString& condition)
{
    // Uses the same condition and ignore flag as GridQuery, so the count matches the rows the grid
    // then loads.
    return cEVEWalletTransactions(con()).GetEVEWalletTransactionsCount(condition, ignoreFlag());
}

tv::db::Statement frmWalletTransaction::GridQuery(const QString& condition)
{
    Trace("frmWalletTransactionHelper:WTGridFill->", condition);
    // Total is rebuilt on every query from the two fee settings and the character's
    // SLBrokerRelations and SLAccounting. A change to any of them shows on the next fill without
    // reopening the window.
    const bool broker = gobjApp && gobjApp->WTSubstractBrokerFees;
    const bool tax = gobjApp && gobjApp->WTSubstractSalesTax;
    const QString total = tv::model::WTTotalExpression(broker, tax, DefaultChar.SLBrokerRelations, DefaultChar.SLAccounting);
    // SQLOrderBy is the base's current ordering; it starts from DefaultOrderBy and the sort
    // entries replace it.
    return cEVEWalletTransactions(con()).GetEVEWalletTransactions(condition, SQLOrderBy, tv::model::WTGridFields(total),
                                                                  tv::model::WTGridFrom(), ignoreFlag());
}

QString frmWalletTransaction::LoadingText(int count) const
{
    return QStringLiteral("Done loading %1 Wallet transactions, now populating the grid ...").arg(count);
}

// 14 entries, one per Col value before ColCount and in the same order, because cells are read by
// Col id. Each entry gives the header, the type, an optional alignment and an optional number
// format.
const std::vector<cListWindow::cColumn>& frmWalletTransaction::Columns() const
{
    using A = GridAlign;
    using T = GridType;
    static const std::vector<cColumn> columns = {
        {"Item", T::Text, A::LeftCenter},
        {"Client", T::Text},
        {"Quantity", T::Integer, A::RightCenter, "#,##0"},
        {"Price", T::Currency, A::RightCenter, "#,##0.00"},
        {"Total", T::Currency, A::RightCenter, "#,##0.00"},
        {"Station", T::Text},
        {"Date/Time", T::Date},
        {"Vendor", T::Text},
        {"For", T::Integer, A::LeftCenter},
        {"Type", T::Integer},
        {"Wallet", T::Integer},
        {"Item ID", T::Integer},
        {"Ignored", T::Integer},
        {"DB ID", T::Integer},
    };
    return columns;
}

bool frmWalletTransaction::OutlineBar() const
{
    // Off when there is no application object.
    return gobjApp && gobjApp->WTOutline;
}

// --- subtotals and sorting -----------------------------------------------------------------------

void frmWalletTransaction::AddSubtotals(bool clientQuantity)
{
    // Groups follow the grid positions (a column dragged to the front is grouped on); the
    // summed columns are found wherever they are now.
    const int qty = ColPos(ColQuantity), price = ColPos(ColPrice), total = ColPos(ColTotal);
    const QString money = QStringLiteral("#,##0.00"), count = QStringLiteral("#,##0");
    const QColor ActiveBack = ActiveTitle().back, ActiveText = ActiveTitle().text;
    const QColor InactiveBack = InactiveTitle().back, InactiveText = InactiveTitle().text;
    // The total sum at level -1 is added unconditionally; the client level (1) is added only when
    // WTSubtotalOnCustomer is set.
    m_grid->Subtotal(SubtotalFunc::Sum, -1, total, money, ActiveBack, ActiveText, true);
    if (gobjApp && gobjApp->WTSubtotalOnCustomer) {
        // The client quantity sum is added only when the caller asks for it. Client rows use the
        // inactive title colours to set them apart from item rows.
        if (clientQuantity)
            m_grid->Subtotal(SubtotalFunc::Sum, 1, qty, count, ActiveBack, ActiveText, true);
        m_grid->Subtotal(SubtotalFunc::Sum, 1, total, money, InactiveBack, InactiveText, true);
    }
    m_grid->Subtotal(SubtotalFunc::Sum, -1, qty, count, ActiveBack, ActiveText, true);
    m_grid->Subtotal(SubtotalFunc::Sum, 0, total, money, ActiveBack, ActiveText, true);
    m_grid->Subtotal(SubtotalFunc::Sum, 0, qty, count, ActiveBack, ActiveText, true);
    // The item's price is its total over its quantity, so that quantity x price = total.
    m_grid->SubtotalQuotient(0, price, total, qty, money, ActiveBack, ActiveText, true);
}

void frmWalletTransaction::fgrdWalletTransaction_AfterMoveColumn(int, int)
{
    // After a move the grouped and summed columns sit at new positions, so all subtotals are
    // rebuilt with the client quantity sum; the move's arguments are not needed.
    RebuildSubtotals(true);
}

const std::vector<tv::model::cSortOrder>& frmWalletTransaction::SortOrders() const
{
    // Column 6 sorts newest first; the seventh "Sort by" item goes back to the initial order.
    static const std::vector<tv::model::cSortOrder> orders = {
        {ColItem, 1, "ORDER BY typeName, clientName, price, quantity, transactionDateTime DESC"},
        {ColClient, 2, "ORDER BY clientName, typeName, price, quantity, transactionDateTime DESC"},
        {ColQuantity, 3, "ORDER BY quantity, typeName, clientName, transactionDateTime DESC"},
        {ColPrice, 4, PriceOrderBy},
        {ColTotal, 5, TotalOrderBy},
        {ColStation, 6, "ORDER BY staStations.stationName, typeName, clientName, quantity, transactionDateTime DESC"},
        {ColDateTime, 0, "ORDER BY transactionDateTime DESC, typeName, clientName, price, quantity"},
        {-1, 7, InitialOrderBy},
    };
    // Each entry holds a column id, a sort index and the ORDER BY clause. The table is built once
    // and returned by reference.
    return orders;
}

// --- display, tool tip, double click ----------------------------------------------------------

void frmWalletTransaction::Display(tv::grid::CellDisplay& cell)
{
    // The type and "for" codes are read from the row's own code columns for every cell. That way
    // the amount colours and the corporation background follow the row, whichever column is being
    // drawn.
    const int type = int(CellInt(cell.row, ColType));
    const int forCode = int(CellInt(cell.row, ColFor));
    switch (cell.col) {
    case ColFor:
        // Code 1 shows Personal; every other code shows Corporation.
        cell.text = forCode == 1 ? QStringLiteral("Personal") : QStringLiteral("Corporation");
        break;
    case ColType:
        // Code 2 shows Buy; every other code shows Sell.
        cell.text = type == 2 ? QStringLiteral("Buy") : QStringLiteral("Sell");
        break;
    case ColIgnored:
        cell.text = CellInt(cell.row, ColIgnored) == 1 ? QStringLiteral("Yes") : QStringLiteral("No");
        break;
    case ColPrice:
    case ColTotal:
        // With the setting on, purchases draw red and sales blue, in both the price and the total
        // column.
        if (gobjApp && gobjApp->WTColorAmounts)
            cell.fore = type == 2 ? QColor(Qt::red) : QColor(Qt::blue);
        break;
    default:
        break;
    }
    // In a personal-wallet window (WalletType 0), every cell of a row not made for the character
    // gets the WTBCCorporation background.
    if (forCode != 1 && WalletType == 0 && gobjApp)
        cell.back = SettingColor(gobjApp->WTBCCorporation);
}

QString frmWalletTransaction::ToolTipFor(int row, int colId)
{
    if (colId != ColPrice && colId != ColTotal)
        return QString();
    // Header and subtotal rows give -1 here, so they never show a tip.
    const qint64 id = rowDBID(row);
    if (id <= 0)
        return QString();
    // One load per row while the mouse stays on it.
    if (property("tipId").toLongLong() != id) {
        cEVEWalletTransaction t(con());
        QString tip;
        // The tip stays empty when the load fails or the sales tax is not above zero; this empty
        // result is cached too.
        if (t.Load(id) && t.SalesTax > Money())
            tip = QStringLiteral("Sales tax: ") + t.SalesTax.format(2);
        setProperty("tipId", id);
        setProperty("tipText", tip);
    }
    return property("tipText").toString();
}

void frmWalletTransaction::RowDoubleClicked(int row)
{
    // Header and subtotal rows pass -1 as the record id.
    OpenRecordView(QStringLiteral("mvnav_tWalletTransactions"), rowDBID(row));
}

qint64 frmWalletTransaction::rowDBID(int row) const
{
    // Only data rows carry a record id; every caller treats a value of 0 or below as "no record".
    return IsDataRow(row) ? CellInt(row, ColDBID) : -1;
}

// --- popup -----------------------------------------------------------------------------------------

void frmWalletTransaction::buildPopup()
{
    cPopupLayout layout;
    layout.menuName = QStringLiteral("mnuWalletPopup");
    layout.prefix = QStringLiteral("mnuWP");
    // The popup's item comes from the hidden item id column, not from the item's name.
    layout.itemOfRow = [this](int row) { return int(CellInt(row, ColItemID)); };
    layout.ownEntries = [this](QMenu* p) {
        AddPopupAction(p, QStringLiteral("mnuWPDelete"), tr("&Delete this transaction"), [this] { deleteOne(); });
        AddPopupAction(p, QStringLiteral("mnuWPDeleteAll"), tr("Delete &all transactions in grid"), [this] {
            // Each id goes through cEVEWalletTransaction::Delete; the bool it returns is what
            // forAllRows' action reports.
            forAllRows(QStringLiteral("Delete all %1 transactions in the grid?\r\n\r\nThis cannot be undone."),
                       QStringLiteral("Deleting entry #"), [](qint64 id) { return cEVEWalletTransaction(con()).Delete(id); });
        });
        p->addSeparator();
        AddPopupAction(p, QStringLiteral("mnuWPIgnore"), tr("Mark as ignored"), [this] { ignoreOne(1); });
        AddPopupAction(p, QStringLiteral("mnuWPIgnoreAll"), tr("Mark all as ignored"), [this] {
            forAllRows(QStringLiteral("Mark all %1 transactions in the grid as ignored?"), QStringLiteral("Ignoring entry #"),
                       [](qint64 id) { return cEVEWalletTransaction(con()).SetIgnore(id, 1); });
        });
        AddPopupAction(p, QStringLiteral("mnuWPUnignore"), tr("Mark as not ignored"), [this] { ignoreOne(0); });
        AddPopupAction(p, QStringLiteral("mnuWPUnignoreAll"), tr("Mark all as not ignored"), [this] {
            forAllRows(QStringLiteral("Mark all %1 transactions in the grid as not ignored?"),
                       QStringLiteral("Marking as not ignored #"),
                       [](qint64 id) { return cEVEWalletTransaction(con()).SetIgnore(id, 0); });
        });
    };
    // Seven labels, shown in this order in the "Sort by" part of the popup.
    layout.sorts = {"&1 - Item name",     "&2 - Client",        "&3 - Quantity", "&4 - Price (Single Item)",
                    "&5 - Price (Total)", "&6 - Station Name", "&7 - Transaction date/time"};
    BuildListPopup(layout);
}

void frmWalletTransaction::UpdatePopup()
{
    // With ignored rows shown, only the "not ignored" entries are enabled; otherwise only the
    // "ignored" entries.
    const bool ignored = chkShowIgnored->isChecked();
    PopupAction(QStringLiteral("mnuWPIgnore"))->setEnabled(!ignored);
    PopupAction(QStringLiteral("mnuWPIgnoreAll"))->setEnabled(!ignored);
    PopupAction(QStringLiteral("mnuWPUnignore"))->setEnabled(ignored);
    PopupAction(QStringLiteral("mnuWPUnignoreAll"))->setEnabled(ignored);
}

void frmWalletTransaction::deleteOne()
{
    // Acts on the row held in GridMouseRow; header and subtotal rows end the call here.
    const qint64 id = rowDBID(GridMouseRow);
    if (id <= 0)
        return;
    const QString text = QStringLiteral("Delete this transaction (%1, %2)?")
                             .arg(CellText(GridMouseRow, ColItem), CellText(GridMouseRow, ColDateTime));
    // No is the default button, and any answer other than Yes cancels the delete.
    if (Ui().MsgBox(text, IUserInterface::Icon::Question, IUserInterface::Buttons::YesNo, QStringLiteral("Please confirm"),
                    IUserInterface::No)
        != IUserInterface::Yes)
        return;
    cEVEWalletTransaction(con()).Delete(id);
    // Reloads the grid so that the row disappears and the subtotals are summed again.
    Refill();
}

void frmWalletTransaction::ignoreOne(int value)
{
    const qint64 id = rowDBID(GridMouseRow);
    if (id <= 0)
        return;
    // 1 marks the row ignored and 0 clears the mark. With Show ignored off, a newly ignored row
    // drops out on the Refill.
    cEVEWalletTransaction(con()).SetIgnore(id, value);
    Refill();
}

void frmWalletTransaction::forAllRows(const QString& question, const QString& progress,
                                      const std::function<bool(qint64)>& action)
{
    // rowDBID gives -1 for header and subtotal rows; the fixed text is the message shown on
    // failure.
    ForAllDataRows(question, progress, QStringLiteral("The transactions could not be changed; see the application log."),
                   [this](int row) { return rowDBID(row); }, action);
}

// --- opening -----------------------------------------------------------------------------------------

frmWalletTransaction* OpenWalletTransactions(frmMDIMain* main, int walletType)
{
    auto* w = new frmWalletTransaction(main, walletType);
    // Loads before showing, so ShowChildWindow already gets the row count text of the filled grid.
    w->Load();
    ShowChildWindow(main, w, w->RowCountText());
    return w;
}
