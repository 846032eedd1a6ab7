/*
 * Holds a query result column by column: each column keeps one typed store (64-bit integers for
 * integer, currency and packed-date columns, doubles for real ones, or a UTF-8 arena with an
 * offsets array for text) plus a null bitmap that exists only once a null is set. load picks each
 * column's type from a hint, the declared SQL type or the first non-NULL value, and turns a column
 * into text when a value fails to parse. Text written after loading goes into a per-column list of
 * edits that textView searches newest first, except for a last row with no edits, which is
 * rewritten in the arena. A type change, like demotion, rebuilds a column from the text of every
 * cell.
 */
#include "ui/grid/GridData.h"
#include "db/Database.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tv::grid {

namespace {

// Order matters: "DATETIME" becomes Date by its prefix before the INT test, "BIGINT" becomes
// Integer and "VARCHAR(20)" Text; no declaration or an unknown one returns nullopt, so the values
// decide the type.
std::optional<GridType> TypeFromDecl(const char* decl)
{
    if (!decl)
        return std::nullopt;
    QByteArray d = QByteArray(decl).toUpper();
    if (d == "CURRENCY" || d == "MONEY")
        return GridType::Currency;
    if (d.startsWith("DATE"))
        return GridType::Date;
    if (d.contains("INT") || d == "BOOLEAN" || d == "BIT")
        return GridType::Integer;
    if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB") || d.contains("NUMERIC"))
        return GridType::Real;
    if (d.contains("CHAR") || d.contains("TEXT") || d.contains("CLOB") || d == "MEMO")
        return GridType::Text;
    return std::nullopt;
}

void SetBit(std::vector<quint64>& bits, size_t row, bool on, size_t rows)
{
    // An empty bitmap means no nulls, so clearing a bit in it does nothing; the first set
    // allocates room for every row plus one spare word, e.g. 100 rows give 2 + 1 = 3 words.
    if (bits.empty()) {
        if (!on)
            return;
        bits.assign((rows + 63) / 64 + 1, 0);
    }
    // A row past the end grows the bitmap with half its size as slack: 3 words and row 200 give
    // 200 / 64 + 1 + 1 = 5 words.
    if (bits.size() * 64 <= row)
        bits.resize(row / 64 + 1 + bits.size() / 2, 0);
    if (on)
        bits[row / 64] |= (quint64(1) << (row % 64));
    else
        bits[row / 64] &= ~(quint64(1) << (row % 64));
}

// Only spaces are trimmed, and the whole rest must be an integer, so "12a" and an empty string
// fail.
bool ParseInt(std::string_view s, qint64& out)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    if (s.empty())
        return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

} // namespace

// Packed as the decimal digits yyyymmddhhnnss, a date alone getting zero time; fields must be
// digits, but their ranges are not checked.
bool cGridData::PackDate(std::string_view t, qint64& out)
{
    // "yyyy-mm-dd hh:nn:ss" or "yyyy-mm-dd"
    if (t.size() != 19 && t.size() != 10)
        return false;
    auto dig = [&](size_t from, size_t n, qint64& v) {
        v = 0;
        for (size_t i = from; i < from + n; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return false;
            v = v * 10 + (t[i] - '0');
        }
        return true;
    };
    qint64 y, mo, d, h = 0, mi = 0, s = 0;
    if (!dig(0, 4, y) || t[4] != '-' || !dig(5, 2, mo) || t[7] != '-' || !dig(8, 2, d))
        return false;
    if (t.size() == 19
        && (t[10] != ' ' || !dig(11, 2, h) || t[13] != ':' || !dig(14, 2, mi) || t[16] != ':' || !dig(17, 2, s)))
        return false;
    out = ((((y * 100 + mo) * 100 + d) * 100 + h) * 100 + mi) * 100 + s;
    return true;
}

// Reverses PackDate by dividing out two digits per field; the text always includes the time, even
// when it is zero.
QString cGridData::DateText(qint64 p)
{
    char buf[64];
    const int s = int(p % 100), mi = int(p / 100 % 100), h = int(p / 10000 % 100);
    const int d = int(p / 1000000 % 100), mo = int(p / 100000000 % 100), y = int(p / 10000000000LL);
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    return QString::fromLatin1(buf, 19);
}

