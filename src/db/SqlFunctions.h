#pragma once
// SQL functions that users' queries and the program's reports expect: YEAR, MONTH, DAY
// (of a stored date text), LEN, SWITCH(cond, value, ...) and the aggregate STDEVP.

struct sqlite3;

namespace tv::db {
void RegisterSqlFunctions(sqlite3* db);
}
