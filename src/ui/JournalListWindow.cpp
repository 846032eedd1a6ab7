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
    return gobjApp ? gobjApp->DBCon() : nullptr;
}

} // namespace

cJournalListWindow::cJournalListWindow(const QString& objectName, const QString& frameCaption, int minWidthTwips,
                                       int minHeightTwips, frmMDIMain* mainWindow, int walletType, QWidget* parent)
    : cListWindow(objectName, frameCaption, minWidthTwips, minHeightTwips, QStringLiteral("Journal entries: "), mainWindow,
                  parent)
    , WalletType(walletType == 0 ? 0 : 1)
{
    fgrdWalletJournal = m_grid;
    m_grid->setObjectName(QStringLiteral("fgrdWalletJournal"));
    if (gobjApp && gobjApp->CurrentChar)
        DefaultChar = *gobjApp->CurrentChar;
    if (gobjApp && gobjApp->CurrentAPIKey)
        DefaultAccount = gobjApp->CurrentAPIKey->IDAPIKey;
}

QString cJournalListWindow::JournalCaption(const QString& what) const
{
    return tv::ui::JoinCaptionParts({DefaultChar.EVECharName, DefaultChar.EVECorpName, what}) + QStringLiteral(" - ")
           + (WalletType == 0 ? QStringLiteral("Personal wallet") : QStringLiteral("Corporation wallet"));
}

QString cJournalListWindow::SelectionCondition() const
{
    return WalletType == 0 ? WhereSQLChar(DefaultChar) : WhereSQLCorp(DefaultChar);
}

QDateTime cJournalListWindow::NewestDate(const QString& condition)
{
    return cEVEWalletJournals(con()).GetNewestWJDate(condition);
}

int cJournalListWindow::CountRows(const QString& condition)
{
    return cEVEWalletJournals(con()).GetEVEWalletJournalsCount(condition + ExtraRowCondition());
}

tv::db::Statement cJournalListWindow::GridQuery(const QString& condition)
{
    Trace("frmWalletJournalHelper:WJGridFill->", condition);
    return cEVEWalletJournals(con()).GetEVEWalletJournals(condition + ExtraRowCondition(), SQLOrderBy,
                                                          tv::model::WJGridFields(), tv::model::WJGridFrom());
}

std::vector<GridType> cJournalListWindow::ColumnTypes() const
{
    return {GridType::Text,     GridType::Text, GridType::Text,     GridType::Currency, GridType::Date,
            GridType::Text,     GridType::Text, GridType::Currency, GridType::Integer,  GridType::Integer};
}

QString cJournalListWindow::LoadingText(int count) const
{
    return QStringLiteral("Done loading %1 Wallet journal entries, now populating the grid ...").arg(count);
}

void cJournalListWindow::GridSetup()
{
    Trace("frmWalletJournalHelper:WJGridSetup->");
    tv::grid::cGridModel& m = m_grid->Model();
    m_grid->SetRedraw(false);
    if (m.Cols() != ColCount) {
        m.SetCols(ColCount);
        const auto types = ColumnTypes();
        for (int c = 0; c < ColCount; ++c)
            m.SetColDataType(c, types[size_t(c)]);
    }
    static const char* headers[ColCount] = {"Type",   "To",    "From/For", "Amount", "Date/Time",
                                            "Reason", "Misc.", "Balance",  "Wallet", "DB ID"};
    for (int c = 0; c < ColCount; ++c) {
        const int pos = ColPos(c);
        if (pos < 0)
            continue;
        m.SetColHeader(pos, QLatin1String(headers[c]));
        m.SetColAlignment(pos, GridAlign::General);
    }
    for (int c : {ColAmount, ColBalance}) {
        m.SetColFormat(ColPos(c), QStringLiteral("#,##0.00"));
        m.SetColAlignment(ColPos(c), GridAlign::RightCenter);
    }
    m_grid->SetOutlineBar(gobjApp && gobjApp->WJOutline);
    m_grid->SetRedraw(true);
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
    m_grid->Subtotal(SubtotalFunc::Sum, -1, amount, money, active.back, active.text, true);
    m_grid->Subtotal(SubtotalFunc::Sum, 0, amount, money, active.back, active.text, true);
    m_grid->Subtotal(SubtotalFunc::Sum, 1, amount, money, inactive.back, active.text, true);
    m_grid->Subtotal(SubtotalFunc::Sum, 2, amount, money, inactive.back, inactive.text, true);
}

void cJournalListWindow::fgrdWalletJournal_AfterMoveColumn(int, int)
{
    RebuildSubtotals(true);
}

const std::vector<tv::model::cSortOrder>& cJournalListWindow::SortOrders() const
{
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
        if (gobjApp && gobjApp->WJColorAmounts) {
            const int pos = ColPos(ColAmount);
            const int data = m_grid->Model().DataRowOfGridRow(cell.row);
            const bool negative = data >= 0 && pos >= 0 && m_grid->Model().Data().intValue(data, pos) < 0;
            cell.fore = negative ? QColor(Qt::red) : QColor(Qt::blue);
        }
        break;
    case ColReason:
        cell.text = DecodeHexEscapes(cell.text);
        break;
    default:
        break;
    }
}

void cJournalListWindow::RowDoubleClicked(int row)
{
    OpenRecordView(QStringLiteral("mvnav_tWalletJournal"), RowDBID(row));
}

bool cJournalListWindow::PopupAllowed() const
{
    return gobjApp && gobjApp->WJOutline;
}

qint64 cJournalListWindow::RowDBID(int row) const
{
    return IsDataRow(row) ? CellInt(row, ColDBID) : -1;
}

void cJournalListWindow::BuildJournalPopup(const QString& menuName, const QString& prefix,
                                           const std::function<void(QMenu*)>& ownEntries)
{
    QMenu* p = m_popup;
    p->setObjectName(menuName);
    AddPopupAction(p, prefix + QStringLiteral("Copy"), tr("Copy"), [this] { tv::grid::GridCopySelectionToClipboard(*m_grid); });
    p->addSeparator();
    if (ownEntries) {
        ownEntries(p);
        p->addSeparator();
    }
    AddPopupAction(p, prefix + QStringLiteral("ExpandAll"), tr("E&xpand all"), [this] { m_grid->Outline(-1); });
    AddPopupAction(p, prefix + QStringLiteral("CollapseAll"), tr("&Collapse all"), [this] { m_grid->Outline(0); });
    p->addSeparator();
    AddPopupAction(p, prefix + QStringLiteral("SaveGrid"), tr("Save grid"), [this] { tv::grid::SaveGridToFile(*m_grid, this); });
    QMenu* sort = new QMenu(tr("S&ort by ..."), p);
    sort->setObjectName(prefix + QStringLiteral("Sort"));
    p->addMenu(sort);
    const char* sorts[] = {"&1 - Type", "&2 - To", "&3 - From/For", "&4 - Amount", "&5 - Date/Time"};
    for (int i = 0; i < 5; ++i)
        AddPopupAction(sort, prefix + QStringLiteral("Sort%1").arg(i + 1), tr(sorts[i]), [this, i] {
            SQLOrderBy = SortMenuClause(i + 1);
            cmdFilter_Click();
        });
}
