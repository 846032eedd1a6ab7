// tallyvane-fetch as a real process under a memory limit against the simulator: pages built
// to exhaust the downloader (nested 100,000 levels deep, a server repeating one page, a cache
// time in the year 9999, an answer asking for a pause) each end in bounded time and memory
// with a message, and nothing of a refused page is stored.

#include "support/TestSupport.h"

#include "Server.h"
#include "World.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

// Far above what a retrieval needs, far below what the unbounded cases used to take.
constexpr rlim_t kMemoryLimit = rlim_t(1) << 30;

struct BoundsSim {
    tv::test::TestDatabase db;
    tv::test::TempDir dir;
    std::shared_ptr<const tv::sim::World> world;
    std::unique_ptr<tv::sim::Server> server;
    QString ini;
    QByteArray oldRuntime;
    int character = 0;

    BoundsSim()
    {
        tv::sim::WorldOptions o;
        o.seed = 11;
        o.accounts = 1;
        o.charactersPerAccount = 1;
        // A full first page, so that the walk asks for a second one.
        o.transactionsPerCharacter = 2700;
        o.corpTransactionsPerCorporation = 3;
        world = std::make_shared<const tv::sim::World>(tv::sim::World::Generate(o));
        server = std::make_unique<tv::sim::Server>(world);
        EXPECT_TRUE(server->start());
        oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        QDir().mkpath(dir.file(QStringLiteral("run")));
        QFile::setPermissions(dir.file(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.file(QStringLiteral("run")).toLocal8Bit());
        ini = dir.file(QStringLiteral("Tallyvane.ini"));
        // Generous time-outs: pages of 2560 rows take a while on a busy machine.
        tv::test::WriteTextFile(ini, QStringLiteral("[Database]\r\nConnection=Provider=SQLite;Data Source=%1;\r\n[EVEApi]\r\nEVEApiBaseURL=%2\r\n"
                                                    "XMLConnectTO=10000\r\nXMLSendTO=10000\r\nXMLReceiveTO=60000\r\n")
                                         .arg(db.path(), QString::fromStdString(server->baseUrl())));
        const auto& acc = world->accounts[0];
        const auto& key = world->keys[size_t(acc.characterKey)];
        const auto& corpKey = world->keys[size_t(acc.corporationKey)];
        character = acc.characters[0];
        const auto& ch = world->characters[size_t(character)];
        EXPECT_TRUE(db.con().exec(
            QStringLiteral("INSERT INTO mvnav_tEVEAPIKeys (EVEUserID, AccountName, vCodeChar, keyIDChar, vCodeCorp, keyIDCorp) "
                           "VALUES (0, 'Main', '%1', %2, '%3', %4);"
                           "INSERT INTO mvnav_tEVEChar (EVEUserID, EVECharID, EVECharName, EVECorpID, EVECorpName, IsVirtual) "
                           "VALUES (0, %5, 'Pilot', %6, 'Corp', 0);")
                .arg(QString::fromStdString(key.vCode))
                .arg(key.keyID)
                .arg(QString::fromStdString(corpKey.vCode))
                .arg(corpKey.keyID)
                .arg(ch.characterID)
                .arg(world->corporations[size_t(ch.corporation)].corporationID)));
    }
    ~BoundsSim()
    {
        server->stop();
        if (oldRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", oldRuntime);
    }
    void fault(const std::string& spec)
    {
        tv::sim::FaultRule rule;
        ASSERT_TRUE(tv::sim::ParseFaultRule(spec, rule)) << spec;
        server->addFault(rule);
    }
    // Runs tallyvane-fetch under the memory limit; -1 when it crashed or did not end in time.
    int run(const QStringList& args, QString* output)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.file(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));
        p.setProcessEnvironment(env);
        p.setChildProcessModifier([] {
            const rlimit limit{kMemoryLimit, kMemoryLimit};
            setrlimit(RLIMIT_AS, &limit);
        });
        p.start(QStringLiteral(TV_FETCH_EXE), args);
        const bool finished = p.waitForFinished(240000);
        if (!finished) {
            p.kill();
            p.waitForFinished(10000);
        }
        *output = QString::fromUtf8(p.readAllStandardError());
        return finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    qint64 count(const QString& sql) { return db.con().scalarInt(sql).value_or(-1); }
    int requests(const char* pathPart) const
    {
        int n = 0;
        for (const auto& r : server->requestLog())
            n += r.path.find(pathPart) != std::string::npos ? 1 : 0;
        return n;
    }
};

const QStringList kPersonal = {QStringLiteral("--personal")};

} // namespace

TEST(FetchBounds, ADeeplyNestedPageIsRefusedWithAMessage)
{
    BoundsSim s;
    s.fault("/char/WalletTransactions.xml.aspx=deep:100000");
    QString out;
    EXPECT_EQ(s.run(QStringList{QStringLiteral("--config"), s.ini} + kPersonal, &out), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("nested more than 64 levels"))) << out.toStdString();
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), 0);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tXMLCache WHERE XMLQueryType = 5;")), 0);
    // The rest of the retrieval went on.
    EXPECT_GT(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal;")), 0);
}

TEST(FetchBounds, AServerRepeatingOnePageEndsTheWalk)
{
    BoundsSim s;
    s.fault("/char/WalletTransactions.xml.aspx=repeat");
    QString out;
    EXPECT_EQ(s.run(QStringList{QStringLiteral("--config"), s.ini} + kPersonal, &out), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("repeated the page"))) << out.toStdString();
    EXPECT_EQ(s.requests("/char/WalletTransactions"), 2);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), 2560);
}

TEST(FetchBounds, AFarFutureCacheTimeIsCappedToADay)
{
    BoundsSim s;
    s.fault("/char/WalletJournal.xml.aspx=future");
    QString out;
    EXPECT_EQ(s.run(QStringList{QStringLiteral("--config"), s.ini} + kPersonal, &out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("more than a day after the server's time"))) << out.toStdString();
    // Stored dates are local times in the SQL text form, so they compare as text.
    const QString dayAhead = QDateTime::currentDateTime().addDays(1).addSecs(600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    tv::db::Statement st = s.db.con().prepare(QStringLiteral(
        "SELECT COUNT(*), SUM(DateCachedUntil > ?) FROM mvnav_tXMLCache WHERE XMLQueryType = 3;"));
    st.bind(1, dayAhead);
    ASSERT_TRUE(st.step());
    EXPECT_GT(st.int64(0), 0);
    EXPECT_EQ(st.int64(1), 0);
}

TEST(FetchBounds, AnAnswerAskingForAPauseStopsEveryFurtherRequest)
{
    BoundsSim s;
    s.fault("/char/WalletTransactions.xml.aspx=api:904");
    QString out;
    EXPECT_EQ(s.run({QStringLiteral("--config"), s.ini}, &out), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Stopped: The EVE API asked to stop sending requests (API error 904"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("retry after"))) << out.toStdString();
    // Neither the journal, the market orders nor the corporation data were asked for.
    EXPECT_EQ(s.server->requestLog().size(), 1u);
}
