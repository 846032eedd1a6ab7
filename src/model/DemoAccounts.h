#pragma once
// Stores the demonstration's accounts in the database, with their characters as the API
// lists them, so that a demo start needs no typing. Accounts already stored are kept.

#include <QList>

struct cDemoAccount;

void InstallDemoAccounts(const QList<cDemoAccount>& accounts);
