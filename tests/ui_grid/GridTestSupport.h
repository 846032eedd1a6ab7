/*
 * Builds a throwaway SQLite table t of five trades and binds a sorted query over it into a cGrid,
 * making the computed Total column Currency and giving the number columns their formats.
 * FillLotsGrid fills an unbound model instead, with 199 buy and 199 sell rows whose mean price
 * lies just above 1.00, for the rounding tests. A GridFixtureDb must exist before bind is called
 * on it.
 */
#pragma once
// A small transactions-like table for the grid tests.

#include "db/Database.h"
#include "support/TestSupport.h"
#include "ui/grid/Grid.h"

#include <gtest/gtest.h>

namespace tv::test {

struct GridFixtureDb {
    // Declared before con, so the connection is destroyed before the directory that holds its
    // file.
    TempDir dir;
    tv::db::Connection con;
    GridFixtureDb()
    {
        EXPECT_TRUE(con.open(dir.file(QStringLiteral("grid.sqlite")), tv::db::Connection::OpenMode::ReadWriteCreate));
        // The declared types drive the column types the grid reads: CURRENCY and DATETIME come
        // back as Currency and Date.
        EXPECT_TRUE(con.exec(QStringLiteral(
            "CREATE TABLE t (item TEXT, client TEXT, quantity INTEGER, price CURRENCY, dt DATETIME, note TEXT);")));
        // price in 1/10000 ISK
        const char* rows[][6] = {
            {"Tritanium", "Alpha", "10", "1000000", "2024-01-02 10:00:00", "x"},
            {"Tritanium", "Alpha", "5", "1000001", "2024-01-03 11:00:00", nullptr},
            {"Tritanium", "Beta", "1", "3", "2024-01-04 12:00:00", "y"},
            {"Zydrine", "Beta", "2", "-2500000", "2024-01-05 13:00:00", "z"},
            {"Zydrine", "Gamma", "3", "1", "2024-01-06 14:00:00", "w"},
        };
        for (auto& r : rows) {
            tv::db::Statement st = con.prepare(QStringLiteral("INSERT INTO t VALUES (?,?,?,?,?,?)"));
            // Quantity and price are bound as integers, so a price of 1000001 is stored as whole
            // units and reads back as 100.0001.
            st.bind(1, QString::fromLatin1(r[0])).bind(2, QString::fromLatin1(r[1]))
                .bind(3, QString::fromLatin1(r[2]).toLongLong()).bind(4, QString::fromLatin1(r[3]).toLongLong())
                .bind(5, QString::fromLatin1(r[4]));
            // The second row's note is stored as NULL, which the tests see as an empty cell and a
            // value that Count skips.
            if (r[5]) st.bind(6, QString::fromLatin1(r[5])); else st.bindNull(6);
            EXPECT_TRUE(st.exec());
        }
    }
    // item, client, quantity, price, total (an expression), date, note
    bool bind(tv::grid::cGrid& g)
    {
        // Groups break where a left column changes, so the subtotal tests depend on this sort by
        // item, client and date. Total has no declared type, so it is set to Currency after
        // binding; the second row's total is 1000001 * 5 = 5000005 units.
        tv::db::Statement st = con.prepare(QStringLiteral(
            "SELECT item, client, quantity, price, price * quantity AS Total, dt, note FROM t ORDER BY item, client, dt"));
        const bool ok = g.Bind(st);
        g.Model().SetColDataType(4, tv::grid::GridType::Currency);
        for (int c : {3, 4})
            g.Model().SetColFormat(c, QStringLiteral("#,##0.00"));
        g.Model().SetColFormat(2, QStringLiteral("#,##0"));
        return ok;
    }
};

// Item | Quantity | Price | Total: per item 100 units at 1.00 and 99 at 1.01, one unit a row, buys
// negative. The mean price of an item is 199.99 / 199 = 1.0049748..., which shows as 1.00.
inline void FillLotsGrid(tv::grid::cGridModel& m)
{
    using tv::grid::GridType;
    m.SetCols(4);
    // One header row plus 199 rows per side: buys fill grid rows 1 to 199, sells 200 to 398.
    m.SetRows(1 + 2 * 199);
    m.SetColDataType(1, GridType::Integer);
    for (int c : {2, 3}) {
        m.SetColDataType(c, GridType::Currency);
        m.SetColFormat(c, QStringLiteral("#,##0.00"));
    }
    int r = 1;
    for (const char* item : {"Buy", "Sell"}) {
        for (int i = 0; i < 199; ++i, ++r) {
            // The first letter picks the sign. i below 100 gives 1.00, so each side has 100 rows
            // at 1.00 and 99 at 1.01. With quantity 1 the total column equals the price.
            const QString price = QString::fromLatin1(*item == 'B' ? "-" : "") + (i < 100 ? "1.00" : "1.01");
            m.SetTextMatrix(r, 0, QString::fromLatin1(item));
            m.SetTextMatrix(r, 1, QStringLiteral("1"));
            m.SetTextMatrix(r, 2, price);
            m.SetTextMatrix(r, 3, price);
        }
    }
}

} // namespace tv::test
