#pragma once
// The top lists of the wallet statistics window: for one kind of key (clients, items, item
// groups, regions, solar systems, stations) the N largest by traded value of all trades,
// of the purchases and of the sales, each with its name and the sum of its list.

#include "db/Database.h"
#include "db/Money.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace tv::model {

// The kinds, with the codes the type combo carries.
enum class WalletStatKind { People = 0, Items = 1, Regions = 2, SolarSystems = 3, ItemGroups = 4, Stations = 5 };

struct cWalletStatEntry {
    qint64 key = 0;
    QString name;
    Money total;
};

struct cWalletStatTop {
    std::vector<cWalletStatEntry> all, buys, sells;
    Money sumAll, sumBuys, sumSells;
};

// The condition of the chosen period: scope and the stored (UTC) times of the local date
// range from..to (both inclusive, to the second).
QString WalletStatPeriodCondition(const QString& scope, const QDateTime& localFrom, const QDateTime& localTo);

// The three lists (all -1, buys 2, sells 1) for the kind under the condition; ignored
// transactions do not count. n below 1 gives empty lists.
cWalletStatTop WalletStatisticTop(tv::db::Connection* con, WalletStatKind kind, int n, const QString& condition);

} // namespace tv::model
