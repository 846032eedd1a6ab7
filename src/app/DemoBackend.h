#pragma once
// The demonstration back end: the API simulator started as a child process on a free
// loopback port, whose printed accounts and keys the demo configuration uses. It is
// stopped with the program.

#include "model/DemoAccounts.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <memory>

class cDemoBackend final
{
public:
    ~cDemoBackend();
    // The simulator program beside this one (or in the build tree); empty when not found.
    static QString FindSimulator();
    // Starts the simulator and reads its base address and accounts; false with a reason.
    bool Start(const QString& program, QString* error = nullptr);
    void Stop();
    bool IsRunning() const;
    QString BaseUrl() const { return m_baseUrl; }
    const QList<cDemoAccount>& Accounts() const { return m_accounts; }

    // Reads the simulator's "--demo" text (public for tests).
    static bool ParseDemoText(const QString& text, QString& baseUrl, QList<cDemoAccount>& accounts);

private:
    std::unique_ptr<QProcess> m_process;
    QString m_baseUrl;
    QList<cDemoAccount> m_accounts;
};
