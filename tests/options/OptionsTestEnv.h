#pragma once
// The options-dialog tests' environment: a fresh database with the static-data fixture, the
// global log writing into it, a scripted user interface, and an application object on the
// same database file installed as gobjApp. ShutDown() releases the application object as the
// program's end does, which writes the configuration file.

#include "model/Application.h"
#include "db/LogTable.h"
#include "core/IniFile.h"
#include "db/Database.h"
#include "model/DefaultSelection.h"
#include "model/EVEAPIKey.h"
#include "model/EVEChar.h"
#include "support/ScriptedUi.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace tv::test {

class OptionsEnv
{
public:
    OptionsEnv()
    {
        app = std::make_unique<cApplication>(nullptr);
        app->SetIniFile(iniPath());
        app->ConnectionString = cApplication::ConnectionStringFor(db.path());
        EXPECT_EQ(app->DBInit(), 0);
        // The log writes through the same connection, as in the program.
        tv::db::SetLogDatabase(db.log(), app->DBCon(), db.path());
        app->CurrentAPIKey = std::make_unique<cEVEAPIKey>();
        app->CurrentChar = std::make_unique<cEVEChar>();
        app->TimeOutsEVEApi = cWebTimeOuts{0, 2000, 5000, 20000}; // generous: the test machine may be busy
        m_previous = gobjApp;
        gobjApp = app.get();
        cApplication::SetDefaultSelector(&tv::model::SelectDefaultAccountAndChar);
    }
    ~OptionsEnv()
    {
        ShutDown();
        cApplication::SetDefaultSelector(nullptr);
    }
    // Releases the application object (closing the database and writing the settings).
    void ShutDown()
    {
        if (!app)
            return;
        tv::db::SetLogDatabase(db.log(), &db.con(), db.path());
        app.reset();
        gobjApp = m_previous;
    }
    QString iniPath() const { return m_dir.file(QStringLiteral("Tallyvane.ini")); }
    cIniFile ini() const
    {
        cIniFile f;
        f.Load(iniPath());
        return f;
    }

    tv::db::Connection& con() { return app ? *app->DBCon() : db.con(); }
    qint64 count(const QString& sql) { return con().scalarInt(sql).value_or(-1); }
    bool exec(const QString& sql) { return con().exec(sql); }
    QString allLogText()
    {
        QStringList out;
        tv::db::Statement s = con().prepare(QStringLiteral("SELECT LogMsg FROM tApplicationLog ORDER BY ID;"));
        while (s.step())
            out.append(s.text(0));
        return out.join(u'\n');
    }
    // A stored account; isDefault makes it the current account too.
    cEVEAPIKey addAccount(const QString& name, bool isDefault = false, int keyIDChar = 100, const QString& vCode = QStringLiteral("vcodechar"))
    {
        cEVEAPIKey k;
        k.AccountName = name;
        k.KeyIDChar = keyIDChar;
        k.VCodeChar = vCode;
        k.SetDefaultAccount(isDefault ? 1 : 0);
        EXPECT_TRUE(k.Save(true));
        if (isDefault) {
            EXPECT_TRUE(app->DefaultInit());
        }
        return k;
    }
    cEVEChar addChar(const cEVEAPIKey& k, int eveCharID, const QString& name, const QString& corp, bool isDefault = false,
                     bool isVirtual = false)
    {
        cEVEChar c;
        c.EVEUserID = k.EVEUserID;
        c.EVECharID = isVirtual ? 0 : eveCharID;
        c.EVECharName = name;
        c.EVECorpName = corp;
        c.EVECorpID = 5000 + eveCharID;
        c.IsVirtual = isVirtual ? 1 : 0;
        c.SetDefaultChar(isDefault ? 1 : 0);
        EXPECT_TRUE(c.Save(true));
        return c;
    }

    TestDatabase db;
    ScriptedUi ui;

private:
    TempDir m_dir;
    cApplication* m_previous = nullptr;

public:
    std::unique_ptr<cApplication> app;
};

// With TV_SCREENSHOT_DIR set, saves the widget as <name>.png there (for looking at layouts).
inline void Screenshot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("TV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w.grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

} // namespace tv::test
