#include "model/StaticDataConnection.h"

#include "model/Application.h"
#include "db/Database.h"

namespace tv::model {

tv::db::Connection& AppConnection()
{
    if (gobjApp && gobjApp->DBCon())
        return *gobjApp->DBCon();
    static tv::db::Connection closed;
    return closed;
}

} // namespace tv::model
