/*
 * Answers single-value questions about item types and groups from invTypes and invGroups, over the
 * connection given at construction. Most methods bind one id to a cached statement, step once and
 * pass the statement to FinishQuery; a query error turns the answer into that method's not-found
 * value. GetItemByID and ItemExistByID go through cEVEItem::Load, so they need all four item
 * columns to load. GetItemByName first turns the name into a typeID and then loads that type the
 * same way.
 */
#include "model/EVEItemUtil.h"

#include "core/AppLog.h"
#include "model/StaticDataCommon.h"

using tv::model::FinishQuery;
using tv::model::TrimBlanks;

std::optional<cEVEItem> cEVEItemUtil::GetItemByID(int typeID)
{
    Trace("cEVEItemUtil:GetItemByID->", typeID);
    // The item is built on the same connection, so its statements share this connection's cache.
    cEVEItem item(*m_con);
    if (!item.Load(typeID))
        return std::nullopt;
    return item;
}

QString cEVEItemUtil::GetItemNameByID(int typeID)
{
    static constexpr const char* tag = "cEVEItemUtil:GetItemNameByID->";
    Trace(tag, typeID);
    tv::db::Statement& st = m_con->cached(QStringLiteral("SELECT typeName FROM invTypes WHERE typeID = ?;"));
    st.bind(1, typeID);
    QString name;
    // With no row the name stays empty, so an unknown type and a failed query both give empty
    // text.
    if (st.step())
        name = TrimBlanks(st.text(0));
    if (!FinishQuery(*m_con, st, tag))
        return QString();
    return name;
}

std::optional<cEVEItem> cEVEItemUtil::GetItemByName(const QString& name)
{
    static constexpr const char* tag = "cEVEItemUtil:GetItemByName->";
    Trace(tag, name);
    // The name is trimmed once and the same text is bound to both queries.
    const QString wanted = TrimBlanks(name);
    // The exact spelling first (uses the name index); then any spelling, as names compare
    // without regard to case in the program's queries.
    static const QString exactSql =
        QStringLiteral("SELECT typeID FROM invTypes WHERE typeName = ? ORDER BY typeName LIMIT 1;");
    static const QString anyCaseSql =
        QStringLiteral("SELECT typeID FROM invTypes WHERE typeName = ? COLLATE NOCASE ORDER BY typeName LIMIT 1;");
    std::optional<int> typeID;
    // The loop stops at the first query that finds a row. For example "tritanium" misses the exact
    // query and is then found by the NOCASE one. ORDER BY typeName with LIMIT 1 picks the first
    // name in sort order when several match.
    for (const QString* sql : {&exactSql, &anyCaseSql}) {
        tv::db::Statement& st = m_con->cached(*sql);
        st.bind(1, wanted);
        if (st.step())
            typeID = st.integer(0);
        // A database error in either pass ends the search with nullopt; the second pass is not
        // tried.
        if (!FinishQuery(*m_con, st, tag))
            return std::nullopt;
        if (typeID)
            break;
    }
    if (!typeID)
        return std::nullopt;
    // The found id is then loaded in full, so a type whose columns fail to load still gives
    // nullopt.
    return GetItemByID(*typeID);
}

int cEVEItemUtil::GetGroupIDByItemID(int typeID)
{
    static constexpr const char* tag = "cEVEItemUtil:GetGroupIDByItemID->";
    Trace(tag, typeID);
    tv::db::Statement& st = m_con->cached(QStringLiteral("SELECT groupID FROM invTypes WHERE typeID = ?;"));
    st.bind(1, typeID);
    // -1 is kept for "no row" and also returned after a failed query.
    int groupID = -1;
    if (st.step())
        groupID = st.integer(0);
    if (!FinishQuery(*m_con, st, tag))
        return -1;
    return groupID;
}

QString cEVEItemUtil::GetGroupNameByGroupID(int groupID)
{
    static constexpr const char* tag = "cEVEItemUtil:GetGroupNameByGroupID->";
    Trace(tag, groupID);
    tv::db::Statement& st = m_con->cached(QStringLiteral("SELECT groupName FROM invGroups WHERE groupID = ?;"));
    st.bind(1, groupID);
    QString name;
    if (st.step())
        name = TrimBlanks(st.text(0));
    if (!FinishQuery(*m_con, st, tag))
        return QString();
    return name;
}

int cEVEItemUtil::GetMarketGroupIDByItemID(int typeID)
{
    static constexpr const char* tag = "cEVEItemUtil:GetMarketGroupIDByItemID->";
    Trace(tag, typeID);
    tv::db::Statement& st = m_con->cached(QStringLiteral("SELECT marketGroupID FROM invTypes WHERE typeID = ?;"));
    st.bind(1, typeID);
    int result = -1;
    bool wasNull = false;
    if (st.step()) {
        // A NULL column becomes 0 and is logged after FinishQuery, only when the query itself
        // succeeded. A type with no market group gives 0 and one log entry; an unknown type gives
        // -1 and none.
        wasNull = st.isNull(0);
        result = wasNull ? 0 : st.integer(0);
    }
    if (!FinishQuery(*m_con, st, tag))
        return -1;
    if (wasNull)
        LogError(tag, 94, QStringLiteral("cEVEItemUtil"),
                 QStringLiteral("Invalid use of Null (type %1 has no market group)").arg(typeID));
    return result;
}

bool cEVEItemUtil::IsInEVEMarketByItemID(int typeID)
{
    static constexpr const char* tag = "cEVEItemUtil:IsInEVEMarketByItemID->";
    Trace(tag, typeID);
    tv::db::Statement& st = m_con->cached(QStringLiteral("SELECT marketGroupID FROM invTypes WHERE typeID = ?;"));
    st.bind(1, typeID);
    // isNull is only read once step has found a row; a missing row and a NULL column both give
    // false.
    const bool onMarket = st.step() && !st.isNull(0);
    if (!FinishQuery(*m_con, st, tag))
        return false;
    return onMarket;
}

bool cEVEItemUtil::ItemExistByID(int typeID)
{
    Trace("cEVEItemUtil:ItemExistByID->", typeID);
    cEVEItem item(*m_con);
    // Existence here means that all four columns loaded without error, not only that the row is
    // present.
    return item.Load(typeID);
}

bool cEVEItemUtil::ItemExistByName(const QString& name)
{
    Trace("cEVEItemUtil:ItemExistByName->", name);
    // The whole item is loaded only to test whether one was found.
    return GetItemByName(name).has_value();
}
