/*
 * Checks a parsed EVE API XML page against a per-record schema before any of it is used. CheckPage
 * first confirms the envelope, then reads each declared child of <result> as trimmed text. It then
 * walks the first row set with RowWalk, which checks the declared attributes of every row and,
 * when the schema allows, descends into the row sets inside each row. Every value goes through
 * valueFault, which turns a missing required value, or one IsValidPageValue rejects, into a
 * message naming its place. The first fault stops the check and is returned.
 */
#include "api/PageCheck.h"

#include "db/Money.h"

#include <QDate>
#include <QTime>
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

// [-]digits within [min, max]; "-0" is no integer of an id column.
bool validInteger(std::string_view s, qint64 min, qint64 max)
{
    // Empty text is never an integer, even for an optional field that is present.
    if (s.empty())
        return false;
    const bool negative = s.front() == '-';
    std::string_view digits = negative ? s.substr(1) : s;
    // More than 40 digits are refused before parsing.
    if (digits.empty() || digits.size() > 40)
        return false;
    for (char c : digits)
        if (c < '0' || c > '9')
            return false;
    // "-0" and "-000" are refused, while "0" and leading zeros such as "007" pass.
    if (negative && digits.find_first_not_of('0') == std::string_view::npos)
        return false;
    qint64 v = 0;
    // from_chars reads the sign itself and fails on overflow, so "9223372036854775808" is refused
    // instead of wrapped.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return false;
    // For the id kinds min is 0, so "-5" parses but fails here.
    return v >= min && v <= max;
}

bool validDate(std::string_view s)
{
    // The layout "yyyy-mm-dd hh:nn:ss" is checked position by position before any number is read.
    if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (s[size_t(i)] < '0' || s[size_t(i)] > '9')
            return false;
    auto num = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t i = at; i < at + n; ++i)
            v = v * 10 + (s[i] - '0');
        return v;
    };
    const int year = num(0, 4);
    // Year 0 is refused. QDate refuses a day such as February 30 or a month 13, and QTime refuses
    // an hour of 24.
    return year >= 1 && QDate::isValid(year, num(5, 2), num(8, 2)) && QTime::isValid(num(11, 2), num(14, 2), num(17, 2));
}

QString kindText(PageValue kind)
{
    switch (kind) {
    case PageValue::Id32:
    case PageValue::Id64: return QStringLiteral("an id");
    case PageValue::Int32: return QStringLiteral("a whole number");
    case PageValue::Money: return QStringLiteral("an amount of ISK");
    case PageValue::Date: return QStringLiteral("a date");
    case PageValue::Bool: return QStringLiteral("True or False");
    case PageValue::Text: return QStringLiteral("text");
    }
    return QString();
}

QString shown(const char* value)
{
    QString v = QString::fromUtf8(value);
    // Long values are cut to 40 characters plus "...", so a message stays short.
    if (v.size() > 40)
        v = v.left(40) + QStringLiteral("...");
    return v;
}

// The fault of one value, empty when it is fine. where() names the place of a row's
// attribute ("row 3: "), empty for an element of the result; only asked for a fault.
template <typename Where>
QString valueFault(const Where& where, const cPageField& f, const char* value, bool present)
{
    // A missing optional value is no fault; only values that are present are checked against their
    // kind.
    if (!present) {
        if (!f.required)
            return QString();
        const QString at = where();
        // An empty where() marks a result element, so "element" is named; a row gives "row 3: the
        // attribute ...".
        return QStringLiteral("%1the %2 \"%3\" is missing").arg(at, at.isEmpty() ? QStringLiteral("element") : QStringLiteral("attribute"),
                                                                QString::fromUtf8(f.name));
    }
    if (IsValidPageValue(value, f.kind))
        return QString();
    return QStringLiteral("%1\"%2\" holds \"%3\", which is not %4").arg(where(), QString::fromUtf8(f.name), shown(value), kindText(f.kind));
}

struct RowWalk {
    const cPageSchema& schema;
    int rows = 0;
    QString fault;

