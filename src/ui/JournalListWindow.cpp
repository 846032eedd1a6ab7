/*
 * Supplies the journal windows' data and grid behaviour to the list-window base. Counts and grid
 * queries go through cEVEWalletJournals on the application's connection, each extended by
 * ExtraRowCondition. The fixed column table, subtotals, sort orders, per-cell display changes and
 * the shared popup layout also come from here. Column ids are query positions; ColPos and ColId
 * translate between them and the grid positions after the user moves columns.
 */
#include "ui/JournalListWindow.h"

#include "api/EVEAPIUtil.h"
#include "core/AppLog.h"
#include "model/Application.h"
#include "model/CharSelection.h"
#include "model/EVEAPIKey.h"
#include "model/EVEWalletJournals.h"
#include "model/WalletJournalList.h"
#include "ui/CaptionText.h"
#include "ui/grid/Grid.h"
#include "ui/grid/GridExport.h"

#include <QMenu>

using tv::grid::GridAlign;
using tv::grid::GridType;
using tv::grid::SubtotalFunc;

namespace {

tv::db::Connection* con()
{
    // Null when there is no application object; the model objects are built with whatever pointer
    // this returns.
    return gobjApp ? gobjApp->DBCon() : nullptr;
}

} // namespace

cJournalListWindow::cJournalListWindow(const QString& objectName, const QString& frameCaption, int minWidthTwips,
                                       int minHeightTwips, frmMDIMain* mainWindow, int walletType, QWidget* parent)
    : cOwnerListWindow(objectName, frameCaption, minWidthTwips, minHeightTwips, QStringLiteral("Journal entries: "),
                       mainWindow, walletType, parent)
{
    // Aliases the base's grid under this member name and gives the grid a matching object name.
    fgrdWalletJournal = m_grid;
    m_grid->setObjectName(QStringLiteral("fgrdWalletJournal"));
}

QDateTime cJournalListWindow::NewestDate(const QString& condition)
{
    return cEVEWalletJournals(con()).GetNewestWJDate(condition);
}

int cJournalListWindow::CountRows(const QString& condition)
{
    // ExtraRowCondition is appended directly to the selection-and-filter condition, so it must
    // begin with " AND " or be empty.
    return cEVEWalletJournals(con()).GetEVEWalletJournalsCount(condition + ExtraRowCondition());
}

tv::db::Statement cJournalListWindow::GridQuery(const QString& condition)
{
    Trace("frmWalletJournalHelper:WJGridFill->", condition);
    return cEVEWalletJournals(con()).GetEVEWalletJournals(condition + ExtraRowCondition(), SQLOrderBy,
                                                          tv::model::WJGridFields(), tv::model::WJGridFrom());
}

QString cJournalListWindow::LoadingText(int count) const
{
    return QStringLiteral("Done loading %1 Wallet journal entries, now populating the grid ...").arg(count);
}

const std::vector<cListWindow::cColumn>& cJournalListWindow::Columns() const
{
    using A = GridAlign;
    using T = GridType;
    // The order must match the Col enum and the query's field order; both currency columns are
    // right-aligned with two decimals.
    static const std::vector<cColumn> columns = {
        {"Type", T::Text},
        {"To", T::Text},
        {"From/For", T::Text},
        {"Amount", T::Currency, A::RightCenter, "#,##0.00"},
        {"Date/Time", T::Date},
        {"Reason", T::Text},
        {"Misc.", T::Text},
        {"Balance", T::Currency, A::RightCenter, "#,##0.00"},
        {"Wallet", T::Integer},
        {"DB ID", T::Integer},
    };
    return columns;
}

bool cJournalListWindow::OutlineBar() const
{
    return gobjApp && gobjApp->WJOutline;
}

