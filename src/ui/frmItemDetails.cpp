/*
 * Builds the "Item details" window, with two tabs: a report grid of per-period figures for one
 * item (or all items) under solar system and region filters, and the buy and sell price histories
 * side by side. The constructor builds the widgets, fills the combos, resets the filters and
 * clears the report, then selects the given item if it is in the list. Picking an item, changing a
 * filter or resetting the filter runs ItemDetailsFillGrid. It joins the filter to the wallet
 * scope, asks ItemDetailsReport for the figures, lays them out in the report grid, and passes the
 * same condition on to fillHistory. The copy and export commands follow whichever tab is current.
 */
#include "ui/frmItemDetails.h"

#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "model/Application.h"
#include "model/CharSelection.h"
#include "model/EVEAPIKey.h"
#include "model/EVEWalletTransactions.h"
#include "model/FeeEstimate.h"
#include "model/ListQuery.h"
#include "model/WalletTransactionList.h"
#include "ui/CaptionText.h"
#include "ui/frmMDIMain.h"
#include "ui/SmallWindowUtil.h"
#include "ui/grid/Grid.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

using tv::grid::GridAlign;
using tv::grid::GridType;
using tv::model::cItemDetailsRow;

namespace {

// Minimum window size in twips; tv::ui::Twips turns it into pixels for this widget.
constexpr int MinWidthTwips = 9000;
constexpr int MinHeightTwips = 6000;

// Title bar colours (active: the item row and the history titles; inactive: the periods).
const QColor ActiveBack(153, 180, 209), ActiveText(0, 0, 0);
const QColor InactiveBack(191, 205, 219), InactiveText(67, 78, 84);
const QColor SeparatorBack(238, 238, 238);
// Used only on report rows with signColour: below zero is red, anything else black.
const QColor NegativeText(255, 0, 0), PositiveText(0, 0, 0);

// Index p is the period index used by row.text(p), row.values[p] and m_report.transactions[p], and
// is shown in report column p + 1.
const char* const PeriodCaptions[3] = {"All time", "Last month (30 days)", "Last week (7 days)"};

// Null when there is no application object; ItemDetailsCombosFill stops early on null, and the
// other callers pass it on as it is.
tv::db::Connection* con()
{
    return gobjApp ? gobjApp->DBCon() : nullptr;
}

// The application object is itself a cWalletSettings; without it a default-built static stands in,
// so callers always get a reference.
const cWalletSettings& walletSettings()
{
    static const cWalletSettings none{};
    return gobjApp ? static_cast<const cWalletSettings&>(*gobjApp) : none;
}

// Its current text, "=" or "<>", goes to cListQuery::AddValue as the comparison for the paired
// value combo.
QComboBox* operatorCombo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems({QStringLiteral("="), QStringLiteral("<>")});
    return c;
}

// autoFillBackground is needed so the palette's Window colour is actually painted behind the text.
QLabel* titleLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, ActiveBack);
    p.setColor(QPalette::WindowText, ActiveText);
    l->setPalette(p);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setMargin(2);
    return l;
}

} // namespace

