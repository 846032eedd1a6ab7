// Developer demo of the grid control: generated trades bound from SQLite, with subtotals,
// outline bar, merged cells and a display callback. "--screenshot file.png" saves a
// picture and quits; "--rows N" changes the row count.
#include "db/Database.h"
#include "ui/grid/Grid.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

using namespace tv::grid;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // indexOf gives -1 for a missing flag, and position 0 can only be the program name. The checks
    // below therefore ask for a position above 0 with a value after it.
    const int shot = int(args.indexOf(QStringLiteral("--screenshot")));
    const int rowsArg = int(args.indexOf(QStringLiteral("--rows")));
    // A value that is not a number converts to 0, which makes an empty table; without the flag
    // 5000 rows are made.
    const int rows = rowsArg > 0 && rowsArg + 1 < args.size() ? args.at(rowsArg + 1).toInt() : 5000;
    // The temporary directory and its database go away when main returns. con is declared after
    // it, so the connection closes first.
    QTemporaryDir dir;
    tv::db::Connection con;
    if (!con.open(dir.filePath(QStringLiteral("demo.sqlite")), tv::db::Connection::OpenMode::ReadWriteCreate))
        return 1;
    con.exec(QStringLiteral("CREATE TABLE tr (item TEXT, client TEXT, quantity INTEGER, price CURRENCY, "
                            "type INTEGER, dt DATETIME)"));
    {
        tv::db::Transaction tx(con);
        const char* items[] = {"Tritanium", "Pyerite", "Mexallon", "Isogen", "Nocxium", "Zydrine", "Megacyte"};
        const char* clients[] = {"Aura Vex", "Brem Tolk", "Cyra Dawn", "Dax Morrow"};
        tv::db::Statement st = con.prepare(QStringLiteral("INSERT INTO tr VALUES (?,?,?,?,?,?)"));
        for (int i = 0; i < rows; ++i) {
            // One prepared statement serves every row; reset clears the previous execution before
            // rebinding.
            st.reset();
            // The item changes every 37 rows over seven names and the client every 5 rows over
            // four, which keeps groups for the subtotals. For i = 40 that is Pyerite, Aura Vex,
            // quantity 1 + 280 % 500 = 281, price 4199160 units, type 1 and the date 2024-05-13
            // 12:40:00.
            st.bind(1, QString::fromLatin1(items[(i / 37) % 7])).bind(2, QString::fromLatin1(clients[(i / 5) % 4]))
                .bind(3, qint64(1 + (i * 7919) % 500)).bind(4, Money::fromUnits(10000 + (i * 104729) % 9000000))
                .bind(5, qint64(1 + i % 2))
                .bind(6, QStringLiteral("2024-%1-%2 12:%3:00").arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                             .arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')));
            st.exec();
        }
        tx.commit();
    }
    cGrid grid;
    grid.setWindowTitle(QStringLiteral("Grid demo"));
    tv::db::Statement q = con.prepare(QStringLiteral(
        "SELECT item, client, quantity, price, price * quantity AS Total, type, dt FROM tr ORDER BY item, client, dt DESC"));
    // Drawing stays off for the whole setup and is turned back on once the subtotals, merging and
    // sizes are in place.
    grid.SetRedraw(false);
    grid.Bind(q);
    cGridModel& m = grid.Model();
    const char* headers[] = {"Item", "Client", "Quantity", "Price", "Total", "Type", "Date/Time"};
    for (int c = 0; c < 7; ++c)
        m.SetColHeader(c, QString::fromLatin1(headers[c]));
    // The Total expression has no declared type, so it is made Currency by hand.
    m.SetColDataType(4, GridType::Currency);
    m.SetColFormat(2, QStringLiteral("#,##0"));
    m.SetColFormat(3, QStringLiteral("#,##0.00"));
    m.SetColFormat(4, QStringLiteral("#,##0.00 ISK"));
    for (int c : {2, 3, 4})
        m.SetColAlignment(c, GridAlign::RightCenter);
    m.SetColAlignment(5, GridAlign::LeftCenter);
    // Subtotal rows shift the grid rows, so the callback maps back to the data row before reading
    // the type. Type 2 shows as Buy with red amounts and type 1 as Sell with blue; only the shown
    // text and colour change.
    m.SetDisplayCallback([&m](CellDisplay& d) {
        const int dr = m.DataRowOfGridRow(d.row);
        const bool buy = m.Data().intValue(dr, 5) == 2;
        if (d.col == 5)
            d.text = buy ? QStringLiteral("Buy") : QStringLiteral("Sell");
        if (d.col == 3 || d.col == 4)
            d.fore = buy ? QColor(Qt::red) : QColor(Qt::blue);
    });
    const QPalette pal = grid.palette();
    const QColor back = pal.color(QPalette::Active, QPalette::Highlight), fore = pal.color(QPalette::Active, QPalette::HighlightedText);
    // Adds a grand total (group -1), per-item sums of Total and Quantity, an average Price per
    // item, and per-client sums of Total in a lighter colour.
    m.Subtotal(SubtotalFunc::Sum, -1, 4, QString(), back, fore, true);
    m.Subtotal(SubtotalFunc::Sum, -1, 2, QString(), back, fore, true);
    m.Subtotal(SubtotalFunc::Sum, 0, 4, QString(), back, fore, true);
    m.Subtotal(SubtotalFunc::Sum, 0, 2, QString(), back, fore, true);
    m.Subtotal(SubtotalFunc::Average, 0, 3, QString(), back, fore, true);
    m.Subtotal(SubtotalFunc::Sum, 1, 4, QString(), pal.color(QPalette::Inactive, QPalette::Highlight).lighter(130),
               pal.color(QPalette::Inactive, QPalette::WindowText), true);
    // RestrictAll merges a cell only while the columns to its left also match, so a client never
    // merges across an item change.
    for (int c = 0; c < 4; ++c)
        m.SetColMergeable(c, true);
    grid.SetMergeCells(MergeMode::RestrictAll);
    grid.SetOutlineBar(true);
    m.SetCollapsed(2, false);
    grid.AutoSize(0, 6, 100);
    grid.SetRedraw(true);
    grid.resize(1000, 560);
    grid.show();
    if (shot > 0 && shot + 1 < args.size()) {
        // The delay lets the window show and paint first. Grid row 2 is the first item's subtotal,
        // so the first level-1 subtotal below it belongs to the second item.
        QTimer::singleShot(300, &app, [&] {
            // Collapse the second item so the outline shows both states.
            for (int r = 2; r < grid.Rows(); ++r)
                if (grid.IsSubtotal(r) && m.RowOutlineLevel(r) == 1 && r > 2) {
                    m.SetCollapsed(r, true);
                    break;
                }
            QApplication::processEvents();
            grid.grab().save(args.at(shot + 1));
            // Quitting after the save makes the screenshot run end on its own.
            app.quit();
        });
    }
    return app.exec();
}
