/*
 * Reads solar systems from mapSolarSystems on the object's connection, and resolves a system's
 * region name through a cEVERegion on that same connection.
 */
#include "model/EVESolarSystem.h"

#include "core/AppLog.h"
#include "model/EVERegion.h"
#include "model/StaticDataCommon.h"

QString cEVESolarSystem::RegionName() const
{
    cEVERegion region(*m_con);
    // Each call runs a new region query; a regionID with no row gives an empty string.
    return region.Load(regionID) ? region.regionName : QString();
}

bool cEVESolarSystem::Load(int id)
{
    static constexpr const char* tag = "cEVESolarSystem:Load->";
    Trace(tag, id);
    if (id != -1)
        solarSystemID = id;
    tv::db::Statement& st = m_con->cached(
        QStringLiteral("SELECT regionID, solarSystemName FROM mapSolarSystems WHERE solarSystemID = ?;"));
    st.bind(1, solarSystemID);
    const bool found = st.step();
    if (found) {
        regionID = st.integer(0);
        solarSystemName = tv::model::TrimBlanks(st.text(1));
    }
    return tv::model::FinishQuery(*m_con, st, tag) && found;
}
