/*
 * Builds the dashboard child window: tabs for revenue, top bought items, top sold items and order
 * alerts, filled from the database for the current character or its corporation. DashFill takes
 * the current character, account and wallet type, sets the captions and then fills, in this order,
 * the revenue grids, the revenue chart (read back from the transaction grid), both top-item charts
 * and the order-alert grid. The alert grid paints its type, range and state cells through a
 * display callback and finds its columns by header text, so columns the user moved are still
 * found. The right-click popup acts on the row remembered in GridMouseRow, and acknowledging
 * alerts refills the alert grid. OpenDashboard brings an open dashboard forward instead of making
 * a second one.
 */
#include "ui/frmDashboard.h"

#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "model/Application.h"
#include "model/Dashboard.h"
#include "model/EVEAPIKey.h"
#include "model/ObjectDescription.h"
#include "ui/CaptionText.h"
#include "ui/SmallWindowUtil.h"
#include "ui/charts/DashboardCharts.h"
#include "ui/frmDBRecord.h"
#include "ui/frmMDIMain.h"
#include "ui/grid/Grid.h"
#include "ui/grid/GridExport.h"

#include <QChart>
#include <QChartView>
#include <QGroupBox>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

using tv::grid::GridAlign;
using tv::grid::GridType;
using tv::grid::SubtotalFunc;

namespace {

// Title bar colours of the subtotal rows.
const QColor ActiveBack(153, 180, 209), ActiveText(0, 0, 0);
// Text colours of the revenue totals: red below zero, blue otherwise.
const QColor Negative(255, 0, 0), Positive(0, 0, 255);

// The headers, in the order of the MA column ids. alertCell, alertSubtotalsAndSize and
// alertDisplay find a column by comparing against these texts, so each must be unique and match
// what DashGridMASetup writes.
const char* const MAHeaders[frmDashboard::MAColCount] = {
    "Item", "Price", "Volume", "Station", "Vol. remain.", "Type", "Issue date", "Order valid thru",
    "Order duration (days)", "Range", "State", "Character", "Wallet", "Item ID", "Order ID", "DB ID"};

QString isk(Money m)
{
    // Two decimals plus " ISK"; parseIsk reads this back for the revenue chart.
    return m.format(2) + QStringLiteral(" ISK");
}

// The amount of a "#,##0.00 ISK" cell; 0 for anything else.
Money parseIsk(QString text)
{
    // For example "1,234.50 ISK" becomes "1234.50"; text that does not parse gives 0.
    text.remove(QStringLiteral(" ISK")).remove(u',');
    return Money::parseOrZero(text.trimmed());
}

// A colour number of the settings (0xBBGGRR) as a colour.
QColor settingColor(qint32 bgr)
{
    // The low byte is red, the next green, the third blue: 0x0000FF gives QColor(255, 0, 0).
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

const cSettings& settings()
{
    // Without the application object, the settings come from tv::core::Settings.
    return gobjApp ? static_cast<const cSettings&>(*gobjApp) : tv::core::Settings();
}

tv::db::Connection* con()
{
    // Null without the application; the queries are then built on a null connection.
    return gobjApp ? gobjApp->DBCon() : nullptr;
}

QGroupBox* frame(const QString& title, QWidget* parent, QWidget* content)
{
    // The group box gets a layout that holds the content, which re-parents the content to the box.
    auto* f = new QGroupBox(title, parent);
    auto* l = new QVBoxLayout(f);
    l->addWidget(content);
    return f;
}

} // namespace

// corporationSelected is asked again on every fill to choose WalletType; when empty, the personal
// wallet (false) is used.
frmDashboard::frmDashboard(frmMDIMain* mainWindow, std::function<bool()> corporationSelected, QWidget* parent)
    : QWidget(parent)
    , m_main(mainWindow)
    , m_corporationSelected(std::move(corporationSelected))
{
    setObjectName(QStringLiteral("frmDashboard"));
    setWindowIcon(QApplication::windowIcon());
    tbsDashboard = new QTabWidget(this);
    tbsDashboard->setObjectName(QStringLiteral("tbsDashboard"));
    const char* tabs[] = {"Revenue", "Top Buy", "Top Sell", "Order Alerts"};
    for (int i = 0; i < 4; ++i) {
        picDashboard[size_t(i)] = new QWidget(tbsDashboard);
        picDashboard[size_t(i)]->setObjectName(QStringLiteral("picDashboard%1").arg(i));
        tbsDashboard->addTab(picDashboard[size_t(i)], QString::fromLatin1(tabs[i]));
    }
    // Three charts: 0 revenue, 1 top buy, 2 top sell.
    for (int i = 0; i < 3; ++i) {
        auto* chart = new QChart();
        chart->legend()->setVisible(false);
        chrtDashboard[size_t(i)] = new QChartView(chart, this);
        chrtDashboard[size_t(i)]->setObjectName(QStringLiteral("chrtDashboard%1").arg(i));
        chrtDashboard[size_t(i)]->setRenderHint(QPainter::Antialiasing);
        chrtDashboard[size_t(i)]->setMinimumSize(tv::ui::Twips(this, 4000), tv::ui::Twips(this, 2500));
    }
    buildRevenueTab();
    // Tabs 1 and 2 each get one frame, fraDashboard[4] and [5], holding charts 1 and 2.
    for (int i = 1; i <= 2; ++i) {
        fraDashboard[size_t(3 + i)] = frame(QString(), picDashboard[size_t(i)], chrtDashboard[size_t(i)]);
        auto* l = new QVBoxLayout(picDashboard[size_t(i)]);
        l->addWidget(fraDashboard[size_t(3 + i)]);
    }
    buildAlertTab();
    buildPopup();
    // All seven frames exist only after the two build calls and the loop above, so the names are
    // set here.
    for (int i = 0; i < 7; ++i)
        fraDashboard[size_t(i)]->setObjectName(QStringLiteral("fraDashboard%1").arg(i));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbsDashboard);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 works while the focus is anywhere inside the window, its grids included.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &frmDashboard::Refresh);
    resize(tv::ui::Twips(this, 13500), tv::ui::Twips(this, 9000));
    // The window fills itself at construction, so the application state must already be there.
    DashFill();
}

