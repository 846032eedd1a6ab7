/*
 * The assets list window, built on the owner list window. The constructor registers the filters,
 * the two value choices and the two update buttons. The base class then drives loading and filling
 * through the overridden hooks: CombosFill, FilterSetup, CountRows, GridQuery, Columns,
 * SortOrders, AddSubtotals and Display. The value source and value type combos are passed to both
 * the row count and the grid query; when a combo has no selection, the application's settings are
 * used instead. Both update commands refresh the data and then refill the window. Set item price
 * stores a hand-entered price and patches the matching grid rows in place rather than reloading.
 * The texts for the value type, value source and set-by codes are read from the database once and
 * cached for Display.
 */
#include "ui/frmAssets.h"

#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "model/EsiAccount.h"
#include "model/Application.h"
#include "model/AssetList.h"
#include "model/CharSelection.h"
#include "model/EVEAPIKey.h"
#include "model/EVEAsset.h"
#include "model/EVEItemValue.h"
#include "model/ObjectDescription.h"
#include "model/WalletOwner.h"
#include "ui/CaptionText.h"
#include "ui/frmMDIMain.h"
#include "ui/frmProgress.h"
#include "ui/SmallWindowUtil.h"
#include "ui/grid/Grid.h"
#include "ui/grid/GridExport.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using tv::grid::GridAlign;
using tv::grid::GridType;
using tv::grid::SubtotalFunc;

namespace {

// The minimum window width and height handed to the base constructor, given in twips.
constexpr int MinWidthTwips = 14325;
constexpr int MinHeightTwips = 6960;
// The table prefix joined to each filter column, so T + "typeID" gives "mvnav_tAssets.typeID".
const QString T = QStringLiteral("mvnav_tAssets.");

// Returns null when there is no application object, so every database step below checks the result
// before dereferencing it.
tv::db::Connection* con()
{
    return gobjApp ? gobjApp->DBCon() : nullptr;
}

// Formats with English digit grouping whatever the system locale is, so 12345 becomes "12,345".
QString count(qint64 n)
{
    return QLocale(QLocale::English).toString(n);
}

} // namespace

frmAssets::frmAssets(frmMDIMain* mainWindow, int walletType, int itemID, QWidget* parent)
    : cOwnerListWindow(QStringLiteral("frmAssets"), tr("Assets filters"), MinWidthTwips, MinHeightTwips,
                       QStringLiteral("Assets: "), mainWindow, walletType, parent)
    , ItemID(itemID)
{
    // This is a second name for the base class grid pointer, not a separate grid.
    fgrdAssets = m_grid;
    // The update looks the owners up by the account's user id.
    if (gobjApp && gobjApp->CurrentAPIKey)
        DefaultAccount = gobjApp->CurrentAPIKey->EVEUserID;

    // Each named filter pairs a value combo (here cboItem) with a second combo (cboItem1) on the
    // given column. CombosFill later finds these filters again by comparing their value combo.
    AddNamedFilter(tr("&Item"), T + QStringLiteral("typeID"), "cboItem", cboItem, cboItem1);
    AddNamedFilter(tr("&Station"), T + QStringLiteral("stationID"), "cboStation", cboStation, cboStation1);
    AddNamedFilter(tr("S&olar system"), T + QStringLiteral("solarSystemID"), "cboSolarSystem", cboSolarSystem, cboSolarSystem1);
    AddNamedFilter(tr("Re&gion"), T + QStringLiteral("regionID"), "cboRegion", cboRegion, cboRegion1);
    AddNamedFilter(tr("Gro&up"), T + QStringLiteral("groupID"), "cboGroup", cboGroup, cboGroup1);
    // Every operator compares with the amount typed ("= 0" finds the unpriced items); an
    // empty box filters nothing.
    AddIskFilter(QStringLiteral("mvnav_tItemValue.ItemValue"), cboISK1, txtISK).emptyAmountSkips = true;
    // Starts empty, so the ISK filter is skipped until an amount is typed.
    txtISK->clear();
    // These two choices do not filter rows. valueSource() and valueType() read them for the count
    // and the grid query, which decides which price is shown.
    cboValueSource = AddChoice(tr("&Value source"), QStringLiteral("cboValueSource"));
    cboValueType = AddChoice(tr("Average t&ype"), QStringLiteral("cboValueType"));
    AddMergeCheck(tr("&Merge cells"));
    AddSubtotalCheck(tr("Disa&ble subtotals"));
    cmdUpdate = AddCommandButton(tr("Up&date assets from API"), QStringLiteral("cmdUpdate"));
    cmdUpdateValue = AddCommandButton(tr("Upd&ate item values"), QStringLiteral("cmdUpdateValue"));
    connect(cmdUpdate, &QPushButton::clicked, this, [this] { cmdUpdate_Click(); });
    connect(cmdUpdateValue, &QPushButton::clicked, this, [this] { cmdUpdateValue_Click(); });
    // The companion downloader writes the same tables: no update while it runs.
    const bool companion = CompanionDownloaderRunning();
    // Read once at construction. From then on, the main window's signal keeps both buttons in
    // step; without a main window, they keep this first state.
    cmdUpdate->setEnabled(!companion);
    cmdUpdateValue->setEnabled(!companion);
    if (mainWindow)
        connect(mainWindow, &frmMDIMain::companionStateChanged, this, [this](bool running) {
            cmdUpdate->setEnabled(!running);
            cmdUpdateValue->setEnabled(!running);
        });
    // The default price prompt. QInputDialog returns an empty string on cancel, and SetItemPrice
    // treats that as no change.
    m_askPrice = [this](const QString& title, const QString& prompt, const QString& value) {
        return QInputDialog::getText(this, title, prompt, QLineEdit::Normal, value);
    };
    buildPopup();
}