// Any nonzero walletType becomes 1 (corporation); for example, 2 becomes 1 and 0 stays personal.
frmItemDetails::frmItemDetails(frmMDIMain* mainWindow, int walletType, int itemID, QWidget* parent)
    : QWidget(parent)
    , WalletType(walletType == 0 ? 0 : 1)
    , ItemID(itemID)
    , m_main(mainWindow)
{
    Trace("frmItemDetails:Form_Load->", walletType, itemID);
    tv::ui::cBusyScope busy;
    setObjectName(QStringLiteral("frmItemDetails"));
    if (mainWindow)
        setWindowIcon(mainWindow->windowIcon());
    // Scope and fee factors use this copy, so later changes to the current character leave this
    // window as it is.
    if (gobjApp && gobjApp->CurrentChar)
        DefaultChar = *gobjApp->CurrentChar;
    if (gobjApp && gobjApp->CurrentAPIKey)
        DefaultAccount = gobjApp->CurrentAPIKey->IDAPIKey;
    setWindowTitle(tv::ui::JoinCaptionParts({DefaultChar.EVECharName, DefaultChar.EVECorpName, QStringLiteral("Item details ")})
                   + QStringLiteral(" - ")
                   + (WalletType == 0 ? QStringLiteral("Personal wallet") : QStringLiteral("Corporation wallet")));
    setMinimumSize(tv::ui::Twips(this, MinWidthTwips), tv::ui::Twips(this, MinHeightTwips));

    auto* outer = new QVBoxLayout(this);
    // 120 twips around the tabs, with half of that at the top.
    const int gap = tv::ui::Twips(this, 120);
    outer->setContentsMargins(gap, gap / 2, gap, gap);
    tbsItemDetails = new QTabWidget(this);
    tbsItemDetails->setObjectName(QStringLiteral("tbsItemDetails"));
    outer->addWidget(tbsItemDetails);

    // --- first tab: the item choice and the report --------------------------------------------
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("picItemDetails0"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* pl = new QVBoxLayout(page);
    auto* frame = new QGroupBox(tr("&Select item"), page);
    auto* fl = new QGridLayout(frame);
    cboItemDetails = new QComboBox(frame);
    cboItemDetails->setObjectName(QStringLiteral("cboItemDetails"));
    cboItemDetails->setMinimumContentsLength(30);
    cboItemDetails->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fl->addWidget(cboItemDetails, 0, 0, 1, 4);
    // Puts label, operator and value in columns 0 to 2 of one row; the operator is named name +
    // "1" (e.g. "cboSolarSystem1"), and the buddy lets the label's & key focus the value combo.
    auto addPair = [&](const QString& label, QComboBox*& value, QComboBox*& op, const char* name, int row) {
        auto* l = new QLabel(label, frame);
        op = operatorCombo(frame, (std::string(name) + "1").c_str());
        value = new QComboBox(frame);
        value->setObjectName(QLatin1String(name));
        value->setMinimumContentsLength(16);
        value->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        l->setBuddy(value);
        fl->addWidget(l, row, 0);
        fl->addWidget(op, row, 1);
        fl->addWidget(value, row, 2);
    };
    addPair(tr("S&olar system"), cboSolarSystem, cboSolarSystem1, "cboSolarSystem", 1);
    addPair(tr("Re&gion"), cboRegion, cboRegion1, "cboRegion", 2);
    cmdFilterReset = new QPushButton(tr("&Reset filter"), frame);
    cmdFilterReset->setObjectName(QStringLiteral("cmdFilterReset"));
    cmdMarketInfo = new QPushButton(tr("EVE &market info"), frame);
    cmdMarketInfo->setObjectName(QStringLiteral("cmdMarketInfo"));
    // The buttons sit in column 3 beside the two filter rows; only column 2 (the values)
    // stretches.
    fl->addWidget(cmdFilterReset, 1, 3);
    fl->addWidget(cmdMarketInfo, 2, 3);
    fl->setColumnStretch(2, 1);
    pl->addWidget(frame);
    m_info = new QLabel(page);
    m_info->setObjectName(QStringLiteral("lblInfo"));
    m_info->setWordWrap(true);
    // Hidden until setInfo gets non-empty text.
    m_info->setVisible(false);
    pl->addWidget(m_info);
    fgrdItemDetails = new tv::grid::cGrid(page);
    fgrdItemDetails->setObjectName(QStringLiteral("fgrdItemDetails"));
    // No header and no scroll bars: ItemDetailsFillGrid fixes the grid's size to its content, and
    // the page's scroll area scrolls instead.
    fgrdItemDetails->horizontalHeader()->hide();
    fgrdItemDetails->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fgrdItemDetails->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // AlignLeft keeps the grid at that fixed width instead of stretching it across the page.
    pl->addWidget(fgrdItemDetails, 0, Qt::AlignLeft);
    pl->addStretch(1);
    scroll->setWidget(page);
    tbsItemDetails->addTab(scroll, tr("&Item details"));

    // --- second tab: the price history ------------------------------------------------------------
    auto* history = new QWidget;
    history->setObjectName(QStringLiteral("picItemDetails1"));
    auto* hl = new QHBoxLayout(history);
    // A title over a grid with no gap; stretch 1 on each side gives Buy and Sell equal halves.
    auto side = [&](const QString& title, tv::grid::cGrid*& grid, const char* name) {
        auto* box = new QVBoxLayout;
        box->setSpacing(0);
        box->addWidget(titleLabel(title, history));
        grid = new tv::grid::cGrid(history);
        grid->setObjectName(QLatin1String(name));
        box->addWidget(grid, 1);
        hl->addLayout(box, 1);
    };
    side(tr("Buy"), fgrdItemDetailsBuy, "fgrdItemDetailsBuy");
    side(tr("Sell"), fgrdItemDetailsSell, "fgrdItemDetailsSell");
    tbsItemDetails->addTab(history, tr("&Price history"));

    tv::ui::AddCloseKeys(this);
    // activated fires only on user choice, so the setCurrentIndex calls in SelectItem and
    // ItemDetailsFilterSetup do not refill; the constructor and cmdFilterReset_Click call
    // ItemDetailsFillGrid themselves.
    connect(cboItemDetails, &QComboBox::activated, this, [this] { ItemDetailsFillGrid(); });
    connect(cmdFilterReset, &QPushButton::clicked, this, [this] { cmdFilterReset_Click(); });
    connect(cmdMarketInfo, &QPushButton::clicked, this, [this] { cmdMarketInfo_Click(); });
    for (QComboBox* c : {cboSolarSystem, cboSolarSystem1, cboRegion, cboRegion1})
        connect(c, &QComboBox::activated, this, [this] { ItemDetailsFillGrid(); });

    // The market info window is another window's; without it the button stays off.
    cmdMarketInfo->setEnabled(m_main && m_main->HasItemCommand(frmMDIMain::ItemCommand::MarketInfo));
    // Order matters: the combos must be filled before the filter setup picks index 0 and before
    // SelectItem searches the item list.
    ItemDetailsCombosFill();
    ItemDetailsFilterSetup();
    clearReport();
    if (ItemID > 0) {
        // If the item is not in the list (no transactions in this scope), the report stays cleared
        // and the info line says why.
        const int wanted = ItemID;
        ItemID = 0;
        if (SelectItem(wanted))
            ItemDetailsFillGrid();
        else
            setInfo(QStringLiteral("The item (ID %1) has no transactions in this wallet; please choose an item.").arg(wanted));
    }
}

frmItemDetails::~frmItemDetails() = default;

void frmItemDetails::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    cboItemDetails->setFocus();
}