frmDashboard::~frmDashboard() = default;

void frmDashboard::buildRevenueTab()
{
    fgrdDashboardWT = new tv::grid::cGrid(this);
    fgrdDashboardWT->setObjectName(QStringLiteral("fgrdDashboardWT"));
    fgrdDashboardWJ = new tv::grid::cGrid(this);
    fgrdDashboardWJ->setObjectName(QStringLiteral("fgrdDashboardWJ"));
    // The doubled ampersand shows as a single & in the title.
    auto* outer = new QGroupBox(tr("Revenue - chart && figures"));
    fraDashboard[0] = outer;
    fraDashboard[1] = frame(QString(), outer, fgrdDashboardWT);
    fraDashboard[2] = frame(QString(), outer, fgrdDashboardWJ);
    fraDashboard[3] = frame(QString(), outer, chrtDashboard[0]);
    auto* l = new QVBoxLayout(outer);
    l->addWidget(fraDashboard[1]);
    l->addWidget(fraDashboard[2]);
    l->addWidget(fraDashboard[3], 1);
    // In a small window the panel scrolls rather than squeezing the chart unreadable.
    chrtDashboard[0]->setMinimumHeight(tv::ui::Twips(this, 4500));
    auto* scroll = new QScrollArea(picDashboard[TabRevenue]);
    scroll->setObjectName(QStringLiteral("scrDashboardRevenue"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(outer);
    auto* pl = new QVBoxLayout(picDashboard[TabRevenue]);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(scroll);
}

void frmDashboard::buildAlertTab()
{
    fgrdDashboardMA = new tv::grid::cGrid(this);
    fgrdDashboardMA->setObjectName(QStringLiteral("fgrdDashboardMA"));
    fraDashboard[6] = frame(tr("Fullfilled/Expired market orders"), picDashboard[TabOrderAlerts], fgrdDashboardMA);
    auto* l = new QVBoxLayout(picDashboard[TabOrderAlerts]);
    l->addWidget(fraDashboard[6]);
    // The callback runs for each painted cell; see alertDisplay.
    fgrdDashboardMA->Model().SetDisplayCallback([this](tv::grid::CellDisplay& cell) { alertDisplay(cell); });
    // Subtotals group on the first column, so they are rebuilt whenever a column moves.
    connect(fgrdDashboardMA, &tv::grid::cGrid::AfterMoveColumn, this, [this](int, int) { alertSubtotalsAndSize(); });
    connect(fgrdDashboardMA, &tv::grid::cGrid::MouseUp, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers, int row, int) {
                // Every mouse-up records the row, left clicks included; the popup actions read it
                // and reset it to -1 afterwards.
                GridMouseRow = row;
                if (button != Qt::RightButton)
                    return;
                PreparePopup();
                m_popup->exec(QCursor::pos());
            });
    connect(fgrdDashboardMA, &tv::grid::cGrid::DblClick, this, [this](int row, int) {
        // alertCell returns 0 for header and subtotal rows, so a double-click there opens nothing.
        const qint64 id = alertCell(row, MADBID);
        if (id <= 0)
            return;
        frmDBRecord* w = OpenDBRecord(QStringLiteral("mvnav_tMarketOrders"), id, m_main);
        if (!w)
            return;
        ShowChildWindow(m_main, w);
    });
}

void frmDashboard::buildPopup()
{
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("mnuMarketAlertPopup"));
    auto add = [this](const QString& name, const QString& caption, std::function<void()> action) {
        QAction* a = m_popup->addAction(caption);
        a->setObjectName(name);
        // After any popup action GridMouseRow becomes -1, so a later action without a fresh click
        // finds no row.
        connect(a, &QAction::triggered, this, [this, action] {
            action();
            GridMouseRow = -1;
        });
        return a;
    };
    add(QStringLiteral("mnuMAPCopy"), tr("Copy"), [this] { tv::grid::GridCopySelectionToClipboard(*fgrdDashboardMA); });
    m_popup->addSeparator();
    using IC = frmMDIMain::ItemCommand;
    const std::pair<const char*, IC> items[] = {{"&Item details", IC::ItemDetails},
                                                {"Item c&hart", IC::ItemChart},
                                                {"&EVE market info", IC::MarketInfo}};
    const char* names[] = {"mnuMAPItemDetails", "mnuMAPItemChart", "mnuMAPMarketInfo"};
    for (int i = 0; i < 3; ++i) {
        // The command kind is stored with its action so PreparePopup can ask the main window
        // whether the command is offered.
        const int kind = int(items[i].second);
        QAction* a = add(QLatin1String(names[i]), QString::fromLatin1(items[i].first), [this, kind] { openItem(kind); });
        m_itemActions.emplace_back(a, kind);
    }
    m_popup->addSeparator();
    add(QStringLiteral("mnuMAPAcknowledge"), tr("&Acknowledge alert"), [this] { acknowledgeOne(); });
    add(QStringLiteral("mnuMAPAcknowledgeAll"), tr("Ac&knowledge all alerts"), [this] { acknowledgeAll(); });
    m_popup->addSeparator();
    // The expand and collapse actions are kept so PreparePopup can enable them from the MOOutline
    // setting.
    m_outlineActions.append(add(QStringLiteral("mnuMAPExpandAll"), tr("E&xpand all"), [this] { fgrdDashboardMA->Outline(-1); }));
    m_outlineActions.append(add(QStringLiteral("mnuMAPCollapseAll"), tr("&Collapse all"), [this] { fgrdDashboardMA->Outline(0); }));
    m_popup->addSeparator();
    add(QStringLiteral("mnuMAPSaveGrid"), tr("Save grid"), [this] { tv::grid::SaveGridToFile(*fgrdDashboardMA, this); });
}

