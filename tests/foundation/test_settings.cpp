/*
 * Checks how cApplication reads, checks and writes its INI settings, and how InitApplication
 * inspects the configured database file before anything may change it. Each test builds an
 * application with makeApp, which points it at a temporary INI file and fills that file before
 * InitApplication reads it. Several tests put the application in its own block, because its
 * destructor is what saves the settings; the file is read only after that block closes. The
 * fixture gives every test a fresh cAppLog published through gobjLog and clears the data folder,
 * so no test sees files or a log left by another.
 */
#include "core/AppLog.h"
#include "model/Application.h"
#include "db/DBUtil.h"
#include "db/Schema.h"
#include "support/TestSupport.h"

#include "core/IniFile.h"

#include <QDir>
#include <csignal>
#include <sys/resource.h>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// An application object whose data folder lives in the test-mode location, cleaned per test.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The data folder is removed before anything else, so the constructor test sees only the
        // folders that cApplication itself created.
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tallyvane")).removeRecursively();
        log = std::make_unique<cAppLog>();
        // gobjLog is the global log the application code writes to; it must point at this test's
        // log, which the fixture owns and destroys with the test.
        gobjLog = log.get();
    }
    // The log dies with the fixture, so the global is cleared here to leave no pointer to a
    // destroyed object for the next test.
    void TearDown() override { gobjLog = nullptr; }
    // The text is written after SetIniFile and before the caller runs InitApplication, which is
    // when it is read; an empty QString gives an empty file, so every key takes its default.
    std::unique_ptr<cApplication> makeApp(const QString& ini)
    {
        auto app = std::make_unique<cApplication>(log.get());
        app->SetIniFile(iniPath);
        tv::test::WriteTextFile(iniPath, ini);
        return app;
    }
    tv::test::TempDir dir;
    // The initialiser uses dir, so dir must stay declared above iniPath; members are built in
    // declaration order.
    QString iniPath = dir.file(QStringLiteral("Tallyvane.ini"));
    std::unique_ptr<cAppLog> log;
};

TEST_F(SettingsTest, ConstructorMakesOwnerOnlyFoldersAndUsesTextLog)
{
    cApplication app(log.get());
    EXPECT_TRUE(app.AppDataPath.endsWith(QStringLiteral("/Tallyvane/")));
    EXPECT_TRUE(QDir(app.LogPath).exists());
    EXPECT_EQ(app.IniFile, app.AppDataPath + QStringLiteral("Tallyvane.ini"));
    // LogType 1 is the text log the constructor picks.
    EXPECT_EQ(log->LogType(), 1);
    // Masking with ReadOther and comparing to empty permissions checks that other users cannot
    // read the data folder.
    EXPECT_EQ(QFile::permissions(app.AppDataPath) & QFileDevice::ReadOther, QFileDevice::Permissions());
    EXPECT_EQ(cApplication::UserAgent(), QStringLiteral("Tallyvane ") + cApplication::AppVersion());
    EXPECT_EQ(cApplication::WindowPositionKey(), QStringLiteral("Software\\Morvanit\\Tallyvane\\WindowPosition"));
    EXPECT_EQ(app.DBFileName(), QStringLiteral("Tallyvane.sqlite"));
}

