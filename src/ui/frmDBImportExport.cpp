/*
 * Builds a modal dialog with an Export tab and an Import tab for one character, in personal or
 * corporation mode. On export, the two checkboxes and the target file are checked by
 * DBIEValidateExport, the user confirms, and DBIEExportData runs inside runBusy while its progress
 * text goes to lblDBExportMsg. On import, a chosen file is checked by DBIEImportFileCheck, and its
 * sets fill lvwDBImport and are kept in m_sets. Each row stores its index into m_sets, so
 * cmdImport_Click can turn the checked rows back into sets for DBIEValidateImport and
 * DBIEImportData. ShowDBImportExport opens the dialog for the application's current character.
 */
#include "ui/frmDBImportExport.h"

#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "model/Application.h"
#include "ui/SmallWindowUtil.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using tv::tools::cIECheck;
using tv::tools::cQorExportSet;

namespace {
// Tab order along the list (Qt before 6.6 has no list form).
void chainTabOrder(std::initializer_list<QWidget*> widgets)
{
    // previous starts as null, so the first widget only becomes the anchor and each later one is
    // placed after the one before it: {a, b, c} gives a→b, then b→c.
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

// Column indexes of the import list, in the same order as the header labels set in
// DBIOLVWHeaderFill. ColImport also holds each row's checkbox and its set index.
enum { ColImport, ColCharacter, ColCorporation, ColSource, ColContents, ColRecords };
// The role under which each row's ColImport cell keeps the row's index into m_sets. The index is
// separate from the displayed text.
constexpr int SetRole = Qt::UserRole;

// A browse button as tall as its text box and as wide as tall.
QPushButton* browseButton(QWidget* parent, QLineEdit* box, const QString& name)
{
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    // The button takes the text box's preferred height for both sides. A box whose hint is 22
    // pixels high gets a 22×22 button.
    const int side = box->sizeHint().height();
    b->setFixedSize(side, side);
    return b;
}
} // namespace

// walletType 0 picks the "Personal" wording here and the "PERSONAL" wording in the export
// question. Any other value picks the corporation wording.
frmDBImportExport::frmDBImportExport(tv::db::Connection& con, const cEVEChar& character, int walletType, QWidget* parent)
    : QDialog(parent)
    , m_con(&con)
    , m_char(character)
    , m_walletType(walletType)
{
    setObjectName(QStringLiteral("frmDBImportExport"));
    // Only a title bar and a close button are requested, so these flags replace the default dialog
    // decorations.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (parent)
        setWindowIcon(parent->windowIcon());
    setWindowTitle(m_char.EVECharName + QStringLiteral(", ") + m_char.EVECorpName + QStringLiteral(" - Export/import data from/to ")
                   + (walletType == 0 ? QStringLiteral("Personal data") : QStringLiteral("Corporation data")));

    tbsOptions = new QTabWidget(this);
    tbsOptions->setObjectName(QStringLiteral("tbsOptions"));

    // Export panel.
    picOptions[0] = new QWidget(tbsOptions);
    auto* fraExport = new QGroupBox(QStringLiteral("Export options"), picOptions[0]);
    chkDBExport[0] = new QCheckBox(QStringLiteral("Wallet &transactions"), fraExport);
    chkDBExport[1] = new QCheckBox(QStringLiteral("Wallet &journals"), fraExport);
    txtDBExportFile = new QLineEdit(fraExport);
    txtDBExportFile->setObjectName(QStringLiteral("txtDBExportFile"));
    // Built after txtDBExportFile, because browseButton sizes itself from that box's size hint.
    cmdDBExportBrowse = browseButton(fraExport, txtDBExportFile, QStringLiteral("cmdDBExportBrowse"));
    auto* lblExportTo = new QLabel(QStringLiteral("E&xport to:"), fraExport);
    // Makes the label's Alt+X mnemonic move focus into the file box.
    lblExportTo->setBuddy(txtDBExportFile);
    lblDBExportMsg = new QLabel(fraExport);
    lblDBExportMsg->setObjectName(QStringLiteral("lblDBExportMsg"));
    cmdExport = new QPushButton(QStringLiteral("&Export"), fraExport);
    cmdExport->setObjectName(QStringLiteral("cmdExport"));
    auto* ex = new QGridLayout(fraExport);
    ex->addWidget(new QLabel(QStringLiteral("Select data to export:"), fraExport), 0, 0, 1, 3);
    ex->addWidget(chkDBExport[0], 1, 0, 1, 3);
    ex->addWidget(chkDBExport[1], 2, 0, 1, 3);
    ex->addWidget(lblExportTo, 3, 0, 1, 3);
    ex->addWidget(txtDBExportFile, 4, 0, 1, 2);
    ex->addWidget(cmdDBExportBrowse, 4, 2);
    // The empty row 5 takes the spare height, which keeps the message label and the Export button
    // at the bottom of the frame.
    ex->setRowStretch(5, 1);
    ex->addWidget(lblDBExportMsg, 6, 0);
    // The button spans columns 1–2, right-aligned. The message in column 0 takes the stretch set
    // below.
    ex->addWidget(cmdExport, 6, 1, 1, 2, Qt::AlignRight);
    ex->setColumnStretch(0, 1);
    auto* exOuter = new QVBoxLayout(picOptions[0]);
    exOuter->addWidget(fraExport);

    // Import panel.
    picOptions[1] = new QWidget(tbsOptions);
    auto* fraImport = new QGroupBox(QStringLiteral("Import options"), picOptions[1]);
    txtDBImportFile = new QLineEdit(fraImport);
    txtDBImportFile->setObjectName(QStringLiteral("txtDBImportFile"));
    cmdDBImportBrowse = browseButton(fraImport, txtDBImportFile, QStringLiteral("cmdDBImportBrowse"));
    auto* lblImportFile = new QLabel(QStringLiteral("&Select import file:"), fraImport);
    lblImportFile->setBuddy(txtDBImportFile);
    chkDBImport[0] = new QCheckBox(QStringLiteral("Wallet &transactions: Keep original character/corporation name?"), fraImport);
    chkDBImport[1] = new QCheckBox(QStringLiteral("Wallet &journals: Keep original character/corporation name?"), fraImport);
    // The list's columns and widths are set later by DBIOLVWHeaderFill, at the end of the
    // constructor.
    lvwDBImport = new QTreeWidget(fraImport);
    lvwDBImport->setObjectName(QStringLiteral("lvwDBImport"));
    lvwDBImport->setRootIsDecorated(false);
    lvwDBImport->setUniformRowHeights(true);
    lvwDBImport->setAllColumnsShowFocus(true);
    lblDBImportMsg = new QLabel(fraImport);
    lblDBImportMsg->setObjectName(QStringLiteral("lblDBImportMsg"));
    cmdImport = new QPushButton(QStringLiteral("&Import"), fraImport);
    cmdImport->setObjectName(QStringLiteral("cmdImport"));
    auto* im = new QGridLayout(fraImport);
    im->addWidget(lblImportFile, 0, 0, 1, 3);
    im->addWidget(txtDBImportFile, 1, 0, 1, 2);
    im->addWidget(cmdDBImportBrowse, 1, 2);
    im->addWidget(chkDBImport[0], 2, 0, 1, 3);
    im->addWidget(chkDBImport[1], 3, 0, 1, 3);
    im->addWidget(lvwDBImport, 4, 0, 1, 3);
    // The list row takes the extra height of the import frame.
    im->setRowStretch(4, 1);
    im->addWidget(lblDBImportMsg, 5, 0);
    im->addWidget(cmdImport, 5, 1, 1, 2, Qt::AlignRight);
    im->setColumnStretch(0, 1);
    auto* imOuter = new QVBoxLayout(picOptions[1]);
    imOuter->addWidget(fraImport);

    tbsOptions->addTab(picOptions[0], QStringLiteral("Export"));
    tbsOptions->addTab(picOptions[1], QStringLiteral("Import"));
    tbsOptions->setTabToolTip(0, QStringLiteral("Export data"));
    tbsOptions->setTabToolTip(1, QStringLiteral("Import data"));

    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // With autoDefault off and no default button set, focusing one of these buttons does not make
    // it the default, so Enter in a text box presses none of them.
    for (QPushButton* b : {cmdExport, cmdImport, cmdClose})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tbsOptions, 1);
    lay->addLayout(buttons);
    // The starting size is given in twips and converted for this widget by Twips.
    resize(tv::ui::Twips(this, 9600), tv::ui::Twips(this, 6600));

