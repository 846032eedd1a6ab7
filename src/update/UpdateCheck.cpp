/*
 * Parses and compares dotted version texts, reduces a download address to a plain file name, and
 * reads the server's version file into cUpdateCheck's public fields. Init must succeed first: it
 * sets IsInit, which GetNewVersionDB needs before it can fall back on URLVersionBaseURL + URLDB,
 * and it fills VersionDB and VersionEXE, which the two availability checks read. GetNewVersionDB
 * fetches the page with cWebGetPage, whose progress callback feeds dataReceived's running byte
 * total into the status line. It then writes the file through QSaveFile, so a failed write leaves
 * any earlier file untouched.
 */
#include "update/UpdateCheck.h"

#include "api/WebGetPage.h"
#include "core/AppLog.h"
#include "core/FileUtil.h"
#include "core/UserInterface.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QUrl>
#include <cmath>

namespace tv::update {

std::optional<cVersionNumber> ParseVersion(const QString& text)
{
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    // Parts that are absent stay 0, so "2.5" yields {2, 5, 0}.
    int numbers[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const int n = parts[i].trimmed().toInt(&ok);
        // toInt fails on an empty part or a fraction, so "1..2" and "1.x" both give nullopt, as
        // does "1.-2".
        if (!ok || n < 0)
            return std::nullopt;
        numbers[i] = n;
    }
    return cVersionNumber{numbers[0], numbers[1], numbers[2]};
}

bool IsNewerVersion(const QString& offered, const cVersionNumber& installed)
{
    const std::optional<cVersionNumber> v = ParseVersion(offered);
    if (!v)
        return false;
    // The first field that differs decides: an offer of "3.0" beats an installed 2.9.9 at the
    // major field. Equal versions reach the revision test and give false.
    if (v->major != installed.major)
        return v->major > installed.major;
    if (v->minor != installed.minor)
        return v->minor > installed.minor;
    return v->revision > installed.revision;
}

cVersionNumber ProgramVersion()
{
    return {TV_VERSION_MAJOR, TV_VERSION_MINOR, TV_VERSION_PATCH};
}

QString SafeDownloadName(const QString& address)
{
    // The path only: a query or fragment names no file.
    QString path = address;
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        path.truncate(cut);
    // Backslashes count as separators as well, so "a\b\db.zip" also loses its folders.
    path.replace(u'\\', u'/');
    // The name is percent-decoded before filtering, so an encoded "%2F" turns into '/' and is then
    // dropped: "a%2Fb.zip" gives "ab.zip".
    QString name = QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(u'/') + 1).toUtf8());
    QString plain;
    // Every other character is dropped, including spaces, colons and non-ASCII letters: "my
    // db(1).zip" becomes "mydb1.zip".
    for (const QChar c : name) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-'
            || c == u'_')
            plain.append(c);
    }
    // Strips every leading dot, so ".." and "..." end up empty and ".db" becomes "db".
    while (plain.startsWith(u'.'))
        plain.remove(0, 1);
    return plain.left(100);
}

bool IsWebAddress(const QString& address)
{
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

} // namespace tv::update

namespace {
// VB's Val: the leading whole number of a text, 0 when it has none.
int leadingNumber(const QString& text)
{
    // An optional sign followed by digits: "12abc" gives 12. "abc", a lone "-" and a number too
    // large for int all leave toInt failing, which returns 0.
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+'))
        ++end;
    while (end < t.size() && t[end].isDigit())
        ++end;
    return t.left(end).toInt();
}
} // namespace

cUpdateCheck::cUpdateCheck() = default;
cUpdateCheck::~cUpdateCheck() = default;

bool cUpdateCheck::Init(const QString& text)
{
    Trace("cUpdateCheck:Init->");
    // Cleared first, so a failed parse leaves IsInit false even after an earlier Init succeeded.
    IsInit = false;
    if (text.isEmpty()) {
        WriteLog(cAppLog::ApplicationError, QStringLiteral("cUpdateCheck:Init->") + QStringLiteral("Update version information missing or invalid."));
        return false;
    }
    struct Key {
        const char* name;
        QString* target;
    };
    // Each line goes to the first key whose prefix it starts with, and a repeated key keeps its
    // last value. Keys that are missing from the text keep their earlier values, because nothing
    // clears them.
    const Key keys[] = {
        {"VersionSetup=", &VersionSetup}, {"URLSetup=", &URLSetup},
        {"VersionDB=", &VersionDB}, {"URLDB=", &URLDB},
        {"VersionEXE=", &VersionEXE}, {"URLEXE=", &URLEXE},
        {"VersionMinRequiredEXE=", &VersionMinRequiredEXE}, {"VersionMinRequiredDB=", &VersionMinRequiredDB},
        {"URLVersionBaseURL=", &URLVersionBaseURL}, {"URLVersionFile=", &URLVersionFile},
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Drops the CR of a CR LF ending, so values carry no trailing '\r'.
        if (line.endsWith(u'\r'))
            line.chop(1);
        bool taken = false;
        for (const Key& k : keys) {
            const QLatin1String name(k.name);
            if (line.startsWith(name)) {
                *k.target = line.mid(name.size());
                taken = true;
                break;
            }
        }
        if (taken)
            continue;
        if (line.startsWith(QLatin1String("CanUpdateEXE="))) {
            // 13 is the length of "CanUpdateEXE=". "1 " reads as 1, and a value that is not a
            // number reads as 0.
            CanUpdateEXE = leadingNumber(line.mid(13));
        } else if (line.startsWith(QLatin1String("CanUpdateDB="))) {
            // A byte: anything else is an error of the whole file.
            bool ok = false;
            // 12 is the length of "CanUpdateDB=". The range check accepts values from -0.5 up to
            // 255.5, and lround then rounds them: "0.4" gives 0, "255.4" gives 255, and "256"
            // fails the whole Init. Fields read before that line keep their new values.
            const double v = line.mid(12).trimmed().toDouble(&ok);
            if (!ok || v < -0.5 || v >= 255.5) {
                LogError("cUpdateCheck:Init->", 13, QStringLiteral("Tallyvane"),
                         QStringLiteral("Type mismatch: CanUpdateDB=") + line.mid(12));
                return false;
            }
            CanUpdateDB = int(std::lround(v));
        } else if (line.startsWith(QLatin1String("Website="))) {
            Website = line.mid(8);
        } else if (line.startsWith(QLatin1String("UpdateMessage="))) {
            // 14 is the length of "UpdateMessage="; an empty value keeps the earlier message.
            if (line.size() > 14)
                UpdateMessage = line.mid(14);
        }
    }
    IsInit = true;
    return true;
}

