#pragma once
// Lookups of item types and groups by id or name. Each call is one query against the
// static tables (prepared once per connection); unknown ids give the documented
// not-found value and never an error for the user.

#include "model/EVEItem.h"

#include <QString>
#include <optional>

#include "model/StaticDataConnection.h"

namespace tv::db { class Connection; }

class cEVEItemUtil final
{
public:
    // On the application's database connection.
    cEVEItemUtil() : m_con(&tv::model::AppConnection()) {}
    explicit cEVEItemUtil(tv::db::Connection& con) : m_con(&con) {}

    // The loaded item; nullopt when the type is unknown.
    std::optional<cEVEItem> GetItemByID(int typeID);
    // The type's name; empty when unknown.
    QString GetItemNameByID(int typeID);
    // The first type of that name (trimmed; compared without regard to case, as names are
    // typed by users); nullopt when there is none.
    std::optional<cEVEItem> GetItemByName(const QString& name);
    // -1 when the type is unknown.
    int GetGroupIDByItemID(int typeID);
    // Empty when the group is unknown.
    QString GetGroupNameByGroupID(int groupID);
    // -1 when the type is unknown; 0 (with a logged conversion error) when the type is not
    // on the market.
    int GetMarketGroupIDByItemID(int typeID);
    // True when the type has a market group; false also for unknown types.
    bool IsInEVEMarketByItemID(int typeID);
    bool ItemExistByID(int typeID);
    bool ItemExistByName(const QString& name);

private:
    tv::db::Connection* m_con;
};
