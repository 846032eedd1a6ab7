#pragma once
// Logging of database errors after an operation: event 104 with the operation's tag, one
// event 105 per error, then the connection's error collection is cleared.

#include "core/AppLog.h"
#include "db/Database.h"

namespace tv::db {

// True when the connection held errors (they are logged and cleared).
inline bool LogDBErrors(Connection& con, const char* tag)
{
    if (!con.hasErrors())
        return false;
    WriteLog(cAppLog::DBGetError, QString::fromUtf8(tag));
    for (const QString& e : con.errors())
        WriteLog(cAppLog::DBError, e);
    con.clearErrors();
    return true;
}

// " (why)" for a user's message of a failed step: the connection's first error since
// forgetFailure(); empty when there is none.
inline QString FailureReason(const Connection& con)
{
    const QString why = con.failure().trimmed();
    return why.isEmpty() ? QString() : QStringLiteral(" (") + why + u')';
}

} // namespace tv::db
