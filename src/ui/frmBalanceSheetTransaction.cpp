/*
 * Computes a transaction balance sheet for a period: per traded item or per item group, buy and
 * sell sums, the result after estimated fees, volumes, mean prices and margins, plus a total row.
 * The constructor builds the date range, two grouping options, a Go button and a popup whose item
 * actions read the hidden key column. PopupAllowed offers that popup only in per-item mode, where
 * the key holds an item id. GridFill rebuilds the SQL condition from the pickers, has the model
 * compute rows and total, keeps them with the condition for the accessors, then writes and colours
 * the grid.
 */
#include "ui/frmBalanceSheetTransaction.h"

#include "core/AppLog.h"
#include "db/DBUtil.h"
#include "model/Application.h"
#include "model/CharSelection.h"
#include "model/EVEAPIKey.h"
#include "model/EVEWalletTransactions.h"
#include "model/FeeEstimate.h"
#include "ui/CaptionText.h"
#include "ui/frmMDIMain.h"
#include "ui/SmallWindowUtil.h"
#include "ui/grid/Grid.h"
#include "ui/grid/GridData.h"
#include "ui/grid/GridExport.h"
#include "ui/grid/GridFormat.h"

#include <QDateTimeEdit>
#include <QMenu>
#include <QRadioButton>

using tv::grid::GridAlign;
using tv::grid::GridType;

namespace {

constexpr int MinWidthTwips = 8775;
constexpr int MinHeightTwips = 4500;

// Picks a value's text colour: red for negative, blue for positive, and blue for zero unless
// zeroBlack is set. With zeroBlack a 0 shows black, so a break-even profit stands apart from a
// gain.
QColor signColor(double v, bool zeroBlack)
{
    if (zeroBlack && v == 0)
        return QColor(Qt::black);
    return v >= 0 ? QColor(Qt::blue) : QColor(Qt::red);
}

} // namespace

frmBalanceSheetTransaction::frmBalanceSheetTransaction(frmMDIMain* mainWindow, int walletType, QWidget* parent)
    : cOwnerListWindow(QStringLiteral("frmBalanceSheetTransaction"), tr("Select period"), MinWidthTwips, MinHeightTwips,
                       QString(), mainWindow, walletType, parent)
{
    fgrdBalanceSheetTransaction = m_grid;
    SetFiltersPerRow(2);
    AddDateRange(QString(), tr("&Date from"), tr("D&ate to"));
    optBSTransGroupBy[0] = AddOption(tr("Group by single &item"));
    optBSTransGroupBy[1] = AddOption(tr("Group by item gr&oup"));
    for (int i = 0; i < 2; ++i)
        optBSTransGroupBy[i]->setObjectName(QStringLiteral("optBSTransGroupBy%1").arg(i));
    optBSTransGroupBy[0]->setChecked(true);
    UseSingleButton(tr("&Go"), QStringLiteral("cmdOK"));

    m_popup->setObjectName(QStringLiteral("mnuBSTransPopup"));
    AddPopupAction(m_popup, QStringLiteral("mnuBSTCopy"), tr("Copy"), [this] { tv::grid::GridCopySelectionToClipboard(*m_grid); });
    // Item actions take the item id from the hidden key column of the clicked row. Rows written
    // with -1 there, which is every row in group mode and the total row, have no item behind them.
    AddItemPopupActions(m_popup, QStringLiteral("mnuBST"), [this](int row) { return int(CellInt(row, ColKey)); },
                        {QStringLiteral("ItemDetails")});
    AddPopupAction(m_popup, QStringLiteral("mnuBSTSaveGrid"), tr("Save grid"), [this] { tv::grid::SaveGridToFile(*m_grid, this); });
    // The window is widened to the minimum width in twips if it came out narrower; the height is
    // kept.
    resize(std::max(width(), tv::ui::Twips(this, MinWidthTwips)), height());
}

frmBalanceSheetTransaction::~frmBalanceSheetTransaction() = default;

