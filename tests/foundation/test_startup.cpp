/*
 * Runs the whole start-up through Main, with command-line switches and a scripted user interface
 * that hands out queued answers and records every message and browse dialog. The tests check which
 * messages appear, the result Main returns, which files are created, renamed or left untouched,
 * and what the INI file holds afterwards. The fixture clears the Tallyvane folders under both the
 * data and config locations and unsets the template variable, so each test begins as a first run.
 * A second group drives cDemoBackend: it parses the simulator's printed text and starts a program
 * that prints it.
 */
#include "core/AppLog.h"
#include "model/Application.h"
#include "core/IniFile.h"
#include "app/Startup.h"
#include "db/Schema.h"
#include "support/ScriptedUi.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

using Answer = IUserInterface::Answer;

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both locations are cleared because the default data folder and the per-user
        // configuration used by /CurrentUser live in different places.
        for (auto loc : {QStandardPaths::GenericDataLocation, QStandardPaths::GenericConfigLocation})
            QDir(QStandardPaths::writableLocation(loc) + QStringLiteral("/Tallyvane")).removeRecursively();
        // The template variable is set by some tests; unsetting it keeps its value from leaking
        // into the next test.
        qunsetenv("TALLYVANE_TEMPLATE_DB");
    }
    QString dataFolder() const { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tallyvane/"); }
    // Joins every .txt file in the data folder's LOGS directory, so a check can find a line
    // without knowing which log file received it.
    QString textLogs() const
    {
        QString all;
        const QDir logs(dataFolder() + QStringLiteral("LOGS"));
        for (const QString& f : logs.entryList({QStringLiteral("*.txt")}))
            all += tv::test::ReadTextFile(logs.filePath(f));
        return all;
    }
    QString writeIni(const QString& text)
    {
        const QString path = dir.file(QStringLiteral("my.ini"));
        tv::test::WriteTextFile(path, text);
        return path;
    }
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function returning a value.
    QString makeDatabase(const QString& name)
    {
        const QString path = dir.file(name);
        EXPECT_TRUE(tv::db::CreateDatabaseFile(path));
        return path;
    }
    tv::test::TempDir dir;
    tv::test::ScriptedUi ui;
};

// The spaces around the /Config value are trimmed before the path is used, so the message names
// the bare path. After the failure both globals are back to null.
TEST_F(StartupTest, MissingConfigFileEndsWithItsMessage)
{
    const QString missing = dir.file(QStringLiteral("nope.ini"));
    EXPECT_EQ(Main({QStringLiteral("/Config=  ") + missing + QStringLiteral("  ")}), StartResult::Failed);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("Configuration file not found: ") + missing + QStringLiteral(". Application will now terminate."));
    EXPECT_EQ(ui.messages[0].title, QStringLiteral("Initialisation failed"));
    EXPECT_TRUE(textLogs().contains(QStringLiteral("INI not found: ") + missing));
    EXPECT_EQ(gobjApp, nullptr);
    EXPECT_EQ(gobjLog, nullptr);
}

// The scripted answers are used in order. Refusing both questions must end the start-up without
// creating a database in the data folder and without touching the INI file.
TEST_F(StartupTest, NoDatabaseConfiguredAsksAndCreatesNothingOnNo)
{
    const QString ini = writeIni(QStringLiteral("[General]\nTraceLevel=0\n"));
    ui.answers = {Answer::No, Answer::No};
    EXPECT_EQ(Main({QStringLiteral("/Config=") + ini}), StartResult::Failed);
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_EQ(ui.messages[1].text, QStringLiteral("Database file not found. Do you wish to browse for Qor's database?"));
    EXPECT_EQ(ui.messages[1].title, QStringLiteral("DB initialisation failed"));
    EXPECT_FALSE(QFile::exists(dataFolder() + QStringLiteral("Tallyvane.sqlite")));
    EXPECT_TRUE(textLogs().contains(QStringLiteral("DB file not found: gobjApp.DBCon is Nothing.")));
    EXPECT_EQ(tv::test::ReadTextFile(ini), QStringLiteral("[General]\nTraceLevel=0\n")) << "a failed start leaves the settings alone";
}

