/*
 * Runs the real program as a separate process with /Demo, offscreen and in a throwaway home
 * folder. It polls the program's SQLite file read-only until the demo characters and one ESI
 * account show up, then stops the program with SIGTERM. Afterwards it checks for a clean exit,
 * reads the simulator's port from the written settings file, confirms that port no longer accepts
 * connections, and looks for "Init success." in the first log file.
 */
#include "db/Database.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Waits until the condition holds or the time is up.
template <typename F>
bool waitFor(F&& condition, int ms)
{
    QElapsedTimer t;
    t.start();
    // Checks, then waits 200 ms with QTest::qWait, which also processes events, and returns as
    // soon as the condition holds.
    while (t.elapsed() < ms) {
        if (condition())
            return true;
        QTest::qWait(200);
    }
    // Checks once more after the deadline, so a condition that turned true during the final wait
    // still counts.
    return condition();
}

TEST(Smoke, DemoStartsFillsTheDatabaseAndShutsDownCleanly)
{
    tv::test::TempDir home;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME and the runtime folder point at the temporary folder, and the XDG data and config
    // overrides are removed. The checks below expect the program's files under
    // home/.local/share/Tallyvane-demo/.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    // Merges stdout and stderr, so readAll in the failure messages shows both.
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(TV_PROGRAM), {QStringLiteral("/Demo")});
    ASSERT_TRUE(program.waitForStarted(10000));

    const QString folder = home.path() + QStringLiteral("/.local/share/Tallyvane-demo/");
    const QString dbFile = folder + QStringLiteral("Tallyvane.sqlite");
    auto characters = [&]() -> qint64 {
        tv::db::Connection con;
        // Each poll opens a fresh read-only connection and counts 0 while the file does not exist
        // yet, so waitFor keeps trying.
        if (!con.open(dbFile, tv::db::Connection::OpenMode::ReadOnly))
            return 0;
        return con.scalarInt(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar;")).value_or(0);
    };
    EXPECT_TRUE(waitFor([&] { return characters() >= 6; }, 60000)) << "the demo accounts' characters are stored";
    // One of them is an ESI sign-in, signed in against the simulator, its token in the folder.
    auto esiAccounts = [&]() -> qint64 {
        tv::db::Connection con;
        if (!con.open(dbFile, tv::db::Connection::OpenMode::ReadOnly))
            return 0;
        return con.scalarInt(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEAPIKeys WHERE AccountKind = 1;")).value_or(0);
    };
    EXPECT_TRUE(waitFor([&] { return esiAccounts() == 1; }, 30000)) << "the demo's ESI account is stored";
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("esi-*.token")}, QDir::Files).size(), 1);
    QTest::qWait(1000);
    // The program must still be running a second later; if not, its output is printed.
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAll().toStdString();

    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();

    // The settings were written back, with the simulator's address.
    const QString ini = tv::test::ReadTextFile(folder + QStringLiteral("Tallyvane.ini"));
    EXPECT_TRUE(ini.contains(QStringLiteral("EVEApiBaseURL=http://127.0.0.1:"))) << ini.toStdString();
    const qsizetype at = ini.indexOf(QStringLiteral("EVEApiBaseURL=http://127.0.0.1:"));
    // The searched prefix is 31 characters long, so the port starts at at + 31. Six characters are
    // taken and cut at CR or LF; for example, "8123\n…" gives 8123. A port that doesn't parse
    // gives 0 and fails the next check.
    const int port = ini.mid(at + 31, 6).section(u'\r', 0, 0).section(u'\n', 0, 0).toInt();
    ASSERT_GT(port, 0);
    // The simulator stopped with the program.
    EXPECT_TRUE(waitFor([&] {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        return !s.waitForConnected(300);
    }, 5000));
    const QStringList logs = QDir(folder + QStringLiteral("LOGS")).entryList({QStringLiteral("*.txt")});
    ASSERT_FALSE(logs.isEmpty());
    // Only the first *.txt log listed is searched.
    EXPECT_TRUE(tv::test::ReadTextFile(folder + QStringLiteral("LOGS/") + logs.first()).contains(QStringLiteral("Init success.")));
}

} // namespace