bool cGridData::load(tv::db::Statement& st, const std::vector<GridType>& hints, const cLoadLimit& limit)
{
    // Any earlier contents are dropped first.
    clear();
    sqlite3_stmt* h = st.handle();
    if (!h)
        return false;
    const int n = sqlite3_column_count(h);
    m_cols.resize(size_t(n));
    // Undecided columns take the storage class of their first non-Null value.
    std::vector<char> decided(size_t(n), 0), byValue(size_t(n), 0);
    for (int c = 0; c < n; ++c) {
        std::optional<GridType> t;
        // A hint for this column takes precedence over the declared type.
        if (size_t(c) < hints.size())
            t = hints[size_t(c)];
        else
            t = TypeFromDecl(sqlite3_column_decltype(h, c));
        if (t) {
            m_cols[size_t(c)].type = *t;
            decided[size_t(c)] = 1;
        }
        // Text and undecided columns start with offset 0 because the offsets hold one more entry
        // than there are rows.
        if (m_cols[size_t(c)].type == GridType::Text || !decided[size_t(c)])
            m_cols[size_t(c)].offs.push_back(0);
    }
    qint64 textBytes = 0;
    while (st.step()) {
        // Checked before the next row is stored: maxRows 100 keeps 100 rows, and the text limit
        // can be passed by the last row kept.
        if ((limit.maxRows >= 0 && m_rows >= limit.maxRows) || (limit.maxTextBytes >= 0 && textBytes > limit.maxTextBytes)) {
            m_truncated = true;
            break;
        }
        const size_t r = size_t(m_rows);
        for (int c = 0; c < n; ++c) {
            Column& col = m_cols[size_t(c)];
            const int sc = sqlite3_column_type(h, c);
            // Earlier rows of an undecided column were all NULL, so a numeric type gets r zeros to
            // keep the row count.
            if (!decided[size_t(c)] && sc != SQLITE_NULL) {
                decided[size_t(c)] = 1;
                byValue[size_t(c)] = 1;
                const GridType t = sc == SQLITE_INTEGER ? GridType::Integer
                    : sc == SQLITE_FLOAT ? GridType::Real : GridType::Text;
                if (t != GridType::Text) {
                    col.offs.clear();
                    col.arena.clear();
                    col.type = t;
                    if (t == GridType::Real)
                        col.reals.assign(r, 0.0);
                    else
                        col.ints.assign(r, 0);
                }
            }
            // The null bit is set whatever the type, and the value slot below still gets a
            // placeholder.
            if (sc == SQLITE_NULL)
                SetBit(col.nulls, r, true, r + 1);
            // Only a column typed by its values switches to real; a hinted or declared integer
            // column rounds floats instead.
            if (sc == SQLITE_FLOAT && col.type == GridType::Integer && byValue[size_t(c)]) {
                // Whole numbers first do not make a column whole: COALESCE(price, 0) goes on with fractions.
                col.reals.assign(col.ints.begin(), col.ints.end());
                col.ints = {};
                col.type = GridType::Real;
            }
            switch (col.type) {
            case GridType::Integer:
            case GridType::Currency: {
                qint64 v = 0;
                if (sc == SQLITE_INTEGER) {
                    v = sqlite3_column_int64(h, c);
                } else if (sc == SQLITE_FLOAT) {
                    v = qint64(std::llround(sqlite3_column_double(h, c)));
                } else if (sc != SQLITE_NULL) {
                    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(h, c));
                    // Text that is not an integer demotes the column; continue skips the push
                    // because appendText has stored the cell.
                    if (!ParseInt(std::string_view(p, size_t(sqlite3_column_bytes(h, c))), v)) {
                        demoteToText(c);
                        appendText(col, p, size_t(sqlite3_column_bytes(h, c)));
                        continue;
                    }
                }
                col.ints.push_back(v);
                break;
            }
            case GridType::Date: {
                // A NULL date stores a fixed packed placeholder alongside its null bit.
                qint64 v = 18991230000000LL;
                if (sc != SQLITE_NULL) {
                    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(h, c));
                    const size_t len = size_t(sqlite3_column_bytes(h, c));
                    if (!PackDate(std::string_view(p, len), v)) {
                        demoteToText(c);
                        appendText(col, p, len);
                        continue;
                    }
                }
                col.ints.push_back(v);
                break;
            }
            case GridType::Real:
                col.reals.push_back(sc == SQLITE_NULL ? 0.0 : sqlite3_column_double(h, c));
                break;
            case GridType::Text: {
                const char* p = reinterpret_cast<const char*>(sqlite3_column_text(h, c));
                // A NULL text pointer gives an empty cell.
                const size_t len = p ? size_t(sqlite3_column_bytes(h, c)) : 0;
                // Only text columns count towards maxTextBytes.
                textBytes += qint64(len);
                appendText(col, p, len);
                break;
            }
            }
        }
        ++m_rows;
    }
    // Rows read before a failure stay loaded even when false is returned.
    return !st.failed();
}

