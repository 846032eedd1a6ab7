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