void cJournalListWindow::AddSubtotals(bool full)
{
    Q_UNUSED(full); // the switch and the column-move rebuild build the same set
    // Groups follow the grid positions; the summed and counted columns are found wherever
    // they are now. The party levels keep their own colours: their counts are added first.
    const int amount = ColPos(ColAmount), date = ColPos(ColDateTime);
    const QString money = QStringLiteral("#,##0.00"), count = QStringLiteral("#,##0");
    const cTitleColors active = ActiveTitle(), inactive = InactiveTitle();
    m_grid->Subtotal(SubtotalFunc::Count, 0, date, count, active.back, active.text, true);
    m_grid->Subtotal(SubtotalFunc::Count, 1, date, count, active.back, active.text, true);
    m_grid->Subtotal(SubtotalFunc::Count, 2, date, count, active.back, active.text, true);
    m_grid->Subtotal(SubtotalFunc::Count, -1, date, count, active.back, active.text, true);
    // The sums come after the counts. The grand total and level 0 use the active title colours,
    // level 1 uses the inactive background with active text, and level 2 is wholly inactive.
    m_grid->Subtotal(SubtotalFunc::Sum, -1, amount, money, active.back, active.text, true);
    m_grid->Subtotal(SubtotalFunc::Sum, 0, amount, money, active.back, active.text, true);
    m_grid->Subtotal(SubtotalFunc::Sum, 1, amount, money, inactive.back, active.text, true);
    m_grid->Subtotal(SubtotalFunc::Sum, 2, amount, money, inactive.back, inactive.text, true);
}

void cJournalListWindow::fgrdWalletJournal_AfterMoveColumn(int, int)
{
    // The groups follow grid positions, so a column move needs the subtotals built again.
    RebuildSubtotals(true);
}

const std::vector<tv::model::cSortOrder>& cJournalListWindow::SortOrders() const
{
    // Sort ids 1 to 5 match the popup entries "&1 - Type" to "&5 - Date/Time"; every key list
    // except the date one ends with the date, newest first.
    static const std::vector<tv::model::cSortOrder> orders = {
        {ColType, 1, InitialOrderBy},
        {ColTo, 2, "ORDER BY ownerName2, refTypeName, ownerName1, journalDateTime DESC"},
        {ColFromFor, 3, "ORDER BY ownerName1, refTypeName, ownerName2, journalDateTime DESC"},
        {ColAmount, 4, "ORDER BY amount DESC, refTypeName, ownerName2, ownerName1, journalDateTime DESC"},
        {ColDateTime, 5, "ORDER BY journalDateTime DESC, refTypeName, ownerName2, ownerName1"},
    };
    return orders;
}

void cJournalListWindow::Display(tv::grid::CellDisplay& cell)
{
    switch (cell.col) {
    case ColAmount:
        // Colouring applies only with the option on. A negative raw amount is red; zero, positive
        // and subtotal rows (data < 0) are blue.
        if (gobjApp && gobjApp->WJColorAmounts) {
            const int pos = ColPos(ColAmount);
            // Grid rows are mapped to data rows because subtotal rows sit between the data rows.
            const int data = m_grid->Model().DataRowOfGridRow(cell.row);
            const bool negative = data >= 0 && pos >= 0 && m_grid->Model().Data().intValue(data, pos) < 0;
            cell.fore = negative ? QColor(Qt::red) : QColor(Qt::blue);
        }
        break;
    case ColReason:
        // Hex escapes in the reason are decoded into the text that is shown.
        cell.text = DecodeHexEscapes(cell.text);
        break;
    default:
        break;
    }
}

void cJournalListWindow::RowDoubleClicked(int row)
{
    // Subtotal rows give -1, and OpenRecordView opens only ids above 0.
    OpenRecordView(QStringLiteral("mvnav_tWalletJournal"), RowDBID(row));
}

bool cJournalListWindow::PopupAllowed() const
{
    return OutlineBar();
}

qint64 cJournalListWindow::RowDBID(int row) const
{
    // CellInt also gives -1 for a null id, so callers need only test for a positive value.
    return IsDataRow(row) ? CellInt(row, ColDBID) : -1;
}

void cJournalListWindow::BuildJournalPopup(const QString& menuName, const QString& prefix,
                                           const std::function<void(QMenu*)>& ownEntries)
{
    // With ownFirst the window's own entries come right after Copy, before Expand all and Collapse
    // all.
    cPopupLayout layout;
    layout.menuName = menuName;
    layout.prefix = prefix;
    layout.ownEntries = ownEntries;
    layout.ownFirst = true;
    layout.sorts = {"&1 - Type", "&2 - To", "&3 - From/For", "&4 - Amount", "&5 - Date/Time"};
    BuildListPopup(layout);
}
