// The list windows' conditions: operators outside the offered ones are dropped, "<All>" and
// the amount box's zero add nothing, the date range comes last, the selection always applies.
#include "model/ListQuery.h"

#include <gtest/gtest.h>

using tv::model::cListQuery;

TEST(ListQuery, ConditionsFromFilterValues)
{
    // The selection is passed to WhereClause and always ends the clause, after the filters and
    // dates.
    const QString sel = QStringLiteral("characterID = 9");
    // Each case fills a fresh cListQuery, and the WHERE text is compared exactly, spacing
    // included. With no condition the clause keeps the blank where conditions would stand, as in
    // "WHERE  characterID = 9".
    struct Case {
        const char* name;
        std::function<void(cListQuery&)> fill;
        const char* where;
    } cases[] = {
        {"nothing chosen", [](cListQuery& q) { q.AddValue(QStringLiteral("typeID"), QStringLiteral("="), -1); },
         "WHERE  characterID = 9"},
        {"one value", [](cListQuery& q) { q.AddValue(QStringLiteral("typeID"), QStringLiteral("<>"), 34); },
         "WHERE typeID <> 34 AND characterID = 9"},
        {"an operator that is not offered",
         [](cListQuery& q) { q.AddValue(QStringLiteral("typeID"), QStringLiteral("= 1 OR 1 ="), 34); }, "WHERE  characterID = 9"},
        {"amounts: zero and <> mean no filter",
         [](cListQuery& q) {
             // In the default mode a zero amount and the "<>" operator add nothing. Amounts are
             // written in units, ten thousand per whole amount, with no space after the operator,
             // so 12.5 becomes "<125000".
             q.AddAmount(QStringLiteral("price"), QStringLiteral(">"), Money());
             q.AddAmount(QStringLiteral("price"), QStringLiteral("<>"), *Money::parse(u"5"));
             q.AddAmount(QStringLiteral("price"), QStringLiteral("<"), *Money::parse(u"12.5"));
         },
         "WHERE price <125000 AND characterID = 9"},
        {"amounts with every operator: = and <> apply, zero included",
         [](cListQuery& q) {
             // With the fourth argument true, "=" and "<>" apply and zero is kept, giving "v =0".
             // An operator outside the offered set is still dropped whole.
             q.AddAmount(QStringLiteral("v"), QStringLiteral("="), Money(), true);
             q.AddAmount(QStringLiteral("v"), QStringLiteral("<>"), *Money::parse(u"5"), true);
             q.AddAmount(QStringLiteral("v"), QStringLiteral("= 0 OR 1 ="), *Money::parse(u"5"), true);
         },
         "WHERE v =0 AND v <>50000 AND characterID = 9"},
        {"single date bounds after the filters",
         [](cListQuery& q) {
             // Single date bounds come after the value filters, in the order they were added,
             // quoted and formatted as yyyy-MM-dd hh:mm:ss.
             q.AddDateFrom(QStringLiteral("DateValidThru"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
             q.AddDateFrom(QStringLiteral("issuedDateTime"), QDateTime(QDate(2025, 10, 4), QTime(0, 0)));
             q.AddValue(QStringLiteral("orderState"), QStringLiteral("="), 0);
         },
         "WHERE orderState = 0 AND DateValidThru >= '2026-01-02 03:04:05' AND issuedDateTime >= '2025-10-04 00:00:00' "
         "AND characterID = 9"},
        {"date range last",
         [](cListQuery& q) {
             // The range becomes one parenthesised pair of bounds, placed after every other
             // condition but before the selection.
             q.SetDateRange(QStringLiteral("transactionDateTime"), QDateTime(QDate(2026, 1, 2), QTime(0, 0)),
                            QDateTime(QDate(2026, 1, 3), QTime(23, 59, 59)));
             q.AddValue(QStringLiteral("WalletID"), QStringLiteral("="), 1000);
         },
         "WHERE WalletID = 1000 AND (transactionDateTime >= '2026-01-02 00:00:00' AND transactionDateTime <= "
         "'2026-01-03 23:59:59') AND characterID = 9"},
    };
    for (const Case& c : cases) {
        cListQuery q;
        c.fill(q);
        EXPECT_EQ(q.WhereClause(sel).toStdString(), std::string(c.where)) << c.name;
    }
    cListQuery q;
    q.AddValue(QStringLiteral("typeID"), QStringLiteral("="), 34);
    q.SetDateRange(QStringLiteral("d"), QDateTime(QDate(2026, 1, 2), QTime(0, 0)), QDateTime(QDate(2026, 1, 2), QTime(1, 0)));
    q.AddDateFrom(QStringLiteral("e"), QDateTime(QDate(2026, 1, 2), QTime(0, 0)));
    // WhereClauseWithoutDates drops both the range and the single date bounds and keeps the
    // filters and the selection.
    EXPECT_EQ(q.WhereClauseWithoutDates(sel), QStringLiteral("WHERE typeID = 34 AND characterID = 9")) << "the date guard's view";
}

TEST(ListQuery, OneSortTableForHeaderAndMenu)
{
    // Each entry is {column, menu item, clause}, and column -1 marks an entry only the menu
    // offers. Menu item 0 finds nothing even though the second entry carries 0, so 0 stands for no
    // menu item.
    const std::vector<tv::model::cSortOrder> table = {{0, 1, "ORDER BY a"}, {6, 0, "ORDER BY d DESC"}, {-1, 7, "ORDER BY x"}};
    EXPECT_EQ(tv::model::SortOrderOfColumn(table, 0), QStringLiteral("ORDER BY a"));
    EXPECT_EQ(tv::model::SortOrderOfColumn(table, 6), QStringLiteral("ORDER BY d DESC"));
    EXPECT_TRUE(tv::model::SortOrderOfColumn(table, -1).isEmpty()) << "the menu-only entry is no column's";
    // A column with no entry gives an empty clause.
    EXPECT_TRUE(tv::model::SortOrderOfColumn(table, 3).isEmpty());
    EXPECT_EQ(tv::model::SortOrderOfMenuItem(table, 7), QStringLiteral("ORDER BY x"));
    EXPECT_TRUE(tv::model::SortOrderOfMenuItem(table, 0).isEmpty());
}