    // Each tab's widgets are chained in their visual order, and both chains end at the shared
    // Close button.
    chainTabOrder({chkDBExport[0], chkDBExport[1], txtDBExportFile, cmdDBExportBrowse, cmdExport, cmdClose});
    chainTabOrder({txtDBImportFile, cmdDBImportBrowse, chkDBImport[0], chkDBImport[1], lvwDBImport, cmdImport, cmdClose});

    connect(cmdExport, &QPushButton::clicked, this, [this] { cmdExport_Click(); });
    connect(cmdImport, &QPushButton::clicked, this, [this] { cmdImport_Click(); });
    connect(cmdDBExportBrowse, &QPushButton::clicked, this, [this] { cmdDBExportBrowse_Click(); });
    connect(cmdDBImportBrowse, &QPushButton::clicked, this, [this] { cmdDBImportBrowse_Click(); });
    // i is captured by value, so each checkbox reports its own index (0 transactions, 1 journals)
    // to chkDBImport_Click.
    for (int i = 0; i < 2; ++i)
        connect(chkDBImport[size_t(i)], &QCheckBox::clicked, this, [this, i](bool on) { chkDBImport_Click(i, on); });
    // Close rejects the dialog. It performs no action of its own.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // The list belongs to the file it was read from: another name empties it (it is filled
    // again only by choosing a file).
    connect(txtDBImportFile, &QLineEdit::textEdited, this, [this] { DBIOLVWFill({}); });
    tv::ui::AddCloseKeys(this);
    // Ctrl+Tab walks the tabs round.
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    // The modulo wraps the last tab round to the first: with 2 tabs, (1 + 1) % 2 = 0.
    connect(next, &QShortcut::activated, this, [this] { tbsOptions->setCurrentIndex((tbsOptions->currentIndex() + 1) % tbsOptions->count()); });