void cGridData::appendText(Column& col, const char* p, size_t len)
{
    if (len)
        col.arena.append(p, len);
    // Cell r spans offs[r] to offs[r + 1], so each cell appends its end offset.
    col.offs.push_back(quint32(col.arena.size()));
}

void cGridData::demoteToText(int c)
{
    Column& col = m_cols[size_t(c)];
    if (col.type == GridType::Text)
        return;
    // The row count comes from the array itself, since during load it holds only the rows read so
    // far.
    const int rows = int(col.type == GridType::Real ? col.reals.size() : col.ints.size());
    std::vector<QString> texts;
    texts.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r)
        texts.push_back(isNull(r, c) ? QString() : textValue(r, c));
    col.ints = {};
    col.reals = {};
    col.arena.clear();
    col.offs.assign(1, 0);
    col.type = GridType::Text;
    for (const QString& t : texts) {
        const QByteArray u = t.toUtf8();
        appendText(col, u.constData(), size_t(u.size()));
    }
}

void cGridData::reset(int rows, int cols)
{
    m_cols.clear();
    m_rows = 0;
    m_truncated = false;
    m_cols.resize(size_t(std::max(cols, 0)));
    for (Column& c : m_cols)
        c.offs.assign(1, 0);
    resizeRows(rows);
}

void cGridData::resizeRows(int rows)
{
    rows = std::max(rows, 0);
    for (Column& c : m_cols) {
        if (c.type == GridType::Text) {
            // Shrinking text cuts the arena at the end of the last kept row and drops edits for
            // removed rows.
            if (rows < m_rows) {
                c.offs.resize(size_t(rows) + 1);
                c.arena.resize(c.offs.back());
                std::erase_if(c.edits, [&](const auto& e) { return e.first >= rows; });
            } else {
                // New text rows are empty, all their offsets equal to the arena's end.
                c.offs.resize(size_t(rows) + 1, quint32(c.arena.size()));
            }
        } else if (c.type == GridType::Real) {
            c.reals.resize(size_t(rows), 0.0);
        } else {
            c.ints.resize(size_t(rows), 0);
        }
        // Every new row starts out null.
        for (int r = m_rows; r < rows; ++r)
            SetBit(c.nulls, size_t(r), true, size_t(rows));
        if (!c.nulls.empty())
            c.nulls.resize(size_t(rows) / 64 + 1, 0);
    }
    m_rows = rows;
}

void cGridData::resizeCols(int cols)
{
    const size_t old = m_cols.size();
    m_cols.resize(size_t(std::max(cols, 0)));
    for (size_t c = old; c < m_cols.size(); ++c) {
        // A new column gets empty text offsets for every row and has every row marked null.
        m_cols[c].offs.assign(size_t(m_rows) + 1, 0);
        for (int r = 0; r < m_rows; ++r)
            SetBit(m_cols[c].nulls, size_t(r), true, size_t(m_rows));
    }
}

void cGridData::moveColumn(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= colCount() || to >= colCount())
        return;
    // Erase and insert shift the columns in between: moving 0 to 2 turns A, B, C into B, C, A.
    Column tmp = std::move(m_cols[size_t(from)]);
    m_cols.erase(m_cols.begin() + from);
    m_cols.insert(m_cols.begin() + to, std::move(tmp));
}

