// The "Check for update" command against the simulator's update files: the version file, the
// database archive over real HTTP on 127.0.0.1, the installation, and every failure on the
// way leaving the user's database whole.

#include "UpdateTestEnv.h"
#include "update/CheckUpdate.h"
#include "update/UpdateCheck.h"

#include "Server.h"
#include "World.h"

using namespace tv::test;

namespace {

// Lines of the version file and of the expected message texts are joined with CR LF.
const QString CRLF = QStringLiteral("\r\n");

// The simulator serves files from its own temporary folder, so tests change the version file and
// the archive there between runs.
class UpdateServer
{
public:
    UpdateServer()
    {
        // A small generated world, passed because the server is built from one; these tests use
        // only the served update files.
        tv::sim::WorldOptions o;
        o.accounts = 1;
        o.charactersPerAccount = 1;
        o.transactionsPerCharacter = 10;
        o.corpTransactionsPerCorporation = 10;
        o.ordersPerCharacter = 2;
        o.ordersPerCorporation = 2;
        tv::sim::ServerOptions so;
        // Files written into files are served as the update files.
        so.updateDir = files.path().toStdString();
        server = std::make_unique<tv::sim::Server>(std::make_shared<tv::sim::World>(tv::sim::World::Generate(o)), so);
        EXPECT_TRUE(server->start());
    }
    // Stops the server when the fixture ends.
    ~UpdateServer() { server->stop(); }
    QString base() const { return QString::fromStdString(server->baseUrl()); }
    // Written as Tallyvane2.txt, the name in the path Fixture sets as the version file; lines are
    // joined with CR LF, with no line break after the last.
    void versionFile(const QStringList& lines) { WriteTextFile(files.file(QStringLiteral("Tallyvane2.txt")), lines.join(CRLF)); }
    void file(const QString& name, const QByteArray& bytes)
    {
        QFile f(files.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Adds a fault rule for one request path; the status travels with the rule, 500 unless given,
    // and the download test passes 503.
    void fail(const char* path, tv::sim::FaultKind kind, int status = 500)
    {
        tv::sim::FaultRule r;
        r.path = path;
        r.kind = kind;
        r.httpStatus = status;
        server->addFault(r);
    }

    TempDir files;
    std::unique_ptr<tv::sim::Server> server;
};

// Counts and records every hook call, so tests can check how often the update unloaded windows,
// refreshed panels, copied text and showed offers.
struct Recorder {
    QList<cUpdateOffer> offers;
    QStringList clipboard;
    int unloads = 0;
    int refreshes = 0;
    cUpdateHooks hooks()
    {
        cUpdateHooks h;
        // The lambdas capture this, so the Recorder must outlive any use of the hooks it returns.
        h.unloadOtherWindows = [this] { ++unloads; };
        h.refreshPanels = [this] { ++refreshes; };
        h.setClipboard = [this](const QString& t) { clipboard.append(t); };
        h.showOffer = [this](const cUpdateOffer& o) { offers.append(o); };
        return h;
    }
};

// The same major.minor.revision the program reports, so a VersionEXE set to it offers no program
// update.
QString thisVersion()
{
    const auto v = tv::update::ProgramVersion();
    return QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.revision);
}

// The user's database, the simulator and a version file offering database 43 as a zip.
struct Fixture {
    // env is built before srv and destroyed after it, so the server stops while the application
    // and database still exist.
    UpdateEnv env;
    UpdateServer srv;
    Recorder rec;
    qint64 maxLog = 0;
    Snapshot before;
    Fixture(const QString& templateSql = QString())
    {
        // Points the application at the simulator; VersionFile is the path under which
        // versionFile's file is served.
        env.app->VersionBaseURL = srv.base();
        env.app->VersionFile = QStringLiteral("/download/Tallyvane/Tallyvane2.txt");
        // VersionDB 43 is newer than the user database, and CanUpdateDB=1 allows installing it.
        // VersionEXE equals this program, so only the database is offered. UpdateMessage ends the
        // completion text.
        srv.versionFile({QStringLiteral("VersionDB=43"), QStringLiteral("URLDB=/download/Tallyvane/TallyvaneDB.zip"),
                         QStringLiteral("URLVersionBaseURL=") + srv.base(), QStringLiteral("VersionEXE=") + thisVersion(),
                         QStringLiteral("CanUpdateDB=1"), QStringLiteral("UpdateMessage=Enjoy")});
        // The template is built in source and packed under its own name into the served zip.
        const QString templ = MakeTemplate(env.source.file(QStringLiteral("TallyvaneDB.sqlite")), templateSql);
        EXPECT_TRUE(WriteArchive(srv.files.file(QStringLiteral("TallyvaneDB.zip")), ArchiveFormat::Zip,
                                 {Entry("TallyvaneDB.sqlite", ReadBytes(templ))}));
        // The snapshot limits the log to the entries that exist now, so entries the update writes
        // later do not break the comparison.
        maxLog = env.maxLogID();
        before = SnapshotOf(env.con(), maxLog);
    }
    void expectWhole()
    {
        // After a failure, the original file must still be open and in use, with every user row
        // unchanged, none of the template's static data, and the old database version.
        ASSERT_TRUE(env.con().isOpen());
        EXPECT_EQ(env.app->DataSource(), env.dbFile);
        const Snapshot now = SnapshotOf(env.con(), maxLog);
        for (const auto& [table, sum] : before)
            EXPECT_EQ(now.at(table), sum) << table.toStdString();
        EXPECT_EQ(env.count(QStringLiteral("SELECT count(*) FROM invTypes WHERE typeID = 990001;")), 0);
        EXPECT_EQ(env.app->DBVersion, tv::db::CurrentDBVersion);
    }
    QString failedText() const
    {
        // Ends every failed-install message; LogPath comes from the application.
        return QStringLiteral("The database couldn't be updated. Please see the most recent (text) file in ") + env.app->LogPath
            + QStringLiteral(" for details.");
    }
};

} // namespace

TEST(CheckUpdateSim, InstallsANewDatabaseKeepingEveryUserRow)
{
    Fixture f;
    f.env.log.SetTraceLevel(1); // the steps' entries are written from level 1
    // Yes to checking, and yes to installing the offered database.
    f.env.ui.answers = {IUserInterface::Yes, IUserInterface::Yes};
    MDIMainCheckUpdate(f.rec.hooks());

    const auto& msgs = f.env.ui.messages;
    // Three message boxes: the question, the offer and the completion report.
    ASSERT_EQ(msgs.size(), 3);
    EXPECT_EQ(msgs[0].text, QStringLiteral("This program will now connect to ") + f.srv.base() + QStringLiteral(" and check for updates.") + CRLF + CRLF
                                + QStringLiteral("It will NOT send any data back to the server, but only retrieve version information (and potential updates) from the server.")
                                + CRLF + CRLF + QStringLiteral("Would you like to check for updates now?"));
    EXPECT_EQ(msgs[0].title, QStringLiteral("Check for updates"));
    EXPECT_EQ(msgs[1].text, QStringLiteral("There's a new database update available (probably because CCP added/changed content).") + CRLF + CRLF
                                + QStringLiteral("Download and install the new version?"));
    EXPECT_EQ(msgs[1].title, QStringLiteral("New database version available"));
    // The first backup and the kept archive both carry the number 0000 and sit in the database
    // folder.
    const QString backup = f.env.dir.file(QStringLiteral("Tallyvane.0000.sqlite"));
    const QString archive = f.env.dir.file(QStringLiteral("TallyvaneDB.0000.zip"));
    EXPECT_EQ(msgs[2].text, QStringLiteral("Database update completed. Your old database has been stored as ") + CRLF + backup + CRLF
                                + QStringLiteral("The update file has been stored as ") + CRLF + archive + CRLF + CRLF + QStringLiteral("Enjoy"));
    EXPECT_EQ(msgs[2].title, QStringLiteral("Update completed"));

    // Every user row is there, with the new static data; the old file is the backup.
    const Snapshot after = SnapshotOf(f.env.con(), f.maxLog);
    // Every sum equals the one taken before, while typeID 990001 shows the template's static data
    // is now in place.
    for (const auto& [table, sum] : f.before)
        EXPECT_EQ(after.at(table), sum) << table.toStdString();
    EXPECT_EQ(f.env.count(QStringLiteral("SELECT count(*) FROM invTypes WHERE typeID = 990001;")), 1);
    // The backup is the old file itself: reading it gives the same sums.
    const Snapshot kept = SnapshotOfFile(backup, f.maxLog);
    for (const auto& [table, sum] : f.before)
        EXPECT_EQ(kept.at(table), sum) << table.toStdString();
    // The downloaded zip was renamed, and no unpacked or journal file is left behind.
    EXPECT_EQ(f.env.extraFiles(), (QStringList{QStringLiteral("Tallyvane.0000.sqlite"), QStringLiteral("TallyvaneDB.0000.zip")}));
    EXPECT_EQ(f.env.app->DBVersion, 43);
    // Recorded in the installed file (its own row said 42): after a restart the same update
    // is not offered again.
    EXPECT_EQ(f.env.count(QStringLiteral("SELECT DBVersion FROM mvnav_tDBInfo WHERE ID = 1;")), 43);
    // A second DBInit reads 43 back from the file.
    EXPECT_EQ(f.env.app->DBInit(), 0);
    EXPECT_EQ(f.env.app->DBVersion, 43);
    // Windows were unloaded and panels refreshed once each, and no offer went through the hook,
    // because the install ran instead.
    EXPECT_EQ(f.rec.unloads, 1);
    EXPECT_EQ(f.rec.refreshes, 1);
    EXPECT_TRUE(f.rec.offers.isEmpty());

    const QStringList& st = f.env.ui.statusTexts;
    // "Byte(s) received: 0" is the first progress report, sent before any block has arrived.
    for (const QString& s : {QStringLiteral("Retrieving version information ..."),
                             QStringLiteral("Downloading ") + f.srv.base() + QStringLiteral("/download/Tallyvane/TallyvaneDB.zip ..."),
                             QStringLiteral("Database update - Byte(s) received: 0"),
                             QStringLiteral("Unpacking TallyvaneDB.zip ..."), QStringLiteral("Copying table mvnav_tWalletTransactions ..."),
                             QStringLiteral("Backing up original database ..."), QStringLiteral("Database update completed.")})
        EXPECT_TRUE(st.contains(s)) << s.toStdString();
    // The running total counts whole blocks; the last report names the bytes counted.
    EXPECT_TRUE(std::any_of(st.begin(), st.end(), [](const QString& s) { return s.startsWith(QLatin1String("Database download done, ")); }));
    // These log entries are written only because trace level 1 was set at the start.
    EXPECT_TRUE(f.env.logTexts(1).contains(QStringLiteral("frmMDIMainHelper:MDIMainCheckUpdate->Database update complete.")));
    EXPECT_TRUE(f.env.logTexts(1).contains(QStringLiteral("frmMDIMainHelper:MDIMainCheckUpdate->Database backup: ") + backup));
}

TEST(CheckUpdateSim, AFailureAtEveryStepLeavesTheDatabaseWhole)
{
    // Each step breaks the update in a different place, from the download to the final rename;
    // every step gets a fresh Fixture.
    enum class Step { Download, EmptyPage, Unpack, Hostile, NoDatabase, Copy, Rename };
    for (Step step : {Step::Download, Step::EmptyPage, Step::Unpack, Step::Hostile, Step::NoDatabase, Step::Copy, Step::Rename}) {
        SCOPED_TRACE(int(step));
        // For Copy, the template gets a trigger that aborts every insert into mvnav_tAssets, so
        // copying the user rows into it fails.
        Fixture f(step == Step::Copy ? QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON mvnav_tAssets BEGIN SELECT RAISE(ABORT, 'no'); END;")
                                     : QString());
        const QString zip = f.srv.files.file(QStringLiteral("TallyvaneDB.zip"));
        if (step == Step::Download)
            f.srv.fail("/download/Tallyvane/TallyvaneDB.zip", tv::sim::FaultKind::HttpStatus, 503);
        if (step == Step::EmptyPage)
            f.srv.fail("/download/Tallyvane/TallyvaneDB.zip", tv::sim::FaultKind::EmptyBody);
        // A zip cut to 300 bytes cannot be unpacked.
        if (step == Step::Unpack)
            f.srv.file(QStringLiteral("TallyvaneDB.zip"), ReadBytes(zip).left(300));
        if (step == Step::Hostile) {
            // An entry whose name leads into the parent folder, where the live database sits.
            ASSERT_TRUE(WriteArchive(zip, ArchiveFormat::Zip, {Entry("../Tallyvane.sqlite", "overwritten")}));
        }
        if (step == Step::NoDatabase) {
            // A valid archive with no database in it.
            ASSERT_TRUE(WriteArchive(zip, ArchiveFormat::Zip, {Entry("readme.txt", "nothing here")}));
        }
        // Every rename fails, so the new database can never take the old one's place.
        if (step == Step::Rename)
            tv::update::FileOps().rename = [](const QString&, const QString&) { return false; };
        f.env.ui.answers = {IUserInterface::Yes, IUserInterface::Yes};
        MDIMainCheckUpdate(f.rec.hooks());
        // Reset before the checks, so expectWhole and the later steps use the real file
        // operations.
        tv::update::ResetFileOps();

        f.expectWhole();
        // Three messages in every step: the question, the offer and the error.
        ASSERT_EQ(f.env.ui.messages.size(), 3);
        const auto& last = f.env.ui.messages.last();
        QStringList files = f.env.extraFiles();
        switch (step) {
        case Step::Download:
        case Step::EmptyPage:
            EXPECT_EQ(last.text, QStringLiteral("Unable to download the database update. Please see the application log for details."));
            EXPECT_EQ(last.title, QStringLiteral("Database download failed"));
            // A failed download leaves no archive behind.
            EXPECT_EQ(files, QStringList());
            break;
        case Step::Unpack:
        case Step::Hostile:
        case Step::NoDatabase:
            EXPECT_EQ(last.title, QStringLiteral("Database update error"));
            EXPECT_TRUE(last.text.endsWith(f.failedText())) << last.text.toStdString();
            EXPECT_EQ(files, QStringList{QStringLiteral("TallyvaneDB.zip")}); // no unpacked file is left
            break;
        case Step::Copy:
            EXPECT_EQ(last.text, f.failedText());
            EXPECT_EQ(files, QStringList{QStringLiteral("TallyvaneDB.zip")});
            break;
        case Step::Rename:
            EXPECT_EQ(last.text, f.failedText());
            // The backup made before the swap stays.
            EXPECT_EQ(files, (QStringList{QStringLiteral("Tallyvane.0000.sqlite"), QStringLiteral("TallyvaneDB.zip")}));
            // The backup holds exactly the original user data.
            for (const auto& [table, sum] : SnapshotOfFile(f.env.dir.file(QStringLiteral("Tallyvane.0000.sqlite")), f.maxLog))
                EXPECT_EQ(sum, f.before.at(table)) << table.toStdString();
            break;
        }
        if (step == Step::Hostile) {
            // The hostile entry's error says why its path was refused.
            EXPECT_TRUE(last.text.contains(QLatin1String("leads out of its folder"))) << last.text.toStdString();
        }
    }
}

TEST(CheckUpdateSim, AnExistingArchiveIsReplacedOnlyAfterAsking)
{
    Fixture f;
    const QString old = f.env.dir.file(QStringLiteral("TallyvaneDB.zip"));
    // A file already sits at the download target in the database folder.
    WriteTextFile(old, QStringLiteral("old archive"));
    // The third answer, No, declines overwriting that file.
    f.env.ui.answers = {IUserInterface::Yes, IUserInterface::Yes, IUserInterface::No};
    MDIMainCheckUpdate(f.rec.hooks());
    const auto& msgs = f.env.ui.messages;
    // The question, the offer, the overwrite question and the failure.
    ASSERT_EQ(msgs.size(), 4);
    EXPECT_EQ(msgs[2].text, QStringLiteral("File ") + old + QStringLiteral(" already exists. Overwrite?"));
    EXPECT_EQ(msgs[2].title, QStringLiteral("Please confirm"));
    EXPECT_EQ(msgs[3].title, QStringLiteral("Database download failed"));
    // Declining leaves the old archive's text as it was.
    EXPECT_EQ(ReadTextFile(old), QStringLiteral("old archive"));
    f.expectWhole();
}

TEST(CheckUpdateSim, TheServerCannotNameTheLiveDatabase)
{
    Fixture f;
    // A file served under the live database's name.
    f.srv.file(QStringLiteral("Tallyvane.sqlite"), "not a database");
    f.srv.versionFile({QStringLiteral("VersionDB=43"), QStringLiteral("URLDB=/download/Tallyvane/Tallyvane.sqlite"), QStringLiteral("CanUpdateDB=1")});
    f.env.ui.answers = {IUserInterface::Yes, IUserInterface::Yes};
    MDIMainCheckUpdate(f.rec.hooks());
    // The download is refused before it can touch the live file, and expectWhole confirms the
    // database as it was.
    EXPECT_EQ(f.env.ui.messages.last().title, QStringLiteral("Database download failed"));
    f.expectWhole();
}

TEST(CheckUpdateSim, OffersWhatItCannotInstallAsInformation)
{
    // The closing text of every offer that must be done by hand, shared by both blocks below.
    const QString manual = CRLF + CRLF
        + QStringLiteral("However, this version of Qor can't handle the update automatically. Please visit Qor's web site in order to obtain ") + CRLF
        + QStringLiteral("instructions on how to update.") + CRLF + CRLF
        + QStringLiteral("If you prefer to start your browser yourself, the link to the update page has been copied to the clipboard. Paste it into the address bar of your browser in order to go there.")
        + CRLF + CRLF + QStringLiteral("Clicking on the link will end this program.");
    const auto v = tv::update::ProgramVersion();
    {
        // A database that cannot be installed here and a newer revision of the program: both
        // texts, one after the other.
        Fixture f;
        const QString next = QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.revision + 1);
        // CanUpdateDB=0 turns database 43 into a web-page offer, and a revision one higher than
        // this program's adds a program offer. Website is joined to the base, so /help.html
        // becomes the server address plus /help.html.
        f.srv.versionFile({QStringLiteral("VersionDB=43"), QStringLiteral("CanUpdateDB=0"), QStringLiteral("URLVersionBaseURL=") + f.srv.base(),
                           QStringLiteral("Website=/help.html"), QStringLiteral("VersionEXE=") + next,
                           QStringLiteral("URLEXE=/download/Tallyvane/tallyvane"), QStringLiteral("UpdateMessage=Notes")});
        f.env.ui.answers = {IUserInterface::Yes};
        MDIMainCheckUpdate(f.rec.hooks());
        // Both offers arrive, the database first.
        ASSERT_EQ(f.rec.offers.size(), 2);
        const cUpdateOffer& db = f.rec.offers[0];
        EXPECT_EQ(db.kind, cUpdateOffer::Kind::WebPage);
        EXPECT_EQ(db.text, QStringLiteral("There's a new database version available.") + CRLF + CRLF + QStringLiteral("Your version: 42") + CRLF
                               + QStringLiteral("New version: 43") + manual);
        EXPECT_EQ(db.linkCaption, QStringLiteral("Click to go to the update instruction page"));
        EXPECT_EQ(db.target, f.srv.base() + QStringLiteral("/help.html"));
        EXPECT_EQ(db.toolTip, QStringLiteral("URL: ") + f.srv.base() + QStringLiteral("/help.html"));
        const cUpdateOffer& exe = f.rec.offers[1];
        EXPECT_EQ(exe.kind, cUpdateOffer::Kind::ProgramDownload);
        EXPECT_TRUE(exe.text.startsWith(QStringLiteral("There's a new programm version available.") + CRLF + CRLF + QStringLiteral("Your version: ")
                                        + thisVersion() + CRLF + QStringLiteral("New version: ") + next + CRLF + CRLF + QStringLiteral("Notes") + CRLF + CRLF
                                        + QStringLiteral("In order to update the program, click on the link below and save the new EXE file to ")));
        EXPECT_TRUE(exe.text.endsWith(QStringLiteral("Clicking on the download link will end this program.")));
        EXPECT_EQ(exe.linkCaption, QStringLiteral("Click to download version ") + next);
        EXPECT_EQ(exe.target, f.srv.base() + QStringLiteral("/download/Tallyvane/tallyvane"));
        // Each offer's link goes to the clipboard, in offer order.
        EXPECT_EQ(f.rec.clipboard, (QStringList{f.srv.base() + QStringLiteral("/help.html"), exe.target}));
        // Only the opening question is a message box; the offers go through the showOffer hook.
        EXPECT_EQ(f.env.ui.messages.size(), 1);
        f.expectWhole();
    }
    {
        // A new major version only by hand, whatever CanUpdateEXE says.
        Fixture f;
        // A major version one higher gives a web-page offer even though CanUpdateEXE=1.
        f.srv.versionFile({QStringLiteral("VersionEXE=%1.0.0").arg(v.major + 1), QStringLiteral("CanUpdateEXE=1"),
                           QStringLiteral("URLVersionBaseURL=") + f.srv.base(), QStringLiteral("Website=/help.html")});
        f.env.ui.answers = {IUserInterface::Yes};
        MDIMainCheckUpdate(f.rec.hooks());
        ASSERT_EQ(f.rec.offers.size(), 1);
        EXPECT_EQ(f.rec.offers[0].kind, cUpdateOffer::Kind::WebPage);
        EXPECT_EQ(f.rec.offers[0].text, QStringLiteral("There's a new program version available.") + CRLF + CRLF + QStringLiteral("Your version: ")
                                            + thisVersion() + CRLF + QStringLiteral("New version: %1.0.0").arg(v.major + 1) + manual);
    }
    {
        // Nothing new.
        Fixture f;
        // VersionDB 42 equals the user database, and VersionEXE equals this program.
        f.srv.versionFile({QStringLiteral("VersionDB=42"), QStringLiteral("VersionEXE=") + thisVersion()});
        f.env.ui.answers = {IUserInterface::Yes};
        MDIMainCheckUpdate(f.rec.hooks());
        EXPECT_TRUE(f.rec.offers.isEmpty());
        EXPECT_EQ(f.env.ui.statusTexts.last(), QStringLiteral("No new updates are available."));
    }
}

