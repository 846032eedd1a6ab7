/*
 * Helpers that snapshot every table and fill wallet data. SnapshotTables reads the table names
 * from sqlite_master and hashes each table's values, row by row, into a TableSnapshot keyed by
 * table name. Two snapshots taken before and after an operation compare with ==, and the PrintTo
 * overloads give gtest a short form to print when they differ. FillWalletRows writes paired
 * transaction and journal rows inside one transaction. A failed insert records the failure and
 * returns from the helper only, so the test that called it keeps running.
 */
#pragma once
// Helpers of the database-tools tests: a filled database and a snapshot of every table
// (row count and a checksum of all values in row order) to compare before and after.

#include "db/DBUtil.h"
#include "db/Database.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>
#include <QMap>
#include <QString>
#include <QStringList>

namespace tv::test {

// Defaulted == compares both the row count and the checksum, which holds the hex text of the hash.
struct TableSnapshot {
    qint64 rows = 0;
    QByteArray checksum;
    bool operator==(const TableSnapshot&) const = default;
};
// The first 8 hex characters of the checksum are enough to tell two snapshots apart in a failure
// message.
inline void PrintTo(const TableSnapshot& s, std::ostream* os)
{
    *os << s.rows << " rows " << s.checksum.left(8).constData();
}
inline void PrintTo(const QMap<QString, TableSnapshot>& m, std::ostream* os)
{
    // QMap iterates in key order, so the tables print sorted by name, one per line.
    for (auto it = m.cbegin(); it != m.cend(); ++it) {
        *os << "\n  " << it.key().toStdString() << ": ";
        PrintTo(it.value(), os);
    }
}

// Every table's rows and checksum; columns named in skip (e.g. import times) are left out.
inline QMap<QString, TableSnapshot> SnapshotTables(tv::db::Connection& con, const QStringList& skip = {},
                                                    const QStringList& onlyTables = {})
{
    QMap<QString, TableSnapshot> out;
    QStringList tables;
    {
        // Names come sorted, so the loop order is fixed; internal tables such as sqlite_sequence
        // are included too.
        tv::db::Statement s = con.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;"));
        while (s.step())
            tables.append(s.text(0));
    }
    for (const QString& t : tables) {
        // An empty onlyTables means every table; otherwise a name must match exactly,
        // case-sensitively.
        if (!onlyTables.isEmpty() && !onlyTables.contains(t))
            continue;
        QCryptographicHash h(QCryptographicHash::Sha1);
        TableSnapshot snap;
        // ORDER BY rowid keeps the hash order stable, and SQLIdentifier quotes names that have
        // spaces or quotes.
        tv::db::Statement s = con.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY rowid;").arg(tv::db::SQLIdentifier(t)));
        while (s.step()) {
            // A row is counted even when every one of its columns is skipped.
            ++snap.rows;
            for (int c = 0; c < s.columnCount(); ++c) {
                if (skip.contains(s.columnName(c), Qt::CaseInsensitive))
                    continue;
                // Values are hashed as text, so NULL gets its own marker to differ from an empty
                // string.
                h.addData(s.isNull(c) ? QByteArrayLiteral("<null>") : s.text(c).toUtf8());
                // A separator after each value and another after each row keep values from running
                // together: "ab","c" and "a","bc" hash differently.
                h.addData(QByteArrayLiteral("\x1f"));
            }
            h.addData(QByteArrayLiteral("\x1e"));
        }
        snap.checksum = h.result().toHex();
        out.insert(t, snap);
    }
    return out;
}

// Wallet rows enough to make a file of a few megabytes; half of them carry old dates.
inline void FillWalletRows(tv::db::Connection& con, int rows)
{
    tv::db::Transaction tx(con);
    tv::db::Statement wt = con.prepare(QStringLiteral(
        "INSERT INTO mvnav_tWalletTransactions (TransactionDateTimeStr, TransactionDateTime, TransactionID, Quantity, TypeID, "
        "Price, ClientName, CharacterID, TransactionType, EVEUserID, CharOrCorp, HexID) VALUES (?,?,?,?,?,?,?,?,?,?,?,?);"));
    tv::db::Statement wj = con.prepare(QStringLiteral(
        "INSERT INTO mvnav_tWalletJournal (journalDateTimeStr, journalDateTime, refID, refIDUnique, refTypeID, amount, balance, "
        "reason, EVEUserID, CharOrCorp, characterID) VALUES (?,?,?,?,?,?,?,?,?,?,?);"));
    for (int i = 0; i < rows; ++i) {
        // Odd i gets the older date and even i the later one, so 12000 rows give 6000 of each. The
        // day is 1 + i % 28, zero-padded: i = 30 gives day 03.
        const QString when = i % 2 ? QStringLiteral("2010-03-%1 12:00:00").arg(1 + i % 28, 2, 10, QChar(u'0'))
                                   : QStringLiteral("2012-06-%1 08:30:00").arg(1 + i % 28, 2, 10, QChar(u'0'));
        // Resetting lets the one prepared statement be rebound for every row.
        wt.reset();
        wt.bindAll(when, when, qint64(1000000 + i), 1 + i % 50, 34, Money::fromUnits(qint64(i) * 10000 + 1234),
                   QStringLiteral("Client with a reasonably long name number %1").arg(i), qint64(90000001), 1 + i % 2, 0, 1,
                   QStringLiteral("05F5E101"));
        ASSERT_TRUE(wt.exec());
        wj.reset();
        wj.bindAll(when, when, qint64(5000000 + i), QStringLiteral("r%1").arg(i), 2, Money::fromUnits(qint64(i) * 777),
                   Money::fromUnits(qint64(i) * 9999), QStringLiteral("Some reason text %1").arg(i), 0, 1, qint64(90000001));
        ASSERT_TRUE(wj.exec());
    }
    ASSERT_TRUE(tx.commit());
}

} // namespace tv::test
