#pragma once
// Shared helpers for the tests: a temporary folder, a fresh database with the full layout
// and the static-data fixture, and the global log pointed at it.

#include "core/AppLog.h"
#include "db/Database.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace tv::test {

// Path of a file under tests/fixtures.
QString FixturePath(const QString& relative);
// Path of a recorded EVE API page under tests/fixtures/eveapi-samples.
QString SampleApiPage(const QString& relative);
QString ReadTextFile(const QString& path);
bool WriteTextFile(const QString& path, const QString& text);

// While it lives, file permissions hold for this thread even when the tests run as root
// (the capabilities that override them are lowered, and raised again afterwards), so a
// read-only file cannot be written.
class FilePermissionsHold
{
public:
    FilePermissionsHold();
    ~FilePermissionsHold();
    FilePermissionsHold(const FilePermissionsHold&) = delete;
    FilePermissionsHold& operator=(const FilePermissionsHold&) = delete;

private:
    bool m_lowered = false;
};
// For a child process (QProcess::setChildProcessModifier): file permissions hold for the
// program it starts, even as root.
void HoldFilePermissionsInChild();

// A temporary folder that is removed with the object.
class TempDir
{
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// While it lives, TZ names a zone whose clocks went from 00:00 straight to 01:00 on the local
// day daysAgo days before today (so that day has no midnight), and in which it is about
// midday now; the run's zone comes back afterwards.
class ZoneWithoutMidnight
{
public:
    explicit ZoneWithoutMidnight(int daysAgo = 0);
    ~ZoneWithoutMidnight();
    ZoneWithoutMidnight(const ZoneWithoutMidnight&) = delete;
    ZoneWithoutMidnight& operator=(const ZoneWithoutMidnight&) = delete;
    // The local day without a midnight.
    QDate Day() const { return m_day; }

private:
    QByteArray m_old;
    bool m_had;
    QDate m_day;
};

// A new database file in a temporary folder with the full layout, optionally loaded with
// tests/fixtures/static-data.sql; installs a global log (trace off) writing into it.
class TestDatabase
{
public:
    explicit TestDatabase(bool withStaticData = true);
    ~TestDatabase();
    tv::db::Connection& con() { return m_con; }
    QString path() const { return m_path; }
    cAppLog& log() { return *m_log; }

private:
    TempDir m_dir;
    QString m_path;
    tv::db::Connection m_con;
    std::unique_ptr<cAppLog> m_log;
    cAppLog* m_previousLog = nullptr;
};

} // namespace tv::test