// On a first start with the template variable set and a Yes answer, the new database in the data
// folder is a copy of the template. The row inserted here proves the copy came from that file.
TEST_F(StartupTest, FirstStartCreatesTheDatabaseFromTheTemplateAndStarts)
{
    const QString templ = makeDatabase(QStringLiteral("TallyvaneDB.sqlite"));
    {
        tv::db::Connection c;
        c.open(templ);
        c.exec(QStringLiteral("INSERT INTO invTypes (typeID, typeName, groupID) VALUES (34, 'Tritanium', 18);"));
    }
    qputenv("TALLYVANE_TEMPLATE_DB", templ.toLocal8Bit());
    const QString ini = writeIni(QString());
    ui.answers = {Answer::Yes};
    EXPECT_EQ(Main({QStringLiteral("/Config=") + ini}), StartResult::Ended);
    const QString created = dataFolder() + QStringLiteral("Tallyvane.sqlite");
    ASSERT_TRUE(QFile::exists(created));
    tv::db::Connection c;
    ASSERT_TRUE(c.open(created));
    EXPECT_EQ(*c.scalarText(QStringLiteral("SELECT typeName FROM invTypes WHERE typeID = 34;")), QStringLiteral("Tritanium"));
    EXPECT_TRUE(textLogs().contains(QStringLiteral("Init success.")));
    EXPECT_TRUE(textLogs().contains(QStringLiteral("0 old log files deleted.")));
    cIniFile saved;
    saved.Load(ini);
    EXPECT_EQ(cApplication::DataSourceOf(saved.GetString(QStringLiteral("Database"), QStringLiteral("Connection"))), created);
    // A second start uses it without asking.
    ui.messages.clear();
    // The switch is written in lower case here, so the switch name is matched without regard to
    // case.
    EXPECT_EQ(Main({QStringLiteral("/config=") + ini}), StartResult::Ended);
    EXPECT_TRUE(ui.messages.isEmpty());
}

// Choosing another file through the browse dialog ends this start with Failed and a request to
// restart. The broken file stays as it was, and the INI now points at the chosen file and its
// folder.
TEST_F(StartupTest, UnreadableDatabaseOffersBrowsingAndKeepsTheNewLocation)
{
    const QString garbage = dir.file(QStringLiteral("broken.sqlite"));
    tv::test::WriteTextFile(garbage, QString(500, u'z'));
    const QString good = makeDatabase(QStringLiteral("Tallyvane.sqlite"));
    const QString ini = writeIni(QStringLiteral("[Database]\nConnection=Provider=SQLite;Data Source=%1;\n").arg(garbage));
    ui.answers = {Answer::Yes};
    ui.browseResult = good;
    EXPECT_EQ(Main({QStringLiteral("/Config=") + ini}), StartResult::Failed);
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("Error accessing database : ") + garbage
                                       + QStringLiteral(". The file is damaged or not a database (SQLite: file is not a database). Do you wish to browse for Qor's database?"));
    EXPECT_EQ(ui.browseTitles, QStringList{QStringLiteral("Open Qor database")});
    EXPECT_EQ(ui.messages[1].text, QStringLiteral("Please restart Qor in order to apply the new database location."));
    EXPECT_EQ(tv::test::ReadTextFile(garbage), QString(500, u'z')) << "the broken file is left as it was";
    EXPECT_TRUE(textLogs().contains(QStringLiteral("DB open failed: ") + garbage));
    cIniFile saved;
    saved.Load(ini);
    EXPECT_EQ(cApplication::DataSourceOf(saved.GetString(QStringLiteral("Database"), QStringLiteral("Connection"))), good);
    EXPECT_EQ(saved.GetString(QStringLiteral("Database"), QStringLiteral("DatabasePath")), dir.path() + u'/');
}