frmAssets::~frmAssets() = default;

QString frmAssets::Caption() const
{
    return OwnerCaption(QStringLiteral("Assets "), QStringLiteral("Assets (personal)"), QStringLiteral("Assets (corporation)"));
}

QString frmAssets::SelectionCondition() const
{
    // Prefixes the table name to the base condition text, so the base text must begin with a
    // column name for the result to be valid SQL.
    return QStringLiteral("mvnav_tAssets.") + cOwnerListWindow::SelectionCondition();
}

int frmAssets::valueSource() const
{
    // Uses the id stored in the selected entry. With no selection (index -1, for example before
    // CombosFill), it falls back to the application setting, or to 0 without an application
    // object.
    return cboValueSource->currentIndex() >= 0 ? cboValueSource->currentData().toInt()
                                               : (gobjApp ? gobjApp->ItemValueSource : 0);
}

int frmAssets::valueType() const
{
    // Same fallback as valueSource, with 3 as the last-resort type.
    return cboValueType->currentIndex() >= 0 ? cboValueType->currentData().toInt() : (gobjApp ? gobjApp->ItemValueType : 3);
}

void frmAssets::loadTexts()
{
    // Runs only once per window. Without a connection it returns without setting the flag, so the
    // next call tries again; meanwhile Display shows the raw codes.
    if (m_textsLoaded || !con())
        return;
    cObjectDescription od(*con());
    m_typeTexts = od.GetTextMap(cObjectDescription::ItemValueType);
    m_sourceTexts = od.GetTextMap(cObjectDescription::ItemValueSource);
    m_setByTexts = od.GetTextMap(cObjectDescription::ItemValueSetBy);
    m_textsLoaded = true;
}

// --- filters --------------------------------------------------------------------------------------

