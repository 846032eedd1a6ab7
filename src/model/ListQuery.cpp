/*
 * Builds SQL condition text one piece at a time. Each Add or Set call appends a condition to
 * either the plain list or the date list, and filters in their "no filter" state add nothing.
 * FilterCondition and the two WHERE builders join the pieces with AND. Date conditions always come
 * after the others, and WhereClauseWithoutDates leaves them out entirely. The sort helpers look up
 * ORDER BY text in a window's table.
 */
#include "model/ListQuery.h"

#include "db/DBUtil.h"

namespace tv::model {

bool cListQuery::IsValueOperator(const QString& op)
{
    return op == QLatin1String("=") || op == QLatin1String("<>");
}

bool cListQuery::IsAmountOperator(const QString& op)
{
    return op == QLatin1String("<>") || op == QLatin1String(">") || op == QLatin1String("<") || op == QLatin1String("=");
}

void cListQuery::AddValue(const QString& column, const QString& op, qint64 id)
{
    // An id of -1, or any operator other than "=" and "<>", leaves the list unchanged. For
    // example, (typeID, "=", 34) gives "typeID = 34".
    if (id == -1 || !IsValueOperator(op))
        return;
    m_conds << column + u' ' + op + u' ' + QString::number(id);
}

void cListQuery::AddAmount(const QString& column, const QString& op, Money amount, bool everyOperator)
{
    if (!IsAmountOperator(op))
        return;
    // Without everyOperator, a zero units() or the operator "<>" counts as no filter.
    if (!everyOperator && (amount.units() == 0 || op == QLatin1String("<>")))
        return;
    m_conds << column + u' ' + op + tv::db::SQLMoney(amount);
}

void cListQuery::AddPrefix(const QString& column, const QString& text)
{
    QString t = text.trimmed();
    // Example: "  Tr " trims to "Tr" and becomes LIKE on the quoted text Tr%, while "T" adds
    // nothing.
    if (t.size() <= 1 || t.compare(QLatin1String("<all>"), Qt::CaseInsensitive) == 0)
        return;
    if (!t.endsWith(u'%') && !t.endsWith(u'_'))
        t += u'%';
    m_conds << column + QStringLiteral(" LIKE ") + tv::db::SQLQuote(t);
}

void cListQuery::AddIdList(const QString& column, const std::vector<qint64>& ids)
{
    if (ids.empty())
        return;
    QStringList parts;
    parts.reserve(qsizetype(ids.size()));
    for (qint64 id : ids)
        parts << QString::number(id);
    // For example, ids {3, 7} give "col IN (3, 7)".
    m_conds << column + QStringLiteral(" IN (") + parts.join(QStringLiteral(", ")) + u')';
}

void cListQuery::SetDateRange(const QString& column, const QDateTime& from, const QDateTime& to)
{
    m_dates << QStringLiteral("(%1 >= %2 AND %1 <= %3)").arg(column, tv::db::SQLDateTime(from), tv::db::SQLDateTime(to));
}

void cListQuery::AddDateFrom(const QString& column, const QDateTime& from)
{
    m_dates << QStringLiteral("%1 >= %2").arg(column, tv::db::SQLDateTime(from));
}

QString cListQuery::FilterCondition() const
{
    // The copy keeps the member lists apart, and the date conditions are appended last whatever
    // order the calls came in.
    QStringList all = m_conds;
    all << m_dates;
    return all.join(QStringLiteral(" AND "));
}

QString cListQuery::WhereClause(const QString& selection) const
{
    const QString filter = FilterCondition();
    // " AND" is added only when a filter exists, so otherwise the selection alone follows WHERE.
    return QStringLiteral("WHERE ") + filter + (filter.isEmpty() ? QString() : QStringLiteral(" AND")) + u' ' + selection;
}

QString cListQuery::WhereClauseWithoutDates(const QString& selection) const
{
    const QString filter = m_conds.join(QStringLiteral(" AND "));
    return QStringLiteral("WHERE ") + (filter.isEmpty() ? QString() : filter + QStringLiteral(" AND ")) + selection;
}

QString SortOrderOfColumn(const std::vector<cSortOrder>& table, int column)
{
    // The first matching row wins, and -1 never matches, so a row without a header column is
    // reached only through its menu item.
    for (const cSortOrder& s : table)
        if (s.column == column && column >= 0)
            return QString::fromLatin1(s.orderBy);
    return QString();
}

QString SortOrderOfMenuItem(const std::vector<cSortOrder>& table, int item)
{
    // An item of 0 or less never matches, since 0 marks rows that have no menu item.
    for (const cSortOrder& s : table)
        if (s.menuItem == item && item > 0)
            return QString::fromLatin1(s.orderBy);
    return QString();
}

} // namespace tv::model
