#pragma once
// The published version file of the update server and what it offers: a newer program, a
// newer static-data database and where to fetch them. cUpdateCheck reads the file and
// downloads the database archive; the names of downloaded files are reduced to plain file
// names, so the server cannot choose where a file lands.

#include <QString>
#include <functional>
#include <optional>

class cWebGetPage;

namespace tv::update {

// A version text "major.minor.revision" read as three numbers; a missing minor or revision
// reads as 0. nullopt when it has fewer than two parts, more than three, or a part that is
// not a whole number.
struct cVersionNumber {
    int major = 0;
    int minor = 0;
    int revision = 0;
};
std::optional<cVersionNumber> ParseVersion(const QString& text);
// Whether the offered version is newer than the installed one; false for an unreadable offer.
bool IsNewerVersion(const QString& offered, const cVersionNumber& installed);
// The program's own version.
cVersionNumber ProgramVersion();

// The last path segment of an address reduced to a plain file name: only letters, digits,
// '.', '-' and '_', no leading dot, at most 100 characters; empty when nothing usable remains.
QString SafeDownloadName(const QString& address);
// Whether a text is an http or https address.
bool IsWebAddress(const QString& address);

} // namespace tv::update

class cUpdateCheck final
{
public:
    cUpdateCheck();
    ~cUpdateCheck();
    cUpdateCheck(const cUpdateCheck&) = delete;
    cUpdateCheck& operator=(const cUpdateCheck&) = delete;

    QString VersionSetup;
    QString URLSetup;
    QString VersionDB;
    QString URLDB;
    QString VersionEXE;
    QString URLEXE;
    QString VersionMinRequiredEXE;
    QString VersionMinRequiredDB;
    QString URLVersionBaseURL;
    QString URLVersionFile;
    int CanUpdateEXE = 1;
    int CanUpdateDB = 1;
    QString Website;
    QString UpdateMessage;
    bool IsInit = false;
    // The plain file name of the last database download (in the database folder).
    QString DownloadFile;
    // The user agent the downloads send.
    QString UserAgent;

    // Reads a version file (lines "Key=value" separated by CR LF); false for an empty text
    // or a value that cannot be read.
    bool Init(const QString& text);
    // VersionDB is a number above the database's version.
    bool NewDBAvailable(int dbVersion) const;
    // VersionEXE is newer than the program's version; a newer major version can only be
    // installed by hand (CanUpdateEXE becomes 0).
    bool NewEXEAvailable(const tv::update::cVersionNumber& installed);
    // Downloads the database archive into folder (empty address: URLVersionBaseURL & URLDB).
    // An existing file of the same name is replaced only after the user agrees. False on
    // any failure, an empty page included; the file is then not written.
    bool GetNewVersionDB(const QString& address, const QString& folder, const QString& liveDatabaseName);

private:
    void dataReceived(qint64 bytes, int state);
    qint64 m_total = 0;
};
