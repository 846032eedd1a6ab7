#pragma once
// Shared set-up of the wallet tests: a fresh database with static data, an application
// object (for the settings the importers read) and a scripted user interface.

#include "model/Application.h"
#include "model/WalletOwner.h"
#include "support/ScriptedUi.h"
#include "support/TestSupport.h"

#include <QFile>
#include <memory>

namespace tv::test {

inline QString WalletFixture(const QString& name)
{
    return QStringLiteral(TV_WALLET_FIXTURES "/") + name;
}

inline QString ReadWalletFixture(const QString& name)
{
    QFile f(WalletFixture(name));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

struct WalletEnv {
    TestDatabase db;
    TempDir dir;
    ScriptedUi ui;
    std::unique_ptr<cApplication> app;
    cWalletOwner owner;

    WalletEnv()
    {
        app = std::make_unique<cApplication>(nullptr);
        app->SetIniFile(dir.file(QStringLiteral("Tallyvane.ini")));
        gobjApp = app.get();
        owner.EVEUserID = 10;
        owner.KeyIDChar = 4711;
        owner.VCodeChar = QStringLiteral("ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789");
        owner.KeyIDCorp = 4712;
        owner.VCodeCorp = QStringLiteral("FEDCBA9876543210fedcba9876543210FEDCBA9876543210fedcba9876543210");
        owner.EVECharID = 255;
        owner.EVECharName = QStringLiteral("Test Pilot");
        owner.EVECorpID = 98000001;
        owner.EVECorpName = QStringLiteral("Test Corp");
    }
    ~WalletEnv()
    {
        gobjApp = nullptr;
        app.reset();
    }
    tv::db::Connection& con() { return db.con(); }
    qint64 scalar(const QString& sql) { return con().scalarInt(sql).value_or(-999); }
};

} // namespace tv::test
