#pragma once
// The columns of a stored record, declared once per record class: each column's name, its
// declared SQL type and how it is bound from and read into the record. The INSERT, UPDATE and
// SELECT statements and the binding of a record are derived from that one list, and a check
// compares the list with the table the schema creates, so the four can no longer drift apart.
//
//     static const ColumnList<cRow> cols("mvnav_tRows", {
//         Field<&cRow::ID>("ID", ColumnRole::Key),
//         Field<&cRow::Name>("Name"),                       // type from the member: TEXT
//         {"Price", SqlType::Currency, bindPrice, readPrice}, // own binder and reader
//         Fixed<cRow>("Flag", SqlType::Integer, "4"),         // a constant of the statements
//     });
//     Statement& s = con.cached(cols.insertSql());
//     cols.bindInsert(s, row);

#include "db/Database.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace tv::db {

// The declared types the schema uses; Numeric is the 18-digit whole number of older tables.
enum class SqlType { Integer, Text, Currency, DateTime, Real, Numeric };

// "INTEGER", "TEXT", "CURRENCY", "DATETIME", "REAL", "NUMERIC(18,0)".
QString SqlTypeName(SqlType type);

// How a column takes part in the derived statements.
enum class ColumnRole {
    Key,        // the row id: read, never written, the WHERE of an update
    NaturalKey, // a key the record brings (no row id): read, inserted, the WHERE of an update
    Written,    // read, inserted and updated from the record
    ReadOnly,   // read only; set by its own operations (marks, flags), left alone by a save
    Fixed,      // written as a constant of the statement text, never bound nor read
};

// A column's name and declared type, for the statements and the schema check; a fixed
// column also has the constants it is written with.
struct ColumnInfo {
    QString name;
    SqlType type;
    ColumnRole role;
    QString insertValue = {};
    QString updateValue = {};
};

// The derived statement texts (non-template part of ColumnList).
QString InsertSql(const QString& table, const std::vector<ColumnInfo>& columns);
// Several natural-key columns pick the row together ("WHERE a = ? AND b = ?").
QString UpdateSql(const QString& table, const std::vector<ColumnInfo>& columns);
// "SELECT <every column but the fixed ones> FROM table <tail>;" with tail e.g. "WHERE ID = ?".
QString SelectSql(const QString& table, const std::vector<ColumnInfo>& columns, const QString& tail);

// The differences between the declared columns and the table as the database has it: a column
// the table lacks, one of another declared type, and (listed as well) a table column the
// declaration lacks. Empty when both agree.
QStringList ColumnMismatches(Connection& con, const QString& table, const std::vector<ColumnInfo>& columns);

template <typename R>
struct Column {
    const char* name;
    SqlType type;
    void (*bind)(Statement& s, int index, const R& record); // null for row-id and read-only columns
    void (*read)(const Statement& s, int col, R& record); // null for fixed columns
    ColumnRole role = ColumnRole::Written;
    const char* insertValue = nullptr; // fixed columns: the constants of the statements
    const char* updateValue = nullptr;
};

namespace detail {

template <typename T>
constexpr SqlType sqlTypeOf()
{
    if constexpr (std::is_same_v<T, QString>)
        return SqlType::Text;
    else if constexpr (std::is_same_v<T, Money>)
        return SqlType::Currency;
    else if constexpr (std::is_same_v<T, QDateTime>)
        return SqlType::DateTime;
    else {
        static_assert(std::is_integral_v<T> || std::is_enum_v<T>,
                      "a column member is an integer, an enum, QString, Money or QDateTime");
        return SqlType::Integer;
    }
}

template <typename T>
void readValue(const Statement& s, int col, T& out)
{
    if constexpr (std::is_same_v<T, QString>)
        out = s.text(col);
    else if constexpr (std::is_same_v<T, Money>)
        out = s.money(col);
    else if constexpr (std::is_same_v<T, QDateTime>)
        out = s.dateTime(col);
    else if constexpr (std::is_enum_v<T>)
        out = T(s.integer(col)); // stored as its value
    else if constexpr (sizeof(T) > sizeof(int))
        out = T(s.int64(col));
    else
        out = T(s.integer(col));
}

template <auto M>
struct MemberOf;
template <typename R, typename T, T R::*M>
struct MemberOf<M> {
    using Record = R;
    using Type = T;
};

} // namespace detail

// A column that is one member of the record, bound and read as it is.
template <auto M>
Column<typename detail::MemberOf<M>::Record> Field(const char* name, ColumnRole role = ColumnRole::Written)
{
    using R = typename detail::MemberOf<M>::Record;
    using T = typename detail::MemberOf<M>::Type;
    Column<R> c{name, detail::sqlTypeOf<T>(), nullptr,
                [](const Statement& s, int col, R& r) { detail::readValue(s, col, r.*M); }, role};
    if (role == ColumnRole::Written || role == ColumnRole::NaturalKey)
        c.bind = [](Statement& s, int index, const R& r) {
            if constexpr (std::is_enum_v<T> || (std::is_integral_v<T> && sizeof(T) <= sizeof(int)))
                s.bind(index, int(r.*M));
            else
                s.bind(index, r.*M);
        };
    return c;
}

