#include "app/AppLog.h"
#include "app/Application.h"
#include "db/DBUtil.h"
#include "db/Schema.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// An application object whose data folder lives in the test-mode location, cleaned per test.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tallyvane")).removeRecursively();
        log = std::make_unique<cAppLog>();
        gobjLog = log.get();
    }
    void TearDown() override { gobjLog = nullptr; }
    std::unique_ptr<cApplication> makeApp(const QString& ini)
    {
        auto app = std::make_unique<cApplication>(log.get());
        app->SetIniFile(iniPath);
        tv::test::WriteTextFile(iniPath, ini);
        return app;
    }
    tv::test::TempDir dir;
    QString iniPath = dir.file(QStringLiteral("Tallyvane.ini"));
    std::unique_ptr<cAppLog> log;
};

TEST_F(SettingsTest, ConstructorMakesOwnerOnlyFoldersAndUsesTextLog)
{
    cApplication app(log.get());
    EXPECT_TRUE(app.AppDataPath.endsWith(QStringLiteral("/Tallyvane/")));
    EXPECT_TRUE(QDir(app.LogPath).exists());
    EXPECT_EQ(app.IniFile, app.AppDataPath + QStringLiteral("Tallyvane.ini"));
    EXPECT_EQ(log->LogType(), 1);
    EXPECT_EQ(QFile::permissions(app.AppDataPath) & QFileDevice::ReadOther, QFileDevice::Permissions());
    EXPECT_EQ(cApplication::UserAgent(), QStringLiteral("Tallyvane ") + cApplication::AppVersion());
    EXPECT_EQ(cApplication::WindowPositionKey(), QStringLiteral("Software\\Morvanit\\Tallyvane\\WindowPosition"));
    EXPECT_EQ(app.DBFileName(), QStringLiteral("Tallyvane.sqlite"));
}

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
    auto fresh = makeApp(QString());
    fresh->InitApplication(log.get());
    EXPECT_EQ(fresh->TimeOutsEVECentral.XMLReceiveTO, 1200) << "the price services' own default";
    EXPECT_EQ(fresh->TimeOutsEVEApi.XMLReceiveTO, 4800);
}

TEST_F(SettingsTest, SaveWritesEveryWrittenKeyAndReadsBack)
{
    {
        auto app = makeApp(QStringLiteral("[General]\nTraceLevel=1\nMyOwnKey=kept\n"));
        app->InitApplication(log.get());
        app->WTImportFilter = 3;
        app->ProxyPW = QStringLiteral("pa ss");
        app->TopItemsPastDays = 7;
        app->MAShowSell = false;
        app->SetClipboardColor(3, 2, QStringLiteral("FF00FF"));
        app->SetClipboardColor(0, 9, 5); // ignored
        app->BSWJMarketOnlyRefTypeID = QStringLiteral("2,42");
    } // the destructor saves
    const QString text = tv::test::ReadTextFile(iniPath);
    for (const char* key : {"Version=", "Connection=", "DatabasePath=", "VersionBaseURL=", "VersionFile=", "VersionDBFile=",
                            "DefaultDateFrom=", "WTDisableClientFilter=", "WTImportFilter=3", "MASubtotal=", "MOBCActive=",
                            "MinimizeToSystemTray=", "ProxyUse=", "ProxyPW=pa ss", "ItemValueDoLimitRegion=", "TopItemsPastDays=7",
                            "EVEApiBaseURL=", "UseColors=", "BC5=", "FC5=", "BC2=16711935", "MAShowSell=0", "MyOwnKey=kept"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(key))) << key;
    EXPECT_FALSE(text.contains(QStringLiteral("XMLReceiveTO"))) << "time-outs are not written back";
    EXPECT_FALSE(text.contains(QStringLiteral("TraceLevel=0"))) << "read-only keys are not written";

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

TEST_F(SettingsTest, ProxyPasswordNeverReachesTheLog)
{
    auto app = makeApp(QStringLiteral("[Proxy]\nProxyPW=hunter2hunter2\n"));
    app->InitApplication(log.get());
    log->SetTraceLevel(2);
    EXPECT_EQ(log->Masked(QStringLiteral("pw hunter2hunter2")), QStringLiteral("pw ****ter2"));
}

TEST_F(SettingsTest, DBInitResults)
{
    tv::test::TempDir dbDir;
    const QString good = dbDir.file(QStringLiteral("Tallyvane.sqlite"));
    ASSERT_TRUE(tv::db::CreateDatabaseFile(good));
    const QString garbage = dbDir.file(QStringLiteral("garbage.sqlite"));
    tv::test::WriteTextFile(garbage, QString(300, u'g'));
    const QString foreign = dbDir.file(QStringLiteral("foreign.sqlite"));
    {
        tv::db::Connection c;
        c.open(foreign, tv::db::Connection::OpenMode::ReadWriteCreate);
        c.exec(QStringLiteral("CREATE TABLE t (x);"));
    }
    struct Case {
        QString source;
        int result;
    } cases[] = {{good, 0}, {dbDir.file(QStringLiteral("missing.sqlite")), 2}, {garbage, 1}, {foreign, 1}};
    for (const Case& c : cases) {
        auto app = makeApp(QStringLiteral("[Database]\nConnection=Provider=SQLite;Data Source=%1;\nDatabasePath=/elsewhere/\n").arg(c.source));
        EXPECT_EQ(app->InitApplication(log.get()), c.result) << c.source.toStdString();
        if (c.result == 0) {
            EXPECT_EQ(app->DBVersion, tv::db::CurrentDBVersion);
            EXPECT_EQ(app->DBPath, dbDir.path() + u'/') << "the data source's folder overrides DatabasePath";
            EXPECT_EQ(app->DBFileName(), QStringLiteral("Tallyvane.sqlite"));
        }
    }
    EXPECT_EQ(tv::test::ReadTextFile(garbage), QString(300, u'g'));
}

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