// InitApplication returns 2 here because no Connection key is set. WTImportFilter values of 4 and
// of 0 both fall back to 1, while RevenuePastDays=14 is kept as written.
TEST_F(SettingsTest, DefaultsOutOfRangeValuesAndNoConnection)
{
    auto app = makeApp(QStringLiteral("[WalletOptions]\nWTImportFilter=4\n[Dashboard]\nRevenuePastDays=14\n[EVEApi]\nXMLReceiveTO=9000\n"));
    EXPECT_EQ(app->InitApplication(log.get()), 2) << "no Connection key";
    EXPECT_EQ(app->WTImportFilter, 1);
    EXPECT_EQ(app->TopItemsPastDays, -1);
    EXPECT_EQ(app->RevenuePastDays, 14);
    EXPECT_EQ(app->DefaultDateFrom, 3);
    EXPECT_TRUE(app->WTSubstractBrokerFees);
    EXPECT_EQ(app->BSWJMarketOnlyRefTypeID, QStringLiteral("2,42,44,46,54"));
    EXPECT_EQ(app->MOBCActive, 16777215);
    EXPECT_EQ(app->TimeOutsEVEApi.XMLConnectTO, 60);
    EXPECT_EQ(app->TimeOutsEVEApi.XMLReceiveTO, 9000);
    EXPECT_EQ(app->TimeOutsEVECentral.XMLReceiveTO, 9000) << "all three sets read the same keys";
    auto zero = makeApp(QStringLiteral("[WalletOptions]\nWTImportFilter=0\n"));
    zero->InitApplication(log.get());
    EXPECT_EQ(zero->WTImportFilter, 1);
    // An empty file shows the defaults: 4800 for the API time-out and 1200 for the price services.
    auto fresh = makeApp(QString());
    fresh->InitApplication(log.get());
    EXPECT_EQ(fresh->TimeOutsEVECentral.XMLReceiveTO, 1200) << "the price services' own default";
    EXPECT_EQ(fresh->TimeOutsEVEApi.XMLReceiveTO, 4800);
}

// The three price-service addresses come from the file but are never written back. The in-memory
// change to ECBaseURL must not reach disk, while the user's own line stays.
TEST_F(SettingsTest, PriceServiceAddressesAreReadNotWritten)
{
    {
        auto app = makeApp(QStringLiteral("[EVEApi]\nECBaseURL=http://127.0.0.1:8001\nEMBaseURL=\n"
                                          "FactionPriceURL=http://127.0.0.1:8002/f.xml\n"));
        app->InitApplication(log.get());
        EXPECT_EQ(app->ECBaseURL, QStringLiteral("http://127.0.0.1:8001"));
        EXPECT_EQ(app->EMBaseURL, QStringLiteral("https://api.eve-marketdata.com")) << "an empty key keeps the default";
        EXPECT_EQ(app->FactionPriceURL, QStringLiteral("http://127.0.0.1:8002/f.xml"));
        app->ECBaseURL = QStringLiteral("http://changed.invalid");
        // Changing a written key makes the destructor save, so the test shows that a save really
        // ran and still left the addresses alone.
        app->WTImportFilter = 2; // something to save
    }
    const QString text = tv::test::ReadTextFile(iniPath);
    EXPECT_TRUE(text.contains(QStringLiteral("ECBaseURL=http://127.0.0.1:8001"))) << "the user's own value stays";
    EXPECT_FALSE(text.contains(QStringLiteral("changed.invalid")));
}