QAction* frmDashboard::PopupAction(const QString& name) const
{
    // Null when no action of that object name exists; the names are those given in buildPopup.
    return m_popup->findChild<QAction*>(name);
}

void frmDashboard::PreparePopup()
{
    const qint64 typeID = alertCell(GridMouseRow, MAItemID);
    for (auto& [action, kind] : m_itemActions)
        action->setEnabled(typeID > 0 && m_main && m_main->HasItemCommand(frmMDIMain::ItemCommand(kind)));
    for (QAction* a : m_outlineActions)
        a->setEnabled(settings().MOOutline);
}

void frmDashboard::openItem(int kind)
{
    const qint64 typeID = alertCell(GridMouseRow, MAItemID);
    if (typeID > 0 && m_main)
        m_main->RunItemCommand(frmMDIMain::ItemCommand(kind), int(typeID));
}

QChart* frmDashboard::Chart(int index) const
{
    return chrtDashboard[size_t(index)]->chart();
}

QString frmDashboard::RowCountText() const
{
    // EntryCount counts data rows only, because DashGridMAFill sets it before any subtotal rows
    // are added.
    return QStringLiteral("Order alert(s): ") + Money::fromIsk(EntryCount).format(0);
}

// --- filling ----------------------------------------------------------------------------------

void frmDashboard::setCaptions()
{
    const cDashboardSettings& s = settings();
    // The title joins the character and corporation names.
    setWindowTitle(tv::ui::JoinCaptionParts({DefaultChar.EVECharName, DefaultChar.EVECorpName})
                   + QStringLiteral(" - Quick briefing - Hit F5 to refresh"));
    const QString past = QStringLiteral(" - past %1 days").arg(s.RevenuePastDays);
    fraDashboard[1]->setTitle(QStringLiteral("Wallet transaction") + past);
    fraDashboard[2]->setTitle(QStringLiteral("Wallet journal") + past);
    fraDashboard[3]->setTitle(QStringLiteral("Chart") + past);
    // -1 means all time; 30 gives "Chart - past 30 days". Both top-item frames get the same
    // caption.
    const QString top = s.TopItemsPastDays == -1 ? QStringLiteral("Chart - All time")
                                                 : QStringLiteral("Chart - past %1 days").arg(s.TopItemsPastDays);
    fraDashboard[4]->setTitle(top);
    fraDashboard[5]->setTitle(top);
}

