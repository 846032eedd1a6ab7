// tallyvane-fetch with --assets as a real process against the simulator: the market orders
// and the assets of the stored character end up in its database; without the option no
// asset page is asked for.
#include "support/TestSupport.h"

#include "Server.h"
#include "World.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

struct FetchSim {
    tv::test::TestDatabase db;
    tv::test::TempDir dir;
    std::shared_ptr<const tv::sim::World> world;
    std::unique_ptr<tv::sim::Server> server;
    QString ini;
    QByteArray oldRuntime;
    int character = 0;

    // A fixed seed keeps the generated world the same on every run. Three transactions per
    // character and corporation keep the pages small.
    FetchSim()
    {
        tv::sim::WorldOptions o;
        o.seed = 5;
        o.transactionsPerCharacter = 3;
        o.corpTransactionsPerCorporation = 3;
        world = std::make_shared<const tv::sim::World>(tv::sim::World::Generate(o));
        server = std::make_unique<tv::sim::Server>(world);
        EXPECT_TRUE(server->start());
        // The previous value is saved before it is replaced, so the destructor can restore it, or
        // unset it when it was not set before.
        oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        QDir().mkpath(dir.file(QStringLiteral("run")));
        QFile::setPermissions(dir.file(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Set in this process rather than in run(), because systemEnvironment() in run() picks up
        // this value and passes it to the child.
        qputenv("XDG_RUNTIME_DIR", dir.file(QStringLiteral("run")).toLocal8Bit());
        ini = dir.file(QStringLiteral("Tallyvane.ini"));
        tv::test::WriteTextFile(ini, QStringLiteral("[Database]\r\nConnection=Provider=SQLite;Data Source=%1;\r\n[EVEApi]\r\nEVEApiBaseURL=%2\r\n")
                                         .arg(db.path(), QString::fromStdString(server->baseUrl())));
        // The stored key is the first account's character key, with no corporation key (keyIDCorp
        // -1). The stored character is that account's first, and character keeps its world index
        // for the asset count checks.
        const auto& acc = world->accounts[0];
        const auto& key = world->keys[size_t(acc.characterKey)];
        character = acc.characters[0];
        const auto& ch = world->characters[size_t(character)];
        EXPECT_TRUE(db.con().exec(
            QStringLiteral("INSERT INTO mvnav_tEVEAPIKeys (EVEUserID, AccountName, vCodeChar, keyIDChar, vCodeCorp, keyIDCorp) "
                           "VALUES (0, 'Main', '%1', %2, '', -1);"
                           "INSERT INTO mvnav_tEVEChar (EVEUserID, EVECharID, EVECharName, EVECorpID, EVECorpName, IsVirtual) "
                           "VALUES (0, %3, 'Pilot', %4, 'Corp', 0);")
                .arg(QString::fromStdString(key.vCode))
                .arg(key.keyID)
                .arg(ch.characterID)
                .arg(world->corporations[size_t(ch.corporation)].corporationID)));
    }
    ~FetchSim()
    {
        // The server is stopped before the environment is restored.
        server->stop();
        if (oldRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", oldRuntime);
    }
    int run(const QStringList& args, QString* output)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.file(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TV_FETCH_EXE), args);
        p.waitForFinished(120000);
        *output = QString::fromUtf8(p.readAllStandardError());
        // The exit code is returned, or -1 when the process crashed or timed out.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // Gives -1 when the query yields no value, which no count check expects.
    qint64 count(const QString& sql) { return db.con().scalarInt(sql).value_or(-1); }
    int assetRequests() const
    {
        int n = 0;
        // Counts every logged request whose path contains "AssetList", whatever its parameters.
        for (const auto& r : server->requestLog())
            n += r.path.find("AssetList") != std::string::npos ? 1 : 0;
        return n;
    }
};

} // namespace

TEST(FetchAssets, AssetsOnlyWhenAskedFor)
{
    FetchSim s;
    QString out;
    // Without --assets, no asset request and no asset row may appear, while the market orders of
    // the personal run still arrive.
    EXPECT_EQ(s.run({QStringLiteral("--config"), s.ini, QStringLiteral("--personal")}, &out), 0) << out.toStdString();
    EXPECT_EQ(s.assetRequests(), 0);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets;")), 0);
    // The retrieval imports the market orders too.
    EXPECT_GT(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketOrders WHERE CharOrCorp = 1;")), 0);

    EXPECT_EQ(s.run({QStringLiteral("--config"), s.ini, QStringLiteral("--personal"), QStringLiteral("--assets")}, &out), 0)
        << out.toStdString();
    // Exactly one asset request, and the stored asset rows equal the row count of the world's
    // assets for this character.
    EXPECT_EQ(s.assetRequests(), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("Assets Pilot / personal"))) << out.toStdString();
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets WHERE CharOrCorp = 1;")),
              tv::sim::CountAssetRows(s.world->characterAssets[size_t(s.character)]));

