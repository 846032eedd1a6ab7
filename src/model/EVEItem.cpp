/*
 * Loads one item type's row from invTypes into a cEVEItem, one column per query. Load runs
 * LoadDetail once for each of the four columns. LoadDetail picks that column's fixed statement,
 * binds typeID, steps once and copies the value into the matching field. Statements come from the
 * connection's statement cache, so each is prepared once per connection. ItemNameByID is a Load
 * followed by reading typeName.
 */
#include "model/EVEItem.h"

#include "core/AppLog.h"
#include "model/StaticDataCommon.h"

#include <cstring>

using tv::model::FinishQuery;
using tv::model::TrimBlanks;

namespace {

// The four statements differ only in the column; each is prepared once per connection.
const QString& DetailSql(const char* column)
{
    static const QString description = QStringLiteral("SELECT description FROM invTypes WHERE typeID = ?;");
    static const QString groupID = QStringLiteral("SELECT groupID FROM invTypes WHERE typeID = ?;");
    static const QString marketGroupID = QStringLiteral("SELECT marketGroupID FROM invTypes WHERE typeID = ?;");
    static const QString typeName = QStringLiteral("SELECT typeName FROM invTypes WHERE typeID = ?;");
    // Static, so the returned reference stays valid after the call; an unknown column gets this
    // empty text, which LoadDetail reports as an error.
    static const QString none;
    if (std::strcmp(column, "description") == 0)
        return description;
    if (std::strcmp(column, "groupID") == 0)
        return groupID;
    if (std::strcmp(column, "marketGroupID") == 0)
        return marketGroupID;
    if (std::strcmp(column, "typeName") == 0)
        return typeName;
    return none;
}

} // namespace

bool cEVEItem::Load(int id)
{
    Trace("cEVEItem:Load->", id);
    // Only -1 keeps the current typeID; any other value, 0 included, replaces it.
    if (id != -1)
        typeID = id;
    // Every detail is tried, as each one reports its own failure.
    bool ok = LoadDetail("description");
    // LoadDetail stands left of && so short-circuiting never skips a column after an earlier
    // failure.
    ok = LoadDetail("groupID") && ok;
    ok = LoadDetail("marketGroupID") && ok;
    ok = LoadDetail("typeName") && ok;
    return ok;
}

bool cEVEItem::LoadDetail(const char* column)
{
    static constexpr const char* tag = "cEVEItem:LoadDetail->";
    Trace(tag, QString::fromLatin1(column));
    const QString& sql = DetailSql(column);
    if (sql.isEmpty()) {
        LogError(tag, 5, QStringLiteral("cEVEItem"), QStringLiteral("Unknown column %1").arg(QString::fromLatin1(column)));
        return false;
    }
    tv::db::Statement& st = m_con->cached(sql);
    st.bind(1, typeID);
    const bool found = st.step();
    if (found && !st.isNull(0)) {
        // One letter is enough because the four names DetailSql accepts all start with different
        // letters.
        switch (column[0]) {
        case 'd': description = TrimBlanks(st.text(0)); break;
        case 'g': groupID = st.integer(0); break;
        case 'm': marketGroupID = st.integer(0); break;
        case 't': typeName = TrimBlanks(st.text(0)); break;
        }
    } else if (found && column[0] != 'm') {
        // A NULL text reads as empty; a NULL group as 0.
        if (column[0] == 'd')
            description.clear();
        else if (column[0] == 't')
            typeName.clear();
        else
            groupID = 0;
    }
    // FinishQuery runs even when no row was found, so the statement is always finished; the result
    // is false for a missing row or a reported error.
    return FinishQuery(*m_con, st, tag) && found;
}

QString cEVEItem::ItemNameByID(int id)
{
    // A failure of any column gives an empty name, even when typeName still holds a value from an
    // earlier load.
    return Load(id) ? typeName : QString();
}
