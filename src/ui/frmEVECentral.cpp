/*
 * Shows one item's market statistics from the EVE Central service in a four-column grid below a
 * box of query options. The constructor builds the options box and the grid, and fills the region
 * list, but nothing is fetched until the button is pressed. Each click runs cmdGetData_Click,
 * which shows a busy state and status text and then calls fillGrid. fillGrid builds the request
 * from Params, has cEVECentral fetch and parse the XML, rebuilds the grid through gridSetup and
 * writes the captions and the All, Buy and Sell figures. The grid is rebuilt on every query, so
 * earlier results never linger.
 */
#include "ui/frmEVECentral.h"

#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "model/Application.h"
#include "model/EVEItem.h"
#include "model/ListValues.h"
#include "ui/frmMDIMain.h"
#include "ui/ListWindow.h"
#include "ui/SmallWindowUtil.h"
#include "ui/grid/Grid.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using tv::grid::GridAlign;

namespace {

// Fixed window width and minimum height, given in twips; the constructor converts both to pixels
// with tv::ui::Twips.
constexpr int WidthTwips = 8190;
constexpr int MinHeightTwips = 5040;
// Background and text colours of the source row and of the All/Buy/Sell caption row, which are
// grid rows 3 and 4.
const QColor InactiveBack(191, 205, 219), InactiveText(67, 78, 84);

// A positive whole number typed into a box, else 0 ("abc" counts as 0).
qint64 positive(const QLineEdit* e)
{
    bool ok = false;
    // Surrounding spaces are dropped, so " 24 " gives 24, while "-5", "0", "1.5" and "abc" all
    // give 0, and Params then leaves that parameter out.
    const qint64 n = e->text().trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

} // namespace

frmEVECentral::frmEVECentral(int itemID, frmMDIMain* mainWindow, QWidget* parent)
    : QWidget(parent)
    , ItemID(itemID)
{
    setObjectName(QStringLiteral("frmEVECentral"));
    setWindowTitle(tr("EVE Central market info"));
    if (mainWindow)
        setWindowIcon(mainWindow->windowIcon());
    auto* outer = new QVBoxLayout(this);
    const int gap = tv::ui::Twips(this, 120);
    outer->setContentsMargins(gap, gap / 2, gap, gap);
    m_frame = new QGroupBox(tr("Query options"), this);
    auto* g = new QGridLayout(m_frame);
    cboRegion = new QComboBox(m_frame);
    cboRegion->setObjectName(QStringLiteral("cboRegion"));
    txtHours = new QLineEdit(QStringLiteral("0"), m_frame);
    txtHours->setObjectName(QStringLiteral("txtHours"));
    txtHours->setToolTip(tr("Statistcis from the last <n> hours"));
    txtMinQ = new QLineEdit(QStringLiteral("0"), m_frame);
    txtMinQ->setObjectName(QStringLiteral("txtMinQ"));
    txtMinQ->setToolTip(tr("The minimum quantity in an order to consider it for the statistics"));
    cmdGetData = new QPushButton(tr("&Retrieve data"), m_frame);
    cmdGetData->setObjectName(QStringLiteral("cmdGetData"));
    cmdGetData->setDefault(true);
    // Each label becomes the buddy of its control, so the label's &-shortcut moves focus to that
    // control.
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, m_frame);
        l->setBuddy(buddy);
        return l;
    };
    g->addWidget(label(tr("Re&gion:"), cboRegion), 0, 0);
    g->addWidget(cboRegion, 0, 1, 1, 3);
    g->addWidget(label(tr("Past h&ours:"), txtHours), 1, 0);
    g->addWidget(txtHours, 1, 1);
    g->addWidget(label(tr("&Min qty.:"), txtMinQ), 1, 2);
    g->addWidget(txtMinQ, 1, 3);
    // The button spans both option rows in the fifth column.
    g->addWidget(cmdGetData, 0, 4, 2, 1);
    outer->addWidget(m_frame);
    fgrdEVECentral = new tv::grid::cGrid(this);
    fgrdEVECentral->setObjectName(QStringLiteral("fgrdEVECentral"));
    fgrdEVECentral->horizontalHeader()->hide();
    outer->addWidget(fgrdEVECentral, 1);
    connect(cmdGetData, &QPushButton::clicked, this, [this] { cmdGetData_Click(); });
    tv::ui::AddCloseKeys(this);
    tv::ui::AddDefaultButtonKey(this);

    // The busy state covers only the region lookup, because no request to the service is made
    // here.
    tv::ui::cBusyScope busy;
    combosFill();
    setFixedWidth(tv::ui::Twips(this, WidthTwips));
    setMinimumHeight(tv::ui::Twips(this, MinHeightTwips));
}