TEST(CheckUpdateSim, DecliningOrAMissingVersionFileChangesNothing)
{
    Fixture f;
    MDIMainCheckUpdate(f.rec.hooks()); // the question's default is No
    // With no answer given, the question is declined, and no request reaches the server.
    EXPECT_TRUE(f.srv.server->requestLog().empty());
    EXPECT_EQ(f.env.ui.messages.size(), 1);

    // Without the version file the server answers 404, which is logged under event 1001.
    QFile::remove(f.srv.files.file(QStringLiteral("Tallyvane2.txt")));
    f.env.ui.answers = {IUserInterface::Yes};
    MDIMainCheckUpdate(f.rec.hooks());
    EXPECT_EQ(f.env.ui.statusTexts.last(), QStringLiteral("Unable to retrieve update information. Please see the application log for details."));
    EXPECT_TRUE(f.env.logTexts(1001).contains(QStringLiteral("frmMDIMainHelper:MDIMainCheckUpdate->404, WinInet")));
    f.expectWhole();

    // An empty version file.
    f.srv.versionFile({});
    // With an empty version file the download works, but its content is refused as missing or
    // invalid.
    f.env.ui.answers = {IUserInterface::Yes};
    MDIMainCheckUpdate(f.rec.hooks());
    EXPECT_EQ(f.env.ui.statusTexts.last(), QStringLiteral("Unable to retrieve update information. Please see the application log for details."));
    EXPECT_TRUE(f.env.logTexts(1001).contains(QStringLiteral("cUpdateCheck:Init->Update version information missing or invalid.")));
}

