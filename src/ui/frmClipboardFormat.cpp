/*
 * A dialog that turns a copy of a grid into an HTML or BBCode table and puts it on the clipboard.
 * CBFFill must run after construction: it copies the source grid into the preview grid through a
 * temporary grid file, and in the preview the user hides columns by right-clicking. The options,
 * including six foreground and background colour pairs edited in place, live in m_options and are
 * passed to m_saveOptions on each copy. CopyToClipboard builds the table from the preview's model,
 * and done saves the window position and deletes the temporary file.
 */
#include "ui/frmClipboardFormat.h"
#include "ui/WindowPosition.h"
#include "ui/grid/Grid.h"
#include "ui/grid/GridFile.h"
#include "core/AppLog.h"
#include "core/UserInterface.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryFile>
#include <QVBoxLayout>

using namespace tv::grid;

namespace {
// Colours are kept as integers with red in the low byte, green in the next and blue in the third,
// so 0x0000FF is pure red and 0xFF0000 pure blue. ToVB packs them the same way, so the two
// functions undo each other.
QColor FromVB(qint64 c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
qint64 ToVB(const QColor& c) { return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16); }
} // namespace

frmClipboardFormat::frmClipboardFormat(cGrid* source, const QString& formCaption,
                                       const cClipboardFormatOptions& options, QWidget* parent)
    : QDialog(parent), FGrid(source), FormCaption(formCaption), m_options(options)
{
    setObjectName(QStringLiteral("frmClipboardFormat"));
    setWindowTitle(QStringLiteral("Copy to clipboard (formatted)"));
    auto* main = new QVBoxLayout(this);

    auto* info = new QGroupBox(QStringLiteral("Information"), this);
    auto* infoLay = new QVBoxLayout(info);
    lblDataSource = new QLabel(QStringLiteral("Data source: ") + formCaption, info);
    auto* note = new QLabel(QStringLiteral("Please note: different forum or wiki software packages might support "
                                           "different notation styles for tables. There's no guarantee that your "
                                           "forum/wiki 'understands' Qor's format tags."), info);
    note->setWordWrap(true);
    infoLay->addWidget(lblDataSource);
    infoLay->addWidget(note);
    main->addWidget(info);

    auto* preview = new QGroupBox(QStringLiteral("Right-click columns to exclude them, left-click to restore all columns"), this);
    auto* prevLay = new QVBoxLayout(preview);
    fgrd = new cGrid(preview);
    fgrd->setObjectName(QStringLiteral("fgrd"));
    fgrd->setMinimumHeight(160);
    prevLay->addWidget(fgrd);
    main->addWidget(preview, 1);
    // Every mouse press on the preview is cancelled once handled. A right-click on a column hides
    // it, a left-click anywhere shows all columns again, and other buttons only record the
    // position.
    connect(fgrd, &cGrid::BeforeMouseDown, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers, int row, int col, bool* cancel) {
        GridMouseRow = row;
        GridMouseCol = col;
        *cancel = true; // the preview neither sorts nor selects
        if (b == Qt::RightButton && col >= 0) {
            fgrd->SetColHidden(col, true);
        } else if (b == Qt::LeftButton) {
            for (int c = 0; c < fgrd->Cols(); ++c)
                fgrd->SetColHidden(c, false);
        }
    });

    auto* lower = new QHBoxLayout();
    auto* fmt = new QGroupBox(QStringLiteral("Table format"), this);
    auto* fmtLay = new QVBoxLayout(fmt);
    const char* fmtTexts[3] = {"Standard HTML table (i.e. <table><tr><td> ...)", "Forum (BBCode) table (i.e. [table][tr][td] ...)",
                               "Wiki table (i.e. {|!|-| ...)"};
    for (int i = 0; i < 3; ++i) {
        optTableFormat[i] = new QRadioButton(QString::fromLatin1(fmtTexts[i]), fmt);
        fmtLay->addWidget(optTableFormat[i]);
    }
    optTableFormat[2]->setEnabled(false);
    // Any stored format other than 1 opens on HTML.
    optTableFormat[m_options.tableFormat == 1 ? 1 : 0]->setChecked(true);
    auto* misc = new QGroupBox(QStringLiteral("Misc. options"), this);
    auto* miscLay = new QVBoxLayout(misc);
    chkExportTotalOnly = new QCheckBox(QStringLiteral("Export totals only"), misc);
    chkHTMLNoBorder = new QCheckBox(QStringLiteral("Omit table border (HTML only)"), misc);
    miscLay->addWidget(chkExportTotalOnly);
    miscLay->addWidget(chkHTMLNoBorder);
    miscLay->addStretch();
    auto* left = new QVBoxLayout();
    left->addWidget(fmt);
    left->addWidget(misc);
    lower->addLayout(left);

    auto* colors = new QGroupBox(QStringLiteral("Cell colors"), this);
    auto* colLay = new QGridLayout(colors);
    const char* colTexts[3] = {"No colors", "Use current grid colors", "Use custom colors:"};
    for (int i = 0; i < 3; ++i) {
        optColors[i] = new QRadioButton(QString::fromLatin1(colTexts[i]), colors);
        colLay->addWidget(optColors[i], i, 0, 1, 4);
    }
    optColors[1]->setEnabled(false);
    // Six colour rows, each a sample box with buttons that choose its foreground (F) or background
    // (B). The index i is captured by value, so each button edits its own entry.
    for (int i = 0; i < 6; ++i) {
        colLay->addWidget(new QLabel(ClipboardColorLabel(i), colors), 3 + i, 0);
        txtCBColor[i] = new QLineEdit(colors);
        txtCBColor[i]->setReadOnly(true);
        colLay->addWidget(txtCBColor[i], 3 + i, 1);
        cmdFore[i] = new QPushButton(QStringLiteral("F"), colors);
        cmdBack[i] = new QPushButton(QStringLiteral("B"), colors);
        for (QPushButton* b : {cmdFore[i], cmdBack[i]}) {
            // The buttons are made square: as wide as the sample box is tall.
            b->setFixedWidth(txtCBColor[i]->sizeHint().height());
            b->setAutoDefault(false);
        }
        colLay->addWidget(cmdFore[i], 3 + i, 2);
        colLay->addWidget(cmdBack[i], 3 + i, 3);
        connect(cmdFore[i], &QPushButton::clicked, this, [this, i] { pickColor(i, true); });
        connect(cmdBack[i], &QPushButton::clicked, this, [this, i] { pickColor(i, false); });
    }
    cmdResetColors = new QPushButton(QStringLiteral("Reset colors"), colors);
    cmdResetColors->setAutoDefault(false);
    colLay->addWidget(cmdResetColors, 9, 0, 1, 4);
    // Reset makes every entry black text on white and repaints the samples. The change reaches
    // m_saveOptions only when the next copy saves the options.
    connect(cmdResetColors, &QPushButton::clicked, this, [this] {
        for (auto& c : m_options.colors)
            c = cClipboardColor{0x000000, 0xFFFFFF};
        CBFTextboxFill();
    });
    lower->addWidget(colors);
    main->addLayout(lower);

    cmdCopy = new QPushButton(QStringLiteral("C&opy to clipboard"), this);
    cmdCopy->setDefault(true);
    main->addWidget(cmdCopy, 0, Qt::AlignRight);
    connect(cmdCopy, &QPushButton::clicked, this, &frmClipboardFormat::CopyToClipboard);

    cWindowPosition pos;
    pos.RestorePosition(this, -1, -1);
}

