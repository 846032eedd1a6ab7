/*
 * Registers scalar and aggregate SQL functions on an SQLite connection; each reads its arguments
 * through the sqlite3_value API. The date parts come from the first ten characters of a text
 * value. LEN counts UTF-8 characters. SWITCH returns the value that follows the first true
 * condition. STDEVP keeps a running count, mean and sum of squared deviations in per-group memory
 * from sqlite3_aggregate_context.
 */
#include "db/SqlFunctions.h"

#include <cmath>
#include <cstring>
#include <sqlite3.h>

namespace tv::db {
namespace {

// Reads "yyyy-mm-dd..." without allocating; false when the text is not a date.
bool datePart(sqlite3_value* v, int& y, int& m, int& d)
{
    const unsigned char* t = sqlite3_value_text(v);
    // The length check comes first, so indexes 0 to 9 are within the text.
    if (!t || sqlite3_value_bytes(v) < 10)
        return false;
    auto num = [&](int from, int len) {
        int n = 0;
        for (int i = from; i < from + len; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return -1;
            n = n * 10 + (t[i] - '0');
        }
        return n;
    };
    y = num(0, 4);
    m = num(5, 2);
    d = num(8, 2);
    return y >= 0 && m >= 0 && d >= 0 && t[4] == '-' && t[7] == '-';
}

template <int Which>
void datePartFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    int y, m, d;
    // A NULL argument and a text that is not a date both give NULL.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || !datePart(argv[0], y, m, d)) {
        sqlite3_result_null(ctx);
        return;
    }
    // Which is fixed at compile time: 0 gives the year, 1 the month, 2 the day.
    sqlite3_result_int(ctx, Which == 0 ? y : Which == 1 ? m : d);
}

void lenFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Characters, not bytes: count UTF-8 lead bytes.
    const unsigned char* t = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    int chars = 0;
    for (int i = 0; i < n; ++i)
        if ((t[i] & 0xC0) != 0x80)
            ++chars;
    sqlite3_result_int(ctx, chars);
}

void switchFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // Arguments are read as condition/value pairs; with an odd count the last argument is never
    // used.
    for (int i = 0; i + 1 < argc; i += 2) {
        // A condition is true when it is not NULL and its numeric value is non-zero, so a text
        // such as 'abc' reads as 0.0 and is false.
        if (sqlite3_value_type(argv[i]) != SQLITE_NULL && sqlite3_value_double(argv[i]) != 0.0) {
            // The matched argument is returned with its own type, not converted.
            sqlite3_result_value(ctx, argv[i + 1]);
            return;
        }
    }
    sqlite3_result_null(ctx);
}

struct StdevState {
    sqlite3_int64 n;
    double mean;
    double m2;
};

void stdevStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // NULL values are neither counted nor allocated for, as with SQLite's built-in aggregates.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    // On the first call SQLite allocates this zero-filled, so n, mean and m2 start at 0; null
    // means the allocation failed.
    auto* s = static_cast<StdevState*>(sqlite3_aggregate_context(ctx, sizeof(StdevState)));
    if (!s)
        return;
    // Welford's update keeps the sum of squares stable for large values.
    const double x = sqlite3_value_double(argv[0]);
    ++s->n;
    const double delta = x - s->mean;
    s->mean += delta / double(s->n);
    // Example: 2 then 4 gives mean 2, m2 0, then delta 2, mean 3, m2 2; the final result is sqrt(2
    // / 2) = 1.
    s->m2 += delta * (x - s->mean);
}

void stdevFinal(sqlite3_context* ctx)
{
    // Size 0 allocates nothing, so a group with no non-NULL value gets null here and returns NULL.
    auto* s = static_cast<StdevState*>(sqlite3_aggregate_context(ctx, 0));
    if (!s || s->n == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    // Dividing by n, not n - 1, gives the population deviation.
    sqlite3_result_double(ctx, std::sqrt(s->m2 / double(s->n)));
}

} // namespace

void RegisterSqlFunctions(sqlite3* db)
{
    // SQLITE_DETERMINISTIC lets SQLite use these functions in indexes and evaluate a call with
    // constant arguments once.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "YEAR", 1, flags, nullptr, datePartFunc<0>, nullptr, nullptr);
    sqlite3_create_function(db, "MONTH", 1, flags, nullptr, datePartFunc<1>, nullptr, nullptr);
    sqlite3_create_function(db, "DAY", 1, flags, nullptr, datePartFunc<2>, nullptr, nullptr);
    sqlite3_create_function(db, "LEN", 1, flags, nullptr, lenFunc, nullptr, nullptr);
    sqlite3_create_function(db, "SWITCH", -1, flags, nullptr, switchFunc, nullptr, nullptr);
    sqlite3_create_function(db, "STDEVP", 1, flags, nullptr, nullptr, stdevStep, stdevFinal);
}

} // namespace tv::db
