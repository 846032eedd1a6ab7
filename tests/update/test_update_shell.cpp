// The update paths of the whole program: the command-line database update, the question
// after a restart by an update, and the menu command, through the desktop shell's start-up
// with the simulator serving the API and the update files.

#include "UpdateTestEnv.h"
#include "app/DesktopShell.h"
#include "app/Startup.h"
#include "ui/WidgetUi.h"
#include "ui/frmMDIMain.h"
#include "ui/frmUpdateEXE.h"
#include "update/UpdateCheck.h"

#include "Server.h"
#include "World.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTest>

using namespace tv::test;

namespace {

// The line separator used in the update files and in the messages.
const QString CRLF = QStringLiteral("\r\n");

class ShellUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Removes this program's data and config folders at the standard locations, so no state
        // from earlier runs reaches the start-up.
        for (auto loc : {QStandardPaths::GenericDataLocation, QStandardPaths::GenericConfigLocation})
            QDir(QStandardPaths::writableLocation(loc) + QStringLiteral("/Tallyvane")).removeRecursively();
        tv::sim::WorldOptions o;
        // A single account with a single character keeps the start-up's API traffic small.
        o.accounts = 1;
        o.charactersPerAccount = 1;
        tv::sim::ServerOptions so;
        // The simulator serves update files from the files folder.
        so.updateDir = files.path().toStdString();
        server = std::make_unique<tv::sim::Server>(std::make_shared<tv::sim::World>(tv::sim::World::Generate(o)), so);
        ASSERT_TRUE(server->start());
        base = QString::fromStdString(server->baseUrl());

        dbFile = dir.file(QStringLiteral("Tallyvane.sqlite"));
        QString error;
        ASSERT_TRUE(tv::db::CreateDatabaseFile(dbFile, &error)) << error.toStdString();
        {
            tv::db::Connection con;
            ASSERT_TRUE(con.open(dbFile));
            // The static data is loaded before the user rows are added.
            ASSERT_TRUE(con.exec(ReadTextFile(FixturePath(QStringLiteral("static-data.sql")))));
            FillUserTables(con);
            // The log cut-off is the highest log ID; an empty log gives 0.
            before = SnapshotOf(con, con.scalarInt(QStringLiteral("SELECT max(ID) FROM tApplicationLog;")).value_or(0));
        }
        ini = dir.file(QStringLiteral("Tallyvane.ini"));
        // The ini points the database, the API and the version check at the files of this test and
        // at the simulator.
        WriteTextFile(ini, QStringLiteral("[Database]\nConnection=") + cApplication::ConnectionStringFor(dbFile) + QStringLiteral("\nDatabasePath=")
                               + dir.path() + QStringLiteral("/\n[EVEApi]\nEVEApiBaseURL=") + base + QStringLiteral("\n[Update]\nVersionBaseURL=") + base
                               + QStringLiteral("\n"));
        // The new static-data file in a folder of its own, under the name an archive must hold.
        templ = MakeTemplate(other.file(QStringLiteral("TallyvaneDB.sqlite")));
    }
    void TearDown() override { server->stop(); }

    void offerDatabase()
    {
        // A version file offering database version 43, with the archive's URL relative to the
        // simulator.
        WriteTextFile(files.file(QStringLiteral("Tallyvane2.txt")),
                      QStringList{QStringLiteral("VersionDB=43"), QStringLiteral("URLDB=/download/Tallyvane/TallyvaneDB.zip"),
                                  QStringLiteral("URLVersionBaseURL=") + base, QStringLiteral("CanUpdateDB=1")}
                          .join(CRLF));
        // The archive holds the template under the expected name.
        ASSERT_TRUE(WriteArchive(files.file(QStringLiteral("TallyvaneDB.zip")), ArchiveFormat::Zip, {Entry("TallyvaneDB.sqlite", ReadBytes(templ))}));
    }
    // The user's rows are all in the database file, with the new static data.
    void expectUpdated(const QString& backup)
    {
        tv::db::Connection con;
        ASSERT_TRUE(con.open(dbFile, tv::db::Connection::OpenMode::ReadOnly));
        EXPECT_EQ(con.scalarInt(QStringLiteral("SELECT count(*) FROM invTypes WHERE typeID = 990001;")), 1);
        const qint64 maxLog = before.at(QStringLiteral("tApplicationLog")).rows;
        const Snapshot now = SnapshotOf(con, maxLog);
        for (const auto& [table, sum] : before) {
            // Start-up itself marks the default account and character: those two tables
            // keep their rows here; their values are compared by the tests of the update alone.
            if (table == QLatin1String("mvnav_tEVEAPIKeys") || table == QLatin1String("mvnav_tEVEChar"))
                EXPECT_EQ(now.at(table).rows, sum.rows) << table.toStdString();
            else
                EXPECT_EQ(now.at(table), sum) << table.toStdString();
        }
        // The old database was kept under the given backup name.
        EXPECT_TRUE(QFileInfo::exists(backup)) << backup.toStdString();
    }

    // Holds the database and the ini.
    TempDir dir;
    TempDir other;
    // The simulator's update folder.
    TempDir files;
    std::unique_ptr<tv::sim::Server> server;
    QString base;
    QString dbFile;
    QString ini;
    QString templ;
    Snapshot before;
    // Gives the answers to questions in order and records each message shown.
    ScriptedUi ui;
};

} // namespace