// One save must write every written key and keep keys the application does not know, such as
// MyOwnKey. A second application then reads the values back.
TEST_F(SettingsTest, SaveWritesEveryWrittenKeyAndReadsBack)
{
    {
        auto app = makeApp(QStringLiteral("[General]\nTraceLevel=1\nMyOwnKey=kept\n"));
        app->InitApplication(log.get());
        app->WTImportFilter = 3;
        app->ProxyPW = QStringLiteral("pa ss");
        app->TopItemsPastDays = 7;
        app->MAShowSell = false;
        // 0xFF00FF is 16711935 in decimal, which is why the file is expected to hold BC2=16711935
        // and the reread colour to be 0xFF00FF again.
        app->SetClipboardColor(3, 2, QStringLiteral("FF00FF"));
        app->SetClipboardColor(0, 9, 5); // ignored
        app->BSWJMarketOnlyRefTypeID = QStringLiteral("2,42");
    } // the destructor saves
    const QString text = tv::test::ReadTextFile(iniPath);
    // Each key is matched as a substring, so a prefix such as "BC5=" only checks that the key is
    // present, while "WTImportFilter=3" also checks its value.
    for (const char* key : {"Version=", "Connection=", "DatabasePath=", "VersionBaseURL=", "VersionFile=", "VersionDBFile=",
                            "DefaultDateFrom=", "WTDisableClientFilter=", "WTImportFilter=3", "MASubtotal=", "MOBCActive=",
                            "MinimizeToSystemTray=", "ProxyUse=", "ProxyPW=pa ss", "ItemValueDoLimitRegion=", "TopItemsPastDays=7",
                            "EVEApiBaseURL=", "UseColors=", "BC5=", "FC5=", "BC2=16711935", "MAShowSell=0", "MyOwnKey=kept"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(key))) << key;
    EXPECT_FALSE(text.contains(QStringLiteral("XMLReceiveTO"))) << "time-outs are not written back";
    EXPECT_FALSE(text.contains(QStringLiteral("TraceLevel=0"))) << "read-only keys are not written";

    // A new object reading the same file proves the values round-trip through the file, not just
    // through memory.
    auto again = std::make_unique<cApplication>(log.get());
    again->SetIniFile(iniPath);
    again->InitApplication(log.get());
    EXPECT_EQ(again->WTImportFilter, 3);
    EXPECT_EQ(again->ProxyPW, QStringLiteral("pa ss"));
    EXPECT_EQ(again->TopItemsPastDays, 7);
    EXPECT_FALSE(again->MAShowSell);
    EXPECT_EQ(again->ClipboardColor(2).BackColor, 0xFF00FF);
    EXPECT_EQ(again->ClipboardColor(2).BackColorHex, QStringLiteral("FF00FF"));
    EXPECT_EQ(again->BSWJMarketOnlyRefTypeID, QStringLiteral("2,42"));
}

// Masked hides all but the last four characters of the proxy password once InitApplication has
// read it. A 14-character password becomes four stars followed by its last four characters.
TEST_F(SettingsTest, ProxyPasswordNeverReachesTheLog)
{
    auto app = makeApp(QStringLiteral("[Proxy]\nProxyPW=hunter2hunter2\n"));
    app->InitApplication(log.get());
    log->SetTraceLevel(2);
    EXPECT_EQ(log->Masked(QStringLiteral("pw hunter2hunter2")), QStringLiteral("pw ****ter2"));
}

