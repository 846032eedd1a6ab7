/*
 * Carries out the update check behind both menu entry points. runCheck reads the version file,
 * hands it to cUpdateCheck, may adopt a moved version address, and then handles a newer database
 * before a newer program. A database the server marks as updatable goes through
 * installDatabaseUpdate: download, unpack the template file, copy the user's tables into it with
 * MDIMainDBUpdateCopy, swap it in with InstallNewDatabase, and record the version. Everything else
 * reaches the user only as an offer through the hooks. DownloadProgramUpdate saves a program file
 * without running it.
 */
#include "update/CheckUpdate.h"

#include "api/WebGetPage.h"
#include "core/AppLog.h"
#include "core/FileUtil.h"
#include "core/UserInterface.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "model/Application.h"
#include "update/ArchiveUnpack.h"
#include "update/DBUpdate.h"
#include "update/UpdateCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace {

using Icon = IUserInterface::Icon;
using Buttons = IUserInterface::Buttons;

// Windows-style line breaks, used in every message text below.
const QString CRLF = QStringLiteral("\r\n");

QString manualUpdateText()
{
    return CRLF + CRLF
        + QStringLiteral("However, this version of Qor can't handle the update automatically. Please visit Qor's web site in order to obtain ")
        + CRLF + QStringLiteral("instructions on how to update.") + CRLF + CRLF
        + QStringLiteral("If you prefer to start your browser yourself, the link to the update page has been copied to the clipboard. Paste it into the address bar of your ")
        + QStringLiteral("browser in order to go there.") + CRLF + CRLF + QStringLiteral("Clicking on the link will end this program.");
}

// Joins major, minor and revision with dots, for example 2.5.11.
QString versionText(const tv::update::cVersionNumber& v)
{
    return QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.revision);
}

// Builds the link from the server's base address and its Website path, copies it to the clipboard,
// then shows it. Either hook may be missing.
void offerWebPage(const cUpdateCheck& uc, const cUpdateHooks& hooks, const QString& text)
{
    const QString target = uc.URLVersionBaseURL + uc.Website;
    if (hooks.setClipboard)
        hooks.setClipboard(target);
    if (hooks.showOffer)
        hooks.showOffer({cUpdateOffer::Kind::WebPage, text, QStringLiteral("Click to go to the update instruction page"), target,
                         QStringLiteral("URL: ") + target});
}