QString frmBalanceSheetTransaction::Caption() const
{
    return OwnerCaption(QString(), QStringLiteral("Personal transaction balance"), QStringLiteral("Corporation transaction balance"));
}

void frmBalanceSheetTransaction::FilterSetup()
{
    const QDate today = QDate::currentDate();
    // startOfDay: a midnight the clocks skip is invalid and would leave the picker unset.
    dtpDateFrom->setDateTime(today.startOfDay());
    dtpDateTo->setDateTime(QDateTime(today, QTime(23, 59, 59)));
}

bool frmBalanceSheetTransaction::PopupAllowed() const
{
    // The popup is only offered when grouping by single item, the one mode whose rows carry item
    // ids in the key column.
    return optBSTransGroupBy[0]->isChecked();
}

int frmBalanceSheetTransaction::GridFill()
{
    // Whole days, whatever times the pickers hold.
    dtpDateFrom->setDateTime(dtpDateFrom->date().startOfDay());
    dtpDateTo->setDateTime(QDateTime(dtpDateTo->date(), QTime(23, 59, 59)));
    // The bounds are written from the dates: a picker cannot hold a midnight the local clock
    // skips, and would drop that day's first hour.
    const QDateTime from(dtpDateFrom->date(), QTime(0, 0, 0), Qt::UTC);
    const QDateTime to(dtpDateTo->date(), QTime(23, 59, 59), Qt::UTC);
    // Kept for LastCondition: the owner selection plus an inclusive range over
    // transactionDateTime. For the 1st to the 3rd of a month the range runs from 00:00:00 on the
    // 1st to 23:59:59 on the 3rd.
    m_condition = SelectionCondition()
                  + QStringLiteral(" AND (transactionDateTime >= %1 AND transactionDateTime <= %2)")
                        .arg(tv::db::SQLDateTime(from), tv::db::SQLDateTime(to));
    const bool byGroup = optBSTransGroupBy[1]->isChecked();
    const bool hasChar = DefaultChar.IsValid();
    // The character is copied by value into the fee function, so the estimate uses the skill
    // levels held when Go was pressed.
    const cEVEChar ch = DefaultChar;
    // The fee estimator handed to the model. Without an application object the amount passes
    // through unchanged. Otherwise the estimate takes the character's broker relations and
    // accounting levels, plus a flag saying whether a valid default character exists.
    tv::model::FeeEstimateFn fee = [hasChar, ch](Money amount, int kind) {
        if (!gobjApp)
            return amount;
        return tv::model::ApplyFeeEstimate(amount, kind, hasChar, ch.SLBrokerRelations, ch.SLAccounting, *gobjApp);
    };
    cEVEWalletTransactions wts(gobjApp ? gobjApp->DBCon() : nullptr);
    m_rows = tv::model::BSTransactionRows(wts, m_condition, byGroup, fee);
    m_total = tv::model::BSTransactionTotal(m_rows);

    // The sheet is written cell by cell: the rows, then the total row.
    const int n = int(m_rows.size());
    // n rows plus one total row; no rows at all when nothing matched, so an empty period shows no
    // total.
    tv::grid::cGridData data = NewGridData(n == 0 ? 0 : n + 1);
    // Writes one sheet line. Money columns go in as integer units and the two percentages as
    // reals. The key is -1 in group mode, since a group has no item id.
    auto write = [&](int r, const tv::model::cBSTransRow& x) {
        data.setFromText(r, ColType, x.name);
        data.setInt(r, ColBuy, x.buy.units());
        data.setInt(r, ColSell, x.sell.units());
        data.setInt(r, ColTotal, x.total.units());
        data.setReal(r, ColProfit, x.profit);
        data.setInt(r, ColVolBuy, x.qtyBuy);
        data.setInt(r, ColVolSell, x.qtySell);
        data.setInt(r, ColAvgBuy, x.avgBuy.units());
        data.setInt(r, ColAvgSell, x.avgSell.units());
        data.setInt(r, ColAvgProfit, x.avgProfit.units());
        data.setReal(r, ColAvgProfitPct, x.avgProfitPct);
        data.setInt(r, ColKey, byGroup ? -1 : x.key);
    };
    for (int r = 0; r < n; ++r)
        write(r, m_rows[size_t(r)]);
    if (n > 0) {
        // The total row reuses the same writer and then gets key -1, so no item action applies to
        // it.
        write(n, m_total);
        data.setInt(n, ColKey, -1);
    }
    m_grid->SetRedraw(false);
    ResetColumnOrder();
    m_grid->Model().SetData(std::move(data));
    GridSetup();
    tv::grid::cGridModel& m = m_grid->Model();
    for (int r = 0; r < n; ++r) {
        const auto& x = m_rows[size_t(r)];
        // Grid rows are one past data rows, the header being grid row 0.
        const int row = r + 1;
        // Total and mean profit show blue at zero, while profit and profit percent show black at
        // zero.
        m.SetCellForeColor(row, ColTotal, row, ColTotal, signColor(double(x.total.units()), false));
        m.SetCellForeColor(row, ColProfit, row, ColProfit, signColor(x.profit, true));
        m.SetCellForeColor(row, ColAvgProfit, row, ColAvgProfit, signColor(double(x.avgProfit.units()), false));
        m.SetCellForeColor(row, ColAvgProfitPct, row, ColAvgProfitPct, signColor(x.avgProfitPct, true));
    }
    if (n > 0) {
        // The total row (data row n, grid row n + 1) is bold across all columns; of its colours,
        // only the Total cell is set.
        const int row = n + 1;
        m.SetCellFont(row, 0, row, ColCount - 1, true);
        m.SetCellForeColor(row, ColTotal, row, ColTotal, signColor(double(m_total.total.units()), false));
        // The mean prices of the total row are shown without decimals.
        const tv::grid::cNumberFormat whole(QStringLiteral("#,##0"));
        m.SetTextOverride(row, ColAvgBuy, whole.formatMoney(m_total.avgBuy));
        m.SetTextOverride(row, ColAvgSell, whole.formatMoney(m_total.avgSell));
    }
    m_grid->SetRedraw(true);
    return n;
}

