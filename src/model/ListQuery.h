#pragma once
// The conditions of a list window's query, assembled from what its filters hold: value
// filters (an id with "=" or "<>"), amount filters (an ISK amount with a comparison), the
// date range and the character selection. The window only states its columns and reads its
// controls; the condition text is built here, from integers, checked operators and amounts
// through the quoting helpers, so nothing typed by the user reaches the SQL as text.

#include "db/Money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace tv::model {

class cListQuery final
{
public:
    // The operators a filter may offer; anything else is left out of the condition.
    static bool IsValueOperator(const QString& op);
    static bool IsAmountOperator(const QString& op);

    // "column op id"; -1 (the "<All>" entry) adds nothing.
    void AddValue(const QString& column, const QString& op, qint64 id);
    // "column op amount"; a zero amount and "<>" add nothing (the amount box's "no filter")
    // unless everyOperator, where every operator applies to every amount (an empty box is the
    // "no filter" there, and the caller leaves such a box out).
    void AddAmount(const QString& column, const QString& op, Money amount, bool everyOperator = false);
    // "column LIKE 'text%'": a prefix match on free text. The text is trimmed; one
    // character or less, or "<all>" in any case, adds nothing; "%" is appended unless it
    // already ends with "%" or "_"; the text enters the SQL only through the quoting helper.
    void AddPrefix(const QString& column, const QString& text);
    // "column IN (a, b, ...)" of integer ids; an empty list adds nothing (what an empty
    // choice means is the caller's decision).
    void AddIdList(const QString& column, const std::vector<qint64>& ids);
    // "(column >= from AND column <= to)", after the other conditions.
    void SetDateRange(const QString& column, const QDateTime& from, const QDateTime& to);
    // "column >= from", a date condition like the range (after the other conditions).
    void AddDateFrom(const QString& column, const QDateTime& from);

    // The filters' conditions joined by AND (without "WHERE"); empty when none.
    QString FilterCondition() const;
    // "WHERE " + the filters' conditions + the selection (which always applies).
    QString WhereClause(const QString& selection) const;
    // The same without the date range: what the newest-row guard looks at.
    QString WhereClauseWithoutDates(const QString& selection) const;

private:
    QStringList m_conds;
    QStringList m_dates;
};

// One window's sort orders: the ORDER BY of a header click on a column and of the popup's
// "Sort by" items come from the same table, so the two never drift apart.
struct cSortOrder {
    int column = -1;  // the column id whose header sorts this way; -1 none
    int menuItem = 0; // the "Sort by" item (1..n); 0 none
    const char* orderBy = "";
};
QString SortOrderOfColumn(const std::vector<cSortOrder>& table, int column);
QString SortOrderOfMenuItem(const std::vector<cSortOrder>& table, int item);

} // namespace tv::model
