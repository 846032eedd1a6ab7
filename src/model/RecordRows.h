#pragma once
// What the record classes do alike with a row of their table: read it by its id, delete it
// (logged as a deleted record). Errors go to the application log under the caller's tag.

#include "core/AppLog.h"
#include "db/Columns.h"
#include "db/DBLog.h"
#include "db/Database.h"

namespace tv::model {

// The row with that id into record; false when there is none, without a connection or on an
// error.
template <typename R>
bool LoadRecordRow(tv::db::Connection* c, const tv::db::ColumnList<R>& columns, qint64 id, R& record, const char* tag)
{
    if (!c)
        return false;
    const bool found = columns.readById(*c, id, record);
    return !tv::db::LogDBErrors(*c, tag) && found;
}

// Deletes the row with that id; false without a connection or when it failed.
template <typename R>
bool DeleteRecordRow(tv::db::Connection* c, const tv::db::ColumnList<R>& columns, qint64 id, const char* tag)
{
    if (!c)
        return false;
    const bool ok = columns.deleteById(*c, id);
    if (ok)
        WriteLog(cAppLog::DBDeleteRecord, QStringLiteral("ID: ") + QString::number(id));
    return !tv::db::LogDBErrors(*c, tag) && ok;
}

} // namespace tv::model