void cGridData::setType(int c, GridType t)
{
    Column& col = m_cols[size_t(c)];
    if (col.type == t)
        return;
    // Integer and currency share the ints store, so switching between them keeps the numbers.
    const bool intLike = [](GridType x) { return x == GridType::Integer || x == GridType::Currency; }(col.type);
    if (intLike && (t == GridType::Integer || t == GridType::Currency)) {
        col.type = t; // the stored number is kept: an amount expression already counts units
        return;
    }
    // Any other change goes through the text of each cell.
    std::vector<QString> texts;
    texts.reserve(size_t(m_rows));
    // Nulls are saved before the column is replaced.
    std::vector<bool> nulls(static_cast<size_t>(m_rows), false);
    for (int r = 0; r < m_rows; ++r) {
        nulls[size_t(r)] = isNull(r, c);
        texts.push_back(nulls[size_t(r)] ? QString() : textValue(r, c));
    }
    Column fresh;
    fresh.type = t;
    if (t == GridType::Text)
        fresh.offs.assign(1, 0);
    col = std::move(fresh);
    const int rows = m_rows;
    m_rows = 0;
    // Each row gets a placeholder before the values are set, so setFromText writes into existing
    // slots.
    for (int r = 0; r < rows; ++r) {
        if (t == GridType::Text)
            col.offs.push_back(quint32(col.arena.size()));
        else if (t == GridType::Real)
            col.reals.push_back(0.0);
        else
            col.ints.push_back(0);
    }
    m_rows = rows;
    // Each row is set from its saved text, and null rows stay null.
    for (int r = 0; r < rows; ++r) {
        if (nulls[size_t(r)])
            setNull(r, c, true);
        else
            setFromText(r, c, texts[size_t(r)]);
    }
}

bool cGridData::isNull(int r, int c) const
{
    const auto& b = m_cols[size_t(c)].nulls;
    const size_t w = size_t(r) / 64;
    // A row past the bitmap's end, or any row when it is empty, is not null.
    return w < b.size() && (b[w] >> (size_t(r) % 64)) & 1;
}

void cGridData::setNull(int r, int c, bool null)
{
    SetBit(m_cols[size_t(c)].nulls, size_t(r), null, size_t(m_rows));
}

std::string_view cGridData::textView(int r, int c) const
{
    const Column& col = m_cols[size_t(c)];
    // Scanning from the back makes the newest edit of row r win.
    if (!col.edits.empty()) {
        for (auto it = col.edits.rbegin(); it != col.edits.rend(); ++it)
            if (it->first == r)
                return it->second;
    }
    const quint32 a = col.offs[size_t(r)], b = col.offs[size_t(r) + 1];
    return std::string_view(col.arena.data() + a, b - a);
}

QString cGridData::textValue(int r, int c) const
{
    const Column& col = m_cols[size_t(c)];
    switch (col.type) {
    case GridType::Text: {
        const std::string_view v = textView(r, c);
        return QString::fromUtf8(v.data(), qsizetype(v.size()));
    }
    case GridType::Integer: return QString::number(col.ints[size_t(r)]);
    case GridType::Currency: {
        QString s = Money::fromUnits(col.ints[size_t(r)]).toString(4);
        // Trailing zeros and a bare dot are dropped: "12.5000" becomes "12.5" and "3.0000" becomes
        // "3".
        while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
            s.chop(1);
        return s;
    }
    case GridType::Date: return DateText(col.ints[size_t(r)]);
    case GridType::Real: return QString::number(col.reals[size_t(r)], 'g', 15);
    }
    return QString();
}

double cGridData::number(int r, int c) const
{
    const Column& col = m_cols[size_t(c)];
    switch (col.type) {
    case GridType::Integer: return double(col.ints[size_t(r)]);
    case GridType::Currency: return Money::fromUnits(col.ints[size_t(r)]).toDouble();
    case GridType::Real: return col.reals[size_t(r)];
    case GridType::Date: return 0.0;
    // Text is trimmed and parsed; a non-number gives 0.
    case GridType::Text: return textValue(r, c).trimmed().toDouble();
    }
    return 0.0;
}