// Every kind of unusable file must be recognised and reported with a cause, and left byte for byte
// as it was. Only the valid file sets DBVersion and DBPath.
TEST_F(SettingsTest, DBInitChecksTheFileBeforeChangingIt)
{
    using Kind = tv::db::DatabaseFileCheck::Kind;
    tv::test::TempDir dbDir;
    const QString good = dbDir.file(QStringLiteral("Tallyvane.sqlite"));
    ASSERT_TRUE(tv::db::CreateDatabaseFile(good));
    const QString garbage = dbDir.file(QStringLiteral("garbage.sqlite"));
    tv::test::WriteTextFile(garbage, QString(300, u'g'));
    const QString empty = dbDir.file(QStringLiteral("empty.sqlite"));
    tv::test::WriteTextFile(empty, QString());
    const QString foreign = dbDir.file(QStringLiteral("foreign.sqlite"));
    {
        tv::db::Connection c;
        c.open(foreign, tv::db::Connection::OpenMode::ReadWriteCreate);
        // A valid SQLite file that lacks the application's tables; the DELETE journal mode leaves
        // no side files next to it.
        c.exec(QStringLiteral("PRAGMA journal_mode=DELETE; CREATE TABLE t (x);"));
    }
    // A database cut off after its first pages.
    const QString truncated = dbDir.file(QStringLiteral("truncated.sqlite"));
    ASSERT_TRUE(QFile::copy(good, truncated));
    {
        QFile f(truncated);
        // Cutting the file to a third of its size keeps a valid header but loses later pages, so
        // it opens and then reports "malformed".
        ASSERT_TRUE(f.resize(f.size() / 3));
    }
    const QString folder = dbDir.file(QStringLiteral("folder.sqlite"));
    QDir().mkpath(folder);
    const QString readOnly = dbDir.file(QStringLiteral("readonly.sqlite"));
    ASSERT_TRUE(QFile::copy(good, readOnly));
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner);

    auto bytesOf = [](const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    struct Case {
        QString source;
        int result;
        Kind kind;
        const char* cause; // part of the text saying what was found
    } cases[] = {
        {good, 0, Kind::Ours, ""},
        {dbDir.file(QStringLiteral("missing.sqlite")), 2, Kind::Missing, "does not exist"},
        {folder, 2, Kind::Folder, "is a folder"},
        {garbage, 1, Kind::Damaged, "file is not a database"},
        {empty, 1, Kind::Empty, "empty (0 bytes)"},
        {truncated, 1, Kind::Damaged, "malformed"},
        {foreign, 1, Kind::Foreign, "no such table: mvnav_tDBInfo"},
        {readOnly, 1, Kind::Unreadable, "read-only"},
    };
    tv::test::FilePermissionsHold permissions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        const QByteArray before = bytesOf(c.source);
        // DatabasePath points elsewhere on purpose, so the good case can show that the data
        // source's own folder wins.
        auto app = makeApp(QStringLiteral("[Database]\nConnection=Provider=SQLite;Data Source=%1;\nDatabasePath=/elsewhere/\n").arg(c.source));
        EXPECT_EQ(app->InitApplication(log.get()), c.result);
        EXPECT_EQ(app->DBProblem, c.kind);
        EXPECT_TRUE(app->DBProblemText.contains(QLatin1String(c.cause))) << app->DBProblemText.toStdString();
        if (c.result == 0) {
            EXPECT_EQ(app->DBVersion, tv::db::CurrentDBVersion);
            EXPECT_EQ(app->DBPath, dbDir.path() + u'/') << "the data source's folder overrides DatabasePath";
            EXPECT_EQ(app->DBFileName(), QStringLiteral("Tallyvane.sqlite"));
            continue;
        }
        // The application is destroyed before the bytes are compared, so anything written while it
        // closes would also be caught.
        app.reset();
        EXPECT_EQ(bytesOf(c.source), before) << "a file that is not usable is not changed";
        // A "-wal" file beside the source would mean that a write-ahead journal was started on the
        // file.
        EXPECT_FALSE(QFileInfo::exists(c.source + QStringLiteral("-wal")));
    }
}

// A database path over 280 characters must come through a save and a reload unchanged, both in the
// connection string and in DatabasePath.
TEST_F(SettingsTest, LongDatabasePathSurvivesTheSettings)
{
    tv::test::TempDir dbDir;
    QString folder = dbDir.path();
    // Segments are appended until the folder has at least 270 characters; adding
    // "/Tallyvane.sqlite" (17 characters) then gives at least 287.
    while (folder.size() < 270)
        folder += QStringLiteral("/a-rather-long-folder-name");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString db = folder + QStringLiteral("/Tallyvane.sqlite");
    ASSERT_GT(db.size(), 280);
    ASSERT_TRUE(tv::db::CreateDatabaseFile(db));
    {
        auto app = makeApp(QStringLiteral("[Database]\nConnection=Provider=SQLite;Data Source=%1;\n").arg(db));
        ASSERT_EQ(app->InitApplication(log.get()), 0);
        app->WTImportFilter = 2; // something to save
    }
    auto again = std::make_unique<cApplication>(log.get());
    again->SetIniFile(iniPath);
    ASSERT_EQ(again->InitApplication(log.get()), 0);
    EXPECT_EQ(again->DataSource(), db);
    EXPECT_EQ(again->DBPath, folder + u'/');
    cIniFile ini;
    ini.Load(iniPath);
    EXPECT_EQ(ini.GetString(QStringLiteral("Database"), QStringLiteral("DatabasePath")), folder + u'/');
}

