// Accounts that are ESI sign-ins: the kind stored beside the XML keys (and added to older
// databases), the sign-in against the simulated single sign-on making or renewing the account
// from the token's character and its public data, the refresh token kept out of the database,
// the log and the copied database, and the failures a user can meet on the way.
#include "EsiAccountsEnv.h"

#include "api/EsiSession.h"
#include "db/DBUtil.h"
#include "db/Schema.h"
#include "model/EVEAPIKey.h"
#include "model/EVEChar.h"
#include "update/DBUpdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

using tv::test::EsiAccountsEnv;

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(EsiAccountKind, StoredLoadedAndKeptByASaveAndMarkedOnlyByItsOwnOperation)
{
    tv::test::AppEnv env;
    cEVEAPIKey xml;
    xml.AccountName = QStringLiteral("Keys");
    xml.KeyIDChar = 12;
    xml.VCodeChar = QStringLiteral("v");
    ASSERT_TRUE(xml.Save(true));
    cEVEAPIKey esi;
    esi.AccountName = QStringLiteral("Signed in");
    esi.Kind = AccountKind::Esi;
    ASSERT_TRUE(esi.Save(true));
    for (const auto& [number, name] : {std::pair{xml.EVEUserID, "Keys"}, std::pair{esi.EVEUserID, "Signed in"}}) {
        cEVEChar c;
        c.EVEUserID = number;
        c.EVECharID = 100 + number;
        c.EVECharName = QString::fromLatin1(name);
        ASSERT_TRUE(c.Save(true));
    }

    ASSERT_TRUE(cEVEAPIKey::MarkSignInNeeded(env.con(), esi.EVEUserID, true));
    // A save (the Options tab's) leaves the mark alone.
    cEVEAPIKey edited;
    ASSERT_TRUE(edited.Load(esi.IDAPIKey));
    edited.AccountName = QStringLiteral("Renamed");
    ASSERT_TRUE(edited.Save(false));

    struct Case {
        int id;
        AccountKind kind;
        bool marked;
        int keyIDChar;
    };
    for (const Case& c : {Case{xml.IDAPIKey, AccountKind::Xml, false, 12}, Case{esi.IDAPIKey, AccountKind::Esi, true, -1}}) {
        cEVEAPIKey k;
        ASSERT_TRUE(k.Load(c.id));
        EXPECT_EQ(k.Kind, c.kind) << c.id;
        EXPECT_EQ(k.SignInNeeded(), c.marked) << c.id;
        EXPECT_EQ(k.KeyIDChar, c.keyIDChar) << c.id;
    }
    const auto owners = LoadWalletOwners(env.con());
    ASSERT_TRUE(owners && owners->size() == 2);
    EXPECT_FALSE(owners->at(0).Esi);
    EXPECT_FALSE(owners->at(0).SignInNeeded);
    EXPECT_TRUE(owners->at(1).Esi);
    EXPECT_TRUE(owners->at(1).SignInNeeded);
    EXPECT_EQ(owners->at(1).AccountName, QStringLiteral("Renamed"));

    ASSERT_TRUE(cEVEAPIKey::MarkSignInNeeded(env.con(), esi.EVEUserID, false));
    EXPECT_FALSE(LoadWalletOwners(env.con(), esi.EVEUserID)->first().SignInNeeded);
}

// A database made before accounts had a kind gets the columns at start; its accounts read as
// XML keys and nothing of them is lost. A second run changes nothing.
TEST(EsiAccountKind, OlderLayoutGetsTheColumnsAndKeepsItsAccounts)
{
    tv::test::TempDir dir;
    tv::db::Connection con;
    ASSERT_TRUE(con.open(dir.file(QStringLiteral("old.sqlite")), tv::db::Connection::OpenMode::ReadWriteCreate));
    ASSERT_TRUE(con.exec(QStringLiteral(
        "CREATE TABLE mvnav_tEVEAPIKeys (ID INTEGER PRIMARY KEY AUTOINCREMENT, EVEUserID INTEGER, DefaultAccount INTEGER DEFAULT 0, "
        "AccountName TEXT DEFAULT '', vCodeChar TEXT DEFAULT '', keyIDChar INTEGER, vCodeCorp TEXT DEFAULT '', keyIDCorp INTEGER);"
        "INSERT INTO mvnav_tEVEAPIKeys (EVEUserID, DefaultAccount, AccountName, vCodeChar, keyIDChar) VALUES (0, 1, 'Old', 'code', 77);")));
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(tv::db::UpgradeLayout(con, 42)) << run;
        for (const char* column : {"AccountKind", "SignInNeeded"})
            EXPECT_TRUE(tv::db::ColumnExists(con, QStringLiteral("mvnav_tEVEAPIKeys"), QString::fromLatin1(column))) << column;
    }
    EXPECT_EQ(con.scalarInt(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEAPIKeys WHERE AccountKind = 0 AND SignInNeeded = 0 "
                                           "AND keyIDChar = 77 AND vCodeChar = 'code';")),
              1);
    // A layout without the table (nothing to upgrade) is no failure.
    tv::db::Connection bare;
    ASSERT_TRUE(bare.open(dir.file(QStringLiteral("bare.sqlite")), tv::db::Connection::OpenMode::ReadWriteCreate));
    EXPECT_TRUE(tv::db::UpgradeAccountKinds(bare));
}

class EsiSignInSim : public ::testing::Test
{
protected:
    EsiAccountsEnv sim;
};

