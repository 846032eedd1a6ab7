/*
 * A journal list window filtered by journal reference type. A checkable type list with "select
 * all", "deselect all" and "toggle" buttons sits in the filter frame beside a date range. Type ids
 * are added to the query only after the user has touched the list (m_touched); until then, every
 * type is listed. CombosFill rebuilds the list unchecked and clears the flag, and FilterSetup
 * resets only the dates. GridFill empties the grid without a query when the list was touched but
 * nothing is checked.
 */
#include "ui/frmBalanceJournal.h"

#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "model/Application.h"
#include "model/ListQuery.h"
#include "model/WalletJournalList.h"
#include "ui/frmMDIMain.h"
#include "ui/SmallWindowUtil.h"
#include "ui/grid/Grid.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int MinWidthTwips = 13815;
constexpr int MinHeightTwips = 6960;

} // namespace

frmBalanceJournal::frmBalanceJournal(frmMDIMain* mainWindow, int walletType, QWidget* parent)
    : cJournalListWindow(QStringLiteral("frmBalanceJournal"), tr("Journal type filters"), MinWidthTwips, MinHeightTwips,
                         mainWindow, walletType, parent)
{
    auto* side = new QWidget;
    auto* sideLayout = new QHBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    lstType = new QListWidget(side);
    lstType->setObjectName(QStringLiteral("lstType"));
    // Sizes are given in twips and converted by tv::ui::Twips for this window.
    lstType->setMinimumWidth(tv::ui::Twips(this, 3600));
    lstType->setMaximumHeight(tv::ui::Twips(this, 1800));
    sideLayout->addWidget(lstType, 1);
    auto* buttons = new QVBoxLayout;
    const char* captions[3] = {"&Select all", "Desele&ct all", "T&oggle selection"};
    for (int i = 0; i < 3; ++i) {
        cmdSelect[i] = new QPushButton(tr(captions[i]), side);
        cmdSelect[i]->setObjectName(QStringLiteral("cmdSelect%1").arg(i));
        cmdSelect[i]->setAutoDefault(false);
        connect(cmdSelect[i], &QPushButton::clicked, this, [this, i] { cmdSelect_Click(i); });
        buttons->addWidget(cmdSelect[i]);
    }
    buttons->addStretch(1);
    sideLayout->addLayout(buttons);
    AddFrameWidget(side);
    // Any change to a check marks the list as touched. The signal blocker in CombosFill keeps the
    // rebuild itself from setting the flag.
    connect(lstType, &QListWidget::itemChanged, this, [this] { m_touched = true; });
    connect(lstType, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means no current row, so only a real row counts as touching the list.
        if (row >= 0)
            m_touched = true;
    });
    SetFiltersPerRow(1);
    AddDateRange(QStringLiteral("journalDateTime"), tr("&Date from"), tr("D&ate to"));
    AddMergeCheck(tr("&Merge cells"));
    AddSubtotalCheck(tr("Disa&ble subtotals"));
    BuildJournalPopup(QStringLiteral("mnuBalanceJournalPopup"), QStringLiteral("mnuBJ"), {});
}

frmBalanceJournal::~frmBalanceJournal() = default;

void frmBalanceJournal::CombosFill()
{
    Trace("frmBalanceJournalHelper:BJCtrlFill->");
    tv::db::Connection* c = gobjApp ? gobjApp->DBCon() : nullptr;
    // Blocks itemChanged and currentRowChanged for the whole rebuild, including setCurrentRow(-1)
    // below.
    const QSignalBlocker block(lstType);
    lstType->clear();
    if (c) {
        for (const tv::model::cListValue& v : tv::model::WJRefTypesInUse(*c, SelectionCondition())) {
            auto* item = new QListWidgetItem(v.text, lstType);
            item->setData(Qt::UserRole, v.id);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            // Every type starts unchecked. Because m_touched is false, this still lists all types
            // rather than none.
            item->setCheckState(Qt::Unchecked);
        }
    }
    lstType->setCurrentRow(-1);
    // A fresh list counts as untouched, so the next fill adds no type condition.
    m_touched = false;
}

void frmBalanceJournal::FilterSetup()
{
    // Only the dates; the type list keeps its checks.
    Trace("frmBalanceJournalHelper:BJFilterSetup->");
    const QDate today = QDate::currentDate();
    dtpDateTo->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    // With the default of 3 days, a fill on the 10th covers the 7th at 00:00 through the 10th at
    // 23:59:59.
    const int days = gobjApp ? gobjApp->DefaultDateFrom : 3;
    // startOfDay: a midnight the clocks skip is invalid and would leave the picker as it was.
    dtpDateFrom->setDateTime(today.addDays(-days).startOfDay());
}

void frmBalanceJournal::cmdSelect_Click(int index)
{
    for (int i = 0; i < lstType->count(); ++i) {
        QListWidgetItem* item = lstType->item(i);
        // Index 0 checks every entry, index 1 clears every entry, and any other index flips each
        // entry.
        const bool on = index == 0 ? true : index == 1 ? false : item->checkState() != Qt::Checked;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    // The flag is set even on an empty list, so GridFill then shows the no-type text.
    m_touched = true;
}

std::vector<qint64> frmBalanceJournal::CheckedTypes() const
{
    std::vector<qint64> ids;
    for (int i = 0; i < lstType->count(); ++i)
        if (lstType->item(i)->checkState() == Qt::Checked)
            ids.push_back(lstType->item(i)->data(Qt::UserRole).toLongLong());
    return ids;
}

void frmBalanceJournal::AddExtraConditions(tv::model::cListQuery& q)
{
    // The date guard has looked at the selection alone; the types follow.
    if (m_touched)
        q.AddIdList(QStringLiteral("mvnav_tWalletJournal.refTypeID"), CheckedTypes());
}

int frmBalanceJournal::GridFill()
{
    // For example, after "Deselect all", the list is touched and nothing is checked.
    if (m_touched && CheckedTypes().empty()) {
        // An empty choice lists nothing, without asking the database.
        SetRowCount(0);
        // One row is left for the header.
        m_grid->SetRows(1);
        ShowStatusText(NoTypeSelectedText());
        return 0;
    }
    return cJournalListWindow::GridFill();
}

frmBalanceJournal* OpenBalanceJournal(frmMDIMain* main, int walletType)
{
    // Load runs before showing, so the row count text passed to ShowChildWindow is already
    // current.
    auto* w = new frmBalanceJournal(main, walletType);
    w->Load();
    ShowChildWindow(main, w, w->RowCountText());
    return w;
}