// Saving must be skipped when no setting differs from the file, and when SaveOnExit is cleared.
TEST_F(SettingsTest, SettingsAreWrittenOnlyWhenSomethingChanged)
{
    // Every written key present already: closing writes nothing, not even line ends.
    {
        // The first run fills an empty file with every written key, so later runs start from a
        // complete file.
        auto app = makeApp(QString());
        app->InitApplication(log.get());
    }
    // Normalising to LF and writing the text back means any rewrite on close would change the
    // bytes and fail the comparison.
    QString text = tv::test::ReadTextFile(iniPath).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    tv::test::WriteTextFile(iniPath, text);
    {
        auto app = std::make_unique<cApplication>(log.get());
        app->SetIniFile(iniPath);
        app->InitApplication(log.get());
    }
    EXPECT_EQ(tv::test::ReadTextFile(iniPath), text);
    // Cleared SaveOnExit (a failed start, tallyvane-fetch): a changed setting is not written either.
    {
        auto app = std::make_unique<cApplication>(log.get());
        app->SetIniFile(iniPath);
        app->InitApplication(log.get());
        app->WTImportFilter = 3;
        app->SaveOnExit = false;
    }
    EXPECT_EQ(tv::test::ReadTextFile(iniPath), text);
}

// A save that fails part way must leave the previous file in place. The 8000-character proxy
// server pushes the file past a 2048-byte size limit.
TEST_F(SettingsTest, DiskFullWhileSavingKeepsThePreviousFile)
{
    auto app = makeApp(QStringLiteral("[General]\r\nTraceLevel=1\r\nMyOwnKey=kept\r\n"));
    app->InitApplication(log.get());
    const QString before = tv::test::ReadTextFile(iniPath);
    app->ProxyServer = QString(8000, u's');
    // With SIGXFSZ ignored, going over the size limit makes the write fail with an error instead
    // of ending the test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 2048;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = app->SaveSettings();
    // The old limit and handler are restored before the expectations, so a failed expectation
    // cannot leave them changed.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(tv::test::ReadTextFile(iniPath), before);
    // Clearing SaveOnExit keeps the destructor from retrying the save without the size limit,
    // which would overwrite the file compared above.
    app->SaveOnExit = false;
}

// A version-40 database lacks the orderID and URLHash columns; DefaultInit adds them, and a second
// call must also succeed once they exist.
TEST_F(SettingsTest, DefaultInitUpgradesOldLayoutsOnce)
{
    tv::test::TempDir dbDir;
    const QString path = dbDir.file(QStringLiteral("old.sqlite"));
    {
        tv::db::Connection c;
        c.open(path, tv::db::Connection::OpenMode::ReadWriteCreate);
        c.exec(QStringLiteral("CREATE TABLE mvnav_tDBInfo (ID INTEGER, DBVersion INTEGER); INSERT INTO mvnav_tDBInfo VALUES (1, 40);"
                              "CREATE TABLE mvnav_tMarketAlert (ID INTEGER PRIMARY KEY, IDOrder INTEGER);"
                              "CREATE TABLE mvnav_tXMLCache (URL TEXT, CRC INTEGER DEFAULT 0);"
                              "CREATE TABLE tApplicationLog (ID INTEGER PRIMARY KEY AUTOINCREMENT, LogDate, LogEvent, LogMsg);"));
    }
    auto app = makeApp(QStringLiteral("[Database]\nConnection=Provider=SQLite;Data Source=%1;\n").arg(path));
    ASSERT_EQ(app->InitApplication(log.get()), 0);
    ASSERT_TRUE(app->DefaultInit());
    EXPECT_TRUE(tv::db::ColumnExists(*app->DBCon(), QStringLiteral("mvnav_tMarketAlert"), QStringLiteral("orderID")));
    EXPECT_TRUE(tv::db::ColumnExists(*app->DBCon(), QStringLiteral("mvnav_tXMLCache"), QStringLiteral("URLHash")));
    EXPECT_TRUE(app->DefaultInit()) << "a second run finds the columns";
}

} // namespace