// Three kinds of damage go through the same two runs: first refusing browse and replacement, which
// changes nothing, then refusing browse and accepting replacement. After that, the damaged bytes
// sit under a renamed file and a fresh database of the current version is in place.
TEST_F(StartupTest, DamagedDatabaseIsReplacedFromTheTemplateOnlyWhenTheUserAgrees)
{
    const QString templ = makeDatabase(QStringLiteral("TallyvaneDB.sqlite"));
    qputenv("TALLYVANE_TEMPLATE_DB", templ.toLocal8Bit());
    const QString good = makeDatabase(QStringLiteral("good.sqlite"));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* cause;
    } cases[] = {
        {"garbage.sqlite", QByteArray(500, 'z'), "file is not a database"},
        {"empty.sqlite", QByteArray(), "empty (0 bytes)"},
        {"truncated.sqlite", QByteArray(), "malformed"},
    };
    {
        QFile f(good);
        f.open(QIODevice::ReadOnly);
        // The truncated case keeps the first third of a valid database, so it has a real header
        // but missing pages.
        cases[2].bytes = f.read(f.size() / 3);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString db = dir.file(QString::fromLatin1(c.name));
        // The lambda returns void, so ASSERT_TRUE inside it only leaves the lambda, not the test.
        auto writeBad = [&] {
            QFile f(db);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        };
        writeBad();
        const QString iniText = QStringLiteral("[Database]\nConnection=Provider=SQLite;Data Source=%1;\n").arg(db);
        const QString ini = writeIni(iniText);
        // No to browsing, no to a new database: nothing changes.
        ui.messages.clear();
        ui.answers = {Answer::No, Answer::No};
        EXPECT_EQ(Main({QStringLiteral("/Config=") + ini}), StartResult::Failed);
        ASSERT_EQ(ui.messages.size(), 2);
        EXPECT_TRUE(ui.messages[0].text.contains(QLatin1String(c.cause))) << ui.messages[0].text.toStdString();
        EXPECT_TRUE(ui.messages[1].text.startsWith(QStringLiteral("Create a new database %1 from the template? The damaged file is kept as ").arg(db)));
        EXPECT_EQ(ui.messages[1].buttons, IUserInterface::Buttons::YesNo);
        QFile same(db);
        ASSERT_TRUE(same.open(QIODevice::ReadOnly));
        EXPECT_EQ(same.readAll(), c.bytes);
        same.close();
        EXPECT_EQ(tv::test::ReadTextFile(ini), iniText);

        // Yes: the bad file is kept under another name, a new one takes its place, start-up goes on.
        ui.messages.clear();
        // The first answer still refuses browsing; the second, to the template question, is the
        // Yes that starts the replacement.
        ui.answers = {Answer::No, Answer::Yes};
        EXPECT_EQ(Main({QStringLiteral("/Config=") + ini}), StartResult::Ended);
        // The damaged copy keeps the base name with ".damaged-" and a suffix the test does not
        // know, so it is found with a wildcard.
        const QStringList kept = QDir(dir.path()).entryList({QFileInfo(db).completeBaseName() + QStringLiteral(".damaged-*.sqlite")});
        ASSERT_EQ(kept.size(), 1);
        QFile keptFile(dir.file(kept[0]));
        ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(keptFile.readAll(), c.bytes);
        tv::db::Connection con;
        ASSERT_TRUE(con.open(db));
        EXPECT_EQ(tv::db::ReadDBVersion(con), tv::db::CurrentDBVersion);
        con.close();
        cIniFile saved;
        saved.Load(ini);
        EXPECT_EQ(cApplication::DataSourceOf(saved.GetString(QStringLiteral("Database"), QStringLiteral("Connection"))), db);
        QFile::remove(dir.file(kept[0]));
    }
}

// A folder at the database path gets its own wording, and with the answer No only the one browse
// question is asked and the folder is left as it is.
TEST_F(StartupTest, FolderInPlaceOfTheDatabaseIsNamed)
{
    const QString folder = dir.file(QStringLiteral("Tallyvane.sqlite"));
    QDir().mkpath(folder);
    const QString ini = writeIni(QStringLiteral("[Database]\nConnection=Provider=SQLite;Data Source=%1;\n").arg(folder));
    ui.answers = {Answer::No};
    EXPECT_EQ(Main({QStringLiteral("/Config=") + ini}), StartResult::Failed);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("Database file not found. %1 is a folder, not a database file. Do you wish to browse for Qor's database?").arg(folder));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// /CurrentUser with no value switches to the per-user INI under the config location, which names
