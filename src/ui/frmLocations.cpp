/*
 * A modal dialog listing four storage locations, each as a label, a read-only text and a "..."
 * button. SetLocations fills the texts; a button calls OpenLocation, which derives the folder with
 * LocationFolder and passes it to OpenUrl, a replaceable function that by default asks the desktop
 * to open the folder. The dialog's place is restored when it is built and saved in done.
 */
#include "ui/frmLocations.h"

#include "core/AppLog.h"
#include "model/Application.h"
#include "ui/SmallWindowUtil.h"
#include "ui/WindowPosition.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

QString WithSlash(const QString& folder)
{
    // An empty folder stays empty rather than becoming a lone "/", and an existing separator of
    // either kind is kept.
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder;
    return folder + u'/';
}

QString WithoutSlash(QString folder)
{
    // Strips every trailing separator: "C:/logs//" becomes "C:/logs", while a lone "/" is left
    // alone.
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    return folder;
}

} // namespace

frmLocations::frmLocations(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLocations"));
    setWindowTitle(QStringLiteral("Application storage locations"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (parent)
        setWindowIcon(parent->windowIcon());
    OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    // Indexed by Row, so the order must follow the enum.
    static const char* const captions[RowCount] = {
        "Installation folder of application",
        "(Text) Log file(s) location",
        "Database where your wallet data is stored",
        "Configuration file used",
    };
    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(0, 1);
    for (int r = 0; r < RowCount; ++r) {
        lblLocation[r] = new QLabel(QString::fromUtf8(captions[r]), this);
        txtLocation[r] = new QLineEdit(this);
        txtLocation[r]->setReadOnly(true);
        txtLocation[r]->setObjectName(QStringLiteral("txtLocation%1").arg(r));
        lblLocation[r]->setBuddy(txtLocation[r]);
        cmdLocation[r] = new QToolButton(this);
        cmdLocation[r]->setText(QStringLiteral("..."));
        cmdLocation[r]->setToolTip(QStringLiteral("Open location in the file manager"));
        cmdLocation[r]->setObjectName(QStringLiteral("cmdLocation%1").arg(r));
        // Square buttons as high as the text boxes.
        const int h = txtLocation[r]->sizeHint().height();
        cmdLocation[r]->setFixedSize(h, h);
        // Each location uses two layout rows: the label across both columns on row 2r, the text
        // and its button on row 2r+1.
        grid->addWidget(lblLocation[r], 2 * r, 0, 1, 2);
        grid->addWidget(txtLocation[r], 2 * r + 1, 0);
        grid->addWidget(cmdLocation[r], 2 * r + 1, 1);
        connect(cmdLocation[r], &QToolButton::clicked, this, [this, r] { OpenLocation(r); });
    }
    // The stretching row after the last location keeps the rows at the top when the dialog grows.
    grid->setRowStretch(2 * RowCount, 1);
    setMinimumWidth(tv::ui::Twips(this, 7935));
    resize(tv::ui::Twips(this, 7935), tv::ui::Twips(this, 3930));
    tv::ui::AddCloseKeys(this);
    // Restores the saved place after the default size is set, so a saved size overrides it.
    cWindowPosition().RestorePosition(this, 3930, 7935);
}

void frmLocations::done(int r)
{
    // Every way of ending the dialog passes through done, so the place is saved on each close.
    cWindowPosition().SavePosition(this);
    QDialog::done(r);
}

void frmLocations::SetLocations(const QString& appFolder, const QString& logFolder, const QString& dbFile,
                                const QString& iniFile)
{
    txtLocation[RowApp]->setText(WithSlash(appFolder));
    txtLocation[RowLog]->setText(WithSlash(logFolder));
    txtLocation[RowDatabase]->setText(dbFile);
    txtLocation[RowConfig]->setText(iniFile);
    for (QLineEdit* t : txtLocation) {
        // The start of a long path stays in view; the tooltip shows the whole path.
        t->setCursorPosition(0);
        t->setToolTip(t->text());
    }
}

QString frmLocations::LocationFolder(int row) const
{
    if (row < 0 || row >= RowCount)
        return QString();
    const QString text = txtLocation[row]->text();
    if (row == RowDatabase || row == RowConfig) {
        // The folder of the file: the text up to its last separator.
        const int cut = std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
        return cut > 0 ? text.left(cut) : QString();
    }
    // Folder rows drop their trailing separators.
    return WithoutSlash(text);
}

bool frmLocations::OpenLocation(int row)
{
    const QString folder = LocationFolder(row);
    Trace("frmLocations:OpenLocation->", row, folder);
    // False without a folder or an opener, and nothing is opened.
    if (folder.isEmpty() || !OpenUrl)
        return false;
    return OpenUrl(QUrl::fromLocalFile(folder));
}

void ShowLocations(QWidget* mainWindow)
{
    frmLocations w(mainWindow);
    // Without an application object every text stays empty, so each button does nothing.
    if (gobjApp)
        w.SetLocations(QCoreApplication::applicationDirPath(), gobjApp->LogPath,
                       WithSlash(gobjApp->DBPath) + gobjApp->DBFileName(), gobjApp->IniFile);
    w.exec();
}
