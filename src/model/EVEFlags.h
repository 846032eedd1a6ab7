#pragma once
// One inventory location flag (table invFlags): where in a ship, station or hangar an item
// lies. Flag names and texts are returned exactly as stored.

#include <QString>

#include "model/StaticDataConnection.h"

namespace tv::db { class Connection; }

class cEVEFlags final
{
public:
    // On the application's database connection.
    cEVEFlags() : m_con(&tv::model::AppConnection()) {}
    explicit cEVEFlags(tv::db::Connection& con) : m_con(&con) {}

    int flagID = 0;
    QString flagName;
    QString flagText;

    // Loads the flag (-1: the flagID already set); false when it is unknown.
    bool Load(int id = -1);
    // The flag's name or text; empty when the flag is unknown.
    QString GetFlagNameByID(int id);
    QString GetFlagTextByID(int id);

private:
    tv::db::Connection* m_con;
};