void frmAssets::CombosFill()
{
    constexpr const char* tag = "frmAssetsHelper:AssetsCombosFill->";
    Trace(tag);
    tv::db::Connection* c = con();
    if (!c)
        return;
    // One call builds all five lists, limited by this window's SelectionCondition. The trace tag
    // is passed along for its logging.
    const tv::model::cAssetFilterLists lists = tv::model::AssetFilterLists(*c, SelectionCondition(), tag);
    const std::pair<QComboBox*, const std::vector<tv::model::cListValue>*> fills[] = {
        {cboItem, &lists.items},     {cboStation, &lists.stations}, {cboSolarSystem, &lists.solarSystems},
        {cboRegion, &lists.regions}, {cboGroup, &lists.groups},
    };
    // Matches each registered filter to its list by its value combo. Filters whose value combo is
    // not in the table are left untouched.
    for (auto& p : m_filters)
        for (const auto& [combo, values] : fills)
            if (p->value == combo)
                FillValueCombo(*p, *values);
    // The preselected item applies only to the first fill. ItemID is cleared so that later refills
    // keep the user's choice. An id missing from the list leaves the combo as FillValueCombo set
    // it.
    if (ItemID > 0) {
        if (const int i = cboItem->findData(qint64(ItemID)); i >= 0)
            cboItem->setCurrentIndex(i);
        ItemID = 0;
    }
    cObjectDescription od(*c);
    // Rebuilds a choice combo and selects the application's setting, or entry 0 when the setting
    // is absent. On an empty combo, index 0 selects nothing, and the value getters then fall back.
    auto fillChoice = [&](QComboBox* combo, int group, int setting) {
        combo->clear();
        for (const auto& e : od.GetEntries(group, true))
            combo->addItem(e.text, e.value);
        const int i = combo->findData(setting);
        combo->setCurrentIndex(i >= 0 ? i : 0);
    };
    fillChoice(cboValueSource, cObjectDescription::ItemValueSource, gobjApp ? gobjApp->ItemValueSource : 0);
    fillChoice(cboValueType, cObjectDescription::ItemValueType, gobjApp ? gobjApp->ItemValueType : 3);
}

void frmAssets::FilterSetup()
{
    Trace("frmAssetsHelper:AssetsFilterSetup->", FilterResetRunning());
    // The base FilterSetup may change the item combo. The index is saved here and restored unless
    // a full reset is running, which keeps an item preselected through ItemID.
    const int item = cboItem->currentIndex();
    cListWindow::FilterSetup();
    if (FilterResetRunning()) {
        // On reset, both choices go to their first entry, not to the application settings that
        // CombosFill selected.
        cboValueSource->setCurrentIndex(cboValueSource->count() > 0 ? 0 : -1);
        cboValueType->setCurrentIndex(cboValueType->count() > 0 ? 0 : -1);
    } else {
        cboItem->setCurrentIndex(item);
    }
}

// --- fill ----------------------------------------------------------------------------------------

int frmAssets::CountRows(const QString& condition)
{
    // The count uses the same value source and type as GridQuery, so the announced and loaded row
    // counts agree. It is zero without a connection.
    return con() ? tv::model::AssetCount(*con(), condition, valueSource(), valueType()) : 0;
}

tv::db::Statement frmAssets::GridQuery(const QString& condition)
{
    Trace("frmAssetsHelper:AssetsGridFill->", condition);
    if (!con())
        return tv::db::Statement();
    // Returns an empty statement without a connection. Otherwise the sort comes from the base
    // class's current SQLOrderBy.
    return tv::model::AssetGridQuery(*con(), condition, SQLOrderBy, valueSource(), valueType());
}

QString frmAssets::LoadingText(int count) const
{
    return QStringLiteral("Done loading %1 assets, now populating the grid ...").arg(count);
}

const std::vector<cListWindow::cColumn>& frmAssets::Columns() const
{
    using A = GridAlign;
    using T = GridType;
    // The entries follow the Col enum one for one: 12 columns, with ColCount after them. The Value
    // type, Value source and Set by columns hold integer codes that Display replaces with text.
    static const std::vector<cColumn> columns = {
        {"Item", T::Text, A::LeftCenter},
        {"Region", T::Text},
        {"Quantity", T::Integer, A::General, "#,##0"},
        {"Price", T::Currency, A::General, "#,##0.00"},
        {"Total", T::Currency, A::General, "#,##0.00"},
        {"Location", T::Text},
        {"Value type", T::Integer, A::LeftCenter},
        {"Value source", T::Integer, A::LeftCenter},
        {"Date/Time", T::Date, A::RightCenter},
        {"Set by", T::Integer, A::LeftCenter},
        {"Item ID", T::Integer},
        {"DB ID", T::Integer},
    };
    return columns;
}