void frmDashboard::DashFill()
{
    Trace("frmDashboardHelper:DashFill->");
    // A default character and account 0 are used when nothing is current.
    DefaultChar = gobjApp && gobjApp->CurrentChar ? *gobjApp->CurrentChar : cEVEChar();
    DefaultAccount = gobjApp && gobjApp->CurrentAPIKey ? gobjApp->CurrentAPIKey->IDAPIKey : 0;
    WalletType = m_corporationSelected && m_corporationSelected();
    setCaptions();
    // The order matters: the revenue chart reads the transaction grid, so that grid is filled
    // first; the alert headers are written after binding, and subtotals find their columns by
    // those headers, so they come last.
    DashGridSetup();
    DashGridRevenueFill();
    DashChartRevenueFill();
    DashChartTopFill();
    DashGridMAFill();
    DashGridMASetup();
    alertSubtotalsAndSize();
    // The row count text is updated only when this window is the active child.
    if (m_main && m_main->ActiveChild() == this)
        m_main->SetRowCountText(RowCountText());
}

void frmDashboard::Refresh()
{
    tv::ui::cBusyScope busy;
    DashFill();
    // Refresh also autosizes every alert column, which DashFill alone does not.
    fgrdDashboardMA->AutoSize(0, fgrdDashboardMA->Cols() - 1, 100);
}

void frmDashboard::DashGridSetup()
{
    for (tv::grid::cGrid* g : {fgrdDashboardWT, fgrdDashboardWJ}) {
        g->SetRedraw(false);
        g->SetRows(1);
        g->SetCols(1);
        g->Model().SetColHeader(0, QString());
        g->Model().SetColAlignment(0, GridAlign::LeftCenter);
        g->SetRedraw(true);
    }
    // Transactions: a header row plus Buy, Sell and Total; journal: a header row plus Total.
    fgrdDashboardWT->SetRows(4);
    fgrdDashboardWJ->SetRows(2);
}

