/*
 * Computes a journal balance sheet for a chosen period: each reference type's summed amount for
 * the selected owner, optionally narrowed to the market-related types named in a setting, plus a
 * grand total. The constructor builds the date range, the market-only check box and a single Go
 * button on the list-window base. FilterSetup presets today, and each GridFill reruns the query,
 * keeps the rows and their sum for Rows and Sum, then writes and colours the grid.
 * OpenBalanceSheetJournal builds a window, loads it and shows it.
 */
#include "ui/frmBalanceSheetJournal.h"

#include "core/AppLog.h"
#include "model/Application.h"
#include "model/CharSelection.h"
#include "model/EVEAPIKey.h"
#include "ui/CaptionText.h"
#include "ui/frmMDIMain.h"
#include "ui/grid/Grid.h"
#include "ui/grid/GridData.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>

using tv::grid::GridAlign;
using tv::grid::GridType;

namespace {

constexpr int MinWidthTwips = 8775;
constexpr int MinHeightTwips = 4500;

} // namespace

frmBalanceSheetJournal::frmBalanceSheetJournal(frmMDIMain* mainWindow, int walletType, QWidget* parent)
    : cOwnerListWindow(QStringLiteral("frmBalanceSheetJournal"), tr("Select period"), MinWidthTwips, MinHeightTwips,
                       QString(), mainWindow, walletType, parent)
{
    // The grid belongs to the base window; this public member is a second pointer to that same
    // grid.
    fgrdBalanceSheetJournal = m_grid;
    SetFiltersPerRow(2);
    AddDateRange(QString(), tr("&Date from"), tr("D&ate to"));
    chkMarketOnly = AddCheck(tr("&Market related only"));
    chkMarketOnly->setObjectName(QStringLiteral("chkMarketOnly"));
    UseSingleButton(tr("&Go"), QStringLiteral("cmdOK"));
}

frmBalanceSheetJournal::~frmBalanceSheetJournal() = default;

QString frmBalanceSheetJournal::Caption() const
{
    return OwnerCaption(QString(), QStringLiteral("Personal journal balance"), QStringLiteral("Corporation journal balance"));
}

void frmBalanceSheetJournal::FilterSetup()
{
    const QDate today = QDate::currentDate();
    // startOfDay: a midnight the clocks skip is invalid and would leave the picker unset.
    dtpDateFrom->setDateTime(today.startOfDay());
    dtpDateTo->setDateTime(QDateTime(today, QTime(23, 59, 59)));
}

int frmBalanceSheetJournal::GridFill()
{
    // The pickers are reset to whole days before computing, so whatever time a user typed, the
    // period runs from the first to the last second of the chosen dates.
    dtpDateFrom->setDateTime(dtpDateFrom->date().startOfDay());
    dtpDateTo->setDateTime(QDateTime(dtpDateTo->date(), QTime(23, 59, 59)));
    // Left empty unless the market-only box is checked, so by default no type filter reaches the
    // query.
    std::optional<std::vector<int>> only;
    // The setting is a comma list; only its integers count.
    if (chkMarketOnly->isChecked())
        only = tv::model::ParseRefTypeList(gobjApp ? gobjApp->BSWJMarketOnlyRefTypeID : QString());
    // Without an application object or a connection the report is just empty: no rows and a zero
    // sum.
    tv::db::Connection* c = gobjApp ? gobjApp->DBCon() : nullptr;
    // The bounds come from the dates: a picker cannot hold a midnight the local clock skips.
    const QDateTime from(dtpDateFrom->date(), QTime(0, 0, 0), Qt::UTC);
    const QDateTime to(dtpDateTo->date(), QTime(23, 59, 59), Qt::UTC);
    m_rows = c ? tv::model::WJTotalsByRefType(*c, SelectionCondition(), from, to, only)
               : std::vector<tv::model::cWJTypeTotal>();
    // The sum is rebuilt from zero on every run, as the total of the row totals.
    m_sum = Money();
    for (const auto& r : m_rows)
        m_sum += r.total;
    QApplication::processEvents();

    // Rows, then an empty row and the total.
    const int n = int(m_rows.size());
    // With n types the data holds n + 2 rows: the types, a blank spacer row and the Total row. For
    // 3 types that is rows 0 to 2, blank row 3 and total row 4. With no types it holds no rows, so
    // no total is shown.
    tv::grid::cGridData data = NewGridData(n == 0 ? 0 : n + 2);
    for (int r = 0; r < n; ++r) {
        data.setFromText(r, ColType, m_rows[size_t(r)].name);
        data.setInt(r, ColTotal, m_rows[size_t(r)].total.units());
    }
    if (n > 0) {
        data.setNull(n, ColTotal, true);
        data.setFromText(n + 1, ColType, QStringLiteral("Total"));
        data.setInt(n + 1, ColTotal, m_sum.units());
    }
    m_grid->SetRedraw(false);
    ResetColumnOrder();
    m_grid->Model().SetData(std::move(data));
    GridSetup();
    tv::grid::cGridModel& m = m_grid->Model();
    // Grid rows are one past data rows, the header being grid row 0, so data row r is coloured at
    // grid row r + 1: black for a zero or positive total, red for a negative one.
    for (int r = 0; r < n; ++r)
        m.SetCellForeColor(r + 1, ColTotal, r + 1, ColTotal,
                           m_rows[size_t(r)].total >= Money() ? QColor(Qt::black) : QColor(Qt::red));
    if (n > 0) {
        // The Total row is data row n + 1, hence grid row n + 2. It is bold across all columns and
        // blue unless the sum is negative.
        const int row = n + 2;
        m.SetCellFont(row, 0, row, ColCount - 1, true);
        m.SetCellForeColor(row, ColTotal, row, ColTotal, m_sum >= Money() ? QColor(Qt::blue) : QColor(Qt::red));
    }
    m_grid->SetRedraw(true);
    return n;
}

const std::vector<cListWindow::cColumn>& frmBalanceSheetJournal::Columns() const
{
    // The order must match the Col enum that GridFill writes by; Total is a currency with an ISK
    // suffix.
    static const std::vector<cColumn> columns = {
        {"Type", GridType::Text, GridAlign::LeftCenter},
        {"Total", GridType::Currency, GridAlign::RightCenter, "#,##0.00 ISK"},
    };
    return columns;
}

void frmBalanceSheetJournal::GridSetup()
{
    SetupColumns();
    m_grid->Model().SetHeaderLook(ActiveTitle().back, ActiveTitle().text, true);
}

frmBalanceSheetJournal* OpenBalanceSheetJournal(frmMDIMain* main, int walletType)
{
    auto* w = new frmBalanceSheetJournal(main, walletType);
    w->Load();
    ShowChildWindow(main, w);
    return w;
}
