#pragma once
// The rows of the XML page cache mvnav_tXMLCache, keyed by the request hash.
//
// The page text is stored compressed (a BLOB); rows written as plain text by older versions
// read the same. Every lookup that does not need the page itself is answered from an index
// (hash + CRC, expiry time + type + hash), so no scan ever reads the pages.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tv::db {

class Connection;
class Statement;

struct XMLCacheRow {
    QString URL;
    QString XMLFile;
    QDateTime DateCachedUntil;
    int XMLQueryType = 0;
    int ImportFile = 0;
    QString URLHash;
    // The page as the server packed it (gzip) when XMLFile is its text: stored as it is
    // instead of packing XMLFile again.
    QByteArray Packed;
};

// The insert statement (as the log shows it).
const char* XMLCacheInsertSql();
qint64 XMLCacheCountByHash(Connection& con, const QString& hash);
// The row of the hash; without the page text (XMLFile left empty) when withText is false,
// which spares unpacking a page whose rows were imported when it was downloaded.
std::optional<XMLCacheRow> XMLCacheLoadByHash(Connection& con, const QString& hash, bool withText = true);
bool XMLCacheInsert(Connection& con, const XMLCacheRow& row);
// Sets the validity of the rows of the hash.
bool XMLCacheSetCachedUntil(Connection& con, const QString& hash, const QDateTime& cachedUntil);
// Deletes the rows of the hash (only those of queryType when given).
bool XMLCacheDeleteByHash(Connection& con, const QString& hash, std::optional<int> queryType = std::nullopt);
// The hash of the row that expired first before the time (of queryType when given); empty when none.
QString XMLCacheFirstExpiredHash(Connection& con, const QDateTime& before, std::optional<int> queryType, int limit);
// The rows expired before the time, earliest first, at most limit of them.
struct XMLCacheKey {
    QString URLHash;
    QString URL;
    int XMLQueryType = 0;
    QDateTime DateCachedUntil;
};
QList<XMLCacheKey> XMLCacheExpiredKeys(Connection& con, const QDateTime& before, int limit);
// The page text of an XMLFile result column: packed by this program, gzip-packed as the
// server sent it, or plain.
QString XMLCachePageText(const Statement& s, int col);
// The page text as it is stored.
QByteArray XMLCachePageData(const QString& xml);
// The display text of a query type (lookup group 4).
QString XMLCacheQueryTypeText(Connection& con, int queryType);

} // namespace tv::db
