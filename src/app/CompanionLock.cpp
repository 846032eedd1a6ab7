/*
 * Finds and probes the per-user lock file of the companion downloader, in the runtime directory or
 * else the temp directory. IsHeld only reads the lock's owner, while Acquire and Release hold the
 * lock through a QLockFile.
 */
#include "app/CompanionLock.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <unistd.h>

QString cCompanionLock::LockPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/Tallyvane.lock");
}

bool cCompanionLock::IsHeld()
{
    const QString path = LockPath();
    if (!QFileInfo::exists(path))
        return false;
    QLockFile probe(path);
    qint64 pid = 0;
    QString host, app;
    // Without readable owner information there is no holder. Signal 0 only tests that the owner
    // process exists, and EPERM means it exists under another user.
    if (!probe.getLockInfo(&pid, &host, &app) || pid <= 0)
        return false;
    // A lock left behind by a crashed process does not count.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool cCompanionLock::Acquire()
{
    if (m_lock && m_lock->isLocked())
        return true;
    m_lock = std::make_unique<QLockFile>(LockPath());
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(200))
        return true;
    m_lock.reset();
    return false;
}

void cCompanionLock::Release()
{
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}