frmClipboardFormat::~frmClipboardFormat()
{
    // Covers a dialog destroyed without done; done clears TempGrid, so the file is never removed
    // twice.
    if (!TempGrid.isEmpty())
        QFile::remove(TempGrid);
}

bool frmClipboardFormat::CBFFill()
{
    Trace("frmClipboardFormatHelper:CBFFill->");
    if (!FGrid)
        return false;
    // Auto-remove is off so the file outlives the QTemporaryFile object; its name is kept in
    // TempGrid for later removal.
    QTemporaryFile tmp(QDir::tempPath() + QStringLiteral("/qorXXXXXX.tmp"));
    tmp.setAutoRemove(false);
    if (!tmp.open()) {
        LogError("frmClipboardFormatHelper:CBFFill->", 0, QStringLiteral("CBFFill"), tmp.errorString());
        return false;
    }
    TempGrid = tmp.fileName();
    tmp.close();
    QString error;
    // Saving and then loading copies the source grid into the preview, as far as the grid file
    // holds it, without touching the source. Either failure is logged and returns false, and the
    // file is still removed later.
    if (!SaveGridFile(*FGrid, TempGrid, &error) || !LoadGridFile(*fgrd, TempGrid, &error)) {
        LogError("frmClipboardFormatHelper:CBFFill->", 0, QStringLiteral("CBFFill"), error);
        return false;
    }
    fgrd->SetOutlineBar(false);
    // Only custom colours (2) are restored; any other stored choice opens on no colours.
    const int use = m_options.useColors == 2 ? 2 : 0;
    optColors[use]->setChecked(true);
    CBFTextboxFill();
    return true;
}

