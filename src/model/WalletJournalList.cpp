/*
 * Builds what the wallet journal screens show from the stored journal rows: the value lists of the
 * filter boxes, the columns and join of the grid, the reference types in use and the totals per
 * reference type over a date range. The list and total functions append the caller's selection as
 * an SQL condition, and an error in reading the rows is logged under the function's tag and gives
 * an empty result. Reference types are named by their stored name, else by their number, and texts
 * are ordered by their UTF-8 bytes.
 */
#include "model/WalletJournalList.h"

#include "core/AppLog.h"
#include "db/DBLog.h"
#include "db/Database.h"
#include "db/DateTime.h"

#include <QStringList>
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace tv::model {

namespace {

// The source that every query and grid expression of this file reads from.
constexpr const char* J = "mvnav_tWalletJournal";

// A blank selection adds no condition; otherwise the trimmed text follows " WHERE ", so "
// refTypeID = 10 " gives " WHERE refTypeID = 10".
QString whereOf(const QString& selection)
{
    const QString s = selection.trimmed();
    return s.isEmpty() ? QString() : QStringLiteral(" WHERE ") + s;
}

// Distinct (id, text) pairs, copied only when new (looked up without allocating: most rows
// repeat a pair already seen); ordered by text as the database orders text (bytes), then by id.
struct cPairs {
    std::unordered_map<qint64, std::vector<std::string>> seen;
    std::vector<std::pair<qint64, std::string>> pairs;
    void add(qint64 id, std::string_view text)
    {
        // operator[] creates an empty list for an id met first; one id with two different texts
        // yields two pairs.
        std::vector<std::string>& texts = seen[id];
        for (const std::string& t : texts)
            if (t == text)
                return;
        texts.emplace_back(text);
        pairs.emplace_back(id, std::string(text));
    }
    std::vector<cListValue> sorted()
    {
        // std::string compares chars as unsigned bytes, so "Zed" sorts before "alpha"; trimming
        // happens only after sorting, so a leading blank still counts in the order.
        std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second < b.second : a.first < b.first;
        });
        std::vector<cListValue> out;
        out.reserve(pairs.size());
        for (const auto& p : pairs)
            out.push_back({p.first, QString::fromUtf8(p.second.data(), qsizetype(p.second.size())).trimmed()});
        return out;
    }
};

// Distinct texts, copied only when new.
struct cTexts {
    // Texts are bucketed by hash, and the exact comparison within a bucket keeps two different
    // texts that share a hash apart.
    std::unordered_map<size_t, std::vector<std::string>> seen;
    std::vector<std::string> texts;
    void add(std::string_view text)
    {
        std::vector<std::string>& bucket = seen[std::hash<std::string_view>()(text)];
        for (const std::string& t : bucket)
            if (t == text)
                return;
        bucket.emplace_back(text);
        texts.emplace_back(text);
    }
};

// The names of reference types; types without a stored name are named by their number.
std::vector<cListValue> namedTypes(tv::db::Connection& con, const std::unordered_set<qint64>& ids)
{
    std::unordered_map<qint64, std::string> names;
    // Every stored type is read and only the names of the requested ids are kept.
    tv::db::Statement s = con.prepare(QStringLiteral("SELECT refTypeID, refTypeName FROM mvnav_tRefType;"));
    while (s.step())
        if (ids.count(s.int64(0)))
            names.emplace(s.int64(0), std::string(s.textView(1)));
    cPairs out;
    for (qint64 id : ids) {
        const auto it = names.find(id);
        const std::string name = it != names.end() ? it->second : std::to_string(id);
        out.add(id, name);
    }
    // Sorting is by name text, so types named by their number sort by digits: "100" comes before
    // "85".
    return out.sorted();
}

} // namespace

cWJFilterLists WJFilterLists(tv::db::Connection& con, const QString& selection)
{
    constexpr const char* tag = "frmWalletJournalHelper:WJCombosFill->";
    Trace(tag, selection);
    tv::db::Statement s = con.prepare(
        QStringLiteral("SELECT refTypeID, ownerID1, ownerName1, ownerID2, ownerName2, reason, WalletID FROM %1%2;")
            .arg(QLatin1String(J), whereOf(selection)));
    std::unordered_set<qint64> types, wallets;
    cTexts reasons;
    cPairs owners1, owners2;
    while (s.step()) {
        const qint64 type = s.int64(0);
        types.insert(type);
        owners1.add(s.int64(1), s.textView(2));
        owners2.add(s.int64(3), s.textView(4));
        const std::string_view reason = s.textView(5);
        // Bounty lists (type 85) are long and say nothing as a filter.
        if (type != 85 && !reason.empty())
            reasons.add(reason);
        wallets.insert(s.int64(6));
    }
    cWJFilterLists out;
    // A failed read returns every list empty rather than partly filled; the later check only logs
    // errors of the type-name look-up.
    if (tv::db::LogDBErrors(con, tag))
        return out;
    out.types = namedTypes(con, types);
    out.owners1 = owners1.sorted();
    out.owners2 = owners2.sorted();
    // Reasons carry id 0 because they have no id of their own.
    std::vector<std::string> r = std::move(reasons.texts);
    std::sort(r.begin(), r.end());
    for (const std::string& t : r)
        out.reasons.push_back({0, QString::fromUtf8(t.data(), qsizetype(t.size()))});
    // Wallets come out in numeric order, each shown as its number.
    std::vector<qint64> w(wallets.begin(), wallets.end());
    std::sort(w.begin(), w.end());
    for (qint64 id : w)
        out.wallets.push_back({id, QString::number(id)});
    tv::db::LogDBErrors(con, tag);
    return out;
}

