// tallyvane-fetch as a real process with its own configuration and data folder: --sign-in
// prints the login address and stores the account once a browser (an HTTP client here) has
// signed in; an ESI account is then retrieved through ESI, never the XML API, and a sign-in the
// server no longer honours ends in "sign in again".
#include "EsiAccountsEnv.h"

#include "api/EsiSession.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using tv::test::EsiAccountsEnv;

// Fixture that runs the fetch program as a child process beside the simulator. SetUp installs the
// XML accounts into the fixture's database and writes a configuration pointing the child at that
// same database file, so sim.owner() can read what the child stored. start() launches the child
// with that configuration, and finish() collects its standard error and exit code.
class EsiFetch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim.installXmlAccounts();
        // The lock lives in a private runtime folder shared with the child.
        oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        // The run folder gets owner-only permissions before XDG_RUNTIME_DIR is set in this
        // process's environment, which start() copies to the child.
        QDir().mkpath(dir.file(QStringLiteral("run")));
        QFile::setPermissions(dir.file(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.file(QStringLiteral("run")).toLocal8Bit());
        ini = dir.file(QStringLiteral("Tallyvane.ini"));
        // arg() fills every %2, so the XML, SSO and ESI base URLs all point at the one simulator.
        tv::test::WriteTextFile(ini, QStringLiteral("[Database]\r\nConnection=Provider=SQLite;Data Source=%1;\r\n[EVEApi]\r\nEVEApiBaseURL=%2\r\n"
                                                    "SsoBaseURL=%2\r\nEsiBaseURL=%2\r\nEsiClientID=fetch-test\r\n")
                                         .arg(sim.env.db.path(), sim.base()));
    }
    void TearDown() override
    {
        // qgetenv gives a null array when the variable was unset, so unset it again rather than
        // leave it empty.
        if (oldRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", oldRuntime);
    }

    std::unique_ptr<QProcess> start(const QStringList& args)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME and the XDG folders lie inside the temporary folder, so the child's token file
        // lands under data/Tallyvane, where the sign-in test looks for it.
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.file(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(TV_FETCH_EXE), QStringList{QStringLiteral("--config"), ini} + args);
        return p;
    }
    int finish(QProcess& p, QString& output)
    {
        // Waits up to 120 s. A crash or kill returns -1, which none of the exit codes the tests
        // expect (0, 1, 2) can be confused with. Output is appended, so earlier polled text is
        // kept.
        p.waitForFinished(120000);
        output += QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    EsiAccountsEnv sim;
    tv::test::TempDir dir;
    QString ini;
    QByteArray oldRuntime;
};

TEST_F(EsiFetch, SignInFromTheCommandLineThenRetrieveThroughEsi)
{
    const tv::sim::Character& who = sim.character(0, 1);
    sim.server->sso()->setCharacter(who.characterID, who.name);

    auto p = start({QStringLiteral("--sign-in")});
    QString output;
    // Captures the authorize address the child prints on standard error, up to the first
    // whitespace.
    static const QRegularExpression login(QStringLiteral("(http://127\\.0\\.0\\.1:\\d+/v2/oauth/authorize\\?\\S+)"));
    QElapsedTimer clock;
    clock.start();
    // Polls in 100 ms steps until the address appears, 30 s pass or the child exits. The child
    // waits on its listener, so the page must be browsed before finish().
    while (!login.match(output).hasMatch() && clock.elapsed() < 30000 && p->state() != QProcess::NotRunning) {
        p->waitForReadyRead(100);
        output += QString::fromUtf8(p->readAllStandardError());
    }
    const auto m = login.match(output);
    ASSERT_TRUE(m.hasMatch()) << output.toStdString();
    // Fetches the login page and follows its 302 to the child's loopback listener, which completes
    // the sign-in.
    EsiAccountsEnv::Browse(QUrl(m.captured(1), QUrl::StrictMode));
    ASSERT_EQ(finish(*p, output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QString::fromStdString(who.name) + QStringLiteral(" (%1) is signed in").arg(who.characterID)))
        << output.toStdString();
    const auto owner = sim.owner(who.characterID);
    ASSERT_TRUE(owner && owner->Esi);
    // The token went to the program's data folder, not into the database.
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("data/Tallyvane/esi-%1.token").arg(who.characterID))));

    // With the log cleared, a request for /v2/oauth/token shows the stored refresh token was
    // exchanged by the retrieval.
    sim.server->clearRequestLog();
    QString fetched;
    auto run = start({QStringLiteral("--character"), QString::number(who.characterID), QStringLiteral("--personal")});
    finish(*run, fetched);
    const QStringList asked = sim.requested();
    EXPECT_TRUE(asked.contains(QStringLiteral("/v2/oauth/token"))) << asked.join(u' ').toStdString();
    for (const QString& path : asked)
        EXPECT_FALSE(path.endsWith(QStringLiteral(".xml.aspx"))) << path.toStdString();

    sim.server->sso()->revokeRefreshTokens();
    QString refused;
    auto again = start({QStringLiteral("--character"), QString::number(who.characterID), QStringLiteral("--personal")});
    // After the revocation the child exits with 1 and marks the account in the shared database.
    EXPECT_EQ(finish(*again, refused), 1);
    EXPECT_TRUE(refused.contains(tv::api::SignInAgainText(who.characterID))) << refused.toStdString();
    EXPECT_TRUE(sim.owner(who.characterID)->SignInNeeded);
}

TEST_F(EsiFetch, SignInTakesNoRetrievalOptions)
{
    auto p = start({QStringLiteral("--sign-in"), QStringLiteral("--assets")});
    QString output;
    // Exit code 2 is expected when --sign-in is combined with any retrieval option.
    EXPECT_EQ(finish(*p, output), 2);
    EXPECT_TRUE(output.contains(QStringLiteral("--sign-in takes no other option"))) << output.toStdString();
}

} // namespace