// The SQL scope of the wallet, for the character or its corporation, always from DefaultChar.
QString frmItemDetails::scope() const
{
    return WalletType == 0 ? WhereSQLChar(DefaultChar) : WhereSQLCorp(DefaultChar);
}

// On the history tab only the buy grid is copied.
tv::grid::cGrid* frmItemDetails::CopyGrid()
{
    return tbsItemDetails->currentIndex() == 0 ? fgrdItemDetails : fgrdItemDetailsBuy;
}

QList<tv::grid::cGrid*> frmItemDetails::ExportGrids()
{
    if (tbsItemDetails->currentIndex() == 0)
        return {fgrdItemDetails};
    return {fgrdItemDetailsBuy, fgrdItemDetailsSell};
}

QString frmItemDetails::InfoText() const
{
    return m_info->text();
}

// Empty text hides the label, so no blank line is left on the page.
void frmItemDetails::setInfo(const QString& text)
{
    m_info->setText(text);
    m_info->setVisible(!text.isEmpty());
}

// --- filters ----------------------------------------------------------------------------------------

void frmItemDetails::ItemDetailsCombosFill()
{
    Trace("frmItemDetailsHelper:ItemDetailsCombosFill->");
    tv::db::Connection* c = con();
    if (!c)
        return;
    ShowStatusText(QStringLiteral("Populating items ..."));
    // The lists come from the transactions in this wallet's scope.
    const tv::model::cWTFilterLists lists = tv::model::WTFilterLists(*c, scope(), false);
    // Signals are blocked so clearing and refilling do not run the handlers; the first entry
    // carries id -1 for "all".
    auto fill = [](QComboBox* combo, const QString& first, const std::vector<tv::model::cListValue>& values) {
        combo->blockSignals(true);
        combo->clear();
        combo->addItem(first, qint64(-1));
        for (const auto& v : values)
            combo->addItem(v.text, v.id);
        combo->blockSignals(false);
    };
    ShowStatusText(QStringLiteral("Populating items ... %1").arg(lists.items.size()));
    fill(cboItemDetails, QStringLiteral("<All items>"), lists.items);
    // No item is selected, so nothing is reported until one is picked; ItemDetailsFillGrid returns
    // on index -1.
    cboItemDetails->setCurrentIndex(-1);
    ShowStatusText(QStringLiteral("Populating solar systems ... %1").arg(lists.solarSystems.size()));
    fill(cboSolarSystem, QStringLiteral("<All>"), lists.solarSystems);
    ShowStatusText(QStringLiteral("Populating regions ... %1").arg(lists.regions.size()));
    fill(cboRegion, QStringLiteral("<All>"), lists.regions);
    ShowStatusText(QString());
}

