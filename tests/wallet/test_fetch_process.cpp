// tallyvane-fetch as a real process against the local API, with its own configuration file
// and database: exit codes, the companion lock while it runs, and nothing stored twice.

#include "FakeApi.h"
#include "app/CompanionLock.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

using tv::test::FakeApi;

namespace {

struct FetchEnv {
    tv::test::TestDatabase db;
    tv::test::TempDir dir;
    FakeApi api;
    QString ini;
    QByteArray oldRuntime;

    FetchEnv()
    {
        // The lock lives in a private runtime folder shared with the child.
        oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        QDir().mkpath(dir.file(QStringLiteral("run")));
        QFile::setPermissions(dir.file(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.file(QStringLiteral("run")).toLocal8Bit());
        ini = dir.file(QStringLiteral("Tallyvane.ini"));
        tv::test::WriteTextFile(ini, QStringLiteral("[Database]\r\nConnection=Provider=SQLite;Data Source=%1;\r\n[EVEApi]\r\nEVEApiBaseURL=%2\r\n")
                                         .arg(db.path(), api.baseUrl()));
        db.con().exec(QStringLiteral(
            "INSERT INTO mvnav_tEVEAPIKeys (EVEUserID, AccountName, vCodeChar, keyIDChar, vCodeCorp, keyIDCorp) VALUES (0, 'Main', 'abcdefabcdef', 11, '', -1);"
            "INSERT INTO mvnav_tEVEChar (EVEUserID, EVECharID, EVECharName, EVECorpID, EVECorpName, IsVirtual) VALUES (0, 90000001, 'Pilot One', 98000001, 'Corp', 0);"
            "INSERT INTO mvnav_tEVEChar (EVEUserID, EVECharID, EVECharName, EVECorpID, EVECorpName, IsVirtual) VALUES (0, 0, 'All Pilots', 0, '', 1);"));
    }
    ~FetchEnv()
    {
        if (oldRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", oldRuntime);
    }

    QProcess* start(const QStringList& args)
    {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.file(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(TV_FETCH_EXE), args);
        return p;
    }
    int run(const QStringList& args, QString* output = nullptr)
    {
        std::unique_ptr<QProcess> p(start(args));
        p->waitForFinished(120000);
        if (output)
            *output = QString::fromUtf8(p->readAllStandardError());
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    }
    qint64 count(const char* table)
    {
        return db.con().scalarInt(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(QLatin1String(table))).value_or(-1);
    }
};

} // namespace

TEST(FetchProcess, DownloadsHoldsTheLockAndStoresNothingTwice)
{
    FetchEnv env;
    env.api.setTransactions(40);
    env.api.delayMs = 700;
    ASSERT_FALSE(cCompanionLock::IsHeld());
    std::unique_ptr<QProcess> p(env.start({QStringLiteral("--config"), env.ini, QStringLiteral("--personal")}));
    ASSERT_TRUE(p->waitForStarted());
    bool sawLock = false;
    QElapsedTimer t;
    t.start();
    while (p->state() != QProcess::NotRunning && t.elapsed() < 60000) {
        sawLock = sawLock || cCompanionLock::IsHeld();
        p->waitForFinished(50);
    }
    const QString out = QString::fromUtf8(p->readAllStandardError());
    EXPECT_EQ(p->exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(sawLock);
    EXPECT_FALSE(cCompanionLock::IsHeld());
    EXPECT_TRUE(out.contains(QStringLiteral("Skipping virtual character All Pilots"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Summary Pilot One / personal"))) << out.toStdString();
    EXPECT_EQ(env.count("mvnav_tWalletTransactions"), 40);
    EXPECT_EQ(env.count("mvnav_tWalletJournal"), 40);

    // Within the cache time a second run adds nothing and still succeeds.
    env.api.delayMs = 0;
    const int requests = env.api.requests();
    EXPECT_EQ(env.run({QStringLiteral("--config"), env.ini}), 0);
    EXPECT_EQ(env.api.requests(), requests);
    EXPECT_EQ(env.count("mvnav_tWalletTransactions"), 40);
}

TEST(FetchProcess, ExitCodesTellFailuresApart)
{
    FetchEnv env;
    env.api.setTransactions(5);
    env.api.setFault(1, FakeApi::Fault::Http500);
    QString out;
    EXPECT_EQ(env.run({QStringLiteral("--config"), env.ini, QStringLiteral("--personal")}, &out), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("failed"))) << out.toStdString();
    EXPECT_EQ(env.count("mvnav_tWalletTransactions"), 0);

    EXPECT_EQ(env.run({QStringLiteral("--config"), env.dir.file(QStringLiteral("missing.ini"))}), 2);
    EXPECT_EQ(env.run({QStringLiteral("--personal"), QStringLiteral("--corporation")}), 2);
    EXPECT_EQ(env.run({QStringLiteral("--config"), env.ini, QStringLiteral("--character"), QStringLiteral("123")}), 2);
    // Corporation data asked for explicitly without a corporation key.
    EXPECT_EQ(env.run({QStringLiteral("--config"), env.ini, QStringLiteral("--corporation")}, &out), 1);

    cCompanionLock other;
    ASSERT_TRUE(other.Acquire());
    EXPECT_EQ(env.run({QStringLiteral("--config"), env.ini}), 3);
    other.Release();
}