// The expressions refer to mvnav_tRefType, so they only work with the FROM text of WJGridFrom;
// type 38 shows argName1 in FromFor instead of ownerName1.
QString WJGridFields()
{
    // The type's text is named refTypeName, so that the sort orders group by what the grid
    // shows, also for types without a stored name.
    return QStringLiteral("COALESCE(mvnav_tRefType.refTypeName, CAST(%1.refTypeID AS TEXT)) AS refTypeName, ownerName2, "
                          "CASE WHEN %1.refTypeID = 38 THEN argName1 ELSE ownerName1 END AS FromFor, amount, "
                          "journalDateTime, reason, argName1, balance, WalletID, %1.ID AS DBID")
        .arg(QLatin1String(J));
}

QString WJGridFrom()
{
    // The LEFT JOIN keeps journal rows whose type has no stored name; their refTypeName is NULL.
    return QStringLiteral("%1 LEFT JOIN mvnav_tRefType ON %1.refTypeID = mvnav_tRefType.refTypeID").arg(QLatin1String(J));
}

std::vector<cListValue> WJRefTypesInUse(tv::db::Connection& con, const QString& selection)
{
    constexpr const char* tag = "frmBalanceJournalHelper:BJCtrlFill->";
    Trace(tag, selection);
    tv::db::Statement s = con.prepare(
        QStringLiteral("SELECT DISTINCT refTypeID FROM %1%2;").arg(QLatin1String(J), whereOf(selection)));
    std::unordered_set<qint64> types;
    while (s.step())
        types.insert(s.int64(0));
    if (tv::db::LogDBErrors(con, tag))
        return {};
    return namedTypes(con, types);
}

std::vector<int> ParseRefTypeList(const QString& list)
{
    std::vector<int> out;
    // Unreadable items are skipped and repeats are kept once in first-seen order: " 10, x,10,37"
    // gives {10, 37}, and an empty text gives an empty list.
    for (const QString& item : list.split(u',')) {
        bool ok = false;
        const int id = item.trimmed().toInt(&ok);
        if (ok && std::find(out.begin(), out.end(), id) == out.end())
            out.push_back(id);
    }
    return out;
}

std::vector<cWJTypeTotal> WJTotalsByRefType(tv::db::Connection& con, const QString& selection, const QDateTime& from,
                                            const QDateTime& to, const std::optional<std::vector<int>>& onlyTypes)
{
    constexpr const char* tag = "frmBalanceSheetJournalHelper:BSJournalFillGrid->";
    Trace(tag, selection, from, to);
    std::vector<cWJTypeTotal> out;
    // An empty onlyTypes list matches nothing, so no query runs; an absent onlyTypes means every
    // type.
    if (onlyTypes && onlyTypes->empty())
        return out;
    // Both ends of the range are inclusive; the dates are compared as stored SQL text.
    QString where = QStringLiteral("(journalDateTime >= ? AND journalDateTime <= ?)");
    if (!selection.trimmed().isEmpty())
        where = selection.trimmed() + QStringLiteral(" AND ") + where;
    if (onlyTypes) {
        QStringList marks;
        for (size_t i = 0; i < onlyTypes->size(); ++i)
            marks << QStringLiteral("?");
        where += QStringLiteral(" AND %1.refTypeID IN (%2)").arg(QLatin1String(J), marks.join(QStringLiteral(", ")));
    }
    // HAVING drops the types whose amounts cancel out to zero over the range.
    tv::db::Statement s = con.prepare(
        QStringLiteral("SELECT %1.refTypeID, mvnav_tRefType.refTypeName, SUM(amount) AS Total FROM %2 WHERE %3 "
                       "GROUP BY %1.refTypeID HAVING SUM(amount) <> 0;")
            .arg(QLatin1String(J), WJGridFrom(), where));
    s.bind(1, tv::ToSqlText(from));
    s.bind(2, tv::ToSqlText(to));
    int i = 3;
    if (onlyTypes)
        for (int id : *onlyTypes)
            s.bind(i++, id);
    while (s.step()) {
        cWJTypeTotal t;
        t.refTypeID = s.integer(0);
        // A NULL name comes from the left join on a type without a stored name.
        t.name = s.isNull(1) ? QString::number(t.refTypeID) : s.text(1);
        t.total = s.money(2);
        out.push_back(std::move(t));
    }
    if (tv::db::LogDBErrors(con, tag))
        return {};
    // The sort is stable by UTF-8 bytes, so types with equal names keep the order the query
    // returned them in.
    std::stable_sort(out.begin(), out.end(), [](const cWJTypeTotal& a, const cWJTypeTotal& b) {
        return a.name.toUtf8() < b.name.toUtf8();
    });
    return out;
}

} // namespace tv::model