void frmItemDetails::ItemDetailsFilterSetup()
{
    Trace("frmItemDetailsHelper:ItemDetailsFilterSetup->");
    // Puts each value back on its first entry, "<All>", and each operator on "="; combos with no
    // entries are skipped.
    for (QComboBox* c : {cboSolarSystem, cboSolarSystem1, cboRegion, cboRegion1})
        if (c->count() > 0)
            c->setCurrentIndex(0);
}

QString frmItemDetails::ItemDetailsCreateFilterFromOptions() const
{
    Trace("frmItemDetailsHelper:ItemDetailsCreateFilterFromOptions->");
    tv::model::cListQuery q;
    // No selection gives -1, the same id as the first "<All>" entry.
    auto id = [](const QComboBox* c) { return c->currentIndex() < 0 ? qint64(-1) : c->currentData().toLongLong(); };
    q.AddValue(QStringLiteral("mvnav_tWalletTransactions.solarSystemID"), cboSolarSystem1->currentText(), id(cboSolarSystem));
    q.AddValue(QStringLiteral("mvnav_tWalletTransactions.regionID"), cboRegion1->currentText(), id(cboRegion));
    // May be empty; ItemDetailsFillGrid then uses the scope alone.
    return q.FilterCondition();
}

bool frmItemDetails::SelectItem(int typeID)
{
    // Returns false when typeID is not in the list, leaving the current choice unchanged.
    const int i = cboItemDetails->findData(qint64(typeID));
    if (i < 0)
        return false;
    cboItemDetails->setCurrentIndex(i);
    return true;
}

void frmItemDetails::cmdFilterReset_Click()
{
    ItemDetailsFilterSetup();
    ItemDetailsFillGrid();
}

void frmItemDetails::cmdMarketInfo_Click()
{
    // Index -1 means no item chosen; a negative id is the "<All items>" entry.
    if (cboItemDetails->currentIndex() < 0) {
        ShowStatusText(QStringLiteral("Please choose an item first."));
        return;
    }
    const int typeID = int(cboItemDetails->currentData().toLongLong());
    if (typeID < 0) {
        ShowStatusText(QStringLiteral("Can't retrieve prices for 'All items'."));
        return;
    }
    // The button is enabled only when the main window has this command registered.
    if (m_main)
        m_main->RunItemCommand(frmMDIMain::ItemCommand::MarketInfo, typeID);
}

// --- report ----------------------------------------------------------------------------------------

void frmItemDetails::clearReport()
{
    // Empties the report and sets each grid to a single row; the report grid shrinks to its frame
    // plus 4 pixels.
    m_report = {};
    fgrdItemDetails->SetCols(4);
    fgrdItemDetails->SetRows(1);
    fgrdItemDetailsBuy->SetRows(1);
    fgrdItemDetailsSell->SetRows(1);
    fgrdItemDetails->setFixedHeight(fgrdItemDetails->frameWidth() * 2 + 4);
}

