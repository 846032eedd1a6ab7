/*
 * Shares one process-wide table of open lock files keyed by lock path, so several cCompanionLock
 * objects in one process hold a single QLockFile between them and keep a count of holders. Acquire
 * creates and locks the file for the first holder and only raises the count for later ones;
 * Release lowers the count and unlocks and drops the entry at zero. IsHeld and Holder never take
 * the lock: they read the pid recorded in the lock file and test whether that process still lives.
 * Acquire releases whatever the object held before.
 */
#include "core/CompanionLock.h"

#include <QFile>
#include <QFileInfo>
#include <map>
#include <QLockFile>
#include <cerrno>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

// The locks this process holds, with the number of holders of each.
struct HeldLock {
    std::unique_ptr<QLockFile> file;
    int holders = 0;
};

// A function-local static, so the table is built on first use.
std::map<QString, HeldLock>& heldLocks()
{
    static std::map<QString, HeldLock> locks;
    return locks;
}

bool processAlive(qint64 pid)
{
    // Signal 0 sends nothing and only tests the pid; EPERM means the process exists but belongs to
    // another user. The pid > 0 test keeps kill away from 0 and negative values, which address
    // process groups.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The live holder's pid and program name; pid 0 when nobody holds the lock.
qint64 liveHolder(const QString& lockPath, QString* program)
{
    if (!QFileInfo::exists(lockPath))
        return 0;
    // A second QLockFile on the same path only reads the holder's recorded info, without locking.
    QLockFile probe(lockPath);
    qint64 pid = 0;
    QString host, app;
    if (!probe.getLockInfo(&pid, &host, &app) || !processAlive(pid))
        return 0;
    if (program) {
        // The kernel's name for the running process; when /proc cannot be read, the application
        // name stored in the lock file is used instead.
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        *program = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : app;
    }
    return pid;
}

} // namespace

QString cCompanionLock::LockPathFor(const QString& databasePath)
{
    const QFileInfo fi(databasePath);
    const QString canonical = fi.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist yet, so a database not yet created
    // still maps to a lock path, e.g. "/srv/data/x.db" gives "/srv/data/x.db.lock".
    return (canonical.isEmpty() ? fi.absoluteFilePath() : canonical) + QStringLiteral(".lock");
}

bool cCompanionLock::IsHeld(const QString& databasePath)
{
    if (databasePath.isEmpty())
        return false;
    const QString path = LockPathFor(databasePath);
    // A lock this process holds never counts, whatever the file on disk says.
    if (heldLocks().count(path) > 0)
        return false;
    return liveHolder(path, nullptr) != 0;
}

QString cCompanionLock::Holder(const QString& databasePath)
{
    QString program;
    const qint64 pid = liveHolder(LockPathFor(databasePath), &program);
    if (pid == 0)
        return QString();
    return QStringLiteral("%1 (process %2)").arg(program.isEmpty() ? QStringLiteral("another program") : program).arg(pid);
}

bool cCompanionLock::Acquire(const QString& databasePath)
{
    // Dropping the previous hold first keeps one object from being counted twice.
    Release();
    const QString path = LockPathFor(databasePath);
    HeldLock& held = heldLocks()[path];
    if (held.holders == 0) {
        held.file = std::make_unique<QLockFile>(path);
        // A stale time of 0 keeps a long run's lock from being taken over because of its age.
        held.file->setStaleLockTime(0);
        // Waits up to 200 ms. On failure, the entry that operator[] just created is erased, so the
        // table never keeps an entry with no file.
        if (!held.file->tryLock(200)) {
            heldLocks().erase(path);
            return false;
        }
    }
    ++held.holders;
    m_path = path;
    return true;
}

void cCompanionLock::Release()
{
    if (m_path.isEmpty())
        return;
    auto it = heldLocks().find(m_path);
    // The last holder unlocks and removes the entry, so the next Acquire creates a fresh
    // QLockFile.
    if (it != heldLocks().end() && --it->second.holders <= 0) {
        it->second.file->unlock();
        heldLocks().erase(it);
    }
    m_path.clear();
}