bool frmAssets::OutlineBar() const
{
    return gobjApp && gobjApp->AssetOutline;
}

void frmAssets::AddSubtotals(bool)
{
    // Subtotal rows use the active title bar colours, with separate number formats for money and
    // quantity.
    const QColor back = ActiveTitleBack(), text = ActiveTitleText();
    const QString money = QStringLiteral("#,##0.00"), qty = QStringLiteral("#,##0");
    const int total = ColPos(ColTotal), quantity = ColPos(ColQuantity), price = ColPos(ColPrice);
    // The total value and the quantity are summed at group levels -1, 0 and 1. The unit price only
    // gets an average at level 0, since a sum of unit prices would mean nothing. The full flag is
    // ignored.
    for (int group : {-1, 0, 1}) {
        m_grid->Subtotal(SubtotalFunc::Sum, group, total, money, back, text, true);
        m_grid->Subtotal(SubtotalFunc::Sum, group, quantity, qty, back, text, true);
    }
    m_grid->Subtotal(SubtotalFunc::Average, 0, price, money, back, text, true);
}

const std::vector<tv::model::cSortOrder>& frmAssets::SortOrders() const
{
    // Each entry ties a column to a popup sort number and an ORDER BY clause. Numbers 1 to 5 line
    // up with the five captions in buildPopup, so "&2 - Location" sorts through ColRegion.
    // ColLocation reuses the same clause with 0.
    static const std::vector<tv::model::cSortOrder> orders = {
        {ColItem, 1, InitialOrderBy},
        {ColRegion, 2, "ORDER BY regionName, stationName, typeName, quantity DESC"},
        {ColLocation, 0, "ORDER BY regionName, stationName, typeName, quantity DESC"},
        {ColQuantity, 3, "ORDER BY quantity DESC, typeName, regionName, stationName"},
        {ColTotal, 4, "ORDER BY (mvnav_tItemValue.ItemValue * quantity) DESC, typeName, regionName, stationName, quantity DESC"},
        {ColPrice, 5, "ORDER BY mvnav_tItemValue.ItemValue DESC, typeName, regionName, stationName, quantity DESC"},
    };
    return orders;
}

void frmAssets::Display(tv::grid::CellDisplay& cell)
{
    // Loads the code texts when the first cell is drawn; later calls return at once.
    loadTexts();
    const QHash<int, QString>* texts = cell.col == ColValueType     ? &m_typeTexts
                                       : cell.col == ColValueSource ? &m_sourceTexts
                                       : cell.col == ColSetBy       ? &m_setByTexts
                                                                    : nullptr;
    // Replaces an integer code with its stored text. A code that is not in the map keeps the
    // cell's own text.
    if (texts)
        cell.text = texts->value(int(CellInt(cell.row, cell.col)), cell.text);
}

void frmAssets::RowDoubleClicked(int row)
{
    // Opens the record view on the database row id kept in the hidden DB ID column.
    OpenRecordView(QStringLiteral("mvnav_tAssets"), CellInt(row, ColDBID));
}

// --- commands ---------------------------------------------------------------------------------------

void frmAssets::setBusy(bool busy)
{
    Busy = busy;
    // Disabling the whole window blocks the buttons, filters and grid while an update runs.
    setEnabled(!busy);
}