TEST_F(ShellUpdate, CommandLineUpdateAsksThenUpdatesAndEnds)
{
    cWidgetUi widgetUi;
    cDesktopShell shell(widgetUi);
    ui.answers = {IUserInterface::Yes};
    // The command-line database update finishes and ends the program rather than leaving it
    // running.
    EXPECT_EQ(Main({QStringLiteral("/Config=") + ini, QStringLiteral("/DBUpdateFromFile=") + templ}, shell.Seam()), StartResult::Ended);
    // Gives queued deletions time to run before the cleanup is checked.
    QTest::qWait(10);
    EXPECT_EQ(gobjApp, nullptr) << "the main window was closed and the program cleaned up";
    QStringList texts;
    for (const auto& m : ui.messages)
        texts.append(m.title + QStringLiteral(": ") + m.text);
    // On failure, all titles and texts are printed.
    ASSERT_GE(ui.messages.size(), 3) << texts.join(u'\n').toStdString();
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("A database update has been initiated via a command line parameter. The update DB to be processed is ") + templ
                                       + QStringLiteral(". Continue with the update?"));
    EXPECT_EQ(ui.messages[0].title, QStringLiteral("Qor DB update"));
    EXPECT_EQ(ui.messages[1].title, QStringLiteral("Update completed"));
    EXPECT_EQ(ui.messages[2].text, QStringLiteral("You need to restart Qor now."));
    EXPECT_EQ(ui.messages[2].title, QStringLiteral("Restart required"));
    // The command-line path names its backup ".0".
    expectUpdated(dbFile + QStringLiteral(".0"));
}

TEST_F(ShellUpdate, AfterARestartTheUpdateContinuesWhenTheUserAgrees)
{
    offerDatabase();
    cWidgetUi widgetUi;
    cDesktopShell shell(widgetUi);
    // One answer to go on checking for updates, one to accept the new database.
    ui.answers = {IUserInterface::Yes, IUserInterface::Yes};
    ASSERT_EQ(Main({QStringLiteral("/Config=") + ini, QStringLiteral("/UpdateRestart")}, shell.Seam()), StartResult::Running);
    ASSERT_GE(ui.messages.size(), 3);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("An update required Tallyvane to be restarted. There still might be pending updates such as a new database version.")
                                       + CRLF + QStringLiteral("Continue to check for updates?"));
    EXPECT_EQ(ui.messages[0].title, QStringLiteral("Continue with update"));
    EXPECT_EQ(ui.messages[1].title, QStringLiteral("New database version available"));
    EXPECT_EQ(ui.messages.last().title, QStringLiteral("Update completed"));
    // The database version now comes from the version file.
    EXPECT_EQ(gobjApp->DBVersion, 43);
    // The main window is closed before the database file is read.
    shell.MainWindow()->close();
    QTest::qWait(10);
    // The downloaded update names its backup with a four-digit number, unlike the command-line
    // path.
    expectUpdated(dir.file(QStringLiteral("Tallyvane.0000.sqlite")));
}

TEST_F(ShellUpdate, TheMenuCommandShowsANewProgramInTheUpdateWindow)
{
    const auto v = tv::update::ProgramVersion();
    // One minor version above the running program, so it counts as newer.
    const QString next = QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor + 1).arg(0);
    WriteTextFile(files.file(QStringLiteral("Tallyvane2.txt")),
                  QStringList{QStringLiteral("VersionEXE=") + next, QStringLiteral("URLEXE=/download/Tallyvane/tallyvane"),
                              QStringLiteral("URLVersionBaseURL=") + base, QStringLiteral("UpdateMessage=Faster grids.")}
                      .join(CRLF));
    cWidgetUi widgetUi;
    cDesktopShell shell(widgetUi);
    ASSERT_EQ(Main({QStringLiteral("/Config=") + ini}, shell.Seam()), StartResult::Running);
    frmMDIMain* main = shell.MainWindow();
    QAction* check = main->Action(QStringLiteral("mnuCheckUpdate"));
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->isEnabled());
    // The answer to the question the check may ask before the update window opens.
    ui.answers = {IUserInterface::Yes};
    check->trigger();
    frmUpdateEXE* w = frmUpdateEXE::Instance();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->parentWidget(), main);
    EXPECT_TRUE(w->txtMsg->toPlainText().startsWith(QStringLiteral("There's a new programm version available.")));
    EXPECT_EQ(w->lblURLEXE->text(), QStringLiteral("Click to download version ") + next);
    // The full download URL is copied to the clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), base + QStringLiteral("/download/Tallyvane/tallyvane"));
    // A screenshot is saved only when this environment variable names a folder.
    const QByteArray shots = qgetenv("TV_UPDATE_SCREENSHOT");
    if (!shots.isEmpty())
        w->grab().save(QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("frmUpdateEXE-program.png")));
    w->cmdClose->click();
    QTest::qWait(10);
    // Closing the window removes its single instance.
    EXPECT_EQ(frmUpdateEXE::Instance(), nullptr);
    EXPECT_TRUE(main->isVisible()) << "closing the update window leaves the program running";
    main->close();
    QTest::qWait(10);
}
