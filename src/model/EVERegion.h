#pragma once
// A region of the static data (table mapRegions).

#include <QList>
#include <QString>

#include "model/StaticDataConnection.h"

namespace tv::db { class Connection; }

class cEVERegion final
{
public:
    // On the application's database connection.
    cEVERegion() : m_con(&tv::model::AppConnection()) {}
    explicit cEVERegion(tv::db::Connection& con) : m_con(&con) {}

    int regionID = 0;
    QString regionName;
    int factionID = 0; // 0 for regions without a faction

    // Loads the region (-1: the regionID already set); false when it is unknown.
    bool Load(int id = -1);

    // Every region, ordered by name (selection lists); empty on a database error.
    static QList<cEVERegion> GetRegions(tv::db::Connection& con);
    static QList<cEVERegion> GetRegions() { return GetRegions(tv::model::AppConnection()); }

private:
    tv::db::Connection* m_con;
};
