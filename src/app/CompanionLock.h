#pragma once
// The named lock "Tallyvane" held by the companion downloader (tallyvane-fetch) while it
// runs. The desktop program only tests for it and never takes it.

#include <QLockFile>
#include <QString>
#include <memory>

class cCompanionLock final
{
public:
    // The lock file shared by every process of the same user.
    static QString LockPath();
    // True while a live process holds the lock.
    static bool IsHeld();

    // Takes the lock; false when another live process holds it.
    bool Acquire();
    void Release();
    ~cCompanionLock() { Release(); }

private:
    std::unique_ptr<QLockFile> m_lock;
};

// True while the companion downloader runs.
inline bool CompanionDownloaderRunning()
{
    return cCompanionLock::IsHeld();
}
