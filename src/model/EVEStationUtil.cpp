/*
 * Answers single-field questions about a station by loading a whole cEVEStation on the utility's
 * connection for each call, so repeated lookups of one id each run the query again.
 */
#include "model/EVEStationUtil.h"

#include "core/AppLog.h"

std::optional<cEVEStation> cEVEStationUtil::GetStationByID(int stationID)
{
    Trace("cEVEStationUtil:GetStationByID->", stationID);
    cEVEStation station(*m_con);
    if (!station.Load(stationID))
        return std::nullopt;
    return station;
}

QString cEVEStationUtil::GetStationNameByID(int stationID)
{
    Trace("cEVEStationUtil:GetStationNameByID->", stationID);
    cEVEStation station(*m_con);
    return station.Load(stationID) ? station.stationName : QString();
}

int cEVEStationUtil::GetSolarSystemIDForStationID(int stationID)
{
    Trace("cEVEStationUtil:GetSolarSystemIDForStationID->", stationID);
    cEVEStation station(*m_con);
    // -1 covers both an unknown station and a failed query; callers cannot tell the two apart.
    return station.Load(stationID) ? station.solarSystemID : -1;
}

int cEVEStationUtil::GetRegionIDForStationID(int stationID)
{
    Trace("cEVEStationUtil:GetRegionIDForStationID->", stationID);
    cEVEStation station(*m_con);
    return station.Load(stationID) ? station.regionID : -1;
}