void frmItemDetails::ItemDetailsFillGrid()
{
    if (cboItemDetails->currentIndex() < 0)
        return;
    tv::ui::cBusyScope busy;
    const int typeID = int(cboItemDetails->currentData().toLongLong());
    QString condition = ItemDetailsCreateFilterFromOptions();
    // For example, filter "a" and scope "b" give "a AND b"; with an empty filter only "b" is used.
    condition = (condition.isEmpty() ? QString() : condition + QStringLiteral(" AND ")) + scope();
    const cWalletSettings& settings = walletSettings();
    // A virtual character has no skills of its own; its figures go through its record all the same.
    m_report = tv::model::ItemDetailsReport(con(), typeID, condition, &DefaultChar, settings);

    tv::grid::cGrid* g = fgrdItemDetails;
    tv::grid::cGridModel& m = g->Model();
    g->SetRedraw(false);
    // Three heading rows plus one per report row, and model row 0 for the hidden header: with 5
    // report rows, rows = 8, SetRows(9), and the report rows land on model rows 4 to 8.
    const int rows = 3 + int(m_report.rows.size());
    g->SetCols(4);
    g->SetRows(rows + 1);
    for (int c = 0; c < 4; ++c) {
        m.SetColDataType(c, GridType::Text);
        m.SetColAlignment(c, c == 0 ? GridAlign::LeftCenter : GridAlign::RightCenter);
    }
    const QString name = cboItemDetails->currentText();
    // Row 1: the item; row 2: its id and the fee note; row 3: the periods. The merged texts
    // are written after the columns are sized, so they do not widen one column alone.
    m.SetTextMatrix(1, 0, QStringLiteral("Item name"));
    m.SetCellFont(1, 1, 1, 3, true);
    m.SetCellAlignment(1, 1, 1, 3, GridAlign::CenterCenter);
    m.SetCellBackColor(1, 0, 1, 3, ActiveBack);
    m.SetCellForeColor(1, 0, 1, 3, ActiveText);
    // With rows 1 and 2 merged, equal texts in neighbouring cells show as one cell, which is why
    // the name later goes into columns 1 to 3 and the note into columns 2 and 3.
    m.SetMergeRow(1, true);
    m.SetTextMatrix(2, 0, QStringLiteral("Item ID"));
    m.SetTextMatrix(2, 1, typeID < 0 ? QString() : QString::number(typeID));
    m.SetCellAlignment(2, 1, 2, 1, GridAlign::CenterCenter);
    const QString note = tv::model::ItemDetailsFeeNote(settings);
    m.SetCellAlignment(2, 2, 2, 3, GridAlign::RightCenter);
    // Italic, not bold, for the fee note.
    m.SetCellFont(2, 2, 2, 3, std::nullopt, true);
    m.SetMergeRow(2, true);
    for (int c = 0; c < 3; ++c)
        m.SetTextMatrix(3, c + 1, QLatin1String(PeriodCaptions[c]));
    m.SetCellFont(3, 1, 3, 3, true);
    m.SetCellAlignment(3, 1, 3, 3, GridAlign::CenterCenter);
    m.SetCellBackColor(3, 0, 3, 3, InactiveBack);
    m.SetCellForeColor(3, 0, 3, 3, InactiveText);

    int r = 4;
    std::vector<int> separators;
    for (const cItemDetailsRow& row : m_report.rows) {
        if (row.kind == cItemDetailsRow::Kind::Separator) {
            m.SetCellBackColor(r, 0, r, 3, SeparatorBack);
            separators.push_back(r);
        } else {
            m.SetTextMatrix(r, 0, row.label);
            for (int p = 0; p < 3; ++p) {
                m.SetTextMatrix(r, p + 1, row.text(p));
                if (row.signColour)
                    m.SetCellForeColor(r, p + 1, r, p + 1, row.values[size_t(p)] < 0 ? NegativeText : PositiveText);
            }
            if (row.bold)
                m.SetCellFont(r, 1, r, 3, true);
        }
        ++r;
    }
    m.SetColAlignment(0, GridAlign::LeftCenter);
    g->SetMergeCells(tv::grid::MergeMode::RestrictAll);
    g->SetRedraw(true);
    // Sizing happens before the merged name and note are written, so those long texts do not widen
    // any single column.
    g->AutoSize(0, 3, 100);
    for (int c = 1; c < 4; ++c)
        m.SetTextMatrix(1, c, name);
    m.SetTextMatrix(2, 2, note);
    m.SetTextMatrix(2, 3, note);
    // The merged texts still have to fit their cells.
    QFont bold = g->font();
    bold.setBold(true);
    QFont italic = g->font();
    italic.setItalic(true);
    const int pad = g->TwipsToPx(200);
    const int nameWidth = QFontMetrics(bold).horizontalAdvance(name) + pad;
    const int noteWidth = QFontMetrics(italic).horizontalAdvance(note) + pad;
    // Any shortfall goes to column 3: with widths 80, 90 and 100 (270) and nameWidth 300, column 3
    // grows to 130; the note check then uses the widened columns 2 and 3.
    if (const int have = g->columnWidth(1) + g->columnWidth(2) + g->columnWidth(3); have < nameWidth)
        g->setColumnWidth(3, g->columnWidth(3) + nameWidth - have);
    if (const int have = g->columnWidth(2) + g->columnWidth(3); have < noteWidth)
        g->setColumnWidth(3, g->columnWidth(3) + noteWidth - have);
    // The grid is as tall as its rows (separators half height): no row is cut off.
    const int normal = g->verticalHeader()->defaultSectionSize();
    int height = 0;
    for (int row = 0; row < rows; ++row) {
        const bool half = std::find(separators.begin(), separators.end(), row + 1) != separators.end();
        g->setRowHeight(row, half ? normal / 2 : normal);
        height += g->rowHeight(row);
    }
    // The fixed size makes the grid show every row, and the page's scroll area takes any overflow.
    g->setFixedHeight(height + g->frameWidth() * 2);
    int width = 0;
    for (int c = 0; c < 4; ++c)
        width += g->columnWidth(c);
    g->setFixedWidth(width + g->frameWidth() * 2);

    // Why figures are missing, in words.
    if (m_report.transactions[0] == 0) {
        setInfo(typeID < 0 ? QStringLiteral("No transactions match the selection.")
                           : QStringLiteral("No transactions of this item match the selection."));
    } else {
        QStringList none;
        for (int p = 1; p < 3; ++p)
            if (m_report.transactions[size_t(p)] == 0)
                none << QLatin1String(PeriodCaptions[p]);
        setInfo(none.isEmpty() ? QString()
                               : QStringLiteral("No transactions in: %1; its figures show 0.").arg(none.join(QStringLiteral(", "))));
    }
    // The history uses the same condition, so both tabs show the same selection.
    fillHistory(typeID, condition);
}

