#pragma once
// A test environment like the program's: a fresh database, the global log writing into it,
// a scripted user interface and an application object on the same database file, installed
// as gobjApp (whose settings and connection the lower layers read). ShutDown() releases the
// application object as the program's end does, which writes the configuration file.

#include "core/IniFile.h"
#include "db/Database.h"
#include "db/LogTable.h"
#include "model/Application.h"
#include "model/DefaultSelection.h"
#include "model/EVEAPIKey.h"
#include "model/EVEChar.h"
#include "support/ScriptedUi.h"
#include "support/TestSupport.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace tv::test {

class AppEnv
{
public:
    // Which connection the global log writes through.
    enum class LogConnection { App, TestDatabase };
    // Whether the application starts with an (empty) current account and character and the
    // program's default-account selection, as after the program's start-up.
    enum class CurrentAccount { None, Empty };

    explicit AppEnv(LogConnection logConnection = LogConnection::App, CurrentAccount current = CurrentAccount::None)
        : m_logThroughApp(logConnection == LogConnection::App)
        , m_withSelector(current == CurrentAccount::Empty)
    {
        app = std::make_unique<cApplication>(nullptr);
        app->SetIniFile(iniPath());
        app->ConnectionString = cApplication::ConnectionStringFor(db.path());
        EXPECT_EQ(app->DBInit(), 0);
        // The log writes through the same connection, as in the program, so entries written
        // inside a transaction do not wait for it.
        if (m_logThroughApp)
            tv::db::SetLogDatabase(db.log(), app->DBCon(), db.path());
        if (m_withSelector) {
            app->CurrentAPIKey = std::make_unique<cEVEAPIKey>();
            app->CurrentChar = std::make_unique<cEVEChar>();
            cApplication::SetDefaultSelector(&tv::model::SelectDefaultAccountAndChar);
        }
        app->TimeOutsEVEApi = cWebTimeOuts{0, 2000, 5000, 20000}; // generous: the test machine may be busy
        m_previous = gobjApp;
        gobjApp = app.get();
    }
    ~AppEnv()
    {
        ShutDown();
        if (m_withSelector)
            cApplication::SetDefaultSelector(nullptr);
    }
    AppEnv(const AppEnv&) = delete;
    AppEnv& operator=(const AppEnv&) = delete;

    // Releases the application object (closing the database and writing the settings).
    void ShutDown()
    {
        if (!app)
            return;
        if (m_logThroughApp)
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

    TestDatabase db;
    ScriptedUi ui;

private:
    TempDir m_dir;
    bool m_logThroughApp = true;
    bool m_withSelector = false;
    cApplication* m_previous = nullptr;

public:
    std::unique_ptr<cApplication> app;
};

} // namespace tv::test
