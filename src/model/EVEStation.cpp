/*
 * Loads one station from staStations by id, copying its name, region and solar system into the
 * object's fields.
 */
#include "model/EVEStation.h"

#include "core/AppLog.h"
#include "model/StaticDataCommon.h"

bool cEVEStation::Load(int id)
{
    static constexpr const char* tag = "cEVEStation:Load->";
    Trace(tag, id);
    if (id != -1)
        stationID = id;
    tv::db::Statement& st = m_con->cached(QStringLiteral(
        "SELECT stationID, stationName, regionID, solarSystemID FROM staStations WHERE stationID = ?;"));
    st.bind(1, stationID);
    const bool found = st.step();
    if (found) {
        // When no row matches, the fields keep their old values and the result is false.
        stationID = st.integer(0);
        stationName = tv::model::TrimBlanks(st.text(1));
        regionID = st.integer(2);
        solarSystemID = st.integer(3);
    }
    return tv::model::FinishQuery(*m_con, st, tag) && found;
}
