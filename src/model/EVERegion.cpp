#include "model/EVERegion.h"

#include "app/AppLog.h"
#include "model/StaticDataCommon.h"

bool cEVERegion::Load(int id)
{
    static constexpr const char* tag = "cEVERegion:Load->";
    Trace(tag, id);
    if (id != -1)
        regionID = id;
    tv::db::Statement& st =
        m_con->cached(QStringLiteral("SELECT regionID, regionName, factionID FROM mapRegions WHERE regionID = ?;"));
    st.bind(1, regionID);
    const bool found = st.step();
    if (found) {
        regionID = st.integer(0);
        regionName = tv::model::TrimBlanks(st.text(1));
        factionID = st.integer(2); // NULL reads as 0
    }
    return tv::model::FinishQuery(*m_con, st, tag) && found;
}