const std::vector<cListWindow::cColumn>& frmBalanceSheetTransaction::Columns() const
{
    using T = GridType;
    constexpr GridAlign R = GridAlign::RightCenter;
    // The order must match the Col enum, since GridFill addresses each column by its enum index;
    // the last, untitled entry is ColKey.
    static const std::vector<cColumn> columns = {
        {"Type", T::Text, GridAlign::LeftCenter},
        {"Buy", T::Currency, R, "#,##0.00"},
        {"Sell", T::Currency, R, "#,##0.00"},
        {"Total", T::Currency, R, "#,##0.00"},
        {"Profit", T::Real, R, "#,##0.00%"},
        {"Vol. Buy", T::Integer, R, "#,##0"},
        {"Vol. Sell", T::Integer, R, "#,##0"},
        {"Avg. Buy", T::Currency, R, "#,##0.00"},
        {"Avg. Sell", T::Currency, R, "#,##0.00"},
        {"Avg. Profit", T::Currency, R, "#,##0.00"},
        {"Avg. Profit %", T::Real, R, "#,##0.00%"},
        {"", T::Integer, R},
    };
    return columns;
}

void frmBalanceSheetTransaction::GridSetup()
{
    SetupColumns();
    // The key column only feeds the popup's item actions, so it is never shown.
    m_grid->SetColHidden(ColPos(ColKey), true);
}

frmBalanceSheetTransaction* OpenBalanceSheetTransaction(frmMDIMain* main, int walletType)
{
    // The window is loaded before it is shown, so it first appears with today's figures already
    // computed.
    auto* w = new frmBalanceSheetTransaction(main, walletType);
    w->Load();
    ShowChildWindow(main, w);
    return w;
}