void frmItemDetails::fillHistory(int typeID, const QString& condition)
{
    cEVEWalletTransactions wt(con());
    const cWalletSettings& settings = walletSettings();
    // For typeID 34, type 2 and condition "X" the clause is "WHERE typeID = 34 AND transactionType
    // = 2 AND X"; for "<All items>" the typeID test is dropped.
    auto fill = [&](tv::grid::cGrid* g, int type, const char* qty) {
        const QString where = (typeID < 0 ? QStringLiteral("WHERE transactionType = %1 AND %2").arg(type).arg(condition)
                                          : QStringLiteral("WHERE typeID = %1 AND transactionType = %2 AND %3")
                                                .arg(typeID)
                                                .arg(type)
                                                .arg(condition));
        g->SetRedraw(false);
        g->SetRows(1);
        // The history shows ignored transactions too.
        tv::db::Statement s = wt.GetEVEWalletTransactions(where, QStringLiteral("ORDER BY transactionDateTime DESC"),
                                                          tv::model::ItemHistoryFields(type, DefaultChar.FeeFactor(type, settings)),
                                                          QString(), -1);
        // Without a valid statement the grid still gets four empty columns, so the headers below
        // are still set.
        if (s.isValid())
            g->Bind(s, {GridType::Date, GridType::Currency, GridType::Currency, GridType::Integer});
        else
            g->SetCols(4);
        tv::grid::cGridModel& m = g->Model();
        const char* headers[4] = {"Trans. date/time", "Price (w/o fees)", "Price (w/ fees)", qty};
        // Bounded by m.Cols() in case the bound statement gives fewer than four columns.
        for (int c = 0; c < 4 && c < m.Cols(); ++c) {
            m.SetColHeader(c, QLatin1String(headers[c]));
            m.SetColAlignment(c, c == 0 ? GridAlign::LeftCenter : GridAlign::RightCenter);
            // Column 0 keeps its date form; quantity gets whole numbers with thousands separators,
            // and prices get two decimals.
            m.SetColFormat(c, c == 0 ? QString() : c == 3 ? QStringLiteral("#,##0") : QStringLiteral("#,##0.00"));
        }
        g->SetRedraw(true);
        if (m.Cols() > 0)
            g->AutoSize(0, m.Cols() - 1, 100);
    };
    Trace("frmItemDetailsHelper:ItemDetailsGridHistorySetup->");
    // Type 2 fills the buy grid and type 1 the sell grid, each with its own fee factor taken from
    // ItemHistoryFields.
    fill(fgrdItemDetailsBuy, 2, "Qty.");
    fill(fgrdItemDetailsSell, 1, "Qty");
}

// --- opening ----------------------------------------------------------------------------------------

frmItemDetails* OpenItemDetails(frmMDIMain* main, int walletType, int itemID)
{
    // Creates the window and shows it as a child of the main window.
    auto* w = new frmItemDetails(main, walletType, itemID);
    ShowChildWindow(main, w, QString());
    return w;
}
