#pragma once
// The retrieval lock of one database file: a lock file beside the database, held by
// tallyvane-fetch for its whole run and by the desktop program while it retrieves data, so
// that two retrievals never write into the same database at once. The desktop program
// also tests for it to disable its retrieval command while the companion downloader runs.
// A lock left behind by a process that died does not count.

#include <QString>

class cCompanionLock final
{
public:
    cCompanionLock() = default;
    cCompanionLock(const cCompanionLock&) = delete;
    cCompanionLock& operator=(const cCompanionLock&) = delete;
    ~cCompanionLock() { Release(); }

    // The lock file of a database: the database's path followed by ".lock".
    static QString LockPathFor(const QString& databasePath);
    // True while another live process holds the lock of the database (locks this process
    // holds through cCompanionLock do not count).
    static bool IsHeld(const QString& databasePath);
    // "tallyvane-fetch (process 1234)" for the process holding the lock; empty when none.
    static QString Holder(const QString& databasePath);

    // Takes the lock of the database; false when another live process holds it. Within one
    // process the lock may be taken again (a retrieval inside tallyvane-fetch's run).
    bool Acquire(const QString& databasePath);
    void Release();
    bool IsAcquired() const { return !m_path.isEmpty(); }

private:
    QString m_path;
};
