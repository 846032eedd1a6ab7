#pragma once
// The grid's result set: typed column arrays read in one pass from a statement. Integers,
// Money units and dates (packed yyyymmddhhmmss) share one int64 array per column; text
// lives in one UTF-8 buffer per column with offsets, so a cell costs no allocation.

#include "ui/grid/GridTypes.h"
#include "db/Money.h"

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace tv::db { class Statement; }

namespace tv::grid {

// How much of a statement's result a grid reads at most (-1: no limit); what lies beyond
// is left unread and the data says it was truncated.
struct cLoadLimit {
    qint64 maxRows = -1;
    qint64 maxTextBytes = -1; // UTF-8 bytes of all text cells together
};

class cGridData final
{
public:
    struct Column {
        GridType type = GridType::Text;
        std::vector<qint64> ints;     // Integer, Currency (units), Date (packed)
        std::vector<double> reals;    // Real
        std::string arena;            // Text, UTF-8
        std::vector<quint32> offs;    // Text: start of each cell; size rows + 1
        std::vector<quint64> nulls;   // bit per row; empty while no value is Null
        // Text written after loading (cell edits of unbound grids); rarely used.
        std::vector<std::pair<int, std::string>> edits;
    };

    // Reads every row of the statement. types may fix the type of the first columns
    // (a window knows that "price * quantity" is an amount); the rest follow the declared
    // type (CURRENCY, DATETIME) or the stored values. False after a database error.
    bool load(tv::db::Statement& st, const std::vector<GridType>& types = {}, const cLoadLimit& limit = {});
    // True when the last load stopped at its limit with more rows to come.
    bool truncated() const { return m_truncated; }
    // An empty set of n rows and cols text columns (unbound grids filled cell by cell).
    void reset(int rows, int cols);
    void clear() { reset(0, 0); }

    int rowCount() const { return m_rows; }
    int colCount() const { return int(m_cols.size()); }
    const Column& column(int c) const { return m_cols[size_t(c)]; }
    GridType type(int c) const { return m_cols[size_t(c)].type; }
    // Converts a column in place (Integer <-> Currency keep the stored number).
    void setType(int c, GridType t);
    // Appends rows (each row's cells default to Null) and columns (text).
    void resizeRows(int rows);
    void resizeCols(int cols);
    void moveColumn(int from, int to);

    bool isNull(int r, int c) const;
    qint64 intValue(int r, int c) const { return m_cols[size_t(c)].ints[size_t(r)]; }
    double realValue(int r, int c) const { return m_cols[size_t(c)].reals[size_t(r)]; }
    QString textValue(int r, int c) const;
    // Raw UTF-8 of a text cell (for comparisons without decoding).
    std::string_view textView(int r, int c) const;
    // Numeric value as a double (text is parsed; dates read as 0).
    double number(int r, int c) const;
    bool equal(int r1, int r2, int c) const;

    // Writes one cell from text (unbound grids and file loading).
    // Without demote, a text that is no value of the column's type is refused (false).
    bool setFromText(int r, int c, const QString& text, bool demote = true);
    void setInt(int r, int c, qint64 v);
    void setReal(int r, int c, double v);
    void setNull(int r, int c, bool null);

    // Bytes held by the value arrays (for the memory budget).
    size_t memoryBytes() const;

    // Packed date helpers.
    static bool PackDate(std::string_view text, qint64& out);
    static QString DateText(qint64 packed);

private:
    void appendText(Column& col, const char* p, size_t n);
    void demoteToText(int c);
    int m_rows = 0;
    bool m_truncated = false;
    std::vector<Column> m_cols;
};

} // namespace tv::grid