// The database part of the check after the user agreed. False when the check ends here.
bool installDatabaseUpdate(cUpdateCheck& uc, const cUpdateHooks& hooks, const char* tag)
{
    // Busy is set here, and each return below clears it again before showing its message box.
    Ui().SetBusy(true);
    if (hooks.unloadOtherWindows)
        hooks.unloadOtherWindows();
    const QString dbPath = gobjApp->DBPath;
    ShowStatusText(QStringLiteral("Downloading ") + uc.URLVersionBaseURL + uc.URLDB + QStringLiteral(" ..."));
    // A failed download returns true, so runCheck still goes on to the program check. The failures
    // below return false and end the check.
    if (!uc.GetNewVersionDB(QString(), dbPath, gobjApp->DBFileName())) {
        Ui().SetBusy(false);
        Ui().MsgBox(QStringLiteral("Unable to download the database update. Please see the application log for details."),
                    Icon::Information, Buttons::Ok, QStringLiteral("Database download failed"));
        return true;
    }
    const QString failedText = QStringLiteral("The database couldn't be updated. Please see the most recent (text) file in ")
        + gobjApp->LogPath + QStringLiteral(" for details.");
    ShowStatusText(QStringLiteral("Unpacking ") + uc.DownloadFile + QStringLiteral(" ..."));
    // The downloaded archive lies in the database folder. Only the template file is taken from it,
    // into a new folder inside that same folder.
    const tv::update::cUnpackResult unpacked =
        tv::update::UnpackExpectedFile(dbPath + uc.DownloadFile, tv::update::TemplateFileName(), dbPath);
    // UnpackExpectedFile has already removed its folder. Its error text is shown above the general
    // one.
    if (!unpacked.ok) {
        LogError(tag, 75, QStringLiteral("Tallyvane"), unpacked.error);
        Ui().SetBusy(false);
        Ui().MsgBox(unpacked.error + CRLF + CRLF + failedText, Icon::Error, Buttons::Ok, QStringLiteral("Database update error"));
        return false;
    }
    // Removes the unpacked folder on every return from here on, success included, together with
    // whatever is left in it.
    struct FolderGuard {
        QString folder;
        ~FolderGuard() { tv::update::RemoveUnpackFolder(folder); }
    } guard{unpacked.folder};

    // Fills the unpacked file with the user's tables from the open database before it replaces
    // that database.
    if (!MDIMainDBUpdateCopy(unpacked.file)) {
        Ui().SetBusy(false);
        Ui().MsgBox(failedText, Icon::Error, Buttons::Ok, QStringLiteral("Database update error"));
        return false;
    }
    const QString live = gobjApp->DataSource();
    // Picks the first free four-digit name: "tv.sqlite" gives "tv.0000.sqlite", or
    // "tv.0001.sqlite" when that is taken. The result is empty when all 10000 names are taken.
    const QString backup = tv::update::NumberedName(live);
    QString error;
    if (backup.isEmpty() || !tv::update::InstallNewDatabase(unpacked.file, backup, QStringLiteral("Backing up original database ..."), &error)) {
        LogError(tag, 75, QStringLiteral("Tallyvane"), backup.isEmpty() ? QStringLiteral("No free backup name for ") + live : error);
        Ui().SetBusy(false);
        Ui().MsgBox(failedText, Icon::Error, Buttons::Ok, QStringLiteral("Database update error"));
        return false;
    }
    WriteLog(cAppLog::TraceMsg, QString::fromLatin1(tag) + QStringLiteral("Database backup: ") + backup);
    WriteLog(cAppLog::TraceMsg, QString::fromLatin1(tag) + QStringLiteral("Database update complete."));
    QString storedArchive;
    const QString archive = dbPath + uc.DownloadFile;
    // Source and destination are the same existing path, so BackupFile renames the archive to its
    // first free numbered name, for example "db.zip" to "db.0000.zip". If that fails, the message
    // names the archive where it still lies.
    if (!tv::update::BackupFile(archive, archive, false, true, &storedArchive))
        storedArchive = archive;
    if (hooks.refreshPanels)
        hooks.refreshPanels();
    QString text = QStringLiteral("Database update completed. Your old database has been stored as ") + CRLF + backup + CRLF
        + QStringLiteral("The update file has been stored as ") + CRLF + storedArchive;
    if (!uc.UpdateMessage.isEmpty())
        text += CRLF + CRLF + uc.UpdateMessage;
    bool ok = false;
    // A version text that is not a number leaves ok false, and nothing is recorded.
    const int offered = uc.VersionDB.trimmed().toInt(&ok);
    if (ok && offered > gobjApp->DBVersion) {
        // The installed file may carry an older number than the update it came as (its
        // layout's): recorded in the database, the next check does not offer it again.
        tv::db::Connection* con = gobjApp->DBCon();
        // A failed write is only logged. The in-memory version is raised anyway for the rest of
        // the run.
        if (!con || !tv::db::WriteDBVersion(*con, offered))
            LogError(tag, 75, QStringLiteral("Tallyvane"),
                     QStringLiteral("The database version %1 could not be recorded.").arg(offered));
        gobjApp->DBVersion = offered;
    }
    ShowStatusText(QStringLiteral("Database update completed."));
    Ui().SetBusy(false);
    Ui().MsgBox(text, Icon::Information, Buttons::Ok, QStringLiteral("Update completed"));
    return true;
}