// The whole sign-in: account and character rows from the token's character and its public
// data; the refresh token only in the owner-only file, never in the database, the log or a
// copy of the database; a second sign-in of the character renews its account.
TEST_F(EsiSignInSim, MakesTheAccountFromTheTokenAndKeepsTheTokenOutOfTheDatabase)
{
    sim.installXmlAccounts();
    const tv::sim::Character& who = sim.character(1, 1);
    const auto first = sim.signIn(who);
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_FALSE(first.renewed);
    EXPECT_EQ(first.characterID, who.characterID);

    const auto owner = sim.owner(who.characterID);
    ASSERT_TRUE(owner);
    EXPECT_TRUE(owner->Esi);
    EXPECT_EQ(owner->EVEUserID, first.eveUserID);
    EXPECT_EQ(owner->EVECharName, QString::fromStdString(who.name));
    const auto& corp = sim.world->corporations[size_t(who.corporation)];
    EXPECT_EQ(owner->EVECorpID, corp.corporationID);
    EXPECT_EQ(owner->EVECorpName, QString::fromStdString(corp.name));
    // The character left its XML account: one account per character, as a character list does.
    EXPECT_EQ(sim.env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar WHERE EVECharID = %1;").arg(who.characterID)), 1);

    const tv::api::cEsiTokenStore store(sim.data.path());
    const QByteArray token = store.Load(who.characterID);
    ASSERT_FALSE(token.isEmpty());
    EXPECT_EQ(QFileInfo(store.PathFor(who.characterID)).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());

    tv::test::TempDir copyDir;
    const QString copy = copyDir.file(QStringLiteral("copy.sqlite"));
    ASSERT_TRUE(tv::db::CreateDatabaseFile(copy));
    ASSERT_TRUE(MDIMainDBUpdateCopy(copy));
    tv::db::Connection copied;
    ASSERT_TRUE(copied.open(copy, tv::db::Connection::OpenMode::ReadOnly));
    EXPECT_EQ(copied.scalarInt(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEAPIKeys WHERE AccountKind = 1;")), 1);
    copied.close();
    sim.env.con().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
    for (const QString& file : {sim.env.db.path(), copy}) {
        EXPECT_FALSE(FileBytes(file).contains(token)) << file.toStdString();
        EXPECT_FALSE(FileBytes(file + QStringLiteral("-wal")).contains(token)) << file.toStdString();
    }
    EXPECT_FALSE(sim.env.allLogText().contains(QString::fromLatin1(token)));

    ASSERT_TRUE(cEVEAPIKey::MarkSignInNeeded(sim.env.con(), first.eveUserID, true));
    const auto again = sim.signIn(who);
    ASSERT_TRUE(again.ok) << again.error.toStdString();
    EXPECT_TRUE(again.renewed);
    EXPECT_EQ(again.eveUserID, first.eveUserID);
    EXPECT_FALSE(sim.owner(who.characterID)->SignInNeeded);
    EXPECT_EQ(sim.env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEAPIKeys WHERE AccountKind = 1;")), 1);
}

TEST_F(EsiSignInSim, FailuresSayWhatWentWrongAndStoreNothing)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    const QString base = sim.base();
    // The same simulator under another host name: the token's issuer does not match.
    const QString otherHost = QString(base).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));

    // Follows: a browser plays the page; Direct: the program follows the page's redirect itself.
    enum class Browser { Follows, Direct, CannotOpen, NeverAnswers };
    struct Case {
        const char* name;
        QString clientID;
        QString sso;
        Browser browser;
        const char* expected; // part of the failure text
    };
    const std::vector<Case> cases = {
        {"no client id", QString(), base, Browser::Follows, "No ESI client id is set"},
        {"no browser", QStringLiteral("cid"), base, Browser::CannotOpen, "No browser could be opened"},
        {"no answer in time", QStringLiteral("cid"), base, Browser::NeverAnswers, "was not completed within"},
        {"sign-in server down", QStringLiteral("cid"), dead, Browser::Direct, "did not answer"},
        {"token of another issuer", QStringLiteral("cid"), otherHost, Browser::Follows, "The sign-in was refused"},
    };
    for (const Case& c : cases) {
        cEVEApiSettings settings = *sim.env.app;
        settings.EsiClientID = c.clientID;
        settings.SsoBaseURL = c.sso;
        EsiAccountsEnv::Browser browser;
        tv::model::cEsiSignInHooks hooks;
        hooks.timeoutMs = c.browser == Browser::NeverAnswers ? 300 : 20000;
        hooks.followRedirect = c.browser == Browser::Direct;
        if (c.browser == Browser::Follows)
            hooks.openBrowser = browser.hook();
        else
            hooks.openBrowser = [&c](const QUrl&) { return c.browser == Browser::NeverAnswers; };
        const auto r = tv::model::EsiSignIn(settings, hooks);
        browser.join();
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.expected))) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(sim.env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEAPIKeys;")), 0) << c.name;
        EXPECT_TRUE(QDir(sim.data.path()).entryList({QStringLiteral("esi-*")}, QDir::Files).isEmpty()) << c.name;
    }
}

// The public routes the account's character and corporation come from.
TEST_F(EsiSignInSim, PublicCharacterData)
{
    const tv::sim::Character& who = sim.character(0, 1);
    QString error;
    const auto info = tv::model::EsiCharacterInfo(sim.base() + u'/', who.characterID, error);
    ASSERT_TRUE(info) << error.toStdString();
    EXPECT_EQ(info->name, QString::fromStdString(who.name));
    EXPECT_EQ(info->corporationName, QString::fromStdString(sim.world->corporations[size_t(who.corporation)].name));

    EXPECT_FALSE(tv::model::EsiCharacterInfo(sim.base(), 4242, error));
    EXPECT_TRUE(error.contains(QStringLiteral("HTTP 404"))) << error.toStdString();
    // The routes need no sign-in.
    for (const auto& r : sim.server->requestLog())
        EXPECT_NE(r.status, 401) << r.path;
}

} // namespace
