/*
 * Edits virtual characters in a modal dialog: the left list shows the stored virtual characters,
 * while the right side holds the name, the account combo, three skill-level combos and a checkable
 * list of real characters. Clicking a virtual character loads it into those controls and refills
 * both lists with its members checked; New clears the editor and the selection, Save validates,
 * stores and then clears, and Delete removes the selected character. Each row keeps database IDs
 * in the TagRole data of its columns. Whether Save updates an existing character or builds a new
 * record depends only on whether a left-list row is current and selected. done saves the window
 * position and runs OnClosed once.
 */
#include "ui/frmVirtualChar.h"

#include "core/AppLog.h"
#include "model/Application.h"
#include "core/UserInterface.h"
#include "model/SmallWindowData.h"
#include "ui/SmallWindowUtil.h"
#include "ui/WindowPosition.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Column indexes shared by both lists; the third column shows the account name in the left list
// and the corporation name in the right list.
enum { ColID, ColName, ColThird };
// Each cell keeps an ID under this role: the ID column holds the row ID, the name column the
// EVECharID and the third column the EVEUserID.
constexpr int TagRole = Qt::UserRole;
} // namespace

QTreeWidget* frmVirtualChar::makeList(const QString& name, bool checkable)
{
    auto* l = new QTreeWidget(this);
    l->setObjectName(name);
    l->setRootIsDecorated(false);
    l->setUniformRowHeights(true);
    l->setAllColumnsShowFocus(true);
    // The checkable list allows no selection, so its state is carried only by the check boxes.
    l->setSelectionMode(checkable ? QAbstractItemView::NoSelection : QAbstractItemView::SingleSelection);
    return l;
}