void frmAssets::cmdUpdate_Click()
{
    Trace("frmAssets:cmdUpdate_Click->");
    // Collects the error message so that it can be shown after the refill, which would otherwise
    // overwrite it.
    QString failure;
    {
        // The busy scope ends with this block, before the refill below.
        tv::ui::cBusyScope busy;
        ShowStatusText(QStringLiteral("Retrieving EVE API data ..."));
        setBusy(true);
        // When the test hook is set, it replaces the whole download. Otherwise, the path depends
        // on the character and the account.
        if (m_updateAssets) {
            if (!m_updateAssets(&failure) && failure.isEmpty())
                failure = QStringLiteral("The assets could not be retrieved.");
        } else if (DefaultChar.EVECharID <= 0) {
            // A character id of zero or less marks a virtual character, so nothing is fetched.
            failure = QStringLiteral("A virtual character has no assets of its own to retrieve.");
        } else if (con()) {
            // Owners are looked up by account and character, and only the first one is used.
            const auto owners = LoadWalletOwners(*con(), DefaultAccount, DefaultChar.EVECharID);
            if (!owners || owners->isEmpty()) {
                failure = QStringLiteral("The assets could not be retrieved: the character is not stored.");
            } else if (owners->first().Esi) {
                // ESI owners use the ESI download; the wallet type chooses personal or corporation
                // assets.
                const RetrievalKind kind = WalletType == 0 ? RetrievalKind::Personal : RetrievalKind::Corporation;
                if (!tv::model::EsiOwnerAssets(*con(), owners->first(), kind, failure) && failure.isEmpty())
                    failure = QStringLiteral("The assets could not be retrieved.");
            } else {
                // The XML key path. The ALCount callback reports progress, and only kind 1 counts
                // reach the status bar.
                cEVEAssets assets(con());
                assets.ALCount = [](int kind, int n) {
                    if (kind == 1)
                        ShowStatusText(QStringLiteral("Processed asset #") + count(n));
                };
                const bool ok = WalletType == 0 ? assets.GetAssetListCharXML(owners->first())
                                                : assets.GetAssetListCorpXML(owners->first());
                // The loader's own message is taken first. The generic text is used only when the
                // call failed without one.
                failure = assets.LastFailure();
                if (!ok && failure.isEmpty())
                    failure = QStringLiteral("The assets could not be retrieved: the account has no key for them.");
            }
        }
        // Reached on every path, since this block has no early return.
        setBusy(false);
    }
    if (failure.isEmpty())
        ShowStatusText(QStringLiteral("Done retrieving data."));
    // The order matters: the combos are rebuilt from the new data, then the filters are reset,
    // then the grid is filled.
    CombosFill();
    FilterSetup();
    cmdFilter_Click();
    // The fill clears the status text: what went wrong stays readable after it.
    if (!failure.isEmpty())
        ShowStatusText(failure);
}

void frmAssets::cmdUpdateValue_Click()
{
    Trace("frmAssets:cmdUpdateValue_Click->");
    // The progress window is parented to the main window when there is one, otherwise to this
    // window.
    frmProgress progress(QStringLiteral("Updating item values, source: Qor"),
                         MainWindow() ? static_cast<QWidget*>(MainWindow()) : this);
    setBusy(true);
    {
        tv::ui::cBusyScope busy;
        progress.SetText(QStringLiteral("Updating item values, source: Qor"),
                         QStringLiteral("Updating item values, source: Qor"));
        progress.ShowCentred();
        cEVEItemValues values(con());
        // The two sources run in turn. Each count goes to the status bar, so the second count
        // replaces the first.
        int n = values.CalculateIVFromQor(progress.Handler(), -1);
        ShowStatusText(QStringLiteral("Done. Updated ") + count(n) + QStringLiteral(" item values."));
        progress.SetText(QStringLiteral("Updating item values, source: EVE Central"),
                         QStringLiteral("Querying data from EVE Central, this might take a while ..."));
        n = values.CalculateIVFromEVECentral(progress.Handler(), -1);
        ShowStatusText(QStringLiteral("Done. Updated ") + count(n) + QStringLiteral(" item values."));
    }
    setBusy(false);
    // Read before cmdFilter_Click clears the status text. Without a main window it is empty, and
    // nothing is restored.
    const QString done = MainWindow() ? MainWindow()->StatusText() : QString();
    cmdFilter_Click();
    // The fill clears the status text; the count of the last source stays readable.
    if (!done.isEmpty())
        ShowStatusText(done);
    // Hidden only after the refill, so the progress window stays up while the grid reloads.
    progress.hide();
    setFocus();
}

