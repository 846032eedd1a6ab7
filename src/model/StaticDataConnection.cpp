/*
 * Gives the application's connection, or, when there is none, one shared default-constructed
 * Connection.
 */
#include "model/StaticDataConnection.h"

#include "db/Database.h"

namespace tv::model {

tv::db::Connection& AppConnection()
{
    if (tv::db::Connection* con = tv::db::AppConnection())
        return *con;
    static tv::db::Connection closed;
    return closed;
}

} // namespace tv::model