    // A failing asset page makes the run fail and says so.
    EXPECT_TRUE(s.db.con().exec(QStringLiteral("DELETE FROM mvnav_tXMLCache;")));
    tv::sim::FaultRule fault;
    fault.path = "/char/AssetList.xml.aspx";
    fault.kind = tv::sim::FaultKind::HttpStatus;
    fault.httpStatus = 503;
    s.server->addFault(fault);
    // The run must exit 1 and name the Assets step. The asset rows from the previous run must
    // still all be there.
    EXPECT_EQ(s.run({QStringLiteral("--config"), s.ini, QStringLiteral("--personal"), QStringLiteral("--assets")}, &out), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("failed: Assets:"))) << out.toStdString();
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets WHERE CharOrCorp = 1;")),
              tv::sim::CountAssetRows(s.world->characterAssets[size_t(s.character)]));
}

// A run over several characters asks for the next pages ahead of their turn (the journal, the
// orders, the asset page, the next character's first page): each is taken over by its step,
// none is asked for twice, and everything arrives.
TEST(FetchAssets, EveryPageOfARunOverSeveralCharactersIsAskedForOnce)
{
    // Without --personal, the run also covers the corporation key set below, so the second case
    // also fetches corporation pages.
    struct RunCase { const char* name; bool corporation; };
    const RunCase cases[] = {{"personal", false}, {"personal and corporation", true}};
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        FetchSim s;
        const auto& acc = s.world->accounts[0];
        const auto& corpKey = s.world->keys[size_t(acc.corporationKey)];
        const auto& second = s.world->characters[size_t(acc.characters[1])];
        ASSERT_TRUE(s.db.con().exec(
            QStringLiteral("UPDATE mvnav_tEVEAPIKeys SET vCodeCorp = '%1', keyIDCorp = %2;"
                           "INSERT INTO mvnav_tEVEChar (EVEUserID, EVECharID, EVECharName, EVECorpID, EVECorpName, IsVirtual) "
                           "VALUES (0, %3, 'Second', %4, 'Corp', 0);")
                .arg(QString::fromStdString(corpKey.vCode))
                .arg(corpKey.keyID)
                .arg(second.characterID)
                .arg(s.world->corporations[size_t(second.corporation)].corporationID)));
        QString out;
        QStringList args{QStringLiteral("--config"), s.ini, QStringLiteral("--assets")};
        if (!c.corporation)
            args << QStringLiteral("--personal");
        EXPECT_EQ(s.run(args, &out), 0) << out.toStdString();
        // Requests are keyed by path plus parameters. A page fetched ahead of its turn and then
        // again by its step would count 2 and fail.
        std::map<std::string, int> asked;
        for (const auto& r : s.server->requestLog())
            ++asked[r.path + "?" + r.params];
        for (const auto& [request, times] : asked)
            EXPECT_EQ(times, 1) << request;
        // Both characters' personal wallets and assets; the corporation's divisions.
        EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(DISTINCT CharacterID) FROM mvnav_tWalletTransactions WHERE CharOrCorp = 1;")), 2);
        // The personal asset rows must equal both characters' world asset rows added together.
        EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets WHERE CharOrCorp = 1;")),
                  tv::sim::CountAssetRows(s.world->characterAssets[size_t(acc.characters[0])])
                      + tv::sim::CountAssetRows(s.world->characterAssets[size_t(acc.characters[1])]));
        int corpJournalPages = 0;
        for (const auto& [request, times] : asked)
            corpJournalPages += request.rfind("/corp/WalletJournal.xml.aspx?", 0) == 0 ? 1 : 0;
        // The journal's corporation pages name the character.
        EXPECT_EQ(corpJournalPages, c.corporation ? 2 * 7 : 0);
        EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets WHERE CharOrCorp = 2;")) > 0, c.corporation);
    }
}