    // The rows of a row set, and with nested rows the row sets inside each row.
    bool rowset(const pugi::xml_node& set)
    {
        // Children that are not elements, such as whitespace text or comments, are skipped and not
        // counted.
        for (pugi::xml_node row = set.first_child(); row; row = row.next_sibling()) {
            if (row.type() != pugi::node_element)
                continue;
            // rows counts across all nested row sets, so nested rows continue the numbering. A
            // first row holding two inner rows makes those rows 2 and 3, and the next outer row 4.
            ++rows;
            if (std::strcmp(row.name(), "row") != 0) {
                fault = QStringLiteral("row %1: an element <%2> stands where a <row> belongs").arg(rows).arg(QString::fromUtf8(row.name()));
                return false;
            }
            const int at = rows;
            const auto where = [at] { return QStringLiteral("row %1: ").arg(at); };
            // Searched from the attribute after the last one found: one comparison each when
            // the page lists them in the schema's order.
            pugi::xml_attribute next = row.first_attribute();
            for (const cPageField& f : schema.rowFields) {
                const pugi::xml_attribute a = row.attribute(f.name, next);
                fault = valueFault(where, f, a.value(), bool(a));
                if (!fault.isEmpty())
                    return false;
            }
            // Only child elements named rowset are walked; any other element inside a row is
            // ignored.
            if (schema.nestedRows) {
                for (pugi::xml_node inner = row.first_child(); inner; inner = inner.next_sibling())
                    if (inner.type() == pugi::node_element && std::strcmp(inner.name(), "rowset") == 0 && !rowset(inner))
                        return false;
            }
        }
        return true;
    }
};

} // namespace

bool IsValidPageValue(const char* text, PageValue kind)
{
    // A null text is checked as the empty string.
    const std::string_view s(text ? text : "");
    switch (kind) {
    case PageValue::Id32: return validInteger(s, 0, std::numeric_limits<qint32>::max());
    case PageValue::Id64: return validInteger(s, 0, std::numeric_limits<qint64>::max());
    case PageValue::Int32: return validInteger(s, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    case PageValue::Money: {
        // A leading plus sign or blank is refused before Money::parse sees the value. The
        // 40-character limit also keeps the copy within the 40-unit buffer below.
        if (s.empty() || s.size() > 40 || s.front() == '+' || s.front() == ' ')
            return false;
        // Read as Latin-1, as the importers do, without a string allocation per value.
        char16_t text[40];
        for (size_t i = 0; i < s.size(); ++i)
            text[i] = char16_t(static_cast<unsigned char>(s[i]));
        return Money::parse(QStringView(text, qsizetype(s.size()))).has_value();
    }
    case PageValue::Date: return validDate(s);
    case PageValue::Bool: {
        const QString t = QString::fromUtf8(s.data(), qsizetype(s.size()));
        // "TRUE" and "false" pass; "yes", "2" and "" fail.
        return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
               || t == QLatin1String("1") || t == QLatin1String("0");
    }
    // Any text, the empty one included, is valid.
    case PageValue::Text: return true;
    }
    return false;
}

QString CheckEnvelope(const pugi::xml_document& doc)
{
    const pugi::xml_node root = doc.document_element();
    // The root's name must be exactly eveapi, in that case.
    if (!root || std::strcmp(root.name(), "eveapi") != 0)
        return QStringLiteral("the page has no <eveapi> root element (it begins with <%1>)").arg(QString::fromUtf8(root.name()));
    if (!root.child("result"))
        return QStringLiteral("the page has no <result> element");
    return QString();
}

QString CheckPage(const pugi::xml_document& doc, const cPageSchema& schema)
{
    QString fault = CheckEnvelope(doc);
    if (!fault.isEmpty())
        return fault;
    // Only the first <result> child is looked at.
    const pugi::xml_node result = doc.document_element().child("result");
    for (const cPageField& f : schema.resultFields) {
        const pugi::xml_node e = result.child(f.name);
        // An element's value is its text without surrounding blanks (pages are indented).
        const QByteArray text = QByteArray(e.child_value()).trimmed();
        fault = valueFault([] { return QString(); }, f, text.constData(), bool(e));
        if (!fault.isEmpty())
            return fault;
    }
    // A schema without row fields checks the result only and needs no row set.
    if (schema.rowFields.empty())
        return QString();
    // Only the first <rowset> of the result is checked; any further ones are not walked.
    const pugi::xml_node set = result.child("rowset");
    if (!set)
        return QStringLiteral("the page has no row set");
    RowWalk walk{schema, 0, QString()};
    // The walk's return value is not needed, since fault stays empty when every row passed.
    walk.rowset(set);
    return walk.fault;
}