frmVirtualChar::frmVirtualChar(tv::db::Connection& con, QWidget* parent)
    : QDialog(parent)
    , m_con(&con)
{
    setObjectName(QStringLiteral("frmVirtualChar"));
    setWindowTitle(QStringLiteral("Virtual characters"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (parent)
        setWindowIcon(parent->windowIcon());

    fraVirtualChar = new QGroupBox(QStringLiteral("Create / Edit / Delete Virtual Characters"), this);
    lvwVirtualChar = makeList(QStringLiteral("lvwVirtualChar"), false);
    lvwChar = makeList(QStringLiteral("lvwChar"), true);
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    cboAccount = new QComboBox(this);
    cboAccount->setObjectName(QStringLiteral("cboAccount"));
    cboCharSkillAccounting = new QComboBox(this);
    cboCharSkillBrokerRelations = new QComboBox(this);
    cboCharSkillMarginTrading = new QComboBox(this);

    auto* lblVirtual = new QLabel(QStringLiteral("E&xisting virtual characters"), this);
    lblVirtual->setBuddy(lvwVirtualChar);
    auto* lblChars = new QLabel(QStringLiteral("&Available/assigned characters"), this);
    lblChars->setBuddy(lvwChar);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("Name of &virtual character"), txtName);
    form->addRow(QStringLiteral("&Mapped Qor account"), cboAccount);
    form->addRow(QStringLiteral("Skill level Accounting"), cboCharSkillAccounting);
    form->addRow(QStringLiteral("Skill level Broker Relations"), cboCharSkillBrokerRelations);
    form->addRow(QStringLiteral("Skill level Margin Trading"), cboCharSkillMarginTrading);

    auto* left = new QVBoxLayout;
    left->addWidget(lblVirtual);
    left->addWidget(lvwVirtualChar, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addWidget(lblChars);
    right->addWidget(lvwChar, 1);
    auto* inner = new QHBoxLayout(fraVirtualChar);
    inner->addLayout(left, 1);
    inner->addSpacing(8);
    inner->addLayout(right, 1);

    cmdNew = new QPushButton(QStringLiteral("&New"), this);
    cmdDelete = new QPushButton(QStringLiteral("&Delete"), this);
    cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    cmdClose = new QPushButton(QStringLiteral("C&lose"), this);
    // No button is auto-default, so pressing Enter in the name box does not trigger Save or any
    // other button.
    for (QPushButton* b : {cmdNew, cmdDelete, cmdSave, cmdClose})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdNew);
    buttons->addWidget(cmdDelete);
    buttons->addStretch(1);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdClose);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(fraVirtualChar, 1);
    lay->addLayout(buttons);
    resize(760, 460);

    connect(lvwVirtualChar, &QTreeWidget::itemClicked, this, [this] { lvwVirtualChar_Click(); });
    connect(cmdNew, &QPushButton::clicked, this, [this] { cmdNew_Click(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    // Close is the cancel button: Esc reaches it through reject().
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    tv::ui::AddCloseKeys(this);

    // Headers come first, then the rows, then the combos; VCCBOFill also resets the editor to
    // "<Select Account>" and skill level 0.
    VCLVWSetup();
    VCLVWVirtualCharFill();
    VCCBOFill();
    cWindowPosition().RestorePosition(this, -1, -1);
}

void frmVirtualChar::VCLVWSetup()
{
    Trace("frmVirtualChar:VCLVWSetup->");
    lvwVirtualChar->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Virtual Character"), QStringLiteral("Associated Account")});
    lvwChar->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Character name"), QStringLiteral("Corporation Name")});
    lvwVirtualChar->setColumnWidth(ColID, tv::ui::Twips(this, 800));
    lvwChar->setColumnWidth(ColID, tv::ui::Twips(this, 800));
}

void frmVirtualChar::VCLVWVirtualCharFill(const QList<qint64>& checkedIDs)
{
    lvwVirtualChar->clear();
    // Rows of the call with true fill the virtual-character list, and rows of the call with false
    // fill the real-character list.
    for (const tv::model::cVCCharacter& c : tv::model::VCCharacters(*m_con, true)) {
        auto* it = new QTreeWidgetItem(lvwVirtualChar);
        it->setText(ColID, QString::number(c.ID));
        it->setData(ColID, TagRole, c.ID);
        it->setText(ColName, c.EVECharName);
        it->setData(ColName, TagRole, c.EVECharID);
        it->setText(ColThird, c.AccountName);
        it->setData(ColThird, TagRole, c.EVEUserID);
    }
    lvwChar->clear();
    for (const tv::model::cVCCharacter& c : tv::model::VCCharacters(*m_con, false)) {
        auto* it = new QTreeWidgetItem(lvwChar);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        it->setText(ColID, QString::number(c.ID));
        it->setData(ColID, TagRole, c.ID);
        it->setText(ColName, c.EVECharName);
        it->setData(ColName, TagRole, c.EVECharID);
        it->setText(ColThird, c.EVECorpName);
        it->setData(ColThird, TagRole, c.EVEUserID);
        // A real character is checked only when its row ID is in checkedIDs; with the default
        // empty list every box is unchecked, so a refill without IDs drops all checks.
        it->setCheckState(ColID, checkedIDs.contains(c.ID) ? Qt::Checked : Qt::Unchecked);
    }
    for (QTreeWidget* l : {lvwVirtualChar, lvwChar}) {
        for (int c = ColID; c <= ColThird; ++c)
            l->resizeColumnToContents(c);
        // Resizing to contents can make the ID column narrower than Twips(this, 800); qMax
        // restores that minimum.
        l->setColumnWidth(ColID, qMax(l->columnWidth(ColID), tv::ui::Twips(this, 800)));
        l->clearSelection();
        // Both the selection and the current item are cleared, which VCSave and cmdDelete_Click
        // read as "no virtual character being edited".
        l->setCurrentItem(nullptr);
    }
}

void frmVirtualChar::VCCBOFill()
{
    cboAccount->clear();
    // The placeholder sits at index 0 with data -1; VCValidateInput rejects index 0, and
    // setCurrentIndex(0) is used as "no account chosen".
    cboAccount->addItem(QStringLiteral("<Select Account>"), -1);
    for (const tv::model::cVCAccount& a : tv::model::VCAccounts(*m_con))
        cboAccount->addItem(a.AccountName, a.EVEUserID);
    for (QComboBox* c : {cboCharSkillAccounting, cboCharSkillBrokerRelations, cboCharSkillMarginTrading}) {
        c->clear();
        // The levels are added 0 to 5 in order, so a combo index equals its skill level and VCSave
        // stores currentIndex directly.
        for (int level = 0; level <= 5; ++level)
            c->addItem(QString::number(level));
    }
    cboAccount->setCurrentIndex(0);
    VCCharSetCBOs(0, 0, 0);
}

void frmVirtualChar::VCCharSetCBOs(int accounting, int brokerRelations, int marginTrading)
{
    // Stored values outside 0..5 are clamped: for example 7 shows as 5 and -1 shows as 0.
    cboCharSkillAccounting->setCurrentIndex(qBound(0, accounting, 5));
    cboCharSkillBrokerRelations->setCurrentIndex(qBound(0, brokerRelations, 5));
    cboCharSkillMarginTrading->setCurrentIndex(qBound(0, marginTrading, 5));
}

bool frmVirtualChar::VCValidateInput()
{
    Trace("frmVirtualChar:VCValidateInput->");
    // A name that is only whitespace counts as missing; VCSave stores the trimmed text.
    if (txtName->text().trimmed().isEmpty()) {
        ShowStatusText(QStringLiteral("Missing name for virtual character."));
        txtName->setFocus();
        return false;
    }
    // Covers both the placeholder at 0 and -1, which is the result when findData found no matching
    // account.
    if (cboAccount->currentIndex() <= 0) {
        ShowStatusText(QStringLiteral("Missing Qor account association for virtual character."));
        cboAccount->setFocus();
        return false;
    }
    int checked = 0;
    for (int i = 0; i < lvwChar->topLevelItemCount(); ++i)
        if (lvwChar->topLevelItem(i)->checkState(ColID) == Qt::Checked)
            ++checked;
    // For example, a single checked character is refused; two or more pass.
    if (checked < 2) {
        ShowStatusText(QStringLiteral("At least 2 real characters must be assigned to a virtual character."));
        lvwChar->setFocus();
        return false;
    }
    return true;
}

bool frmVirtualChar::VCSave()
{
    Trace("frmVirtualChar:VCSave->");
    tv::model::cVirtualChar vc;
    // Only a row that is current and selected is loaded and updated; otherwise vc keeps its
    // default values. If loading fails, nothing is saved and false is returned.
    if (QTreeWidgetItem* sel = lvwVirtualChar->currentItem(); sel && sel->isSelected()) {
        const auto loaded = tv::model::LoadVirtualChar(*m_con, sel->data(ColID, TagRole).toLongLong());
        if (!loaded)
            return false;
        vc = *loaded;
    }
    vc.EVECharName = txtName->text().trimmed();
    // The account combo's data is the EVEUserID that VCCBOFill stored.
    vc.EVEUserID = cboAccount->currentData().toInt();
    vc.SLAccounting = cboCharSkillAccounting->currentIndex();
    vc.SLBrokerRelations = cboCharSkillBrokerRelations->currentIndex();
    vc.SLMarginTrading = cboCharSkillMarginTrading->currentIndex();
    QList<tv::model::cVCMember> members;
    for (int i = 0; i < lvwChar->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = lvwChar->topLevelItem(i);
        if (it->checkState(ColID) == Qt::Checked)
            members.append({it->data(ColName, TagRole).toLongLong(), it->data(ColThird, TagRole).toInt()});
    }
    // A negative result counts as failure, while zero or more counts as success.
    return tv::model::SaveVirtualChar(*m_con, vc, members) >= 0;
}

void frmVirtualChar::lvwVirtualChar_Click()
{
    QTreeWidgetItem* sel = lvwVirtualChar->currentItem();
    // Requires the same current-and-selected row that VCSave checks.
    if (!sel || !sel->isSelected())
        return;
    const auto vc = tv::model::LoadVirtualChar(*m_con, sel->data(ColID, TagRole).toLongLong());
    if (!vc) {
        ShowStatusText(QStringLiteral("The virtual character could not be loaded (its account may have been deleted)."));
        return;
    }
    txtName->setText(vc->EVECharName);
    // When the account is no longer in the combo, findData gives -1, so no account is shown and
    // validation fails until one is chosen.
    cboAccount->setCurrentIndex(cboAccount->findData(vc->EVEUserID));
    // Refilling the lists drops the selection; keep the edited character selected.
    const qint64 id = vc->ID;
    VCLVWVirtualCharFill(vc->RealCharIDs);
    for (int i = 0; i < lvwVirtualChar->topLevelItemCount(); ++i)
        if (lvwVirtualChar->topLevelItem(i)->data(ColID, TagRole).toLongLong() == id) {
            lvwVirtualChar->setCurrentItem(lvwVirtualChar->topLevelItem(i));
            break;
        }
    VCCharSetCBOs(vc->SLAccounting, vc->SLBrokerRelations, vc->SLMarginTrading);
}

void frmVirtualChar::cmdNew_Click()
{
    txtName->clear();
    txtName->setFocus();
    cboAccount->setCurrentIndex(0);
    VCCharSetCBOs(0, 0, 0);
    for (int i = 0; i < lvwChar->topLevelItemCount(); ++i)
        lvwChar->topLevelItem(i)->setCheckState(ColID, Qt::Unchecked);
    // Without a selected row, the next Save builds a record from default values instead of
    // overwriting the last character edited.
    lvwVirtualChar->clearSelection();
    lvwVirtualChar->setCurrentItem(nullptr);
}

void frmVirtualChar::cmdSave_Click()
{
    if (!VCValidateInput())
        return;
    if (VCSave()) {
        ShowStatusText(QStringLiteral("Virtual character saved."));
        // The editor and selection are cleared first; the refill then shows the new or renamed
        // character in the left list.
        cmdNew_Click();
        VCLVWVirtualCharFill();
    } else {
        ShowStatusText(QStringLiteral("An error occurred while saving the virtual character."));
    }
}

void frmVirtualChar::cmdDelete_Click()
{
    QTreeWidgetItem* sel = lvwVirtualChar->currentItem();
    if (!sel || !sel->isSelected())
        return;
    const qint64 id = sel->data(ColID, TagRole).toLongLong();
    // Only an ID that still loads is deleted; if loading fails, nothing changes and no message
    // appears.
    if (!tv::model::LoadVirtualChar(*m_con, id))
        return;
    // The result of DeleteVirtualChar is not checked; the form is cleared and the lists are
    // refilled either way.
    tv::model::DeleteVirtualChar(*m_con, id);
    cmdNew_Click();
    VCLVWVirtualCharFill();
}

void frmVirtualChar::done(int r)
{
    // done runs for every way of closing, including Close, Esc and the title-bar button, so the
    // position is saved each time.
    cWindowPosition().SavePosition(this);
    hide();
    // m_closed ensures that OnClosed runs only once, even if done is called again.
    if (!m_closed) {
        m_closed = true;
        if (OnClosed)
            OnClosed();
    }
    QDialog::done(r);
}

void ShowVirtualChars(QWidget* mainWindow, std::function<void()> refillCharPanel)
{
    // Without an application object or a connection, no dialog opens and refillCharPanel does not
    // run.
    if (!gobjApp || !gobjApp->DBCon())
        return;
    // The dialog lives on the stack; exec blocks until it closes, and done runs OnClosed before
    // exec returns.
    frmVirtualChar w(*gobjApp->DBCon(), mainWindow);
    w.OnClosed = std::move(refillCharPanel);
    w.exec();
}
