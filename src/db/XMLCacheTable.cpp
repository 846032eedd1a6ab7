/*
 * Reads and writes the page cache table, keyed by URL hash, and packs page text for storage. An
 * insert compresses the page with qCompress unless the row already carries packed bytes. Reading
 * back goes through XMLCachePageText, which accepts plain text, qCompress data or gzip data.
 * Lookups made per request come from the connection's statement cache and are reset after use; the
 * other statements are prepared on each call.
 */
#include "db/XMLCacheTable.h"

#include "core/Packing.h"
#include "db/Database.h"

#include <sqlite3.h>

namespace tv::db {

const char* XMLCacheInsertSql()
{
    return "INSERT INTO mvnav_tXMLCache (URL, XMLFile, DateCachedUntil, XMLQueryType, ImportFile, URLHash) VALUES (?, ?, ?, ?, ?, ?);";
}

qint64 XMLCacheCountByHash(Connection& con, const QString& hash)
{
    // COUNT(CRC) counts rows whose CRC is not NULL, and the (URLHash, CRC) index from the layout
    // upgrade answers it without reading pages.
    Statement& s = con.cached(QStringLiteral("SELECT COUNT(CRC) AS RecCount FROM mvnav_tXMLCache WHERE URLHash = ?;"));
    s.bind(1, hash);
    const qint64 n = s.step() ? s.int64(0) : 0;
    s.reset();
    return n;
}

std::optional<XMLCacheRow> XMLCacheLoadByHash(Connection& con, const QString& hash, bool withText)
{
    // The two SQL texts get separate cached statements; the NULL placeholder keeps the later
    // column numbers the same in both.
    Statement& s = con.cached(withText ? QStringLiteral("SELECT URL, XMLFile, DateCachedUntil, XMLQueryType, ImportFile, URLHash "
                                                        "FROM mvnav_tXMLCache WHERE URLHash = ?;")
                                       : QStringLiteral("SELECT URL, NULL, DateCachedUntil, XMLQueryType, ImportFile, URLHash "
                                                        "FROM mvnav_tXMLCache WHERE URLHash = ?;"));
    s.bind(1, hash);
    std::optional<XMLCacheRow> row;
    // Only the first matching row is read; a NULL ImportFile reads as 0, and Packed is left empty.
    if (s.step())
        row = XMLCacheRow{s.text(0), withText ? XMLCachePageText(s, 1) : QString(), s.dateTime(2), s.integer(3),
                          s.isNull(4) ? 0 : s.integer(4), s.text(5), QByteArray()};
    s.reset();
    return row;
}

bool XMLCacheInsert(Connection& con, const XMLCacheRow& row)
{
    Statement s = con.prepare(QString::fromLatin1(XMLCacheInsertSql()));
    // Bytes already in Packed are stored as they are; otherwise the text is compressed here.
    s.bind(1, row.URL).bind(2, row.Packed.isEmpty() ? XMLCachePageData(row.XMLFile) : row.Packed).bind(3, row.DateCachedUntil).bind(4, row.XMLQueryType).bind(5, row.ImportFile).bind(6, row.URLHash);
    // Bind errors land in the connection's error list, which is why it is checked after exec as
    // well.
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
    // With a query type, only that type's rows under the hash are deleted.
    Statement s = con.prepare(queryType ? QStringLiteral("DELETE FROM mvnav_tXMLCache WHERE URLHash = ? AND XMLQueryType = ?;")
                                        : QStringLiteral("DELETE FROM mvnav_tXMLCache WHERE URLHash = ?;"));
    s.bind(1, hash);
    if (queryType)
        s.bind(2, *queryType);
    return s.isValid() && s.exec() && !con.hasErrors();
}

QString XMLCacheFirstExpiredHash(Connection& con, const QDateTime& before, std::optional<int> queryType, int limit)
{
    // The optional condition adds a parameter, so the limit binds at index 2 without a type and at
    // 3 with one, as counted by i.
    Statement s = con.prepare(QStringLiteral("SELECT URLHash FROM mvnav_tXMLCache WHERE DateCachedUntil < ?%1 ORDER BY DateCachedUntil LIMIT ?;")
                                  .arg(queryType ? QStringLiteral(" AND XMLQueryType = ?") : QString()));
    int i = 1;
    s.bind(i++, before);
    if (queryType)
        s.bind(i++, *queryType);
    s.bind(i, limit);
    // Only the row with the earliest expiry is read; an empty string means nothing has expired.
    return s.step() ? s.text(0) : QString();
}

QList<XMLCacheKey> XMLCacheExpiredKeys(Connection& con, const QDateTime& before, int limit)
{
    // The index on the expiry time finds the rows; only their first column (URL) is read.
    Statement s = con.prepare(QStringLiteral(
        "SELECT URLHash, URL, XMLQueryType, DateCachedUntil FROM mvnav_tXMLCache "
        "WHERE DateCachedUntil < ? ORDER BY DateCachedUntil LIMIT ?;"));
    s.bind(1, before).bind(2, limit);
    QList<XMLCacheKey> keys;
    // Rows come oldest expiry first, at most limit of them.
    while (s.step())
        keys.append({s.text(0), s.text(1), s.integer(2), s.dateTime(3)});
    return keys;
}

QByteArray XMLCachePageData(const QString& xml)
{
    // The fastest level: pages are highly repetitive, so it already shrinks them about tenfold.
    return qCompress(xml.toUtf8(), 1);
}

QString XMLCachePageText(const Statement& s, int col)
{
    // Pages stored as text rather than as a blob are returned unchanged.
    if (s.columnType(col) != SQLITE_BLOB)
        return s.text(col);
    const QByteArray data = s.blob(col);
    // A blob without the gzip mark is taken as qCompress output.
    if (!tv::core::IsGzip(data))
        return QString::fromUtf8(qUncompress(data));
    // A page kept as the server packed it; no page the program accepts unpacks beyond this.
    constexpr qint64 MaxStoredPageBytes = 256 * 1024 * 1024;
    const tv::core::Unpacked page = tv::core::Unpack(data, MaxStoredPageBytes);
    // A page that fails to unpack, or unpacks beyond the size limit, reads as empty text.
    if (!page.ok())
        return QString();
    // A UTF-8 byte-order mark is not part of the text.
    const bool bom = page.bytes.startsWith("\xEF\xBB\xBF");
    return QString::fromUtf8(page.bytes.constData() + (bom ? 3 : 0), page.bytes.size() - (bom ? 3 : 0));
}

QString XMLCacheQueryTypeText(Connection& con, int queryType)
{
    Statement& s = con.cached(QStringLiteral("SELECT ValueText FROM mvnav_tValueLookup WHERE ValueGroup = 4 AND ValueNumber = ?;"));
    s.bind(1, queryType);
    // An empty string means the lookup table has no text for this type.
    const QString text = s.step() ? s.text(0) : QString();
    s.reset();
    return text;
}

} // namespace tv::db