TEST(CheckUpdateSim, AfterARestartTheCheckRunsWithoutAskingAgain)
{
    Fixture f;
    f.env.ui.answers = {IUserInterface::Yes};
    // MDIMainCheckUpdate1 asks no opening question, so the single Yes answers the database offer.
    MDIMainCheckUpdate1(f.rec.hooks());
    ASSERT_GE(f.env.ui.messages.size(), 2);
    EXPECT_EQ(f.env.ui.messages[0].title, QStringLiteral("New database version available"));
    EXPECT_EQ(f.env.app->DBVersion, 43);

    Fixture g;
    // An ftp base is refused before any request, and the message shows the full address joined
    // from the base and the file.
    g.env.app->VersionBaseURL = QStringLiteral("ftp://example.org");
    MDIMainCheckUpdate1(g.rec.hooks());
    ASSERT_EQ(g.env.ui.messages.size(), 1);
    EXPECT_EQ(g.env.ui.messages[0].text, QStringLiteral("The required update/version URL") + CRLF + QStringLiteral("(ftp://example.org/download/Tallyvane/Tallyvane2.txt)")
                                             + CRLF + QStringLiteral("is missing or invalid."));
    EXPECT_EQ(g.env.ui.messages[0].title, QStringLiteral("Update aborted"));
    EXPECT_TRUE(g.srv.server->requestLog().empty());
}