void frmDashboard::DashGridRevenueFill()
{
    Trace("frmDashboardHelper:DashGridRevenueFill->");
    const cSettings& s = settings();
    // The scope's conditions limit every query to the character or to its corporation.
    const tv::model::cDashScope scope = tv::model::DashScopeOf(DefaultChar, WalletType);
    tv::model::cDashboardQueries q(con());
    // The amount expression takes account of the broker-fee and sales-tax settings and the
    // character's skill levels.
    const QString amount = tv::model::DashAmountExpression(s.WTSubstractBrokerFees, s.WTSubstractSalesTax,
                                                           DefaultChar.SLBrokerRelations, DefaultChar.SLAccounting);
    ShowStatusText(QStringLiteral("Retrieving wallet transactions ..."));
    const auto days = q.RevenueByDay(scope.condition, amount, s.RevenuePastDays);

    // Caption column, one column per day, then the totals.
    tv::grid::cGrid* g = fgrdDashboardWT;
    tv::grid::cGridModel& m = g->Model();
    g->SetRedraw(false);
    // Caption column, one column per day, then the totals: three days give 5 columns, with Total
    // at column 4. With no days only the caption column remains, and no totals column is written.
    const int cols = days.empty() ? 1 : int(days.size()) + 2;
    g->SetCols(cols);
    g->SetRows(4);
    const QColor fixedBack = palette().color(QPalette::Button);
    const char* captions[] = {"Buy", "Sell", "Total"};
    for (int r = 1; r <= 3; ++r) {
        m.SetTextMatrix(r, 0, QString::fromLatin1(captions[r - 1]));
        m.SetCellBackColor(r, 0, r, 0, fixedBack);
    }
    auto writeDay = [&](int col, const QString& header, Money purchases, Money sales) {
        m.SetColHeader(col, header);
        m.SetColAlignment(col, GridAlign::RightCenter);
        m.SetTextMatrix(1, col, isk(purchases)); // a day without purchases shows 0.00 ISK
        m.SetTextMatrix(2, col, isk(sales));
        // Total is sales minus purchases: sales 100 and purchases 150 give -50, shown in red.
        const Money total = sales - purchases;
        m.SetTextMatrix(3, col, isk(total));
        m.SetCellForeColor(3, col, 3, col, total < Money() ? Negative : Positive);
    };
    Money sumPurchases, sumSales;
    for (size_t i = 0; i < days.size(); ++i) {
        writeDay(int(i) + 1, days[i].day.toString(QStringLiteral("yyyy-MM-dd")), days[i].purchases, days[i].sales);
        sumPurchases += days[i].purchases;
        sumSales += days[i].sales;
    }
    if (!days.empty())
        writeDay(cols - 1, QStringLiteral("Total"), sumPurchases, sumSales);
    g->AutoSize(0, cols - 1, 100);
    g->SetRedraw(true);
    fitGridHeight(g);

    ShowStatusText(QStringLiteral("Retrieving wallet journal ..."));
    const auto journal = q.JournalByDay(scope.condition, s.RevenuePastDays);
    tv::grid::cGrid* j = fgrdDashboardWJ;
    tv::grid::cGridModel& jm = j->Model();
    j->SetRedraw(false);
    // The journal grid always gets a totals column: with no days it has 2 columns and column 1
    // shows 0.00 ISK.
    const int jcols = int(journal.size()) + 2;
    j->SetCols(jcols);
    j->SetRows(2);
    jm.SetTextMatrix(1, 0, QStringLiteral("Total"));
    jm.SetCellBackColor(1, 0, 1, 0, fixedBack);
    Money sum;
    auto writeTotal = [&](int col, const QString& header, Money total) {
        jm.SetColHeader(col, header);
        jm.SetColAlignment(col, GridAlign::RightCenter);
        jm.SetTextMatrix(1, col, isk(total));
        jm.SetCellForeColor(1, col, 1, col, total < Money() ? Negative : Positive);
    };
    for (size_t i = 0; i < journal.size(); ++i) {
        writeTotal(int(i) + 1, journal[i].day.toString(QStringLiteral("yyyy-MM-dd")), journal[i].total);
        sum += journal[i].total;
    }
    writeTotal(jcols - 1, QStringLiteral("Total"), sum);
    j->AutoSize(0, jcols - 1, 100);
    j->SetRedraw(true);
    fitGridHeight(j);
}

