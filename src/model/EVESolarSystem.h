#pragma once
// A solar system of the static data (table mapSolarSystems).

#include <QString>

#include "model/StaticDataConnection.h"

namespace tv::db { class Connection; }

class cEVESolarSystem final
{
public:
    // On the application's database connection.
    cEVESolarSystem() : m_con(&tv::model::AppConnection()) {}
    explicit cEVESolarSystem(tv::db::Connection& con) : m_con(&con) {}

    int regionID = 0;
    // The name of regionID's region; empty when it is unknown.
    QString RegionName() const;
    int solarSystemID = 0;
    QString solarSystemName;

    // Loads the solar system (-1: the solarSystemID already set); false when it is unknown.
    bool Load(int id = -1);

private:
    tv::db::Connection* m_con;
};
