/*
 * Fetches ESI pages through the page cache table and writes their cache rows back. EsiFetchPage
 * looks up the stored row by the URL's hash and answers from it while it is unexpired. Otherwise
 * it asks the client, sending the stored ETag, and fills a 304 answer from the stored body; it
 * never writes the table itself. EsiStorePage later replaces the row as valid or pending, and
 * EsiValidatePage turns a pending row valid. The stored text puts the ETag and page count ahead of
 * the body: storedText writes it and readStored parses it back.
 */
#include "model/EsiListPages.h"

#include "api/EsiClient.h"
#include "api/XMLCacheFile.h"
#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "db/Database.h"
#include "db/XMLCacheTable.h"

namespace tv::model {
namespace {

// The stored text: "ETag: <tag>\nX-Pages: <n>\n\n" and the body.
QString storedText(const cEsiCachedPage& page)
{
    return QStringLiteral("ETag: %1\nX-Pages: %2\n\n").arg(QString::fromLatin1(page.etag)).arg(page.pages)
           + QString::fromUtf8(page.body);
}

// Accepts only the layout storedText writes: exactly two header lines, then a blank line; any
// other text returns false, and the page counts as not stored. The offsets 6 and 9 are the lengths
// of "ETag: " and "X-Pages: ". The page count is raised to at least 1, so "X-Pages: 0" or
// unreadable digits read as one page.
bool readStored(const QString& text, cEsiCachedPage& page)
{
    const qsizetype end = text.indexOf(QLatin1String("\n\n"));
    if (!text.startsWith(QLatin1String("ETag: ")) || end < 0)
        return false;
    const QStringList head = text.left(end).split(u'\n');
    if (head.size() != 2 || !head[1].startsWith(QLatin1String("X-Pages: ")))
        return false;
    page.etag = head[0].mid(6).toLatin1();
    page.pages = std::max(1, head[1].mid(9).toInt());
    page.body = text.mid(end + 2).toUtf8();
    return true;
}

} // namespace

bool EsiFetchPage(tv::db::Connection& con, tv::api::cEsiClient& client, const QString& path, tv::api::QueryType type,
                  cEsiCachedPage& page, QString& failure)
{
    // The page is reset first so nothing from an earlier call survives; the url built from base
    // address and path is the cache key.
    page = cEsiCachedPage();
    page.path = path;
    page.url = client.BaseURL() + path;
    page.queryType = type;
    const QString hash = cXMLCacheFile::KeyHash(page.url);
    const QDateTime now = cXMLCacheFile::Now();

    cEsiCachedPage stored = page;
    bool haveStored = false;
    // A pending row belongs to a walk that did not finish: neither reused nor its ETag sent.
    if (const auto row = tv::db::XMLCacheLoadByHash(con, hash, true); row && row->ImportFile == 0) {
        haveStored = readStored(row->XMLFile, stored);
        stored.cachedUntil = row->DateCachedUntil;
    }
    // Whatever the lookup left on the connection is dropped, so a later hasErrors check is not
    // tripped by it.
    con.clearErrors();
    // A copy whose time equals now still counts as valid and is used without asking.
    if (haveStored && stored.cachedUntil.isValid() && stored.cachedUntil >= now) {
        page = stored;
        page.fromCache = true;
        return true;
    }

    tv::api::cEsiPage answer;
    // The ETag goes out only with a usable stored copy; the check below still handles a 304 that
    // comes back when none was sent.
    if (!client.Get(path, haveStored ? stored.etag : QByteArray(), answer)) {
        failure = client.Failure();
        return false;
    }
    if (answer.notModified && !haveStored) {
        failure = QStringLiteral("ESI answered %1 with \"not modified\", but no copy of it is stored.").arg(page.url);
        return false;
    }
    if (answer.notModified) {
        page.body = stored.body;
        page.etag = answer.etag.isEmpty() ? stored.etag : answer.etag;
        page.pages = stored.pages;
        page.notModified = true;
    } else {
        page.body = answer.body;
        page.etag = answer.etag;
        page.pages = answer.pages;
    }
    // Expires as the cache time; none: five minutes; never more than a day ahead.
    QDateTime until = answer.expires.isValid() ? answer.expires.toLocalTime() : now.addSecs(300);
    // Example: an Expires three days ahead is cut to now plus one day and logged. The cut only
    // lowers the time; an Expires already past is kept, so the next fetch asks again.
    if (until > now.addDays(1)) {
        const QString note = QStringLiteral("The page %1 asks to be kept until %2 (UTC), more than a day ahead; it is kept for a day.")
                                 .arg(page.url, answer.expires.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        WriteLog(cAppLog::XMLError, note);
        until = now.addDays(1);
    }
    page.cachedUntil = until;
    return true;
}

namespace {

// Passes ok through unchanged; on false, writes each connection error to the log and then clears
// them.
bool logged(tv::db::Connection& con, bool ok)
{
    if (!ok) {
        for (const QString& e : con.errors())
            WriteLog(cAppLog::DBError, e);
        con.clearErrors();
    }
    return ok;
}

} // namespace

bool EsiStorePage(tv::db::Connection& con, const cEsiCachedPage& page, EsiPageState state)
{
    // Nothing was asked for, so the stored row is already current and is not rewritten.
    if (page.fromCache)
        return true;
    const QString hash = cXMLCacheFile::KeyHash(page.url);
    tv::db::XMLCacheRow row;
    row.URL = page.url;
    row.XMLFile = storedText(page);
    row.DateCachedUntil = page.cachedUntil;
    row.XMLQueryType = tv::api::Stored(page.queryType);
    row.URLHash = hash;
    // A pending row is marked with ImportFile 1 and dated a second in the past, so EsiFetchPage
    // neither reuses it nor sends its ETag until EsiValidatePage clears both.
    if (state == EsiPageState::Pending) {
        row.ImportFile = 1;
        row.DateCachedUntil = cXMLCacheFile::Now().addSecs(-1);
    }
    // Delete then insert replaces any older copy under the same hash; the insert is skipped if the
    // delete fails.
    return logged(con, tv::db::XMLCacheDeleteByHash(con, hash) && tv::db::XMLCacheInsert(con, row));
}

bool EsiValidatePage(tv::db::Connection& con, const QString& url, const QDateTime& cachedUntil)
{
    // Only the expiry and the pending mark change; the body and ETag written by EsiStorePage stay
    // as they are.
    tv::db::Statement s = con.prepare(QStringLiteral("UPDATE mvnav_tXMLCache SET DateCachedUntil = ?, ImportFile = 0 WHERE URLHash = ?;"));
    s.bind(1, cachedUntil).bind(2, cXMLCacheFile::KeyHash(url));
    return logged(con, s.isValid() && s.exec() && !con.hasErrors());
}

} // namespace tv::model