// afterRestart chooses the log tag, and also whether a failed download is shown in a message box.
void runCheck(const cUpdateHooks& hooks, bool afterRestart)
{
    const char* tag = afterRestart ? "frmMDIMainHelper:MDIMainCheckUpdate1->" : "frmMDIMainHelper:MDIMainCheckUpdate->";
    const QString unable = QStringLiteral("Unable to retrieve update information. Please see the application log for details.");
    ShowStatusText(QStringLiteral("Retrieving version information ..."));
    QString text;
    int rc = 0;
    {
        cWebGetPage web;
        web.UserAgent = cApplication::UserAgent();
        Ui().SetBusy(true);
        // Zero means the version file was read into text. Any other value is logged as an error
        // code.
        rc = web.OpenURL(gobjApp->VersionBaseURL + gobjApp->VersionFile, text);
        Ui().SetBusy(false);
    }
    if (rc != 0) {
        WriteLog(cAppLog::ApplicationError, QString::fromLatin1(tag) + QString::number(rc) + QStringLiteral(", WinInet"));
        ShowStatusText(unable);
        if (afterRestart)
            Ui().MsgBox(QStringLiteral("Unable to to download version information from ") + gobjApp->VersionBaseURL, Icon::Information,
                        Buttons::Ok, QStringLiteral("Update check"));
        return;
    }
    WriteLog(cAppLog::TraceMsg, QString::fromLatin1(tag) + QStringLiteral("Version file: ") + text);
    cUpdateCheck uc;
    uc.UserAgent = cApplication::UserAgent();
    // Init parses the version file. A file it rejects ends the check with a status message.
    if (uc.Init(text)) {
        // The server may move the version file; only to another web address.
        if (!uc.URLVersionBaseURL.isEmpty() && uc.URLVersionBaseURL != gobjApp->VersionBaseURL && tv::update::IsWebAddress(uc.URLVersionBaseURL))
            gobjApp->VersionBaseURL = uc.URLVersionBaseURL;
        // A path on the same server only ("@host" or "//host" would lead elsewhere).
        const QUrl moved(gobjApp->VersionBaseURL + uc.URLVersionFile);
        // The comparison uses the base address as it stands after the step above.
        if (!uc.URLVersionFile.isEmpty() && uc.URLVersionFile != gobjApp->VersionFile && uc.URLVersionFile.startsWith(u'/')
            && moved.isValid() && moved.host() == QUrl(gobjApp->VersionBaseURL).host() && moved.userInfo().isEmpty())
            gobjApp->VersionFile = uc.URLVersionFile;
    } else {
        ShowStatusText(unable);
        return;
    }
    // Every address below is built on the server's base address: it must be a web address.
    if (!tv::update::IsWebAddress(uc.URLVersionBaseURL))
        uc.URLVersionBaseURL = gobjApp->VersionBaseURL;

    bool found = false;
    // The database is checked first, and both checks can find something in the same run.
    if (uc.NewDBAvailable(gobjApp->DBVersion)) {
        found = true;
        // A non-zero CanUpdateDB means the update is installed here. Zero only offers the
        // instruction page.
        if (uc.CanUpdateDB != 0) {
            const int answer = Ui().MsgBox(QStringLiteral("There's a new database update available (probably because CCP added/changed content).")
                                               + CRLF + CRLF + QStringLiteral("Download and install the new version?"),
                                           Icon::Question, Buttons::YesNo, QStringLiteral("New database version available"), IUserInterface::No);
            // No is the default answer. Declining still goes on to the program check; only a
            // failure after the download ends the run here.
            if (answer == IUserInterface::Yes && !installDatabaseUpdate(uc, hooks, tag))
                return;
        } else {
            offerWebPage(uc, hooks,
                         QStringLiteral("There's a new database version available.") + CRLF + CRLF + QStringLiteral("Your version: ")
                             + QString::number(gobjApp->DBVersion) + CRLF + QStringLiteral("New version: ") + uc.VersionDB + manualUpdateText());
        }
    }
    const tv::update::cVersionNumber installed = tv::update::ProgramVersion();
    if (uc.NewEXEAvailable(installed)) {
        found = true;
        const QString head = CRLF + CRLF + QStringLiteral("Your version: ") + versionText(installed) + CRLF + QStringLiteral("New version: ") + uc.VersionEXE;
        // Even when CanUpdateEXE is set, the program is only offered, as a ProgramDownload link
        // that is also copied to the clipboard.
        if (uc.CanUpdateEXE != 0) {
            QString msg = QStringLiteral("There's a new programm version available.") + head;
            if (!uc.UpdateMessage.isEmpty())
                msg += CRLF + CRLF + uc.UpdateMessage;
            msg += CRLF + CRLF + QStringLiteral("In order to update the program, click on the link below and save the new EXE file to ")
                + QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + u'/') + CRLF + CRLF
                + QStringLiteral("If you prefer to initiate the download yourself, the link to the update has been copied to the clipboard. Paste it into the address bar of your ")
                + QStringLiteral("browser in order to start the download.") + CRLF + CRLF + QStringLiteral("Clicking on the download link will end this program.");
            const QString target = uc.URLVersionBaseURL + uc.URLEXE;
            if (hooks.setClipboard)
                hooks.setClipboard(target);
            if (hooks.showOffer)
                hooks.showOffer({cUpdateOffer::Kind::ProgramDownload, msg, QStringLiteral("Click to download version ") + uc.VersionEXE, target,
                                 QStringLiteral("URL: ") + target});
        } else {
            offerWebPage(uc, hooks, QStringLiteral("There's a new program version available.") + head + manualUpdateText());
        }
    }
    // The status line is changed only when neither check found anything.
    if (!found)
        ShowStatusText(QStringLiteral("No new updates are available."));
}

} // namespace