    tbsOptions->setCurrentIndex(0);
    // Runs after lvwDBImport exists and before any file fills it.
    DBIOLVWHeaderFill();
}

// Sets the six header labels and the widths of the first five columns in twips. The Records column
// gets no width here and is sized by the header.
void frmDBImportExport::DBIOLVWHeaderFill()
{
    Trace("frmDBImportExportHelper:DBIOLVWHeaderFill->");
    lvwDBImport->setHeaderLabels({QStringLiteral("Import"), QStringLiteral("Character"), QStringLiteral("Corporation"),
                                  QStringLiteral("Data source"), QStringLiteral("Contents"), QStringLiteral("Records")});
    lvwDBImport->headerItem()->setTextAlignment(ColRecords, Qt::AlignRight | Qt::AlignVCenter);
    lvwDBImport->setColumnWidth(ColImport, tv::ui::Twips(this, 800));
    lvwDBImport->setColumnWidth(ColCharacter, tv::ui::Twips(this, 1900));
    lvwDBImport->setColumnWidth(ColCorporation, tv::ui::Twips(this, 1900));
    lvwDBImport->setColumnWidth(ColSource, tv::ui::Twips(this, 1200));
    lvwDBImport->setColumnWidth(ColContents, tv::ui::Twips(this, 2100));
}

void frmDBImportExport::DBIOLVWFill(const QList<cQorExportSet>& sets)
{
    // Old rows are cleared before m_sets is replaced, so row i always refers to m_sets[i]. Passing
    // an empty list just empties both.
    lvwDBImport->clear();
    m_sets = sets;
    for (int i = 0; i < m_sets.size(); ++i) {
        const cQorExportSet& s = m_sets.at(i);
        auto* it = new QTreeWidgetItem(lvwDBImport);
        // User-checkable without ItemIsEditable: the Import cell shows a checkbox, and the texts
        // cannot be edited in place.
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        it->setCheckState(ColImport, Qt::Unchecked);
        // The set's position in m_sets, which cmdImport_Click reads back through SetRole.
        it->setData(ColImport, SetRole, i);
        // Names are shown trimmed. The import question trims them the same way.
        it->setText(ColCharacter, s.EVECharName.trimmed());
        it->setText(ColCorporation, s.EVECorpName.trimmed());
        it->setText(ColSource, s.DataSourceText());
        it->setText(ColContents, s.ContentsText());
        it->setText(ColRecords, QString::number(s.RecordCount));
        it->setTextAlignment(ColRecords, Qt::AlignRight | Qt::AlignVCenter);
        // Sets that fail IsValid are still listed. Their Problem text becomes the tooltip of the
        // Import cell.
        if (!s.IsValid())
            it->setToolTip(ColImport, s.Problem);
    }
}

