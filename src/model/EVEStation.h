#pragma once
// One station of the static data (table staStations; player outposts are stored there too).

#include <QString>

#include "model/StaticDataConnection.h"

namespace tv::db { class Connection; }

class cEVEStation final
{
public:
    // On the application's database connection.
    cEVEStation() : m_con(&tv::model::AppConnection()) {}
    explicit cEVEStation(tv::db::Connection& con) : m_con(&con) {}

    int stationID = 0;
    QString stationName;
    int regionID = 0;
    int solarSystemID = 0;

    // Loads the station (-1: the stationID already set); false when it is unknown.
    bool Load(int id = -1);

private:
    tv::db::Connection* m_con;
};