// Without the application object nothing happens. Otherwise the user must answer Yes, with No as
// the default, before anything is fetched.
void MDIMainCheckUpdate(const cUpdateHooks& hooks)
{
    Trace("frmMDIMainHelper:MDIMainCheckUpdate->");
    if (!gobjApp)
        return;
    const int answer = Ui().MsgBox(QStringLiteral("This program will now connect to ") + gobjApp->VersionBaseURL + QStringLiteral(" and check for updates.")
                                       + CRLF + CRLF
                                       + QStringLiteral("It will NOT send any data back to the server, but only retrieve version information (and potential updates) from the server.")
                                       + CRLF + CRLF + QStringLiteral("Would you like to check for updates now?"),
                                   Icon::Question, Buttons::YesNo, QStringLiteral("Check for updates"), IUserInterface::No);
    if (answer != IUserInterface::Yes)
        return;
    runCheck(hooks, false);
}

// No question is asked here, but the stored address must be a web address before any request is
// made.
void MDIMainCheckUpdate1(const cUpdateHooks& hooks)
{
    Trace("frmMDIMainHelper:MDIMainCheckUpdate1->");
    if (!gobjApp)
        return;
    const QString address = gobjApp->VersionBaseURL + gobjApp->VersionFile;
    if (!tv::update::IsWebAddress(address)) {
        Ui().MsgBox(QStringLiteral("The required update/version URL") + CRLF + u'(' + address + u')' + CRLF + QStringLiteral("is missing or invalid."),
                    Icon::Error, Buttons::Ok, QStringLiteral("Update aborted"));
        return;
    }
    runCheck(hooks, true);
}

bool DownloadProgramUpdate(const QString& url, const QString& folder, QString* savedAs, QString* error)
{
    Trace("frmUpdateEXE:DownloadProgramUpdate->", url, folder);
    auto fail = [&](const QString& why) {
        WriteLog(cAppLog::ApplicationError, QStringLiteral("frmUpdateEXE:DownloadProgramUpdate->") + why);
        if (error)
            *error = why;
        return false;
    };
    // The file name comes from the address alone. An address that gives no name, or that is not a
    // web address, is refused before any request.
    const QString name = tv::update::SafeDownloadName(url);
    if (!tv::update::IsWebAddress(url) || name.isEmpty())
        return fail(QStringLiteral("The address %1 names no file to download.").arg(url));
    const QString target = QDir(folder).filePath(name);
    // An existing file is only replaced after the user answers Yes; No is the default.
    if (QFileInfo::exists(target)
        && Ui().MsgBox(QStringLiteral("File ") + target + QStringLiteral(" already exists. Overwrite?"), Icon::Question, Buttons::YesNo,
                       QStringLiteral("Please confirm"), IUserInterface::No)
            != IUserInterface::Yes)
        return fail(QStringLiteral("The file %1 exists already and was kept.").arg(target));
    QByteArray page;
    cWebGetPage web;
    web.UserAgent = cApplication::UserAgent();
    Ui().SetBusy(true);
    // The whole file is held in memory.
    const int rc = web.OpenURL(url, page);
    Ui().SetBusy(false);
    if (rc != 0)
        return fail(QStringLiteral("Unable to download %1 (error %2).").arg(url).arg(rc));
    // An empty reply is refused, so no empty file can replace an existing one.
    if (page.isEmpty())
        return fail(QStringLiteral("The server sent an empty file for %1.").arg(url));
    // QSaveFile writes to a temporary file and renames it on commit, so an existing target is only
    // replaced once the whole file has been written.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size() || !file.commit())
        return fail(QStringLiteral("The file %1 cannot be written: %2").arg(target, file.errorString()));
    // Saved for the user to check and install: never made executable here.
    tv::MakeOwnerOnly(target);
    if (savedAs)
        *savedAs = target;
    return true;
}
