#pragma once
// Stores the demonstration's accounts in the database, with their characters as the API
// lists them, so that a demo start needs no typing. Accounts already stored are kept.

#include <QList>
#include <QString>

// One account of the demonstration back end: a character key and a corporation key.
struct cDemoAccount {
    QString Name;
    qint64 KeyIDChar = 0;
    QString VCodeChar;
    qint64 KeyIDCorp = 0;
    QString VCodeCorp;
};

void InstallDemoAccounts(const QList<cDemoAccount>& accounts);

// Signs the demonstration's ESI character in against the simulator at baseUrl (its sign-in page
// answers at once, so no browser is needed) and stores or renews its account. The simulator
// forgets its sign-ins when it ends, so every demo start signs in afresh. The program's ESI
// settings are the caller's to point at the simulator. False with the reason.
bool InstallDemoEsiAccount(const QString& baseUrl, QString* error = nullptr);