frmEVECentral::~frmEVECentral() = default;

void frmEVECentral::combosFill()
{
    Trace("frmEVECentralHelper:EVECentralCombosFill->");
    cboRegion->clear();
    // This first entry carries -1, which Params reads as no region limit, because only ids above 0
    // add regionlimit.
    cboRegion->addItem(QStringLiteral("<All>"), qint64(-1));
    // Without an application or a connection, the list holds only <All>.
    if (gobjApp && gobjApp->DBCon())
        for (const auto& r : tv::model::TransactionRegions(*gobjApp->DBCon()))
            cboRegion->addItem(r.text, r.id);
    cboRegion->setCurrentIndex(0);
}

QString frmEVECentral::Params() const
{
    QString p = QStringLiteral("typeid=") + QString::number(ItemID);
    // With no current entry the region also counts as -1. For example, item 34, a region id of
    // 10000002, hours "24" and min. qty. "abc" give "typeid=34&regionlimit=10000002&hours=24".
    const qint64 region = cboRegion->currentIndex() >= 0 ? cboRegion->currentData().toLongLong() : -1;
    if (region > 0)
        p += QStringLiteral("&regionlimit=") + QString::number(region);
    // Only the number itself goes into the request, never other typed text.
    if (const qint64 hours = positive(txtHours))
        p += QStringLiteral("&hours=") + QString::number(hours);
    if (const qint64 minQ = positive(txtMinQ))
        p += QStringLiteral("&minQ=") + QString::number(minQ);
    return p;
}

void frmEVECentral::cmdGetData_Click()
{
    Trace("frmEVECentral:cmdGetData_Click->", ItemID);
    tv::ui::cBusyScope busy;
    ShowStatusText(QStringLiteral("Attempting to retrieve item info from EVE Central and EVE Marketdata ..."));
    // Lets the status text and the busy state paint before the blocking request in fillGrid.
    QApplication::processEvents();
    fillGrid();
}

void frmEVECentral::gridSetup()
{
    Trace("frmEVECentralHelper:EVECentralGridSetup->");
    tv::grid::cGrid& g = *fgrdEVECentral;
    g.SetRedraw(false);
    g.SetRows(1);
    g.SetCols(4);
    g.SetRows(11); // the header row stays hidden: rows 1..10 are the table
    g.Model().SetColAlignment(0, GridAlign::LeftCenter);
    g.SetMergeCells(tv::grid::MergeMode::RestrictAll);
    g.SetRedraw(true);
}

