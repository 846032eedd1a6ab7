#include "db/XMLCacheTable.h"

#include "db/Database.h"

namespace tv::db {

const char* XMLCacheInsertSql()
{
    return "INSERT INTO mvnav_tXMLCache (URL, XMLFile, DateCachedUntil, XMLQueryType, ImportFile, URLHash) VALUES (?, ?, ?, ?, ?, ?);";
}

qint64 XMLCacheCountByHash(Connection& con, const QString& hash)
{
    Statement& s = con.cached(QStringLiteral("SELECT COUNT(CRC) AS RecCount FROM mvnav_tXMLCache WHERE URLHash = ?;"));
    s.bind(1, hash);
    const qint64 n = s.step() ? s.int64(0) : 0;
    s.reset();
    return n;
}

std::optional<XMLCacheRow> XMLCacheLoadByHash(Connection& con, const QString& hash)
{
    Statement& s = con.cached(QStringLiteral(
        "SELECT URL, XMLFile, DateCachedUntil, XMLQueryType, ImportFile, URLHash FROM mvnav_tXMLCache WHERE URLHash = ?;"));
    s.bind(1, hash);
    std::optional<XMLCacheRow> row;
    if (s.step())
        row = XMLCacheRow{s.text(0), s.text(1), s.dateTime(2), s.integer(3), s.isNull(4) ? 0 : s.integer(4), s.text(5)};
    s.reset();
    return row;
}

bool XMLCacheInsert(Connection& con, const XMLCacheRow& row)
{
    Statement s = con.prepare(QString::fromLatin1(XMLCacheInsertSql()));
    s.bind(1, row.URL).bind(2, row.XMLFile).bind(3, row.DateCachedUntil).bind(4, row.XMLQueryType).bind(5, row.ImportFile).bind(6, row.URLHash);
    return s.isValid() && s.exec() && !con.hasErrors();
}

bool XMLCacheSetCachedUntil(Connection& con, const QString& hash, const QDateTime& cachedUntil)
{
    Statement s = con.prepare(QStringLiteral("UPDATE mvnav_tXMLCache SET DateCachedUntil = ? WHERE URLHash = ?;"));
    s.bind(1, cachedUntil).bind(2, hash);
    return s.isValid() && s.exec() && !con.hasErrors();
}

bool XMLCacheDeleteByHash(Connection& con, const QString& hash, std::optional<int> queryType)
{
    Statement s = con.prepare(queryType ? QStringLiteral("DELETE FROM mvnav_tXMLCache WHERE URLHash = ? AND XMLQueryType = ?;")
                                        : QStringLiteral("DELETE FROM mvnav_tXMLCache WHERE URLHash = ?;"));
    s.bind(1, hash);
    if (queryType)
        s.bind(2, *queryType);
    return s.isValid() && s.exec() && !con.hasErrors();
}

QString XMLCacheFirstExpiredHash(Connection& con, const QDateTime& before, std::optional<int> queryType, int limit)
{
    Statement s = con.prepare(QStringLiteral("SELECT URLHash FROM mvnav_tXMLCache WHERE DateCachedUntil < ?%1 ORDER BY DateCachedUntil LIMIT ?;")
                                  .arg(queryType ? QStringLiteral(" AND XMLQueryType = ?") : QString()));
    int i = 1;
    s.bind(i++, before);
    if (queryType)
        s.bind(i++, *queryType);
    s.bind(i, limit);
    return s.step() ? s.text(0) : QString();
}

QString XMLCacheQueryTypeText(Connection& con, int queryType)
{
    Statement& s = con.cached(QStringLiteral("SELECT ValueText FROM mvnav_tValueLookup WHERE ValueGroup = 4 AND ValueNumber = ?;"));
    s.bind(1, queryType);
    const QString text = s.step() ? s.text(0) : QString();
    s.reset();
    return text;
}

} // namespace tv::db