// no database; with "=True" the switch is ignored and the /Config file is used.
TEST_F(StartupTest, CurrentUserWinsOverConfig)
{
    const QString db = makeDatabase(QStringLiteral("Tallyvane.sqlite"));
    const QString configIni = writeIni(QStringLiteral("[Database]\nConnection=Provider=SQLite;Data Source=%1;\n").arg(db));
    ui.answers = {Answer::No, Answer::No};
    EXPECT_EQ(Main({QStringLiteral("/Config=") + configIni, QStringLiteral("/CurrentUser")}), StartResult::Failed)
        << "the per-user configuration names no database";
    ASSERT_FALSE(ui.messages.isEmpty());
    EXPECT_TRUE(ui.messages[0].text.startsWith(QStringLiteral("No database is configured yet.")));
    const QString userIni = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Tallyvane/Tallyvane.ini");
    EXPECT_FALSE(QFile::exists(userIni)) << "a failed start writes no settings";
    // With a value, the switch does nothing.
    ui.messages.clear();
    EXPECT_EQ(Main({QStringLiteral("/Config=") + configIni, QStringLiteral("/CurrentUser=True")}), StartResult::Ended);
    EXPECT_TRUE(ui.messages.isEmpty());
}

// Without the switch, the two ignored transactions stay marked (sum 2); /WTResetIgnored clears
// every WTIgnore on that start.
TEST_F(StartupTest, ResetIgnoredSwitchClearsTheMarks)
{
    const QString db = makeDatabase(QStringLiteral("Tallyvane.sqlite"));
    {
        tv::db::Connection c;
        c.open(db);
        c.exec(QStringLiteral("INSERT INTO mvnav_tWalletTransactions (TransactionID, WTIgnore) VALUES (1, 1), (2, 1);"));
    }
    const QString ini = writeIni(QStringLiteral("[Database]\nConnection=Provider=SQLite;Data Source=%1;\n").arg(db));
    EXPECT_EQ(Main({QStringLiteral("/Config=") + ini}), StartResult::Ended);
    tv::db::Connection c;
    c.open(db);
    EXPECT_EQ(*c.scalarInt(QStringLiteral("SELECT SUM(WTIgnore) FROM mvnav_tWalletTransactions;")), 2);
    c.close();
    EXPECT_EQ(Main({QStringLiteral("/Config=") + ini, QStringLiteral("/WTResetIgnored")}), StartResult::Ended);
    c.open(db);
    EXPECT_EQ(*c.scalarInt(QStringLiteral("SELECT SUM(WTIgnore) FROM mvnav_tWalletTransactions;")), 0);
}

// Only .txt files in LOGS whose modification time is 14 or more days old are deleted. The 13-day
// file stays, and the 40-day .log file stays because of its extension, which gives the logged
// count of 2.
TEST_F(StartupTest, ClearTextLogsDeletesFilesFourteenDaysOld)
{
    const QString db = makeDatabase(QStringLiteral("Tallyvane.sqlite"));
    const QString ini = writeIni(QStringLiteral("[Database]\nConnection=Provider=SQLite;Data Source=%1;\n").arg(db));
    QDir().mkpath(dataFolder() + QStringLiteral("LOGS"));
    struct Old {
        const char* name;
        int daysAgo;
    } files[] = {{"old14.txt", 14}, {"old30.txt", 30}, {"young13.txt", 13}, {"keep.log", 40}};
    for (const Old& f : files) {
        const QString path = dataFolder() + QStringLiteral("LOGS/") + QString::fromLatin1(f.name);
        tv::test::WriteTextFile(path, QStringLiteral("x"));
        QFile file(path);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(QDateTime::currentDateTime().addDays(-f.daysAgo), QFileDevice::FileModificationTime);
    }
    EXPECT_EQ(Main({QStringLiteral("/Config=") + ini}), StartResult::Ended);
    EXPECT_FALSE(QFile::exists(dataFolder() + QStringLiteral("LOGS/old14.txt")));
    EXPECT_FALSE(QFile::exists(dataFolder() + QStringLiteral("LOGS/old30.txt")));
    EXPECT_TRUE(QFile::exists(dataFolder() + QStringLiteral("LOGS/young13.txt")));
    EXPECT_TRUE(QFile::exists(dataFolder() + QStringLiteral("LOGS/keep.log")));
    EXPECT_TRUE(textLogs().contains(QStringLiteral("2 old log files deleted.")));
}

} // namespace