// topLevelItem returns null for a row out of range, so such a row is ignored.
void frmDBImportExport::SetImportChecked(int row, bool checked)
{
    if (QTreeWidgetItem* it = lvwDBImport->topLevelItem(row))
        it->setCheckState(ColImport, checked ? Qt::Checked : Qt::Unchecked);
}

// The whole dialog is disabled while work runs, so no button can start a second export or import.
// The busy scope covers the same span.
void frmDBImportExport::runBusy(const std::function<void()>& work)
{
    tv::ui::cBusyScope busy;
    setEnabled(false);
    work();
    setEnabled(true);
}

void frmDBImportExport::focusFor(const cIECheck& check, bool isExport)
{
    // Moves focus to the widget the validation result names: Datasets goes to the first export
    // checkbox, and File goes to the export or import box depending on isExport.
    switch (check.focus) {
    case cIECheck::Focus::Datasets: chkDBExport[0]->setFocus(); break;
    case cIECheck::Focus::File: (isExport ? txtDBExportFile : txtDBImportFile)->setFocus(); break;
    case cIECheck::Focus::List: lvwDBImport->setFocus(); break;
    case cIECheck::Focus::None: break;
    }
}

void frmDBImportExport::cmdExport_Click()
{
    Trace("frmDBImportExport:cmdExport_Click->");
    // t and j are the transactions and journals checkboxes. The same two values go to validation
    // and to the export.
    const bool t = chkDBExport[0]->isChecked();
    const bool j = chkDBExport[1]->isChecked();
    // The file name is trimmed before validation and export. The import side uses the box text
    // unchanged.
    const QString file = txtDBExportFile->text().trimmed();
    const cIECheck check = tv::tools::DBIEValidateExport(m_char, t, j, file);
    if (!check.ok()) {
        ShowStatusText(check.message);
        focusFor(check, true);
        return;
    }
    const QString question = QStringLiteral("You are about to export ") + (m_walletType == 0 ? QStringLiteral("PERSONAL") : QStringLiteral("CORPORATION"))
                             + QStringLiteral(" data from ") + m_char.EVECharName + QStringLiteral(", ") + m_char.EVECorpName
                             + QStringLiteral(". Continue?");
    // No is the default button, so Enter declines the export.
    if (Ui().MsgBox(question, IUserInterface::Icon::Question, IUserInterface::Buttons::YesNo, QStringLiteral("Qor data export"),
                    IUserInterface::No)
        != IUserInterface::Yes)
        return;
    // Capturing by reference is fine here because runBusy calls work before it returns.
    runBusy([&] {
        tv::tools::DBIEExportData(*m_con, m_char, m_walletType, t, j, file, [this](const QString& text) {
            lblDBExportMsg->setText(text);
            // repaint draws the progress text at once, while the export is still running and the
            // event loop is not being served.
            lblDBExportMsg->repaint();
        });
    });
    // The last progress message is removed once the export returns.
    lblDBExportMsg->clear();
}

void frmDBImportExport::cmdDBExportBrowse_Click()
{
    Trace("frmDBImportExport:cmdDBExportBrowse_Click->");
    // An existing file is not replaced: the new sets are added to it.
    QFileDialog dlg(this, QString(), QString(), QStringLiteral("Qor data export (*.sqlite)"));
    // In save mode the dialog appends "sqlite" when no suffix is typed, so "wallet" becomes
    // "wallet.sqlite". With DontConfirmOverwrite, picking an existing file asks nothing.
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("sqlite"));
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    // On cancel the box keeps its previous text.
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        txtDBExportFile->setText(dlg.selectedFiles().constFirst());
}

void frmDBImportExport::cmdDBImportBrowse_Click()
{
    Trace("frmDBImportExport:cmdDBImportBrowse_Click->");
    const QString file = Ui().BrowseOpenFile(QString(), QStringLiteral("Qor data export (*.sqlite)"), QString());
    // An empty result means the browse was cancelled. The box and the list stay as they were.
    if (file.isEmpty())
        return;
    txtDBImportFile->setText(file);
    // setText does not emit textEdited, so the list is not emptied by the connection in the
    // constructor. ImportFileChosen then fills the list from the new file.
    ImportFileChosen();
}

