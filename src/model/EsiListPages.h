#pragma once
// ESI pages through the XML page cache: each page is kept under its address with the ETag
// and the page count of its answer, valid until the answer's Expires. A copy still valid is
// used without asking; an expired one is asked for with its ETag, and a 304 answer reuses
// it. The cache row of a page is written by the caller, in the transaction that stores the
// rows read from it.
//
// A walk over several pages stores each page pending (expired and marked) until its last page
// is stored, then makes them valid: a walk cut short is not reused piecemeal, and a pending
// page is asked for again in full, without its ETag.
//
//     cEsiCachedPage page;
//     if (!EsiFetchPage(con, client, "/latest/characters/1/assets/?page=2", QueryType::EsiCharAssets, page, failure))
//         return false;                 // failure says why; nothing was stored
//     if (page.Fresh()) ...             // new rows: read page.body, store them and EsiStorePage

#include "api/QueryType.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tv::api { class cEsiClient; }
namespace tv::db { class Connection; }

namespace tv::model {

struct cEsiCachedPage {
    QString path;          // below the ESI base address, with its page parameter
    QString url;           // the cache key: base address and path
    tv::api::QueryType queryType = tv::api::QueryType::Characters;
    QByteArray body;       // the JSON text, from the answer or the stored copy
    QByteArray etag;
    int pages = 1;         // X-Pages of the answer
    QDateTime cachedUntil; // when the copy has to be asked for again
    bool fromCache = false;   // still valid: not asked for
    bool notModified = false; // answered 304: the stored copy holds
    // A new answer, whose rows are not stored yet.
    bool Fresh() const { return !fromCache && !notModified; }
};

// The page at path (below the client's base address), from the cache or the server. False
// with the reason in failure when it could not be had; the cache is not written.
bool EsiFetchPage(tv::db::Connection& con, tv::api::cEsiClient& client, const QString& path, tv::api::QueryType type,
                  cEsiCachedPage& page, QString& failure);
// Writes the page's cache row (replacing an older copy); a page answered from the cache is
// left as it is. Run it in the transaction of the rows read from the page. A pending row is
// stored expired until EsiValidatePage makes it valid.
enum class EsiPageState { Valid, Pending };
bool EsiStorePage(tv::db::Connection& con, const cEsiCachedPage& page, EsiPageState state = EsiPageState::Valid);
// Makes the stored row of the page at url valid until the given time (no longer pending).
bool EsiValidatePage(tv::db::Connection& con, const QString& url, const QDateTime& cachedUntil);

} // namespace tv::model