void frmAssets::SetItemPrice()
{
    const int row = GridMouseRow;
    // Consumes the mouse row, so a later call without a new right-click does nothing.
    GridMouseRow = -1;
    if (!IsDataRow(row))
        return;
    const int typeID = int(CellInt(row, ColItemID));
    // Rows without a positive item id, or a missing prompt, leave nothing to do.
    if (typeID <= 0 || !m_askPrice)
        return;
    const QString answer = m_askPrice(QStringLiteral("Set item price"),
                                      QStringLiteral("Item price for ") + CellText(row, ColItem), QStringLiteral("0"));
    // An empty or blank answer counts as cancel.
    if (answer.trimmed().isEmpty())
        return;
    const std::optional<Money> price = cEVEItemValues::ReadPriceAnswer(answer);
    if (!price) {
        ShowStatusText(QStringLiteral("The price \"%1\" is not a number; nothing was changed.").arg(answer.trimmed()));
        return;
    }
    // Zero or negative prices are dropped without a message.
    if (*price <= Money())
        return;
    // The raw answer text is stored, while the grid below shows the parsed price.
    if (!cEVEItemValues(con()).SetPriceByHand(typeID, answer)) {
        ShowStatusText(QStringLiteral("The price could not be saved; see the application log."));
        return;
    }
    // Every row of the item shows the new price at once; the subtotals follow.
    m_grid->SetRedraw(false);
    const int price_ = ColPos(ColPrice), total = ColPos(ColTotal), setBy = ColPos(ColSetBy);
    // Row 0 is skipped as the header. Each data row of the same item gets the new price, price
    // times quantity as its total, and set-by code 1, which Display turns into text.
    for (int r = 1; r < m_grid->Rows(); ++r) {
        if (!IsDataRow(r) || CellInt(r, ColItemID) != typeID)
            continue;
        const qint64 quantity = CellInt(r, ColQuantity);
        m_grid->SetTextMatrix(r, price_, price->toString(4));
        m_grid->SetTextMatrix(r, total, (*price * quantity).toString(4));
        m_grid->SetTextMatrix(r, setBy, QStringLiteral("1"));
    }
    m_grid->SetRedraw(true);
    // Rebuilds the subtotals, passing true unless the "Disable subtotals" box exists and is
    // checked.
    ToggleSubTotals(!(chkToggleSubTotals && chkToggleSubTotals->isChecked()));
}

// --- popup ---------------------------------------------------------------------------------------

void frmAssets::buildPopup()
{
    cPopupLayout layout;
    layout.menuName = QStringLiteral("mnuAssetPopup");
    layout.prefix = QStringLiteral("mnuAP");
    // Tells the shared popup which item id belongs to a row, read from the hidden Item ID column.
    layout.itemOfRow = [this](int row) { return int(CellInt(row, ColItemID)); };
    // This popup has no item chart entry.
    layout.hiddenItems = {QStringLiteral("ItemChart")};
    layout.ownEntries = [this](QMenu* p) {
        AddPopupAction(p, QStringLiteral("mnuAPSetPrice"), tr("Set item &price"), [this] { SetItemPrice(); });
    };
    layout.sorts = {"&1 - Item name", "&2 - Location", "&3 - Quantity", "&4 - Price (Total)", "&5 - Price (Single item)"};
    BuildListPopup(layout);
}

void frmAssets::UpdatePopup()
{
    // "Set item price" is enabled only while the mouse is over a data row.
    PopupAction(QStringLiteral("mnuAPSetPrice"))->setEnabled(IsDataRow(GridMouseRow));
}

// --- opening -----------------------------------------------------------------------------------------

frmAssets* OpenAssets(frmMDIMain* main, int walletType, int itemID)
{
    // Load runs before showing, so the row count text passed to ShowChildWindow is already
    // current.
    auto* w = new frmAssets(main, walletType, itemID);
    w->Load();
    ShowChildWindow(main, w, w->RowCountText());
    return w;
}