#include "app/DemoBackend.h"

namespace {

// ParseDemoText takes the base address from the shared URL line and one entry per "account" block.
// A missing corporation key leaves KeyIDCorp at 0, and text with no account returns false.
TEST(DemoBackend, ReadsTheSimulatorsDemoText)
{
    const QString text = QStringLiteral(
        "world: seed 1, scale 1, 4520 transactions\n\n"
        "EVEApiBaseURL / ECBaseURL / EMBaseURL: http://127.0.0.1:39081\n\n"
        "account 1\n"
        "  character key: keyID 1000684  vCode JI1UZ\n"
        "  corporation key: keyID 1000685  vCode TxXIg\n"
        "  Kessa Larkspur (800299514), Lantern Exchange\n\n"
        "account 2\n"
        "  character key: keyID 1001194  vCode emlsI\n"
        "  Dalra Orrick (263165079), Granite Ventures 2\n"
        "tallyvane-apisim listening on http://127.0.0.1:39081\n");
    QString url;
    QList<cDemoAccount> accounts;
    ASSERT_TRUE(cDemoBackend::ParseDemoText(text, url, accounts));
    EXPECT_EQ(url, QStringLiteral("http://127.0.0.1:39081"));
    ASSERT_EQ(accounts.size(), 2);
    EXPECT_EQ(accounts[0].KeyIDChar, 1000684);
    EXPECT_EQ(accounts[0].VCodeCorp, QStringLiteral("TxXIg"));
    EXPECT_EQ(accounts[1].KeyIDCorp, 0) << "an account without corporation key";
    EXPECT_FALSE(cDemoBackend::ParseDemoText(QStringLiteral("garbage"), url, accounts));
}

// Start must keep reading output until the listening line, even across the one-second pause
// between the accounts. The final exec sleep keeps the process alive, so IsRunning stays true
// until Stop.
TEST(DemoBackend, StartWaitsForTheListeningLineHoweverSlowTheTextBeforeIt)
{
    // A stand-in simulator that pauses between its accounts, as a busy machine may.
    tv::test::TempDir dir;
    const QString program = dir.file(QStringLiteral("tallyvane-apisim"));
    ASSERT_TRUE(tv::test::WriteTextFile(program, QStringLiteral(
        "#!/bin/sh\n"
        "echo 'EVEApiBaseURL / ECBaseURL / EMBaseURL: http://127.0.0.1:39081'\n"
        "printf '\\naccount 1\\n  character key: keyID 11  vCode aaaa\\n'\n"
        "sleep 1\n"
        "printf '\\naccount 2\\n  character key: keyID 22  vCode bbbb\\n'\n"
        "echo 'tallyvane-apisim listening on http://127.0.0.1:39081'\n"
        "exec sleep 30\n")));
    // Without the owner-execute bit the script could not be started as a program.
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    cDemoBackend demo;
    QString why;
    ASSERT_TRUE(demo.Start(program, &why)) << why.toStdString();
    EXPECT_TRUE(demo.IsRunning());
    EXPECT_EQ(demo.BaseUrl(), QStringLiteral("http://127.0.0.1:39081"));
    ASSERT_EQ(demo.Accounts().size(), 2);
    EXPECT_EQ(demo.Accounts()[1].KeyIDChar, 22);
    demo.Stop();
    EXPECT_FALSE(demo.IsRunning());
}

// A path that does not exist must fail with the message naming the simulator, leaving nothing
// running.
TEST(DemoBackend, MissingSimulatorIsAClearError)
{
    cDemoBackend demo;
    QString why;
    EXPECT_FALSE(demo.Start(QStringLiteral("/nonexistent/tallyvane-apisim"), &why));
    EXPECT_EQ(why, QStringLiteral("The API simulator tallyvane-apisim was not found."));
    EXPECT_FALSE(demo.IsRunning());
}

} // namespace
