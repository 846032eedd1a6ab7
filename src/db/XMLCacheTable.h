#pragma once
// The rows of the XML page cache mvnav_tXMLCache, keyed by the request hash.

#include <QDateTime>
#include <QString>
#include <optional>

namespace tv::db {

class Connection;

struct XMLCacheRow {
    QString URL;
    QString XMLFile;
    QDateTime DateCachedUntil;
    int XMLQueryType = 0;
    int ImportFile = 0;
    QString URLHash;
};

// The insert statement (as the log shows it).
const char* XMLCacheInsertSql();
qint64 XMLCacheCountByHash(Connection& con, const QString& hash);
std::optional<XMLCacheRow> XMLCacheLoadByHash(Connection& con, const QString& hash);
bool XMLCacheInsert(Connection& con, const XMLCacheRow& row);
// Sets the validity of the rows of the hash.
bool XMLCacheSetCachedUntil(Connection& con, const QString& hash, const QDateTime& cachedUntil);
// Deletes the rows of the hash (only those of queryType when given).
bool XMLCacheDeleteByHash(Connection& con, const QString& hash, std::optional<int> queryType = std::nullopt);
// The hash of the row that expired first before the time (of queryType when given); empty when none.
QString XMLCacheFirstExpiredHash(Connection& con, const QDateTime& before, std::optional<int> queryType, int limit);
// The display text of a query type (lookup group 4).
QString XMLCacheQueryTypeText(Connection& con, int queryType);

} // namespace tv::db
