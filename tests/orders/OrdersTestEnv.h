#pragma once
// The order and asset tests' environment: a fresh database with the static-data fixture, the
// global log writing into it, a scripted user interface and an application object on the
// same file, installed as gobjApp (the importers and the XML cache use its connection).

#include "app/Application.h"
#include "db/Database.h"
#include "model/WalletOwner.h"
#include "support/ScriptedUi.h"
#include "support/TestSupport.h"

#include <QString>
#include <gtest/gtest.h>

namespace tv::test {

class OrdersEnv
{
public:
    OrdersEnv()
        : app(nullptr)
    {
        app.SetIniFile(m_dir.file(QStringLiteral("Tallyvane.ini")));
        app.ConnectionString = cApplication::ConnectionStringFor(db.path());
        EXPECT_EQ(app.DBInit(), 0);
        db.log().SetDbTarget({app.DBCon(), db.path()});
        m_previous = gobjApp;
        gobjApp = &app;
        app.TimeOutsEVEApi = cWebTimeOuts{0, 2000, 5000, 20000}; // generous: the test machine may be busy
    }
    ~OrdersEnv()
    {
        db.log().SetDbTarget({&db.con(), db.path()});
        gobjApp = m_previous;
    }

    tv::db::Connection& con() { return *app.DBCon(); }
    qint64 count(const QString& sql) { return con().scalarInt(sql).value_or(-1); }
    bool exec(const QString& sql) { return con().exec(sql); }

    TestDatabase db;
    ScriptedUi ui;
    cApplication app;

private:
    TempDir m_dir;
    cApplication* m_previous = nullptr;
};

inline QString OrdersFixturePath(const QString& name)
{
    return QStringLiteral(ORDERS_FIXTURES_DIR "/") + name;
}

inline QString OrdersFixture(const QString& name)
{
    return ReadTextFile(OrdersFixturePath(name));
}

// The owner of the sample pages (character 150208955 of account 3).
inline cWalletOwner SampleOwner()
{
    cWalletOwner o;
    o.EVEUserID = 3;
    o.KeyIDChar = 1001;
    o.VCodeChar = QStringLiteral("charcode");
    o.KeyIDCorp = 1002;
    o.VCodeCorp = QStringLiteral("corpcode");
    o.EVECharID = 150208955;
    o.EVECharName = QStringLiteral("Sample Pilot");
    o.EVECorpID = 150212025;
    o.EVECorpName = QStringLiteral("Sample Corp");
    return o;
}

} // namespace tv::test