void frmEVECentral::fillGrid()
{
    Trace("frmEVECentralHelper:EVECentralFillGrid->", ItemID);
    cEVEItem item;
    // A type that can't be loaded leaves the name blank, but the query still runs for the ID.
    const QString name = item.Load(ItemID) ? item.typeName.trimmed() : QString();
    cEVECentral ec;
    const QString base = ec.BaseURL;
    ShowStatusText(QStringLiteral("Querying ") + base + QStringLiteral(" ..."));
    QApplication::processEvents();
    QString xml;
    // ok turns false if either the download or the parse fails. The captions are still written in
    // that case, but every figure cell stays blank.
    bool ok = ec.GetXML(base + QLatin1String(cEVECentral::MarketStatPath), Params(), xml);
    if (ok)
        ok = ec.ParseXML(xml, ItemID);

    gridSetup();
    tv::grid::cGrid& g = *fgrdEVECentral;
    tv::grid::cGridModel& m = g.Model();
    g.SetRedraw(false);
    // put counts table rows from 0 and writes one grid row lower, past the hidden row 0. The
    // format calls below use grid rows directly, so grid row = table row + 1.
    auto put = [&](int row, int col, const QString& text, GridAlign align) {
        g.SetTextMatrix(row + 1, col, text);
        m.SetCellAlignment(row + 1, col, row + 1, col, align);
    };
    const QColor activeBack = cListWindow::ActiveTitleBack(), activeText = cListWindow::ActiveTitleText();
    put(0, 0, QStringLiteral("Item name"), GridAlign::LeftCenter);
    // The name is repeated in columns 1 to 3, and grid row 1 is marked for merging, so the merge
    // mode can join the three equal cells.
    for (int c = 1; c < 4; ++c)
        put(0, c, name, GridAlign::CenterCenter);
    m.SetCellFont(1, 1, 1, 3, true);
    m.SetCellBackColor(1, 0, 1, 3, activeBack);
    m.SetCellForeColor(1, 0, 1, 3, activeText);
    m.SetMergeRow(1, true);
    put(1, 0, QStringLiteral("Item ID"), GridAlign::LeftCenter);
    put(1, 1, QString::number(ItemID), GridAlign::RightCenter);
    put(2, 0, QStringLiteral("Source:"), GridAlign::LeftCenter);
    for (int c = 1; c < 4; ++c)
        put(2, c, QStringLiteral("EVE Central"), GridAlign::CenterCenter);
    // Grid row 3 is the source row, whose three equal "EVE Central" texts are merged the same way
    // as the name.
    m.SetMergeRow(3, true);
    const char* sides[] = {"All", "Buy", "Sell"};
    for (int c = 1; c < 4; ++c)
        put(3, c, QLatin1String(sides[c - 1]), GridAlign::CenterCenter);
    // Grid row 4 holds All, Buy and Sell in bold, and rows 3 and 4 together take the inactive
    // colours.
    m.SetCellFont(4, 1, 4, 3, true);
    m.SetCellBackColor(3, 0, 4, 3, InactiveBack);
    m.SetCellForeColor(3, 0, 4, 3, InactiveText);
    // A failed request shows no figures (blank, not 0) and keeps its reason in the status.
    const cECFigures* figures[] = {&ec.All, &ec.Buy, &ec.Sell};
    auto isk = [](Money v) { return v.format(2) + QStringLiteral(" ISK"); };
    const struct {
        const char* caption;
        std::function<QString(const cECFigures&)> text;
    } rows[] = {
        {"Volume", [](const cECFigures& f) { return f.volume.format(0); }},
        {"Average", [&](const cECFigures& f) { return isk(f.avg); }},
        {"Maximum", [&](const cECFigures& f) { return isk(f.max); }},
        {"Minimum", [&](const cECFigures& f) { return isk(f.min); }},
        {"Std. Deviation", [&](const cECFigures& f) { return isk(f.stddev); }},
        {"Median", [&](const cECFigures& f) { return isk(f.median); }},
    };
    // The six figure rows fill grid rows 5 to 10. Column c reads figures[c - 1], so the All, Buy,
    // Sell order matches the caption columns.
    for (int r = 0; r < 6; ++r) {
        put(4 + r, 0, QLatin1String(rows[r].caption), GridAlign::LeftCenter);
        for (int c = 1; c < 4; ++c)
            put(4 + r, c, ok ? rows[r].text(*figures[c - 1]) : QString(), GridAlign::RightCenter);
    }
    g.SetRedraw(true);
    g.AutoSize(0, 3, 100);
    // When the request fails with an empty reason, the "Querying ..." text stays in the status
    // bar.
    if (ok)
        ShowStatusText(QString());
    else if (!ec.Failure().isEmpty())
        ShowStatusText(ec.Failure());
}

void frmEVECentral::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
}

frmEVECentral* OpenEVECentral(frmMDIMain* main, int itemID)
{
    // Each call opens a fresh window, even when a window for the same item is already open.
    auto* w = new frmEVECentral(itemID, main);
    ShowChildWindow(main, w);
    return w;
}
