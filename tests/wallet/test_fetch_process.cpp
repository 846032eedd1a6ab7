// tallyvane-fetch as a real process against the local API, with its own configuration file
// and database: exit codes, the retrieval lock of the database while it runs (and the
// desktop program's retrieval keeping it out), messages about unusable databases, no
// verification code in any file, and nothing stored twice.

#include "FakeApi.h"
#include "model/Application.h"
#include "core/CompanionLock.h"
#include "model/DataRetrieval.h"
#include "model/WalletOwner.h"
#include "support/TestSupport.h"

#include <QDirIterator>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

using tv::test::FakeApi;

namespace {

// Each test builds its own: a test database seeded with one account and two characters, a fake API
// server, and a configuration file that points the fetch program at both. The test reaches the
// database and the API through the same paths as the child process.
struct FetchEnv {
    tv::test::TestDatabase db;
    tv::test::TempDir dir;
    FakeApi api;
    QString ini;
    // The test process's own XDG_RUNTIME_DIR, kept so the destructor can put it back. A null value
    // means the variable was unset, which is not the same as set but empty.
    QByteArray oldRuntime;

    FetchEnv()
    {
        // The lock lives in a private runtime folder shared with the child.
        oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        // The folder is made first and then limited to owner read, write and execute, the private
        // mode a runtime folder has. Only after that does the variable point at it.
        QDir().mkpath(dir.file(QStringLiteral("run")));
        QFile::setPermissions(dir.file(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Set in the test's own environment so that cCompanionLock calls made here and the child
        // agree on where lock files live. The child's environment is copied from systemEnvironment
        // in start().
        qputenv("XDG_RUNTIME_DIR", dir.file(QStringLiteral("run")).toLocal8Bit());
        ini = dir.file(QStringLiteral("Tallyvane.ini"));
        // The configuration uses CRLF line endings. It names the database through a Provider/Data
        // Source connection string and the API through EVEApiBaseURL.
        tv::test::WriteTextFile(ini, QStringLiteral("[Database]\r\nConnection=Provider=SQLite;Data Source=%1;\r\n[EVEApi]\r\nEVEApiBaseURL=%2\r\n")
                                         .arg(db.path(), api.baseUrl()));
        // The key has an empty corporation code with keyIDCorp -1, which is why an explicit
        // --corporation run exits 1. Character 0 is marked IsVirtual and is reported as skipped,
        // while 90000001 is the one real pilot downloaded. vCodeChar is the text the
        // verification-code test searches every file and table for.
        db.con().exec(QStringLiteral(
            "INSERT INTO mvnav_tEVEAPIKeys (EVEUserID, AccountName, vCodeChar, keyIDChar, vCodeCorp, keyIDCorp) VALUES (0, 'Main', 'abcdefabcdef', 11, '', -1);"
            "INSERT INTO mvnav_tEVEChar (EVEUserID, EVECharID, EVECharName, EVECorpID, EVECorpName, IsVirtual) VALUES (0, 90000001, 'Pilot One', 98000001, 'Corp', 0);"
            "INSERT INTO mvnav_tEVEChar (EVEUserID, EVECharID, EVECharName, EVECorpID, EVECorpName, IsVirtual) VALUES (0, 0, 'All Pilots', 0, '', 1);"));
    }
    ~FetchEnv()
    {
        // Restoring runs on every exit from a test body, early assertion returns included, because
        // it sits in the destructor.
        if (oldRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", oldRuntime);
    }

    // The caller owns the returned process, and the tests hold it in a unique_ptr. HOME and the
    // XDG data and config folders point into the temporary folder, so any logs or settings the
    // program writes land where the verification-code test searches.
    QProcess* start(const QStringList& args, bool holdPermissions = false)
    {
        auto* p = new QProcess;
        // Only the unusable-database test asks for this. The modifier runs in the child after the
        // fork and before the program is started.
        if (holdPermissions)
            p->setChildProcessModifier(&tv::test::HoldFilePermissionsInChild);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.file(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));
        p->setProcessEnvironment(env);
        // TV_FETCH_EXE is the path of the built program, given as a compile-time macro.
        p->start(QStringLiteral(TV_FETCH_EXE), args);
        return p;
    }
    int run(const QStringList& args, QString* output = nullptr, bool holdPermissions = false)
    {
        // Waits up to 120 seconds. Only standard error is kept, because that stream carries the
        // progress and error messages every test checks.
        std::unique_ptr<QProcess> p(start(args, holdPermissions));
        p->waitForFinished(120000);
        if (output)
            *output = QString::fromUtf8(p->readAllStandardError());
        // A crash returns -1, so it cannot be mistaken for any of the exit codes these tests
        // expect.
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    }
    qint64 count(const char* table)
    {
        // value_or(-1) turns a failed query, such as one on a missing table, into -1, so it never
        // looks like an empty table's 0.
        return db.con().scalarInt(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(QLatin1String(table))).value_or(-1);
    }
};

} // namespace

TEST(FetchProcess, DownloadsHoldsTheLockAndStoresNothingTwice)
{
    FetchEnv env;
    // Forty rows with a 700 ms delay on each request keep the child running long enough for the
    // polling loop below to find the lock held.
    env.api.setTransactions(40);
    env.api.delayMs = 700;
    // The lock must be absent before the run, or seeing it held would prove nothing about the
    // child.
    ASSERT_FALSE(cCompanionLock::IsHeld(env.db.path()));
    std::unique_ptr<QProcess> p(env.start({QStringLiteral("--config"), env.ini, QStringLiteral("--personal")}));
    ASSERT_TRUE(p->waitForStarted());
    bool sawLock = false;
    QElapsedTimer t;
    t.start();
    // Polls every 50 ms for up to a minute. sawLock stays true once set, because the lock is only
    // held while the child runs.
    while (p->state() != QProcess::NotRunning && t.elapsed() < 60000) {
        sawLock = sawLock || cCompanionLock::IsHeld(env.db.path());
        p->waitForFinished(50);
    }
    const QString out = QString::fromUtf8(p->readAllStandardError());
    EXPECT_EQ(p->exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(sawLock);
    // After a normal exit the lock is gone again.
    EXPECT_FALSE(cCompanionLock::IsHeld(env.db.path()));
    // The virtual character gets no download, only this message.
    EXPECT_TRUE(out.contains(QStringLiteral("Skipping virtual character All Pilots"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Summary Pilot One / personal"))) << out.toStdString();
    // setTransactions(40) puts forty rows into both the transactions and the journal, and each row
    // must be stored exactly once.
    EXPECT_EQ(env.count("mvnav_tWalletTransactions"), 40);
    EXPECT_EQ(env.count("mvnav_tWalletJournal"), 40);

    // Within the cache time a second run adds nothing and still succeeds.
    env.api.delayMs = 0;
    // With the cached pages still valid, the second run must send no request at all, so the fake
    // server's request count is compared before and after.
    const int requests = env.api.requests();
    EXPECT_EQ(env.run({QStringLiteral("--config"), env.ini}), 0);
    EXPECT_EQ(env.api.requests(), requests);
    EXPECT_EQ(env.count("mvnav_tWalletTransactions"), 40);
}

// The output names the pages and what the run does, by the kind of each report: row counters
// and cache saves stay out of it.
TEST(FetchProcess, ProgressShowsPagesAndStepsButNoRowCounters)
{
    FetchEnv env;
    env.api.setTransactions(40);
    QString out;
    // The text compared here is the run's standard error.
    EXPECT_EQ(env.run({QStringLiteral("--config"), env.ini, QStringLiteral("--personal")}, &out), 0) << out.toStdString();
    // Each page gets its own line, indented by two spaces and ended by a newline, for both kinds.
    EXPECT_TRUE(out.contains(QStringLiteral("  transactions page 1\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("  journal page 1\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Attempting to download "))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Done retrieving data."))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Processed "))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Saving downloaded"))) << out.toStdString();
}

TEST(FetchProcess, ExitCodesTellFailuresApart)
{
    FetchEnv env;
    env.api.setTransactions(5);
    // One injected server error makes the whole retrieval fail with exit 1, and no transaction
    // from that run is stored.
    env.api.setFault(1, FakeApi::Fault::Http500);
    QString out;
    EXPECT_EQ(env.run({QStringLiteral("--config"), env.ini, QStringLiteral("--personal")}, &out), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("failed"))) << out.toStdString();
    EXPECT_EQ(env.count("mvnav_tWalletTransactions"), 0);

    // Exit 2 covers errors found before any retrieval starts. These are a missing configuration
    // file, the conflicting --personal and --corporation options, and a character not in the
    // database.
    EXPECT_EQ(env.run({QStringLiteral("--config"), env.dir.file(QStringLiteral("missing.ini"))}), 2);
    EXPECT_EQ(env.run({QStringLiteral("--personal"), QStringLiteral("--corporation")}), 2);
    EXPECT_EQ(env.run({QStringLiteral("--config"), env.ini, QStringLiteral("--character"), QStringLiteral("123")}), 2);
    // Corporation data asked for explicitly without a corporation key.
    EXPECT_EQ(env.run({QStringLiteral("--config"), env.ini, QStringLiteral("--corporation")}, &out), 1);

    // A lock held by this test process on the same database path is enough to make the child exit
    // 3. Its message names that path.
    cCompanionLock other;
    ASSERT_TRUE(other.Acquire(env.db.path()));
    EXPECT_EQ(env.run({QStringLiteral("--config"), env.ini}, &out), 3);
    EXPECT_TRUE(out.contains(QStringLiteral("another retrieval into the database %1 is running").arg(env.db.path()))) << out.toStdString();
    // Released before the next run, otherwise the check with another database's lock would still
    // see this one.
    other.Release();
    // The lock of another database does not keep it out.
    tv::test::TempDir elsewhere;
    cCompanionLock unrelated;
    ASSERT_TRUE(unrelated.Acquire(elsewhere.file(QStringLiteral("Other.sqlite"))));
    // Only exit 3 is ruled out. The run may end otherwise, but not because of a lock on another
    // database.
    EXPECT_NE(env.run({QStringLiteral("--config"), env.ini}), 3);
}

namespace {

// An application object on the test's database, as the desktop program has it.
struct DesktopApp {
    cApplication app{nullptr};
    // Captured during member initialisation, before the constructor body replaces gobjApp, so the
    // destructor restores whichever application object was global before.
    cApplication* previous = gobjApp;
    explicit DesktopApp(FetchEnv& env)
    {
        // The desktop object gets its own ini file, separate from the fetch program's, with saving
        // on exit turned off. ConnectionStringFor gives it a connection to the same test database.
        app.SaveOnExit = false;
        app.SetIniFile(env.dir.file(QStringLiteral("desktop.ini")));
        app.ConnectionString = cApplication::ConnectionStringFor(env.db.path());
        // A return of 0 from DBInit is taken as success.
        EXPECT_EQ(app.DBInit(), 0);
        app.EVEApiBaseURL = env.api.baseUrl();
        app.TimeOutsEVEApi = cWebTimeOuts{0, 2000, 5000, 20000};
        // Installed as the global application object only once it is fully set up.
        gobjApp = &app;
    }
    ~DesktopApp() { gobjApp = previous; }
    // Loads the wallet owners of account 0 and character 90000001. If none load, a default
    // cWalletOwner is returned after the expectation has already failed, so the test goes on
    // instead of calling first() on an empty list.
    cWalletOwner pilot()
    {
        const auto owners = LoadWalletOwners(*app.DBCon(), 0, 90000001);
        EXPECT_TRUE(owners && owners->size() == 1);
        return owners && !owners->isEmpty() ? owners->first() : cWalletOwner();
    }
};

} // namespace

TEST(FetchProcess, OneRetrievalPerDatabaseWhicheverProgramRunsIt)
{
    FetchEnv env;
    env.api.setTransactions(30);
    // A 500 ms delay per request leaves time to try the desktop retrieval while the child still
    // holds the lock.
    env.api.delayMs = 500;
    DesktopApp desktop(env);

    // tallyvane-fetch runs: the desktop program sees it and its retrieval refuses to start.
    std::unique_ptr<QProcess> p(env.start({QStringLiteral("--config"), env.ini, QStringLiteral("--personal")}));
    ASSERT_TRUE(p->waitForStarted());
    QElapsedTimer t;
    t.start();
    // Waits until the child has taken the lock, stopping early if it exits or after 30 seconds.
    while (!cCompanionLock::IsHeld(env.db.path()) && p->state() != QProcess::NotRunning && t.elapsed() < 30000)
        p->waitForFinished(20);
    // CompanionDownloaderRunning sees the child's lock from inside this process.
    ASSERT_TRUE(CompanionDownloaderRunning()) << "the main window's timer disables the retrieval";
    const cRetrievalResult refused = RetrieveCharacterData(desktop.pilot(), RetrievalKind::Personal);
    // The refusal is a single failure message naming tallyvane-fetch and its process.
    // transactionsRun stays false because nothing was downloaded.
    ASSERT_EQ(refused.failures.size(), 1);
    EXPECT_TRUE(refused.failures[0].startsWith(QStringLiteral("Another retrieval into this database is running (tallyvane-fetch (process ")))
        << refused.failures[0].toStdString();
    EXPECT_FALSE(refused.transactionsRun);
    p->waitForFinished(120000);
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    // Once the child has exited, the desktop side no longer sees it running.
    EXPECT_FALSE(CompanionDownloaderRunning());

    // The desktop program retrieves: tallyvane-fetch refuses for the whole retrieval.
    env.api.delayMs = 0;
    QList<int> fetchExits;
    QString out;
    cRetrievalCallbacks cb;
    // The callback runs during the desktop retrieval, while that retrieval holds the lock. The
    // isEmpty guard starts the fetch program only at the first progress report, and run blocks
    // until it exits.
    cb.progress = [&](const QString&) {
        if (fetchExits.isEmpty())
            fetchExits.append(env.run({QStringLiteral("--config"), env.ini}, &out));
    };
    const cRetrievalResult r = RetrieveCharacterData(desktop.pilot(), RetrievalKind::Personal, cb);
    EXPECT_FALSE(r.failed()) << r.failures.join(u'\n').toStdString();
    // Exactly one fetch run took place, and it exited 3.
    EXPECT_EQ(fetchExits, QList<int>{3});
    EXPECT_TRUE(out.contains(QStringLiteral("another retrieval into the database"))) << out.toStdString();
    // The desktop retrieval also removes its lock file when it finishes.
    EXPECT_FALSE(QFileInfo::exists(cCompanionLock::LockPathFor(env.db.path()))) << "released after the retrieval";
}

TEST(FetchProcess, UnusableDatabasesAreNamedWithWhatToDo)
{
    FetchEnv env;
    const QString good = env.db.path();
    tv::test::TempDir dbs;
    const QString folder = dbs.file(QStringLiteral("folder.sqlite"));
    QDir().mkpath(folder);
    const QString garbage = dbs.file(QStringLiteral("garbage.sqlite"));
    // Six hundred 'x' characters make a non-empty file that is not a database. empty.sqlite has 0
    // bytes, and readonly.sqlite is a real database copy left with owner read permission only.
    tv::test::WriteTextFile(garbage, QString(600, u'x'));
    const QString empty = dbs.file(QStringLiteral("empty.sqlite"));
    tv::test::WriteTextFile(empty, QString());
    const QString readOnly = dbs.file(QStringLiteral("readonly.sqlite"));
    ASSERT_TRUE(QFile::copy(good, readOnly));
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
    // Each case pairs a connection value with the parts its message must contain: what is wrong
    // and what to do. An empty connection writes a configuration with no [Database] section at
    // all.
    struct Case {
        QString connection;
        QStringList expected; // parts of the message
    } cases[] = {
        {QString(), {QStringLiteral("no database is configured in"), QStringLiteral("key Connection in section [Database]")}},
        {dbs.file(QStringLiteral("missing.sqlite")), {QStringLiteral("does not exist"), QStringLiteral("Correct the key Connection")}},
        {folder, {QStringLiteral("is a folder, not a database file"), QStringLiteral("Correct the key Connection")}},
        {garbage, {QStringLiteral("file is not a database"), QStringLiteral("Restore the database from a backup")}},
        {empty, {QStringLiteral("empty (0 bytes)"), QStringLiteral("Restore the database from a backup")}},
        {readOnly, {QStringLiteral("read-only"), QStringLiteral("chmod u+rw")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connection.toStdString());
        const QString iniText = c.connection.isEmpty() ? QStringLiteral("[General]\r\nTraceLevel=0\r\n")
                                                       : QStringLiteral("[Database]\r\nConnection=Provider=SQLite;Data Source=%1;\r\n").arg(c.connection);
        tv::test::WriteTextFile(env.ini, iniText);
        QString out;
        // Every case must exit 2. The last argument makes start() install
        // HoldFilePermissionsInChild in the child.
        EXPECT_EQ(env.run({QStringLiteral("--config"), env.ini}, &out, true), 2);
        for (const QString& part : c.expected)
            EXPECT_TRUE(out.contains(part)) << out.toStdString();
        // Checked after every case, including the one whose configuration has no database entry.
        EXPECT_EQ(tv::test::ReadTextFile(env.ini), iniText) << "tallyvane-fetch never writes the configuration";
    }
    QString out;
    EXPECT_EQ(env.run({QStringLiteral("--config"), env.dir.file(QStringLiteral("nope.ini"))}, &out), 2);
    // The message for a missing configuration file includes the full path that was asked for.
    EXPECT_TRUE(out.contains(QStringLiteral("the configuration file %1 does not exist").arg(env.dir.file(QStringLiteral("nope.ini"))))) << out.toStdString();
}

TEST(FetchProcess, NoVerificationCodeInAnyFileAtTheHighestTraceLevel)
{
    const QString vCode = QStringLiteral("abcdefabcdef");
    {
        FetchEnv env;
        env.api.setTransactions(12);
        // TraceLevel=9 and DBLogValues=1 are the settings under which the most is written to the
        // trace, database values included.
        tv::test::WriteTextFile(env.ini, QStringLiteral("[General]\r\nTraceLevel=9\r\n[Database]\r\nDBLogValues=1\r\n"
                                                        "Connection=Provider=SQLite;Data Source=%1;\r\n[EVEApi]\r\nEVEApiBaseURL=%2\r\n")
                                             .arg(env.db.path(), env.api.baseUrl()));
        QString out;
        ASSERT_EQ(env.run({QStringLiteral("--config"), env.ini, QStringLiteral("--personal")}, &out), 0) << out.toStdString();
        // vCode is the seeded account's vCodeChar.
        EXPECT_FALSE(out.contains(vCode));
        // Rows in the XML cache show that downloaded pages were stored. The table scan below
        // searches those rows too.
        EXPECT_GT(env.count("mvnav_tXMLCache"), 0);

        // Every file of the program's folders (data folder, logs, settings) ...
        int files = 0;
        qint64 logBytes = 0;
        // Hidden files and subfolders are included. That covers the home, data, config and runtime
        // folders and the configuration file.
        QDirIterator it(env.dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            const QByteArray bytes = f.readAll();
            EXPECT_FALSE(bytes.contains(vCode.toUtf8())) << path.toStdString();
            // Files ending in .txt count as logs. More than 10000 bytes of them show tracing took
            // place, so the missing code is not just the result of writing nothing.
            if (path.endsWith(QLatin1String(".txt")))
                logBytes += bytes.size();
            ++files;
        }
        EXPECT_GE(files, 2);
        EXPECT_GT(logBytes, 10000) << "the trace of the retrieval was written";
        // ... and every table of the database but the accounts, where the key lives.
        tv::db::Connection& con = env.db.con();
        // The accounts table mvnav_tEVEAPIKeys is left out because it is where the code is meant
        // to be stored.
        tv::db::Statement tables = con.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'mvnav_tEVEAPIKeys';"));
        QStringList names;
        while (tables.step())
            names.append(tables.text(0));
        for (const QString& table : names) {
            // Names from sqlite_master are quoted, and every column of every row is read as text.
            tv::db::Statement rows = con.prepare(QStringLiteral("SELECT * FROM \"%1\";").arg(table));
            while (rows.step()) {
                for (int col = 0; col < rows.columnCount(); ++col)
                    EXPECT_FALSE(rows.text(col).contains(vCode)) << table.toStdString() << ": " << rows.text(col).toStdString();
            }
        }
    }
}
