#pragma once
// Small helpers shared by the static-data record classes: blank trimming of stored names
// and the common ending of a lookup (database errors logged, statement released).

#include "db/DBLog.h"
#include "db/Database.h"

#include <QString>

namespace tv::model {

// Removes leading and trailing blanks only (names may hold other white space on purpose).
inline QString TrimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == u' ')
        ++b;
    while (e > b && s.at(e - 1) == u' ')
        --e;
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

// Resets a cached statement so it holds no read lock between calls, then logs and clears
// the connection's errors. True when there were none.
inline bool FinishQuery(tv::db::Connection& con, tv::db::Statement& st, const char* tag)
{
    st.reset();
    return !tv::db::LogDBErrors(con, tag);
}

} // namespace tv::model
