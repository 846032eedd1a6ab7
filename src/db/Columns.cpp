/*
 * Builds the statement texts that ColumnList derives from its column info, and checks that info
 * against the live table. Each builder walks the columns once and picks them by role, so the order
 * of the ? marks matches the order ColumnList binds. INSERT gets written and natural-key columns,
 * UPDATE gets written columns and then the keys, and SELECT gets every non-fixed column.
 */
#include "db/Columns.h"

#include <QHash>
#include <QSet>

namespace tv::db {

QString SqlTypeName(SqlType type)
{
    switch (type) {
    case SqlType::Integer:
        return QStringLiteral("INTEGER");
    case SqlType::Text:
        return QStringLiteral("TEXT");
    case SqlType::Currency:
        return QStringLiteral("CURRENCY");
    case SqlType::DateTime:
        return QStringLiteral("DATETIME");
    case SqlType::Real:
        return QStringLiteral("REAL");
    case SqlType::Numeric:
        return QStringLiteral("NUMERIC(18,0)");
    }
    return QString();
}

QString InsertSql(const QString& table, const std::vector<ColumnInfo>& columns)
{
    QStringList names;
    QStringList marks;
    for (const ColumnInfo& c : columns)
        if (c.role == ColumnRole::Written || c.role == ColumnRole::NaturalKey) {
            names << c.name;
            marks << QStringLiteral("?");
        } else if (c.role == ColumnRole::Fixed) {
            names << c.name;
            marks << c.insertValue;
        }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);")
        .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

QString UpdateSql(const QString& table, const std::vector<ColumnInfo>& columns)
{
    QStringList sets;
    QStringList keys;
    for (const ColumnInfo& c : columns) {
        // Key conditions come after all SET items in bind order, which is why bindUpdate binds the
        // set columns first and the key last.
        if (c.role == ColumnRole::Written)
            sets << c.name + QStringLiteral(" = ?");
        else if (c.role == ColumnRole::Fixed)
            sets << c.name + QStringLiteral(" = ") + c.updateValue;
        else if (c.role == ColumnRole::Key || c.role == ColumnRole::NaturalKey)
            keys << c.name + QStringLiteral(" = ?");
    }
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3;").arg(table, sets.join(QStringLiteral(", ")), keys.join(QStringLiteral(" AND ")));
}

QString SelectSql(const QString& table, const std::vector<ColumnInfo>& columns, const QString& tail)
{
    QStringList names;
    for (const ColumnInfo& c : columns)
        if (c.role != ColumnRole::Fixed)
            names << c.name;
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(names.join(QStringLiteral(", ")), table);
    if (!tail.trimmed().isEmpty())
        sql += QStringLiteral(" ") + tail.trimmed();
    return sql + QStringLiteral(";");
}

QStringList ColumnMismatches(Connection& con, const QString& table, const std::vector<ColumnInfo>& columns)
{
    QStringList out;
    // The table name is a constant of the record class; it still goes in as a bound value.
    Statement s = con.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?);"));
    s.bind(1, table);
    QHash<QString, QString> actual; // lower-case name -> declared type
    while (s.step())
        actual.insert(s.text(0).toLower(), s.text(1).toUpper());
    if (actual.isEmpty())
        return {QStringLiteral("%1: no such table").arg(table)};
    QSet<QString> declared;
    for (const ColumnInfo& c : columns) {
        // A keyword is declared quoted; the catalogue names it without the quotes.
        QString name = c.name.toLower();
        // Only a name longer than two characters is stripped, so "\"order\"" becomes order while a
        // bare pair of quotes stays as it is.
        if (name.size() > 2 && name.startsWith(u'"') && name.endsWith(u'"'))
            name = name.mid(1, name.size() - 2);
        declared.insert(name);
        const auto it = actual.constFind(name);
        if (it == actual.constEnd())
            out << QStringLiteral("%1.%2: not in the table").arg(table, c.name);
        else if (*it != SqlTypeName(c.type))
            out << QStringLiteral("%1.%2: declared %3, the table has %4").arg(table, c.name, SqlTypeName(c.type), *it);
    }
    for (auto it = actual.constBegin(); it != actual.constEnd(); ++it)
        if (!declared.contains(it.key()))
            out << QStringLiteral("%1.%2: not declared").arg(table, it.key());
    // Sorting gives the list a fixed order, since QHash iteration order is unspecified.
    out.sort();
    return out;
}

} // namespace tv::db
