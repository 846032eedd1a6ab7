#pragma once
// Lookups of stations by id, each through one station load. Unknown stations give an empty
// name and -1 for solar system and region.

#include "model/EVEStation.h"

#include <QString>
#include <optional>

#include "model/StaticDataConnection.h"

namespace tv::db { class Connection; }

class cEVEStationUtil final
{
public:
    // On the application's database connection.
    cEVEStationUtil() : m_con(&tv::model::AppConnection()) {}
    explicit cEVEStationUtil(tv::db::Connection& con) : m_con(&con) {}

    std::optional<cEVEStation> GetStationByID(int stationID);
    QString GetStationNameByID(int stationID);
    int GetSolarSystemIDForStationID(int stationID);
    int GetRegionIDForStationID(int stationID);

private:
    tv::db::Connection* m_con;
};