void frmClipboardFormat::CBFTextboxFill()
{
    // Each sample box shows its colour pair on sample text: entries 2 and 4 a positive amount,
    // entries 3 and 5 the same amount negative.
    const cNumberFormat isk(QStringLiteral("#,##0.00 ISK"));
    for (int i = 0; i < 6; ++i) {
        QPalette p = txtCBColor[i]->palette();
        p.setColor(QPalette::Base, FromVB(m_options.colors[size_t(i)].back));
        p.setColor(QPalette::Text, FromVB(m_options.colors[size_t(i)].fore));
        txtCBColor[i]->setPalette(p);
    }
    txtCBColor[0]->setText(QStringLiteral("Item"));
    txtCBColor[1]->setText(QStringLiteral("Text"));
    txtCBColor[2]->setText(isk.formatMoney(Money::fromUnits(12345600)));
    txtCBColor[4]->setText(isk.formatMoney(Money::fromUnits(12345600)));
    txtCBColor[3]->setText(isk.formatMoney(Money::fromUnits(-12345600)));
    txtCBColor[5]->setText(isk.formatMoney(Money::fromUnits(-12345600)));
}

void frmClipboardFormat::pickColor(int entry, bool fore)
{
    cClipboardColor& c = m_options.colors[size_t(entry)];
    const QColor chosen = QColorDialog::getColor(FromVB(fore ? c.fore : c.back), this);
    // A cancelled colour dialog returns an invalid colour and leaves the entry as it was.
    if (!chosen.isValid())
        return;
    (fore ? c.fore : c.back) = ToVB(chosen);
    CBFTextboxFill();
}

void frmClipboardFormat::CBFSaveOptions()
{
    // The controls are read into the options only here, at copy time; a dialog closed without
    // copying saves nothing.
    m_options.useColors = optColors[2]->isChecked() ? 2 : optColors[1]->isChecked() ? 1 : 0;
    m_options.totalsOnly = chkExportTotalOnly->isChecked();
    m_options.htmlNoBorder = chkHTMLNoBorder->isChecked();
    m_options.tableFormat = optTableFormat[1]->isChecked() ? 1 : 0;
    if (m_saveOptions)
        m_saveOptions(m_options);
}

void frmClipboardFormat::CopyToClipboard()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CBFSaveOptions();
    // Built from the preview's model, so the columns hidden there and the options just saved shape
    // the table.
    const QString table = CBFCreateTable(fgrd->Model(), m_options);
    QClipboard* cb = QApplication::clipboard();
    cb->clear();
    auto* mime = new QMimeData;
    // HTML goes as HTML beside a plain-text form; BBCode is meant to be pasted as text.
    if (m_options.tableFormat == 0) {
        mime->setHtml(table);
        mime->setText(tv::grid::CBFCreatePlainText(fgrd->Model(), m_options));
    } else {
        mime->setText(table);
    }
    // The clipboard takes ownership of the mime data.
    cb->setMimeData(mime);
    QApplication::restoreOverrideCursor();
    ShowStatusText(QStringLiteral("Data from ") + FormCaption + QStringLiteral(" has been copied to the clipboard"));
}

void frmClipboardFormat::done(int r)
{
    cWindowPosition pos;
    pos.SavePosition(this);
    // TempGrid is cleared after removal so the destructor does not try again.
    if (!TempGrid.isEmpty()) {
        QFile::remove(TempGrid);
        TempGrid.clear();
    }
    QDialog::done(r);
}
