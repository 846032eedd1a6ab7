#pragma once
// Display texts of the program's codes (transaction type, order state, order range, item
// value type and source, ...), read from the lookup table by value group.

#include <QHash>
#include <QList>
#include <QString>

#include "model/StaticDataConnection.h"

namespace tv::db { class Connection; }

class cObjectDescription final
{
public:
    // The value groups of the lookup table.
    enum ValueGroup {
        TransactionType = 2,  // 1 sell, 2 buy
        TransactionFor = 3,   // 1 personal, 2 corporation
        XMLQueryType = 4,     // kinds of cached pages
        OrderRange = 5,       // -1 station, 0 solar system, 1..40 jumps, 32767 region
        OrderState = 6,
        ItemValueType = 7,
        ItemValueSource = 8,
        ItemValueSetBy = 9,   // 0 calculated, 1 set by the user
    };

    struct Entry {
        int value = 0;
        QString text;
    };

    // On the application's database connection.
    cObjectDescription() : m_con(&tv::model::AppConnection()) {}
    explicit cObjectDescription(tv::db::Connection& con) : m_con(&con) {}

    // The text of one value of a group; empty when there is none.
    QString GetText(int valueGroup, int value);
    // Every value of a group, ordered by value or (for selection lists) by text.
    QList<Entry> GetEntries(int valueGroup, bool sortByText = false);
    // Every value of a group as value → text, for windows that show many codes.
    QHash<int, QString> GetTextMap(int valueGroup);

private:
    tv::db::Connection* m_con;
};
