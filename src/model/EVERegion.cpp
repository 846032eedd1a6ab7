/*
 * Reads regions from the mapRegions table on the object's connection. Load fills one object by its
 * id, and GetRegions builds one object per row; both trim the name and pass the statement to
 * FinishQuery before returning.
 */
#include "model/EVERegion.h"

#include "core/AppLog.h"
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
    // Only the first row is read. When no region matches, every field except regionID keeps its
    // old value, and the result is false even when FinishQuery succeeds.
    const bool found = st.step();
    if (found) {
        regionID = st.integer(0);
        regionName = tv::model::TrimBlanks(st.text(1));
        factionID = st.integer(2); // NULL reads as 0
    }
    return tv::model::FinishQuery(*m_con, st, tag) && found;
}

QList<cEVERegion> cEVERegion::GetRegions(tv::db::Connection& con)
{
    static constexpr const char* tag = "cEVERegion:GetRegions->";
    Trace(tag);
    tv::db::Statement& st = con.cached(
        QStringLiteral("SELECT DISTINCT regionID, regionName, factionID FROM mapRegions ORDER BY regionName;"));
    QList<cEVERegion> out;
    while (st.step()) {
        cEVERegion r(con);
        r.regionID = st.integer(0);
        r.regionName = tv::model::TrimBlanks(st.text(1));
        r.factionID = st.integer(2);
        out.append(r);
    }
    // A failure found after the loop discards the rows already read, so a caller gets either the
    // full list or an empty one.
    if (!tv::model::FinishQuery(con, st, tag))
        return {};
    return out;
}