void frmDBImportExport::ImportFileChosen()
{
    const QString file = txtDBImportFile->text();
    QList<cQorExportSet> sets;
    // Only QorFileIsExport replaces the list and m_sets. Any other result leaves both as they were
    // and only shows status text.
    switch (tv::tools::DBIEImportFileCheck(file, &sets)) {
    case tv::tools::QorFileMissing:
        ShowStatusText(QStringLiteral("File ") + file + QStringLiteral(" not found."));
        break;
    case tv::tools::QorFileNotExport:
        ShowStatusText(QStringLiteral("File ") + file + QStringLiteral(" is not a valid Qor export."));
        break;
    case tv::tools::QorFileIsExport:
        DBIOLVWFill(sets);
        break;
    default:
        ShowStatusText(QStringLiteral("An unknown error occured. Please check the application log for details."));
        break;
    }
}

void frmDBImportExport::chkDBImport_Click(int index, bool checked)
{
    // Unchecking asks nothing. Checking asks for confirmation and unticks the box again unless the
    // answer is Yes. The box's clicked signal fires only on user clicks, so the setChecked(false)
    // below does not call this method again.
    if (!checked)
        return;
    const QString text = QStringLiteral(
        "CAUTION! Keeping the original names might cause trouble, because the relevant IDs need to be changed to your character "
        "nonetheless. Thus, the displayed name and its ID will get 'out of sync' and will no longer match the output of your "
        "ingame transactions/journals for these entries.\r\n\r\nContinue?");
    if (Ui().MsgBox(text, IUserInterface::Icon::Warning, IUserInterface::Buttons::YesNo, QStringLiteral("Warning."), IUserInterface::No)
        != IUserInterface::Yes)
        chkDBImport[size_t(index)]->setChecked(false);
}

void frmDBImportExport::cmdImport_Click()
{
    Trace("frmDBImportExport:cmdImport_Click->");
    QList<cQorExportSet> chosen;
    // Collects the checked rows in list order. Each row's stored index selects its set, and
    // QList::value yields a default-constructed set for an index out of range.
    for (int i = 0; i < lvwDBImport->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = lvwDBImport->topLevelItem(i);
        if (it->checkState(ColImport) == Qt::Checked)
            chosen << m_sets.value(it->data(ColImport, SetRole).toInt());
    }
    const QString file = txtDBImportFile->text();
    // The validator receives only the number of checked sets, not the sets themselves.
    const cIECheck check = tv::tools::DBIEValidateImport(m_char, file, int(chosen.size()));
    if (!check.ok()) {
        ShowStatusText(check.message);
        focusFor(check, false);
        return;
    }
    QString question = QStringLiteral("You are about to import\r\n");
    // One line per chosen set, showing the source names, data source and contents, followed by the
    // target character and corporation.
    for (const cQorExportSet& s : std::as_const(chosen))
        question += QStringLiteral("- ") + s.EVECharName.trimmed() + QStringLiteral(", ") + s.EVECorpName.trimmed() + QStringLiteral(" - ")
                    + s.DataSourceText() + u' ' + s.ContentsText() + QStringLiteral("\r\n");
    question += QStringLiteral("to ") + m_char.EVECharName + QStringLiteral(", ") + m_char.EVECorpName + QStringLiteral(". Continue?");
    if (Ui().MsgBox(question, IUserInterface::Icon::Question, IUserInterface::Buttons::YesNo, QStringLiteral("Qor data import"),
                    IUserInterface::No)
        != IUserInterface::Yes)
        return;
    runBusy([&] {
        // The two "keep original name" choices are read from the checkboxes at the moment of
        // import.
        tv::tools::DBIEImportData(*m_con, m_char, file, chosen, chkDBImport[0]->isChecked(), chkDBImport[1]->isChecked());
    });
    lblDBImportMsg->clear();
}

// Each missing piece, whether the application, its connection, or a valid current character, ends
// with the status text and no dialog. Otherwise the dialog runs modally on the stack and the main
// window is activated again afterwards.
void ShowDBImportExport(QWidget* mainWindow, int walletType)
{
    if (!gobjApp || !gobjApp->DBCon() || !gobjApp->CurrentChar || !gobjApp->CurrentChar->IsValid()) {
        ShowStatusText(QStringLiteral("No character selected."));
        return;
    }
    frmDBImportExport dlg(*gobjApp->DBCon(), *gobjApp->CurrentChar, walletType, mainWindow);
    dlg.exec();
    if (mainWindow)
        mainWindow->activateWindow();
}
