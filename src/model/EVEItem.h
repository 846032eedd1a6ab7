#pragma once
// One item type of the game's static data (table invTypes).

#include <QString>

#include "model/StaticDataConnection.h"

namespace tv::db { class Connection; }

class cEVEItem final
{
public:
    // On the application's database connection.
    cEVEItem() : m_con(&tv::model::AppConnection()) {}
    explicit cEVEItem(tv::db::Connection& con) : m_con(&con) {}

    int typeID = 0;
    int groupID = 0;
    QString typeName;
    QString description;
    int marketGroupID = 0; // stays 0 for items that are not on the market

    // Loads the type (-1: the typeID already set). True when the row exists and no database
    // error occurred; a missing row leaves the fields unchanged.
    bool Load(int id = -1);
    // Reads one column of the row into its field; false when the row is missing.
    bool LoadDetail(const char* column);
    // Loads the given type and returns its name, empty when it is unknown.
    QString ItemNameByID(int id);

    tv::db::Connection& connection() const { return *m_con; }

private:
    tv::db::Connection* m_con;
};