void frmDashboard::fitGridHeight(tv::grid::cGrid* grid)
{
    // The few rows show whole; the days scroll sideways.
    int h = grid->horizontalHeader()->sizeHint().height() + 2 * grid->frameWidth();
    for (int r = 0; r < grid->Model().rowCount(); ++r)
        h += grid->rowHeight(r);
    int width = 2 * grid->frameWidth();
    for (int c = 0; c < grid->Cols(); ++c)
        width += grid->columnWidth(c);
    if (width > grid->viewport()->width())
        h += grid->horizontalScrollBar()->sizeHint().height();
    grid->setFixedHeight(h);
}

void frmDashboard::DashChartRevenueFill()
{
    Trace("frmDashboardHelper:DashChartRevenueFill->");
    const cDashboardSettings& s = settings();
    QChart* chart = Chart(0);
    ShowStatusText(QStringLiteral("Drawing revenue chart ..."));
    // The chart shows what the grid shows: its day columns, without the caption and the
    // totals.
    const tv::grid::cGridModel& m = fgrdDashboardWT->Model();
    std::vector<tv::ui::cRevenuePoint> points;
    // Columns 1 to Cols-2 skip the caption and the totals; with only the caption column the loop
    // adds nothing, and the chart is reset.
    for (int c = 1; c + 1 < m.Cols(); ++c) {
        const QDate day = QDate::fromString(m.ColHeader(c), QStringLiteral("yyyy-MM-dd"));
        points.push_back({day, parseIsk(m.TextMatrix(1, c)), parseIsk(m.TextMatrix(2, c)), parseIsk(m.TextMatrix(3, c))});
    }
    chrtDashboard[0]->setUpdatesEnabled(false);
    if (points.empty()) {
        tv::ui::DashChartRevenueReset(chart);
    } else {
        // The time axis runs from the query's first day to the later of the last data day and
        // today.
        const QDate start = tv::model::cDashboardQueries(con()).FirstDay(s.RevenuePastDays);
        tv::ui::DashChartRevenueFill(chart, start, std::max(points.back().day, QDate::currentDate()), points,
                                     s.ShowTotalInRevChart, s.RevenuePastDays);
    }
    chrtDashboard[0]->setUpdatesEnabled(true);
}

void frmDashboard::DashChartTopFill()
{
    Trace("frmDashboardHelper:DashChartTopFill->");
    const cDashboardSettings& s = settings();
    ShowStatusText(QStringLiteral("Drawing top buy/sell charts ..."));
    const tv::model::cDashScope scope = tv::model::DashScopeOf(DefaultChar, WalletType);
    tv::model::cDashboardQueries q(con());
    // Type 2 feeds chart 1 (Top Buy) and type 1 feeds chart 2 (Top Sell); a chart without items is
    // hidden.
    for (int type : {2, 1}) {
        const int index = type == 2 ? 1 : 2;
        std::vector<tv::ui::cTopSlice> slices;
        for (const auto& item : q.TopItems(type, s.TopItems, scope.condition, s.TopItemsPastDays))
            slices.push_back({item.name, item.total});
        QChartView* view = chrtDashboard[size_t(index)];
        view->setUpdatesEnabled(false);
        tv::ui::DashChartTopFill(view->chart(), slices);
        view->setVisible(!slices.empty());
        view->setUpdatesEnabled(true);
    }
}