TEST(CheckUpdateSim, TheServerMovesTheVersionFileOnlyToWebAddressesOfItsOwn)
{
    // baseTaken and fileTaken say whether the version file's new base address and file path
    // replace the application's settings.
    struct Case {
        const char* baseLine;
        const char* fileLine;
        bool baseTaken;
        bool fileTaken;
    };
    // Only an http base is taken, here on another loopback host; ftp, empty and javascript bases
    // are refused. File paths starting with @ or a dot, which joined to the base would run on into
    // the host part, are refused as well.
    const Case cases[] = {
        {"URLVersionBaseURL=http://127.0.0.2:1", "URLVersionFile=/download/Tallyvane/Tallyvane3.txt", true, true},
        {"URLVersionBaseURL=ftp://127.0.0.1/", "URLVersionFile=@evil.example/x.txt", false, false},
        {"URLVersionBaseURL=", "URLVersionFile=.evil.example/x.txt", false, false},
        {"URLVersionBaseURL=javascript:alert(1)", "URLVersionFile=x.txt", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileLine);
        Fixture f;
        const QString base = f.srv.base();
        // VersionDB=1 is lower than the user database, so nothing is offered and only the
        // addresses can change.
        f.srv.versionFile({QString::fromLatin1(c.baseLine), QString::fromLatin1(c.fileLine), QStringLiteral("VersionDB=1")});
        f.env.ui.answers = {IUserInterface::Yes};
        MDIMainCheckUpdate(f.rec.hooks());
        const QString line = QString::fromLatin1(c.baseLine);
        // A taken base is the text after '='; otherwise the server's own address stays.
        EXPECT_EQ(f.env.app->VersionBaseURL, c.baseTaken ? line.mid(line.indexOf(u'=') + 1) : base);
        EXPECT_EQ(f.env.app->VersionFile, c.fileTaken ? QStringLiteral("/download/Tallyvane/Tallyvane3.txt")
                                                      : QStringLiteral("/download/Tallyvane/Tallyvane2.txt"));
    }
}