bool cUpdateCheck::NewDBAvailable(int dbVersion) const
{
    bool ok = false;
    // VersionDB must be a whole number: "" and "1.5" both give false.
    const int offered = VersionDB.trimmed().toInt(&ok);
    return ok && offered > dbVersion;
}

bool cUpdateCheck::NewEXEAvailable(const tv::update::cVersionNumber& installed)
{
    const std::optional<tv::update::cVersionNumber> v = tv::update::ParseVersion(VersionEXE);
    if (!v)
        return false;
    // A lower or equal major falls through to IsNewerVersion, which parses the text again; a lower
    // major then returns false.
    if (v->major > installed.major) {
        // A new major version is not installed through the offered download.
        CanUpdateEXE = 0;
        return true;
    }
    return tv::update::IsNewerVersion(VersionEXE, installed);
}

void cUpdateCheck::dataReceived(qint64 bytes, int state)
{
    // "#,##0"
    auto grouped = [](qint64 n) {
        // Commas go in from the right: 1234567 takes one at index 4 ("1234,567") and then at index
        // 1 ("1,234,567").
        QString digits = QString::number(n);
        for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
            digits.insert(i, u',');
        return digits;
    };
    // State 0 resets the total and 1 adds to it; both then show the progress line. State 2 shows
    // the final total, resets it and skips the progress line. Any other state shows the current
    // total unchanged.
    if (state == 0) {
        m_total = 0;
    } else if (state == 1) {
        m_total += bytes;
    } else if (state == 2) {
        ShowStatusText(QStringLiteral("Database download done, ") + grouped(m_total) + QStringLiteral(" Byte(s)."));
        m_total = 0;
        return;
    }
    ShowStatusText(QStringLiteral("Database update - Byte(s) received: ") + grouped(m_total));
}

bool cUpdateCheck::GetNewVersionDB(const QString& address, const QString& folder, const QString& liveDatabaseName)
{
    Trace("cUpdateCheck:GetNewVersionDB->", address);
    QString url = address;
    if (url.isEmpty()) {
        if (!IsInit)
            return false;
        url = URLVersionBaseURL + URLDB;
    }
    DownloadFile = tv::update::SafeDownloadName(url);
    const QString live = liveDatabaseName.toLower();
    const QString lower = DownloadFile.toLower();
    // Compared without regard to case against the live database name and its "-wal", "-shm" and
    // "-journal" companions. DownloadFile is cleared so that callers never see a rejected name.
    if (DownloadFile.isEmpty() || lower == live || lower == live + QLatin1String("-wal") || lower == live + QLatin1String("-shm")
        || lower == live + QLatin1String("-journal")) {
        // The server's name must never reach the user's database.
        WriteLog(cAppLog::ApplicationError, QStringLiteral("DB update, unusable file name in ") + url);
        DownloadFile.clear();
        return false;
    }
    const QString target = tv::WithTrailingSlash(folder) + DownloadFile;
    if (QFileInfo::exists(target)) {
        // No is the default button, and any answer other than Yes ends the download before any
        // request is made.
        if (Ui().MsgBox(QStringLiteral("File ") + target + QStringLiteral(" already exists. Overwrite?"), IUserInterface::Icon::Question,
                        IUserInterface::Buttons::YesNo, QStringLiteral("Please confirm"), IUserInterface::No)
            != IUserInterface::Yes)
            return false;
        // The old file is replaced only when the new one is complete.
    }
    QByteArray page;
    int rc = 0;
    {
        // The block ends the life of cWebGetPage, and with it the callback that captures this,
        // before the page is written.
        cWebGetPage web;
        web.UserAgent = UserAgent;
        web.DataReceived = [this](qint64 bytes, int state) { dataReceived(bytes, state); };
        rc = web.OpenURL(url, page);
    }
    if (rc != 0) {
        WriteLog(cAppLog::ApplicationError, QStringLiteral("DB update, unable to ") + url);
        return false;
    }
    if (page.isEmpty()) {
        WriteLog(cAppLog::ApplicationError, QStringLiteral("DB update, empty page from ") + url);
        return false;
    }
    QSaveFile file(target);
    // QSaveFile writes to a temporary file and replaces the target only on commit; a short write
    // or a failed commit leaves the target as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size() || !file.commit()) {
        LogError("cUpdateCheck:GetNewVersionDB->", 75, QStringLiteral("Tallyvane"),
                 QStringLiteral("Cannot write ") + target + QStringLiteral(": ") + file.errorString());
        return false;
    }
    tv::MakeOwnerOnly(target);
    WriteLog(cAppLog::TraceMsg, QStringLiteral("DB update downloaded, URL: ") + url + QStringLiteral(", Size: ")
                                    + QString::number(page.size()) + QStringLiteral(" byte."));
    Ui().ProcessEvents();
    return true;
}