void frmDashboard::DashGridMAFill()
{
    Trace("frmDashboardHelper:DashGridMAFill->");
    const cWalletSettings& s = settings();
    const tv::model::cDashScope scope = tv::model::DashScopeOf(DefaultChar, WalletType);
    tv::grid::cGrid* g = fgrdDashboardMA;
    g->SetRedraw(false);
    g->SetRows(1);
    ShowStatusText(QStringLiteral("Done loading order alerts, now populating the grid ..."));
    bool none = true;
    // The statement is bound only when AlertOrders reports rows and the statement is valid;
    // otherwise only the empty columns are set up.
    tv::db::Statement st = tv::model::cDashboardQueries(con()).AlertOrders(scope.alertCondition, s.MAShowBuy, s.MAShowSell, &none);
    // One data type per alert column, in the order of MAHeaders.
    const std::vector<GridType> types = {GridType::Text,    GridType::Currency, GridType::Integer, GridType::Text,
                                         GridType::Integer, GridType::Integer,  GridType::Date,    GridType::Date,
                                         GridType::Integer, GridType::Integer,  GridType::Integer, GridType::Text,
                                         GridType::Integer, GridType::Integer,  GridType::Integer, GridType::Integer};
    if (!none && st.isValid()) {
        g->Bind(st, types);
    } else {
        // No alert waiting: the columns without rows.
        g->SetCols(MAColCount);
        for (int c = 0; c < MAColCount; ++c)
            g->Model().SetColDataType(c, types[size_t(c)]);
    }
    g->SetRedraw(true);
    // Rows minus the header, taken before any subtotal rows exist.
    EntryCount = std::max(g->Rows() - 1, 0);
}

void frmDashboard::DashGridMASetup()
{
    tv::grid::cGridModel& m = fgrdDashboardMA->Model();
    // Bounded by both counts, in case the bound statement gave fewer columns.
    for (int c = 0; c < MAColCount && c < m.Cols(); ++c) {
        m.SetColHeader(c, QLatin1String(MAHeaders[c]));
        m.SetColAlignment(c, GridAlign::General);
    }
    m.SetColFormat(MAPrice, QStringLiteral("#,##0.00"));
    m.SetColFormat(MAVolume, QStringLiteral("#,##0"));
    m.SetColFormat(MAVolRemaining, QStringLiteral("#,##0"));
    m.SetColFormat(MADuration, QStringLiteral("#,##0"));
    fgrdDashboardMA->SetOutlineBar(settings().MAOutline);
}

void frmDashboard::alertSubtotalsAndSize()
{
    tv::grid::cGrid* g = fgrdDashboardMA;
    g->SetRedraw(false);
    // Old subtotals are cleared first, so repeated calls do not stack them.
    g->Subtotal(SubtotalFunc::Clear);
    // Subtotals group on the first column as it stands; the summed columns are found by
    // their headers wherever the user moved them.
    auto pos = [g](int id) {
        for (int c = 0; c < g->Cols(); ++c)
            if (g->Model().ColHeader(c) == QLatin1String(MAHeaders[id]))
                return c;
        return -1;
    };
    // Subtotals are made only when the setting is on, alerts exist and both columns are found by
    // their headers.
    if (settings().MASubtotal && EntryCount > 0 && pos(MAVolume) >= 0 && pos(MAPrice) >= 0) {
        // Groups on whatever column is now first: volume is summed and price averaged for each
        // group.
        g->Subtotal(SubtotalFunc::Sum, 0, pos(MAVolume), QStringLiteral("#,##0"), ActiveBack, ActiveText, true);
        g->Subtotal(SubtotalFunc::Average, 0, pos(MAPrice), QStringLiteral("#,##0.00"), ActiveBack, ActiveText, true);
    }
    g->AutoSize(0, g->Cols() - 1, 100);
    g->SetRedraw(true);
}

qint64 frmDashboard::alertCell(int row, int col) const
{
    const tv::grid::cGridModel& m = fgrdDashboardMA->Model();
    // Header rows, subtotal rows and -1 map to a negative data row, giving 0.
    const int dataRow = m.DataRowOfGridRow(row);
    if (dataRow < 0)
        return 0;
    // The column is found by its header, so moved columns still read correctly; a null cell gives
    // 0.
    for (int c = 0; c < m.Cols(); ++c)
        if (m.ColHeader(c) == QLatin1String(MAHeaders[col]))
            return m.Data().isNull(dataRow, c) ? 0 : m.Data().intValue(dataRow, c);
    return 0;
}

