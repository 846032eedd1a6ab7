#pragma once
// A test environment like the program's: a fresh database, the global log writing into it,
// a scripted user interface and an application object on the same database file, installed
// as gobjApp (the record classes and the XML cache use its connection).

#include "model/Application.h"
#include "db/LogTable.h"
#include "db/Database.h"
#include "support/ScriptedUi.h"
#include "support/TestSupport.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace tv::test {

class AppEnv
{
public:
    // Which connection the global log writes through.
    enum class LogConnection { App, TestDatabase };

    explicit AppEnv(LogConnection logConnection = LogConnection::App)
        : app(nullptr)
        , m_logThroughApp(logConnection == LogConnection::App)
    {
        app.SetIniFile(m_dir.file(QStringLiteral("Tallyvane.ini")));
        app.ConnectionString = cApplication::ConnectionStringFor(db.path());
        EXPECT_EQ(app.DBInit(), 0);
        // The log writes through the same connection, as in the program, so entries written
        // inside a transaction do not wait for it.
        if (m_logThroughApp)
            tv::db::SetLogDatabase(db.log(), app.DBCon(), db.path());
        m_previous = gobjApp;
        gobjApp = &app;
        app.TimeOutsEVEApi = cWebTimeOuts{0, 2000, 5000, 20000}; // generous: the test machine may be busy
    }
    ~AppEnv()
    {
        if (m_logThroughApp)
            tv::db::SetLogDatabase(db.log(), &db.con(), db.path());
        gobjApp = m_previous;
    }
    AppEnv(const AppEnv&) = delete;
    AppEnv& operator=(const AppEnv&) = delete;

    tv::db::Connection& con() { return *app.DBCon(); }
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
    cApplication app;

private:
    TempDir m_dir;
    bool m_logThroughApp = true;
    cApplication* m_previous = nullptr;
};

} // namespace tv::test