bool cGridData::equal(int r1, int r2, int c) const
{
    const Column& col = m_cols[size_t(c)];
    // A null and a non-null cell differ; two nulls compare by their placeholders.
    if (isNull(r1, c) != isNull(r2, c))
        return false;
    switch (col.type) {
    case GridType::Text: return textView(r1, c) == textView(r2, c);
    case GridType::Real: return col.reals[size_t(r1)] == col.reals[size_t(r2)];
    default: return col.ints[size_t(r1)] == col.ints[size_t(r2)];
    }
}

bool cGridData::setFromText(int r, int c, const QString& text, bool demote)
{
    Column& col = m_cols[size_t(c)];
    const QString t = text.trimmed();
    // Blank text makes a non-text cell null, while a text column stores the blank text.
    if (t.isEmpty() && col.type != GridType::Text) {
        setNull(r, c, true);
        return true;
    }
    bool ok = true;
    switch (col.type) {
    case GridType::Integer: {
        // Commas are dropped as thousands separators: "1,234" gives 1234.
        const qint64 v = QString(t).remove(QLatin1Char(',')).toLongLong(&ok);
        if (ok) col.ints[size_t(r)] = v;
        break;
    }
    case GridType::Currency: {
        QString plain = t;
        plain.remove(QLatin1Char(',')).remove(QStringLiteral("ISK"), Qt::CaseInsensitive);
        const auto m = Money::parse(plain.trimmed());
        ok = m.has_value();
        if (ok) col.ints[size_t(r)] = m->units();
        break;
    }
    case GridType::Real: {
        const double v = QString(t).remove(QLatin1Char(',')).toDouble(&ok);
        if (ok) col.reals[size_t(r)] = v;
        break;
    }
    case GridType::Date: {
        qint64 v = 0;
        const QByteArray u = t.toLatin1();
        ok = PackDate(std::string_view(u.constData(), size_t(u.size())), v);
        if (ok) col.ints[size_t(r)] = v;
        break;
    }
    case GridType::Text: {
        const QByteArray u = text.toUtf8();
        // In-place rewriting needs an empty edit list, because any edit for this row would be
        // found first and hide the new text.
        if (r == m_rows - 1 && col.edits.empty()) {
            // The last row can be rewritten in place (rows filled in order).
            col.arena.resize(col.offs[size_t(r)]);
            col.arena.append(u.constData(), size_t(u.size()));
            col.offs[size_t(r) + 1] = quint32(col.arena.size());
        } else {
            // An older edit for the row is removed so the list keeps one entry per row.
            std::erase_if(col.edits, [&](const auto& e) { return e.first == r; });
            col.edits.emplace_back(r, std::string(u.constData(), size_t(u.size())));
        }
        break;
    }
    }
    // Without demote a failure leaves the cell unchanged; with it the column turns into text and
    // the retry stores the text as it was.
    if (!ok) {
        if (!demote)
            return false;
        // A text that is not a value of the column's type turns the column into text.
        demoteToText(c);
        return setFromText(r, c, text);
    }
    // Success clears the null bit.
    setNull(r, c, false);
    return true;
}

void cGridData::setInt(int r, int c, qint64 v)
{
    Column& col = m_cols[size_t(c)];
    // Text and real columns take an integer through its text; integer, currency and date columns
    // store v unchanged.
    if (col.type == GridType::Text || col.type == GridType::Real) {
        setFromText(r, c, QString::number(v));
        return;
    }
    col.ints[size_t(r)] = v;
    setNull(r, c, false);
}

void cGridData::setReal(int r, int c, double v)
{
    Column& col = m_cols[size_t(c)];
    if (col.type != GridType::Real) {
        // Non-real columns take a double through its text, with 15 significant digits.
        setFromText(r, c, QString::number(v, 'g', 15));
        return;
    }
    col.reals[size_t(r)] = v;
    setNull(r, c, false);
}

size_t cGridData::memoryBytes() const
{
    // An estimate from capacities: 8 bytes per integer, double and bitmap word, 4 per offset, plus
    // the arena; edits are not counted.
    size_t n = 0;
    for (const Column& c : m_cols)
        n += c.ints.capacity() * 8 + c.reals.capacity() * 8 + c.arena.capacity() + c.offs.capacity() * 4
            + c.nulls.capacity() * 8;
    return n;
}

} // namespace tv::grid
