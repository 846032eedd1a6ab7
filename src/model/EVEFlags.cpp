/*
 * Reads one invFlags row by flagID through a cached statement; the getters return one column, or
 * empty text when nothing matches.
 */
#include "model/EVEFlags.h"

#include "core/AppLog.h"
#include "model/StaticDataCommon.h"

bool cEVEFlags::Load(int id)
{
    static constexpr const char* tag = "cEVEFlags:Load->";
    Trace(tag, id);
    // flagID keeps the requested id even when no row matches.
    if (id != -1)
        flagID = id;
    tv::db::Statement& st =
        m_con->cached(QStringLiteral("SELECT flagID, flagName, flagText FROM invFlags WHERE flagID = ?;"));
    st.bind(1, flagID);
    const bool found = st.step();
    if (found) {
        flagID = st.integer(0);
        flagName = st.text(1);
        flagText = st.text(2);
    }
    // False on no match or a failed finish.
    return tv::model::FinishQuery(*m_con, st, tag) && found;
}

QString cEVEFlags::GetFlagNameByID(int id)
{
    return Load(id) ? flagName : QString();
}

QString cEVEFlags::GetFlagTextByID(int id)
{
    return Load(id) ? flagText : QString();
}