// The same with a declared type of the table other than the member's own (an integer member
// over a NUMERIC column, say).
template <auto M>
Column<typename detail::MemberOf<M>::Record> Field(const char* name, SqlType type, ColumnRole role = ColumnRole::Written)
{
    auto c = Field<M>(name, role);
    c.type = type;
    return c;
}

// A column the record does not hold, written as a constant: onInsert in the INSERT, onUpdate
// (the same when null) in the UPDATE.
template <typename R>
Column<R> Fixed(const char* name, SqlType type, const char* onInsert, const char* onUpdate = nullptr)
{
    return Column<R>{name, type, nullptr, nullptr, ColumnRole::Fixed, onInsert, onUpdate ? onUpdate : onInsert};
}

// The column list of one record class and table.
template <typename R>
class ColumnList final
{
public:
    ColumnList(const char* table, std::initializer_list<Column<R>> columns)
        : m_table(QString::fromLatin1(table)), m_columns(columns)
    {
        for (const Column<R>& c : m_columns) {
            m_info.push_back({QString::fromLatin1(c.name), c.type, c.role, QString::fromLatin1(c.insertValue),
                              QString::fromLatin1(c.updateValue)});
            if (c.role == ColumnRole::Key || c.role == ColumnRole::NaturalKey) {
                if (m_key.isEmpty())
                    m_key = m_info.back().name;
                if (c.role == ColumnRole::NaturalKey)
                    m_naturalKeys.push_back(&c);
            }
        }
        m_insert = tv::db::InsertSql(m_table, m_info);
        m_update = tv::db::UpdateSql(m_table, m_info);
    }

    ColumnList(const ColumnList&) = delete;
    ColumnList& operator=(const ColumnList&) = delete;

    const QString& table() const { return m_table; }
    const std::vector<ColumnInfo>& info() const { return m_info; }
    const QString& keyName() const { return m_key; }

    // "INSERT INTO table (<written and natural-key columns>) VALUES (?, ...);"
    const QString& insertSql() const { return m_insert; }
    // "UPDATE table SET <written column> = ?, ... WHERE <key> = ? [AND <key> = ?];"
    const QString& updateSql() const { return m_update; }
    // "SELECT <every column> FROM table <tail>;" read back by read().
    QString selectSql(const QString& tail) const { return tv::db::SelectSql(m_table, m_info, tail); }

    // Binds the columns of insertSql() from 1 on; the number bound.
    int bindInsert(Statement& s, const R& record) const
    {
        int index = 0;
        for (const Column<R>& c : m_columns)
            if (c.role == ColumnRole::Written || c.role == ColumnRole::NaturalKey)
                c.bind(s, ++index, record);
        return index;
    }
    // The written columns and then the row id (updateSql()).
    void bindUpdate(Statement& s, const R& record, qint64 key) const { s.bind(bindSet(s, record) + 1, key); }
    // The written columns and then the record's natural key columns (updateSql()).
    void bindUpdate(Statement& s, const R& record) const
    {
        int index = bindSet(s, record);
        for (const Column<R>* k : m_naturalKeys)
            k->bind(s, ++index, record);
    }

    // Writes the record: inserts it (id receives the new row's id) or updates the row with the
    // given id. logWrite(ok, statement) sees the executed statement before it is reset (for
    // the log; its expandedSql() holds the values). False when it failed; the connection
    // keeps the errors for the caller's log.
    template <typename LogWrite>
    bool write(Connection& c, const R& record, bool insert, qint64& id, const LogWrite& logWrite) const
    {
        Statement& s = c.cached(insert ? m_insert : m_update);
        if (!s.isValid())
            return false;
        if (insert)
            bindInsert(s, record);
        else
            bindUpdate(s, record, id);
        const bool ok = s.exec();
        if (ok && insert)
            id = c.lastInsertId();
        logWrite(ok, s);
        s.rewind();
        return ok;
    }

    // Reads a row of a statement made by selectSql().
    void read(const Statement& s, R& record) const
    {
        int col = 0;
        for (const Column<R>& c : m_columns)
            if (c.read)
                c.read(s, col++, record);
    }

    // Reads the row whose key is id into record; false when there is none (or on an error,
    // which the connection keeps).
    bool readById(Connection& c, qint64 id, R& record) const
    {
        Statement s = c.prepare(selectSql(QStringLiteral("WHERE ") + m_key + QStringLiteral(" = ?")));
        s.bind(1, id);
        const bool found = s.step();
        if (found)
            read(s, record);
        return found;
    }

    // Deletes the row whose key is id; false when that failed (the connection keeps why).
    bool deleteById(Connection& c, qint64 id) const
    {
        Statement s = c.prepare(QStringLiteral("DELETE FROM ") + m_table + QStringLiteral(" WHERE ") + m_key
                                + QStringLiteral(" = ?;"));
        s.bind(1, id);
        return s.exec();
    }

private:
    int bindSet(Statement& s, const R& record) const
    {
        int index = 0;
        for (const Column<R>& c : m_columns)
            if (c.role == ColumnRole::Written)
                c.bind(s, ++index, record);
        return index;
    }
    QString m_table;
    std::vector<Column<R>> m_columns;
    std::vector<const Column<R>*> m_naturalKeys; // point into m_columns, which never changes after construction
    std::vector<ColumnInfo> m_info;
    QString m_key;
    QString m_insert;
    QString m_update;
};

} // namespace tv::db