void frmDashboard::alertDisplay(tv::grid::CellDisplay& cell)
{
    // The range and state texts are loaded once, on the first painted cell, and only when a
    // connection exists.
    if (!m_lookupsLoaded && con()) {
        cObjectDescription od(*con());
        m_stateTexts = od.GetTextMap(cObjectDescription::OrderState);
        m_rangeTexts = od.GetTextMap(cObjectDescription::OrderRange);
        m_lookupsLoaded = true;
    }
    const cWalletSettings& s = settings();
    // A non-zero type means a buy order; every cell of the row gets the buy or sell background
    // colour from the settings.
    const bool buy = alertCell(cell.row, MAType) != 0;
    cell.back = settingColor(buy ? s.MABCBuy : s.MABCSell);
    const QString header = fgrdDashboardMA->Model().ColHeader(cell.col);
    if (header == QLatin1String(MAHeaders[MAType]))
        cell.text = buy ? QStringLiteral("Buy") : QStringLiteral("Sell");
    else if (header == QLatin1String(MAHeaders[MARange]))
        cell.text = m_rangeTexts.value(int(alertCell(cell.row, MARange)), cell.text);
    else if (header == QLatin1String(MAHeaders[MAState]))
        cell.text = m_stateTexts.value(int(alertCell(cell.row, MAState)), cell.text);
}

// --- acknowledging ----------------------------------------------------------------------------

void frmDashboard::acknowledgeOne()
{
    // Uses the row under the last mouse-up; nothing happens without an order id.
    const qint64 orderID = alertCell(GridMouseRow, MAOrderID);
    if (orderID <= 0)
        return;
    tv::model::cDashboardQueries(con()).AcknowledgeAlert(orderID);
    // Refills the alert grid in the same order as the alert part of DashFill.
    DashGridMAFill();
    DashGridMASetup();
    alertSubtotalsAndSize();
    if (m_main && m_main->ActiveChild() == this)
        m_main->SetRowCountText(RowCountText());
}

void frmDashboard::acknowledgeAll()
{
    tv::ui::cBusyScope busy;
    std::vector<qint64> orders;
    const tv::grid::cGridModel& m = fgrdDashboardMA->Model();
    // Skips subtotal rows and rows without an order id; the status text counts the ids gathered so
    // far.
    for (int row = 1; row < m.Rows(); ++row) {
        if (m.IsSubtotal(row))
            continue;
        const qint64 id = alertCell(row, MAOrderID);
        if (id <= 0)
            continue;
        orders.push_back(id);
        ShowStatusText(QStringLiteral("Acknowledging entry #%1 ...").arg(orders.size()));
    }
    if (orders.empty())
        return;
    // All gathered ids go to the database in one call, followed by a single refill.
    tv::model::cDashboardQueries(con()).AcknowledgeAlerts(orders);
    DashGridMAFill();
    DashGridMASetup();
    alertSubtotalsAndSize();
    if (m_main && m_main->ActiveChild() == this)
        m_main->SetRowCountText(RowCountText());
}

frmDashboard* OpenDashboard(frmMDIMain* main, std::function<bool()> corporationSelected)
{
    if (main) {
        // An open dashboard is found by its object name.
        if (auto* open = qobject_cast<frmDashboard*>(main->FindChild(QStringLiteral("frmDashboard")))) {
            // The MDI subwindow that wraps the dashboard is its parent widget; it is activated
            // instead of opening a second dashboard.
            main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(open->parentWidget()));
            return open;
        }
    }
    // main may be null; the constructor and the fill code check m_main before using it.
    auto* w = new frmDashboard(main, std::move(corporationSelected));
    ShowChildWindow(main, w, w->RowCountText());
    return w;
}
