/*
 * Builds and runs the modal dialog that moves stored data from one character to another. The
 * constructor lays out two character lists, a warning frame, four table check boxes, three
 * move-option buttons and the move button, then fills both lists from DBMDCharList. Each list
 * entry carries its character row id under IDRole. cmdMoveData_Click reads the two selected ids,
 * the checked tables as a bit set and the chosen option, lets DBMDValidate check them, asks for
 * confirmation and only then calls DBMDMoveData. The event filter keeps the wrapped warning label
 * tall enough for its current width.
 */
#include "ui/frmDBMoveData.h"

#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "model/Application.h"
#include "tools/DataMove.h"
#include "ui/SmallWindowUtil.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace tv::tools;

namespace {
// Tab order along the list (Qt before 6.6 has no list form).
void chainTabOrder(std::initializer_list<QWidget*> widgets)
{
    // Each widget after the first is linked behind the one before it, so Tab follows the list
    // order; with zero or one widget nothing is set.
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

// The item data role that holds each entry's character row id, written by DBMDFillListbox and read
// by selectedID and SelectChar.
constexpr int IDRole = Qt::UserRole;

int selectedID(const QListWidget* list)
{
    // Gives 0 when there is no current item, or when the current item is not selected. A list
    // whose cursor rests on an unselected entry therefore counts as no choice, and DBMDValidate
    // sees 0.
    const QListWidgetItem* it = list->currentItem();
    return it && it->isSelected() ? it->data(IDRole).toInt() : 0;
}
} // namespace

// Only a pointer to the connection is kept, so the connection must outlive the dialog; it is used
// both to fill the lists and to move the data.
frmDBMoveData::frmDBMoveData(tv::db::Connection& con, QWidget* parent)
    : QDialog(parent)
    , m_con(&con)
{
    setObjectName(QStringLiteral("frmDBMoveData"));
    setWindowTitle(QStringLiteral("Move data between characters"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (parent)
        setWindowIcon(parent->windowIcon());

    auto* fraChars = new QGroupBox(QStringLiteral("Available characters"), this);
    const char* captions[] = {"&Move from character (source)", "M&ove to character (destination)"};
    auto* chars = new QGridLayout(fraChars);
    for (int i = 0; i < 2; ++i) {
        auto* list = new QListWidget(fraChars);
        list->setObjectName(QStringLiteral("lstChars%1").arg(i));
        list->setMinimumHeight(tv::ui::Twips(this, 900));
        auto* label = new QLabel(QString::fromUtf8(captions[i]), fraChars);
        // The buddy lets each caption's mnemonic move the focus to its list.
        label->setBuddy(list);
        chars->addWidget(label, 0, i);
        chars->addWidget(list, 1, i);
        // Index 0 is the source list and index 1 the destination; cmdMoveData_Click and SelectChar
        // rely on this order.
        lstChars[size_t(i)] = list;
    }

    fraWarning = new QGroupBox(QStringLiteral("WARNING"), this);
    fraWarning->setObjectName(QStringLiteral("fraWarning"));
    lblDBMoveData = new QLabel(fraWarning);
    lblDBMoveData->setObjectName(QStringLiteral("lblDBMoveData"));
    lblDBMoveData->setWordWrap(true);
    // Only the frame's caption is red; its text keeps the normal colour.
    const QColor text = palette().color(QPalette::WindowText);
    // The red palette is set on the frame, which passes it on to its children; the label's own
    // palette, set next, restores the normal text colour saved just above.
    QPalette red = palette();
    red.setColor(QPalette::WindowText, Qt::red);
    fraWarning->setPalette(red);
    QPalette plain = lblDBMoveData->palette();
    plain.setColor(QPalette::WindowText, text);
    lblDBMoveData->setPalette(plain);
    // The whole text stays readable when the dialog is made small: the lists give way.
    lblDBMoveData->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    // The dialog watches the label's resize events; see eventFilter.
    lblDBMoveData->installEventFilter(this);
    (new QVBoxLayout(fraWarning))->addWidget(lblDBMoveData);
    lblDBMoveData->setText(QStringLiteral(
        "Due to the way Tallyvane stores its data, moving corporation data around might also impact other characters than the "
        "selected ones. Corporation data ist stored/flaged on an account level, not character level. When multiple characters on "
        "the same account are in the same corporation and corporation data is moved to a character in a different corporation, "
        "the data from all characters in the former corporation is affected."));

    auto* fraOptions = new QGroupBox(QStringLiteral("Options"), this);
    const char* tables[] = {"Wallet &transactions", "Wallet &journals", "Mar&ket orders", "&Assets"};
    const char* options[] = {"Move only &personal data", "Move only &corporation data", "Move &both personal and corporation data"};
    auto* opt = new QGridLayout(fraOptions);
    for (int i = 0; i < 4; ++i) {
        chkTable[size_t(i)] = new QCheckBox(QString::fromUtf8(tables[i]), fraOptions);
        chkTable[size_t(i)]->setObjectName(QStringLiteral("chkTable%1").arg(i));
        opt->addWidget(chkTable[size_t(i)], i, 0);
    }
    // The group makes the three options exclusive. Their ids 0..2 match the indexes that
    // cmdMoveData_Click casts to MoveOption.
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        optMoveOptions[size_t(i)] = new QRadioButton(QString::fromUtf8(options[i]), fraOptions);
        optMoveOptions[size_t(i)]->setObjectName(QStringLiteral("optMoveOptions%1").arg(i));
        group->addButton(optMoveOptions[size_t(i)], i);
        opt->addWidget(optMoveOptions[size_t(i)], i, 1);
    }
    cmdMoveData = new QPushButton(QStringLiteral("Mo&ve data"), fraOptions);
    cmdMoveData->setObjectName(QStringLiteral("cmdMoveData"));
    // With auto-default off, Enter does not press the move button merely because it has the focus.
    cmdMoveData->setAutoDefault(false);
    opt->addWidget(cmdMoveData, 3, 1, Qt::AlignRight);
    opt->setColumnStretch(1, 1);

    auto* lay = new QVBoxLayout(this);
    // The dialog cannot be made smaller than the layout's minimum, so the minimum height that
    // eventFilter gives the label is always kept.
    lay->setSizeConstraint(QLayout::SetMinimumSize);
    // Stretch factor 1 sends any extra height to the character lists.
    lay->addWidget(fraChars, 1);
    lay->addWidget(fraWarning);
    lay->addWidget(fraOptions);
    resize(tv::ui::Twips(this, 8400), tv::ui::Twips(this, 7800));

    chainTabOrder({lstChars[0], lstChars[1], chkTable[0], chkTable[1], chkTable[2], chkTable[3], optMoveOptions[0],
                 optMoveOptions[1], optMoveOptions[2], cmdMoveData});
    connect(cmdMoveData, &QPushButton::clicked, this, [this] { cmdMoveData_Click(); });
    tv::ui::AddCloseKeys(this);

    // The lists are filled once here; calling DBMDFillListbox again refills them.
    DBMDFillListbox();
}

bool frmDBMoveData::eventFilter(QObject* watched, QEvent* event)
{
    // A wrapped label asks for the height of its current width (group boxes do not pass the
    // height-for-width on), so the warning is never cut off.
    if (watched == lblDBMoveData && event->type() == QEvent::Resize) {
        // Example: narrowing the label so that its text needs one more line raises needed, and the
        // minimum height grows with it. Setting it only when the value changes avoids triggering
        // yet another layout pass with the same value; needed > 0 skips the case where the label
        // reports no height-for-width.
        const int needed = lblDBMoveData->heightForWidth(lblDBMoveData->width());
        if (needed > 0 && needed != lblDBMoveData->minimumHeight())
            lblDBMoveData->setMinimumHeight(needed);
    }
    // The event is always passed on; the filter never consumes it.
    return QDialog::eventFilter(watched, event);
}

void frmDBMoveData::DBMDFillListbox()
{
    for (QListWidget* list : lstChars) {
        // Clearing first keeps a repeated call from duplicating entries; DBMDCharList is queried
        // once for each list.
        list->clear();
        for (const cMoveCharEntry& e : DBMDCharList(*m_con)) {
            auto* it = new QListWidgetItem(e.Text, list);
            it->setData(IDRole, e.ID);
        }
    }
}

void frmDBMoveData::SelectChar(int list, int id)
{
    // The list index (0 source, 1 destination) is not range-checked. If no entry carries the id,
    // the current row stays as it was.
    QListWidget* l = lstChars[size_t(list)];
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->data(IDRole).toInt() == id) {
            // Making the row current also selects it, which is what selectedID requires.
            l->setCurrentRow(i);
            return;
        }
}

void frmDBMoveData::cmdMoveData_Click()
{
    Trace("frmDBMoveData:cmdMoveData_Click->");
    const int source = selectedID(lstChars[0]);
    const int destination = selectedID(lstChars[1]);
    // The checked tables are combined as bits, for example transactions and assets together give
    // MoveTransactions | MoveAssets.
    unsigned categories = 0;
    const MoveCategory bits[] = {MoveTransactions, MoveJournals, MoveMarketOrders, MoveAssets};
    for (int i = 0; i < 4; ++i)
        if (chkTable[size_t(i)]->isChecked())
            categories |= bits[i];
    // Stays MoveOption::None when no option is checked, and that value is handed to DBMDValidate
    // like any other.
    MoveOption option = MoveOption::None;
    for (int i = 0; i < 3; ++i)
        if (optMoveOptions[size_t(i)]->isChecked())
            option = MoveOption(i);
    // A non-empty text from DBMDValidate is the reason shown in the status bar, and the move is
    // skipped.
    if (const QString problem = DBMDValidate(source, destination, categories, option); !problem.isEmpty()) {
        ShowStatusText(problem);
        return;
    }
    const QString question = QStringLiteral("Are you sure you want to move data from\r\n\r\n") + lstChars[0]->currentItem()->text()
                             + QStringLiteral("\r\nto\r\n") + lstChars[1]->currentItem()->text()
                             + QStringLiteral("?\r\n\r\nCAUTION! This action can't be undone!");
    // No is the default answer, so just pressing Enter leaves the data as it is.
    if (Ui().MsgBox(question, IUserInterface::Icon::Question, IUserInterface::Buttons::YesNo, QStringLiteral("Please confirm"),
                    IUserInterface::No)
        != IUserInterface::Yes)
        return;
    bool ok = false;
    {
        // The busy scope lives only in the inner block, so it ends before the result is reported.
        tv::ui::cBusyScope busy;
        ok = DBMDMoveData(*m_con, source, destination, categories, option);
    }
    ShowStatusText(ok ? QStringLiteral("Data has been successfully moved.")
                      : QStringLiteral("Error while moving data! See appliaction log for details."));
}

void ShowDBMoveData(QWidget* mainWindow)
{
    // Does nothing without the application object or its database connection.
    if (!gobjApp || !gobjApp->DBCon())
        return;
    frmDBMoveData dlg(*gobjApp->DBCon(), mainWindow);
    // Centres the dialog by moving it by the offset between the main window's centre and its own.
    if (mainWindow)
        dlg.move(mainWindow->geometry().center() - dlg.rect().center());
    dlg.exec();
}
