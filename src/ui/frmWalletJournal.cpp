/*
 * Builds the wallet journal window on the shared cJournalListWindow. The constructor registers
 * value filters for type, both parties and wallet, a prefix filter for reason, a date range, the
 * merge and subtotal checks, and a popup with two delete commands. CombosFill later asks the model
 * for the filter value lists under the current selection condition and passes each list to the
 * filter that owns the matching value combo. Deletions go through cEVEWalletJournal on the
 * application's connection.
 */
#include "ui/frmWalletJournal.h"

#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "model/Application.h"
#include "model/EVEWalletJournal.h"
#include "model/WalletJournalList.h"
#include "ui/frmMDIMain.h"
#include "ui/grid/Grid.h"

#include <QComboBox>
#include <QMenu>

namespace {

// Minimum window size handed to the base class together with the window name and filter caption.
constexpr int MinWidthTwips = 13815;
constexpr int MinHeightTwips = 6960;

tv::db::Connection* con()
{
    // Null when no application object exists; CombosFill then stops without touching the combos.
    return gobjApp ? gobjApp->DBCon() : nullptr;
}

} // namespace

frmWalletJournal::frmWalletJournal(frmMDIMain* mainWindow, int walletType, QWidget* parent)
    : cJournalListWindow(QStringLiteral("frmWalletJournal"), tr("Wallet journal filters"), MinWidthTwips, MinHeightTwips,
                         mainWindow, walletType, parent)
{
    // Stores the value and operator combos of each new filter in the given members and names them;
    // column is the column the filter applies to.
    auto add = [this](const QString& label, const QString& column, QComboBox*& value, QComboBox*& op, bool editable,
                      const char* valueName, const char* opName) {
        cFilter& f = AddValueFilter(label, column, editable);
        value = f.value;
        op = f.op;
        value->setObjectName(QLatin1String(valueName));
        op->setObjectName(QLatin1String(opName));
    };
    add(tr("T&ype"), QStringLiteral("mvnav_tWalletJournal.refTypeID"), cboRefType, cboRefType1, true, "cboRefType",
        "cboRefType1");
    add(tr("Fr&om/For"), QStringLiteral("ownerID1"), cboOwner1, cboOwner11, true, "cboOwner1", "cboOwner11");
    add(tr("&To"), QStringLiteral("mvnav_tWalletJournal.ownerID2"), cboOwner2, cboOwner21, true, "cboOwner2", "cboOwner21");
    // The reason filter keeps only its value combo in a member.
    cFilter& reason = AddPrefixFilter(tr("R&eason"), QStringLiteral("mvnav_tWalletJournal.reason"));
    cboReason = reason.value;
    cboReason->setObjectName(QStringLiteral("cboReason"));
    add(tr("Wa&llet"), QStringLiteral("WalletID"), cboWallet, cboWallet1, false, "cboWallet", "cboWallet1");
    AddDateRange(QStringLiteral("journalDateTime"), tr("&Date from"), tr("D&ate to"));
    AddMergeCheck(tr("&Merge cells"));
    AddSubtotalCheck(tr("Disa&ble subtotals"));
    BuildJournalPopup(QStringLiteral("mnuWJPopup"), QStringLiteral("mnuWJ"), [this](QMenu* p) {
        AddPopupAction(p, QStringLiteral("mnuWJDelete"), tr("&Delete this journal"), [this] { deleteOne(); });
        AddPopupAction(p, QStringLiteral("mnuWJDeleteAll"), tr("Delete &all journals in grid"), [this] {
            // ForAllDataRows receives the confirmation text with its %1 placeholder, the row-to-ID
            // mapping, and a per-ID delete that opens its own cEVEWalletJournal on con().
            ForAllDataRows(QStringLiteral("Delete all %1 journal entries in the grid?\r\n\r\nThis cannot be undone."),
                           QStringLiteral("Deleting entry #"),
                           QStringLiteral("The journal entries could not be deleted; see the application log."),
                           [this](int row) { return RowDBID(row); },
                           [](qint64 id) { return cEVEWalletJournal(con()).Delete(id); });
        });
    });
}

frmWalletJournal::~frmWalletJournal() = default;

void frmWalletJournal::CombosFill()
{
    Trace("frmWalletJournalHelper:WJCombosFill->");
    tv::db::Connection* c = con();
    if (!c)
        return;
    ShowStatusText(QStringLiteral("Populating journal types ..."));
    // One call returns all five lists, restricted by the current SelectionCondition to the
    // selected owner.
    const tv::model::cWJFilterLists lists = tv::model::WJFilterLists(*c, SelectionCondition());
    auto fill = [this](QComboBox* combo, const std::vector<tv::model::cListValue>& values) {
        // The filter is found by its value-combo pointer, so a combo that belongs to no filter
        // stays unfilled.
        for (auto& f : m_filters)
            if (f->value == combo)
                FillValueCombo(*f, values);
    };
    fill(cboRefType, lists.types);
    ShowStatusText(QStringLiteral("Populating From/For ..."));
    fill(cboOwner1, lists.owners1);
    ShowStatusText(QStringLiteral("Populating To ..."));
    fill(cboOwner2, lists.owners2);
    fill(cboReason, lists.reasons);
    fill(cboWallet, lists.wallets);
    // An empty text clears the last progress message.
    ShowStatusText(QString());
}

void frmWalletJournal::deleteOne()
{
    const qint64 id = RowDBID(GridMouseRow);
    // The ID comes from the row under the mouse; a zero or negative ID means there is no journal
    // entry to delete.
    if (id <= 0)
        return;
    const QString text = QStringLiteral("Delete this journal entry (%1, %2)?")
                             .arg(CellText(GridMouseRow, ColType), CellText(GridMouseRow, ColDateTime));
    // No is the default button, so pressing Enter does not delete.
    if (Ui().MsgBox(text, IUserInterface::Icon::Question, IUserInterface::Buttons::YesNo, QStringLiteral("Please confirm"),
                    IUserInterface::No)
        != IUserInterface::Yes)
        return;
    if (!cEVEWalletJournal(con()).Delete(id))
        ShowStatusText(QStringLiteral("The journal entry could not be deleted; see the application log."));
    // The grid is refilled even when the delete failed.
    Refill();
}

frmWalletJournal* OpenWalletJournal(frmMDIMain* main, int walletType)
{
    auto* w = new frmWalletJournal(main, walletType);
    // Loaded before showing, so that RowCountText reflects the loaded rows.
    w->Load();
    ShowChildWindow(main, w, w->RowCountText());
    return w;
}
