/*
 * Shared plumbing for importing EVE API wallet and list pages. It provides lenient number readers
 * for page attributes, a per-page tally that checks rows against a duplicate query, and memoised
 * static-data lookups. The page walk downloads a wallet newest first and follows the lowest row
 * key of each full page as the next fromID. cWalletDownload runs one walk for the character's
 * wallet, or one for each corporation division, and asks ahead for the next page or division so
 * the server can prepare it during the import. Each page's rows and its cache row are stored in
 * one transaction, and list downloads replace stored rows only together with their new page.
 */
#include "model/WalletImportCommon.h"

#include "api/ApiSettings.h"
#include "api/EVEAPICore.h"
#include "api/XMLUtil.h"
#include "api/XMLCacheFile.h"
#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "db/DBLog.h"
#include "db/Database.h"
#include "db/DateTime.h"
#include "db/XMLCacheTable.h"
#include "model/WalletOwner.h"

#include <charconv>
#include <exception>
#include <iterator>
#include <limits>
#include <string_view>
#include <vector>

using tv::db::Connection;
using tv::db::Statement;

namespace tv::model {

// The caller's connection wins; otherwise the application's, which may be null.
Connection* WalletConnection(Connection* own)
{
    if (own)
        return own;
    return tv::db::AppConnection();
}

namespace {

// The leading number of the text: [blanks][sign]digits[.digits]; empty when there is none.
QStringView numberPrefix(QStringView text, bool withDecimals)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    // The prefix starts at the sign, after the blanks. With decimals, " -12.5x" gives "-12.5";
    // without decimals it gives "-12". ".5" counts as a number only with decimals, and a lone sign
    // gives empty.
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    const qsizetype digitsStart = i;
    // isDigit also accepts digits of other scripts, so the code-point test keeps only ASCII 0-9.
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    bool any = i > digitsStart;
    if (withDecimals && i < text.size() && text[i] == u'.') {
        qsizetype j = i + 1;
        while (j < text.size() && text[j].isDigit() && text[j].unicode() < 128)
            ++j;
        if (j > i + 1) {
            any = true;
            i = j;
        } else if (any) {
            // "12." reads as 12.
        }
    }
    if (!any)
        return {};
    return text.mid(start, i - start);
}

} // namespace

// Text without a leading number gives 0, and so does a number beyond the qint64 range.
qint64 ReadInt64(QStringView text)
{
    const QStringView n = numberPrefix(text, false);
    if (n.isEmpty())
        return 0;
    bool ok = false;
    const qint64 v = n.toLongLong(&ok);
    return ok ? v : 0;
}

// Out-of-range values give 0 rather than a clamped value: "3000000000" reads as 0.
int ReadInt32(QStringView text)
{
    const qint64 v = ReadInt64(text);
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        return 0;
    return int(v);
}

// Only plain decimals are taken: "1.5e3" reads as 1.5.
Money ReadMoney(QStringView text)
{
    const QStringView n = numberPrefix(text, true);
    if (n.isEmpty())
        return Money();
    return Money::parseOrZero(n);
}

namespace {

// The leading number of ASCII text, as numberPrefix; the length of the prefix and its start.
std::pair<const char*, int> numberPrefix(const char* text, bool withDecimals)
{
    // A null pointer reads as no number; the scan stops at the terminating NUL, which is neither a
    // blank nor a digit.
    if (!text)
        return {nullptr, 0};
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* start = p;
    if (*p == '-' || *p == '+')
        ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    bool any = p > digits;
    if (withDecimals && *p == '.') {
        const char* q = p + 1;
        while (*q >= '0' && *q <= '9')
            ++q;
        if (q > p + 1) {
            any = true;
            p = q;
        }
    }
    if (!any)
        return {nullptr, 0};
    return {start, int(p - start)};
}

// The caller has already checked that both characters are ASCII digits.
int twoDigits(const QChar* c)
{
    return (c[0].unicode() - u'0') * 10 + (c[1].unicode() - u'0');
}

} // namespace

// The sign is stripped before from_chars, which rejects '+', and the result is negated afterwards.
// Since the magnitude is parsed as positive, -9223372036854775808 overflows and gets its own case.
qint64 ReadInt64(const char* utf8)
{
    const auto [start, length] = numberPrefix(utf8, false);
    if (length == 0)
        return 0;
    const char* p = start;
    const char* end = start + length;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    qint64 v = 0;
    auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc() || r.ptr != end) {
        // Out of range: the 64-bit reading fails as a whole, except the one value whose
        // magnitude only fits negated.
        if (negative && std::string_view(p, size_t(end - p)) == "9223372036854775808")
            return std::numeric_limits<qint64>::min();
        return 0;
    }
    return negative ? -v : v;
}

int ReadInt32(const char* utf8)
{
    const qint64 v = ReadInt64(utf8);
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        return 0;
    return int(v);
}

// The prefix holds only ASCII sign, digits and dot, so each byte widens straight to a UTF-16 unit
// in a stack buffer without allocating. Prefixes longer than 64 characters go through a QString
// instead.
Money ReadMoney(const char* utf8)
{
    const auto [start, length] = numberPrefix(utf8, true);
    if (length == 0)
        return Money();
    char16_t buffer[64];
    if (length > int(std::size(buffer)))
        return Money::parseOrZero(QString::fromLatin1(start, length));
    for (int i = 0; i < length; ++i)
        buffer[i] = char16_t(static_cast<unsigned char>(start[i]));
    return Money::parseOrZero(QStringView(buffer, length));
}

// The current time is formatted once per page. The duplicate query is the connection's cached
// statement for dupSql, and isNew steps it as it stands, so its parameters must be bound before
// each call.
cWalletPageTally::cWalletPageTally(Connection& con, const QString& dupSql)
    : m_con(con), m_nowText(tv::ToSqlText(QDateTime::currentDateTime())), m_dup(con.cached(dupSql))
{
}

void cWalletPageTally::count(qint64 id)
{
    ++m_rows;
    // A negative m_lowest means no row has been counted yet.
    if (m_lowest < 0 || id < m_lowest)
        m_lowest = id;
}

bool cWalletPageTally::isNew(const char* tag)
{
    // A row is known when the first column of the first result is positive.
    const bool known = m_dup.step() && m_dup.int64(0) > 0;
    const bool failed = m_dup.failed();
    // The statement is rewound each time so the next row can bind and step it again.
    m_dup.rewind();
    // A failed check logs the error, marks the page as not fully stored and reports the row as not
    // new, so it is skipped.
    if (failed) {
        tv::db::LogDBErrors(m_con, tag);
        m_allStored = false;
        return false;
    }
    return !known;
}

void cWalletPageTally::written(bool ok)
{
    if (ok)
        ++m_added;
    else
        m_allStored = false;
}

// An already parsed document is used as it is; otherwise the text is parsed into own. The result
// is the first rowset under eveapi/result, or a null node that has no children.
pugi::xml_node WalletPageRowset(const QString& xml, const pugi::xml_document* parsed, pugi::xml_document& own, const char* tag)
{
    if (!parsed && !LoadXMLDocument(xml, own)) {
        WriteLog(cAppLog::XMLError, QString::fromLatin1(tag) + QStringLiteral(" The page is not well-formed XML."));
        return {};
    }
    return (parsed ? *parsed : own).select_node("//eveapi/result/rowset").node();
}

QString StoredDateText(const QString& pageText)
{
    const QChar* c = pageText.constData();
    // Text already in the stored form yyyy-MM-dd HH:mm:ss with a real date and time is returned
    // unchanged. Anything else, such as "2010-02-30 10:00:00", is converted through FromSqlText.
    if (pageText.size() == 19 && c[4] == u'-' && c[7] == u'-' && c[10] == u' ' && c[13] == u':' && c[16] == u':') {
        bool digits = true;
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
            digits = digits && c[i].unicode() >= u'0' && c[i].unicode() <= u'9';
        if (digits) {
            // The year comes from two digit pairs: "2011" gives 20 * 100 + 11.
            const int year = twoDigits(c) * 100 + twoDigits(c + 2);
            if (QDate::isValid(year, twoDigits(c + 5), twoDigits(c + 8))
                && QTime::isValid(twoDigits(c + 11), twoDigits(c + 14), twoDigits(c + 17)))
                return pageText;
        }
    }
    return tv::ToSqlText(tv::FromSqlText(pageText));
}

// Results are memoised per typeID, misses included, so an unknown type is queried once and stays
// (-1, -1). A NULL marketGroupID reads as 0.
std::pair<int, int> cStaticLookupCache::TypeGroups(int typeID)
{
    auto it = m_types.constFind(typeID);
    if (it != m_types.constEnd())
        return *it;
    std::pair<int, int> v{-1, -1};
    Statement& s = m_con.cached(QStringLiteral("SELECT groupID, marketGroupID FROM invTypes WHERE typeID = ?;"));
    if (s.isValid()) {
        s.bind(1, typeID);
        if (s.step())
            v = {s.integer(0), s.isNull(1) ? 0 : s.integer(1)};
        s.reset();
    }
    // Errors of the lookup are cleared, not logged, so they leave nothing behind for the import's
    // later error checks.
    m_con.clearErrors();
    m_types.insert(typeID, v);
    return v;
}

// Memoised like TypeGroups: an unknown station stays (-1, -1).
std::pair<int, int> cStaticLookupCache::StationPlace(int stationID)
{
    auto it = m_stations.constFind(stationID);
    if (it != m_stations.constEnd())
        return *it;
    std::pair<int, int> v{-1, -1};
    Statement& s = m_con.cached(QStringLiteral("SELECT solarSystemID, regionID FROM staStations WHERE stationID = ?;"));
    if (s.isValid()) {
        s.bind(1, stationID);
        if (s.step())
            v = {s.integer(0), s.integer(1)};
        s.reset();
    }
    m_con.clearErrors();
    m_stations.insert(stationID, v);
    return v;
}

namespace {

// The number of rows of a downloaded page and the lowest value of their key attribute: where
// the walk goes on from when the page is full.
std::pair<int, qint64> pageExtent(const pugi::xml_document& doc, const char* rowKey)
{
    const pugi::xml_node rowset = doc.select_node("//eveapi/result/rowset").node();
    int rows = 0;
    qint64 lowest = -1;
    for (pugi::xml_node row = rowset.first_child(); row; row = row.next_sibling()) {
        // Only element children are counted, so whitespace and text nodes do not count as rows.
        if (row.type() != pugi::node_element)
            continue;
        ++rows;
        // A missing key attribute reads as 0, and a lowest key of 0 keeps Run from asking ahead.
        const qint64 id = ReadInt64(row.attribute(rowKey).value());
        if (lowest < 0 || id < lowest)
            lowest = id;
    }
    return {rows, lowest};
}

} // namespace

cWalkResult cPageWalk::Run()
{
    cWalkResult result;
    // The pages go over one connection; the page this walk asked for ahead is answered only
    // within the walk, or by the walk that follows when this one ends as it expected.
    const cEVEAPICore::KeepConnections keepConnections;
    // The destructor withdraws the page asked for ahead on every way out of Run, unless keep was
    // set on a normal end with a next division to follow.
    struct DropAhead {
        const QString& url;
        QString params; // of the page asked for ahead, if any
        bool keep = false;
        ~DropAhead()
        {
            if (!keep && !params.isNull())
                cEVEAPICore::DropPrefetch(url, params);
        }
    } dropAhead{url, QString()};
    Connection* c = WalletConnection(con);
    if (!c || !c->isOpen()) {
        result.failed = true;
        result.failure = QStringLiteral("No database connection.");
        return result;
    }
    // The cache row of a page that the walk goes on from is stored with the page's rows but
    // marked expired, and gets its validity only with the walk's last page: a walk cut short
    // (failure, end of the process) is then fetched again in full next time instead of
    // stopping at its first page. Only the key and time of those pages stay in memory.
    struct PendingPage {
        QString hash;
        QDateTime cachedUntil;
    };
    std::vector<PendingPage> pending;
    // Every pending row is updated even after one fails, since the call comes before && ok.
    auto validatePending = [&]() {
        bool ok = true;
        for (const PendingPage& p : pending)
            ok = tv::db::XMLCacheSetCachedUntil(*c, p.hash, p.cachedUntil) && ok;
        pending.clear();
        return ok;
    };
    auto fail = [&](const QString& why) {
        result.failed = true;
        result.failure = why;
    };

    qint64 fromID = 0;
    for (;;) {
        // The page cap ends the walk as a failure instead of looping on a server that keeps
        // answering.
        if (result.pages >= MaxWalkPages) {
            fail(QStringLiteral("The walk over %1 stopped after %2 pages, more than any real wallet has; the older rows were not requested.")
                     .arg(url).arg(MaxWalkPages));
            break;
        }
        // The page is written only by SaveDownloaded below, inside the page's transaction, and the
        // kept Document feeds both pageExtent and importPage.
        cXMLCacheFile cache(c);
        cache.DeferSave = true;
        cache.CachedTextWanted = false;
        cache.KeepDocument = true;
        cache.Schema = schema;
        cache.OnAPIError = [&](const QString& reason, int) {
            if (onAPIError)
                onAPIError(reason);
        };
        const QString params = paramsFor(fromID);
        if (!cache.GetXML(url, params, tv::api::Stored(queryType))) {
            const QString stop = cEVEAPICore::StopAskingMessage(url);
            // A non-empty stop message marks the walk as stopped, which also ends Corp's loop over
            // the divisions.
            if (!stop.isEmpty()) {
                result.stopped = true;
                fail(stop);
            } else {
                fail(DownloadFailureText(url, cache.Failure()));
            }
            break;
        }
        if (cache.FromCache()) {
            // Imported when it was downloaded.
            result.fromCache = true;
            // Pages walked before a cached one were marked expired; they get their validity now,
            // in a transaction of their own.
            if (!pending.empty()) {
                c->forgetFailure();
                tv::db::Transaction tx(*c);
                if (!validatePending() || !tx.commit())
                    fail(QStringLiteral("The downloaded pages of %1 could not be stored%2.")
                             .arg(url, tv::db::FailureReason(*c)));
            }
            break;
        }
        ++result.pages;
        if (onPage)
            onPage(result.pages);

        if (rowKey && cache.Document() && result.pages < MaxWalkPages) {
            // The server prepares the next page while this one is imported.
            const auto [rowsOnPage, next] = pageExtent(*cache.Document(), rowKey);
            QString ahead;
            // A full page whose lowest key lies below fromID asks for the next older page: a full
            // page with lowest key 5000 at fromID 0 asks for paramsFor(5000). A short page asks
            // ahead for the next division when there is one.
            if (rowsOnPage >= WalletPageRows && next > 0 && (fromID == 0 || next < fromID))
                ahead = paramsFor(next);
            else if (rowsOnPage < WalletPageRows && !thenParams.isEmpty())
                ahead = thenParams;
            if (!ahead.isNull()) {
                cache.Prefetch(url, ahead, tv::api::Stored(queryType));
                dropAhead.params = ahead;
            }
        }
        // The remembered failure is cleared so that FailureReason reports only this page.
        c->forgetFailure();
        tv::db::Transaction tx(*c);
        int rows = -1;
        bool importOk = true;
        const qint64 lowest = importPage(cache.XMLFile, cache.Document(), rows, importOk);
        // rows below 0 means the page could not be read; importOk false means its rows were
        // refused. Either way nothing of the page stays.
        if (rows < 0 || !importOk) {
            tx.rollback();
            fail(rows < 0 ? QStringLiteral("The page %1 (fromID %2) could not be read; nothing of it was stored.").arg(url).arg(fromID)
                          : QStringLiteral("The rows of page %1 (fromID %2) could not be stored%3; nothing of it was stored.")
                                .arg(url, QString::number(fromID), tv::db::FailureReason(*c)));
            break;
        }
        // A full page with a positive lowest key means older rows remain. If fromID was 5000 and
        // the lowest key is again 5000 or more, the walk stops instead.
        const bool more = rows >= WalletPageRows && lowest > 0;
        if (more && fromID > 0 && lowest >= fromID) {
            // The server answered with rows no older than asked for: asking on would repeat it.
            tx.rollback();
            fail(QStringLiteral("The server repeated the page %1 (fromID %2) instead of older rows; the walk was stopped.")
                     .arg(url).arg(fromID));
            break;
        }
        if (more) {
            pending.push_back({cache.URLHash(), cache.DateCachedUntil});
            // The real expiry is kept in pending, and the stored row expires one second in the
            // past until the walk's last page.
            cache.DateCachedUntil = cXMLCacheFile::Now().addSecs(-1);
        }
        bool stored = cache.SaveDownloaded();
        // The last page validates every pending page within its own transaction.
        if (!more)
            stored = validatePending() && stored;
        if (!stored || !tx.commit()) {
            tx.rollback();
            fail(QStringLiteral("The page %1 (fromID %2) could not be stored%3; nothing of it was stored.")
                     .arg(url, QString::number(fromID), tv::db::FailureReason(*c)));
            break;
        }
        if (!more) {
            // The page asked for ahead is kept for the next walk only when a next division
            // follows.
            dropAhead.keep = !thenParams.isEmpty();
            break;
        }
        // The next request starts from this page's lowest key, and events are processed between
        // pages.
        fromID = lowest;
        Ui().ProcessEvents();
    }
    // A failure is logged and shown once, at the end of the walk.
    if (result.failed) {
        WriteLog(cAppLog::XMLError, result.failure);
        ShowStatusText(result.failure);
    }
    return result;
}

void cWalletDownload::Reset()
{
    m_failed = false;
    m_stopped = false;
    m_pages = 0;
    m_failure.clear();
}

// Does nothing for an invalid request or without an open connection.
void SendAhead(Connection* con, const cPageRequest& request)
{
    Connection* c = WalletConnection(con);
    if (!request.isValid() || !c || !c->isOpen())
        return;
    cXMLCacheFile(c).Prefetch(request.url, request.params, tv::api::Stored(request.queryType), true);
}

// Gives an empty request when the owner has no positive key ID. Corporation pages carry the
// division key, and the character ID only when the kind asks for it; character pages carry no
// wallet key.
cPageRequest WalletPageRequest(const cWalletOwner& owner, Owner whose, const cWalletWalkKind& kind, int walletKey,
                               qint64 fromID)
{
    cPageRequest r;
    if (whose == Owner::Character) {
        if (owner.KeyIDChar <= 0)
            return r;
        r.url = tv::api::EVEApiBaseURL() + QString::fromLatin1(kind.charPath);
        r.params = EVEApiParamText(owner.KeyIDChar, owner.VCodeChar, owner.EVECharID, std::nullopt, WalletPageRows, fromID);
        r.queryType = kind.charQuery;
    } else {
        if (owner.KeyIDCorp <= 0)
            return r;
        r.url = tv::api::EVEApiBaseURL() + QString::fromLatin1(kind.corpPath);
        r.params = EVEApiParamText(owner.KeyIDCorp, owner.VCodeCorp,
                                   kind.corpPagesNameCharacter ? std::optional<qint64>(owner.EVECharID) : std::nullopt,
                                   walletKey, WalletPageRows, fromID);
        r.queryType = kind.corpQuery;
    }
    return r;
}

void cWalletDownload::walk(const cWalletPages& pages, const cWalletOwner& owner, const cWalletWalkKind& kind, Owner whose,
                           int walletID, const QString& thenParams)
{
    const cPageRequest first = WalletPageRequest(owner, whose, kind, walletID, 0);
    cPageWalk w;
    w.con = pages.con;
    w.url = first.url;
    w.queryType = first.queryType;
    w.schema = pages.schema;
    w.rowKey = pages.rowKey;
    // The lambdas capture by reference, which works because Run finishes within this call.
    w.paramsFor = [&](qint64 fromID) { return WalletPageRequest(owner, whose, kind, walletID, fromID).params; };
    w.thenParams = thenParams;
    w.onPage = [&pages](int page) { pages.progress(cProgress::Kind::Page, page); };
    w.onAPIError = [](const QString& reason) { ShowStatusText(reason); };
    w.importPage = [&](const QString& xml, const pugi::xml_document* doc, int& rows, bool& ok) {
        return pages.importPage(xml, doc, whose, walletID, rows, ok);
    };
    const cWalkResult r = w.Run();
    m_pages += r.pages;
    m_stopped = m_stopped || r.stopped;
    if (r.failed) {
        m_failed = true;
        // Only the first failure text of a download is kept; later walks only keep m_failed set.
        if (m_failure.isEmpty())
            m_failure = r.failure;
    }
}

// Each download starts from a cleared state and returns false at once without a key ID. Exceptions
// from the walks are logged and mark the download as failed.
bool cWalletDownload::Download(const cWalletPages& pages, const cWalletOwner& owner, Owner whose, const cWalletWalkKind& kind)
{
    const bool mine = whose == Owner::Character;
    const char* tag = mine ? kind.charTag : kind.corpTag;
    Trace(tag, owner.EVECharID);
    Reset();
    if ((mine ? owner.KeyIDChar : owner.KeyIDCorp) <= 0)
        return false;
    try {
        if (mine)
            Char(pages, owner, kind);
        else
            Corp(pages, owner, kind);
        return true;
    } catch (const std::exception& e) {
        LogError(tag, 0, QString::fromLatin1(kind.className), QString::fromUtf8(e.what()));
        SetFailed();
        return false;
    }
}

void cWalletDownload::Char(const cWalletPages& pages, const cWalletOwner& owner, const cWalletWalkKind& kind)
{
    ShowStatusText(QStringLiteral("Attempting to download ") + WalletPageRequest(owner, Owner::Character, kind, CharWalletKey, 0).url
                   + QStringLiteral(" ..."));
    pages.progress(cProgress::Kind::Start, 0);
    pages.progress(cProgress::Kind::Wallet, CharWalletKey);
    walk(pages, owner, kind, Owner::Character, CharWalletKey);
}

void cWalletDownload::Corp(const cWalletPages& pages, const cWalletOwner& owner, const cWalletWalkKind& kind)
{
    // A division asked for ahead stays on its way from one walk to the next.
    const cEVEAPICore::KeepConnections keepConnections;
    const QString url = WalletPageRequest(owner, Owner::Corporation, kind, FirstCorpWalletKey, 0).url;
    QString nextDivision;
    // Walks divisions 1000 through 1006 and stops after a walk whose server asked for a pause.
    // Each walk is given the first-page params of the next division to ask for ahead.
    for (int key = FirstCorpWalletKey; key <= LastCorpWalletKey && !m_stopped; ++key) {
        pages.progress(cProgress::Kind::Start, 0);
        pages.progress(cProgress::Kind::Wallet, key);
        ShowStatusText(QStringLiteral("Attempting to download ") + url + QStringLiteral(" for wallet #")
                       + QString::number(key) + QStringLiteral(" ..."));
        nextDivision = key < LastCorpWalletKey ? WalletPageRequest(owner, Owner::Corporation, kind, key + 1, 0).params : QString();
        walk(pages, owner, kind, Owner::Corporation, key, nextDivision);
    }
    // A division that was asked for ahead but not walked (the server asked for a pause).
    if (!nextDivision.isEmpty())
        cEVEAPICore::DropPrefetch(url, nextDivision);
}

QString DownloadFailureText(const QString& url, const QString& reason)
{
    // An empty reason reads as "no answer".
    return QStringLiteral("Download of %1 failed: %2.").arg(url, reason.isEmpty() ? QStringLiteral("no answer") : reason);
}

bool DownloadReplacingPage(Connection& con, const QString& url, const QString& params, tv::api::QueryType queryType,
                           const cPageSchema& schema, bool& importPage,
                           const std::function<bool(const QString& xml)>& replace, const QString& pageName,
                           const QString& keptRows, QString& failure)
{
    cXMLCacheFile cache(&con);
    cache.DeferSave = true;
    cache.CachedTextWanted = false;
    cache.Schema = &schema;
    // Cache state 1 clears importPage, and the page is then taken as already imported.
    cache.OnCacheState = [&importPage](int state) { importPage = state != 1; };
    if (!cache.GetXML(url, params, tv::api::Stored(queryType))) {
        // Nothing was deleted: the stored rows stay as they are.
        failure = QStringLiteral("Download of %1 failed: %2; the %3 were kept.").arg(url, cache.Failure(), keptRows);
        WriteLog(cAppLog::XMLError, failure);
        ShowStatusText(failure);
        return false;
    }
    // A cached page, or one whose state cleared importPage, is not imported again, and importPage
    // is reset to true.
    if (cache.FromCache() || !importPage) {
        // Imported when it was downloaded.
        importPage = true;
        return true;
    }
    // The stored rows go only together with the new page.
    StoreReplacingRows(
        con, [&] { return replace(cache.XMLFile); }, [&] { return cache.SaveDownloaded(); }, false, pageName, url,
        keptRows, failure);
    return true;
}

// replace and saveCache run in one transaction, and saveCache is skipped when replace fails. Any
// failure rolls back, so the old rows stay.
bool StoreReplacingRows(Connection& con, const std::function<bool()>& replace, const std::function<bool()>& saveCache,
                        bool rowsRead, const QString& pageName, const QString& url, const QString& keptRows,
                        QString& failure)
{
    con.forgetFailure();
    tv::db::Transaction tx(con);
    const bool replaced = replace();
    bool stored = replaced && saveCache();
    stored = stored && tx.commit();
    if (stored)
        return true;
    tx.rollback();
    // A page whose rows the database refused was read; one that is not XML was not.
    const bool read = replaced || rowsRead || !con.failure().isEmpty();
    failure = QStringLiteral("The %1 %2 could not be %3%4; the %5 were kept.")
                  .arg(pageName, url, read ? QStringLiteral("stored") : QStringLiteral("read"), tv::db::FailureReason(con),
                       keptRows);
    WriteLog(cAppLog::XMLError, failure);
    ShowStatusText(failure);
    return false;
}

// Character lists pass the character ID and corporation lists only the key; without a positive key
// ID the request stays empty.
cPageRequest OwnerListRequest(const cWalletOwner& owner, Owner whose, const cOwnerListKind& kind)
{
    cPageRequest r;
    const bool mine = whose == Owner::Character;
    const qint64 keyID = mine ? owner.KeyIDChar : owner.KeyIDCorp;
    if (keyID <= 0)
        return r;
    r.url = tv::api::EVEApiBaseURL() + QString::fromLatin1(mine ? kind.charPath : kind.corpPath);
    r.params = mine ? EVEApiParamText(keyID, owner.VCodeChar, owner.EVECharID) : EVEApiParamText(keyID, owner.VCodeCorp);
    r.queryType = mine ? kind.charQuery : kind.corpQuery;
    return r;
}

// Returns false with no failure text when the owner has no key ID. Otherwise it downloads one list
// page, replaces the stored rows, and turns any exception into a logged failure.
bool DownloadOwnerList(Connection* con, const cWalletOwner& owner, Owner whose, const cOwnerListKind& kind,
                       bool& importPage, const cListProgressHandler& progress,
                       const std::function<bool(const QString& xml)>& replace, QString& failure)
{
    const bool mine = whose == Owner::Character;
    failure.clear();
    const qint64 keyID = mine ? owner.KeyIDChar : owner.KeyIDCorp;
    if (keyID <= 0)
        return false;
    Connection* c = WalletConnection(con);
    if (!c || !c->isOpen()) {
        failure = QStringLiteral("No database connection.");
        return false;
    }
    try {
        const cPageRequest request = OwnerListRequest(owner, whose, kind);
        progress(cProgress::Kind::Start, 0);
        return DownloadReplacingPage(*c, request.url, request.params, request.queryType, *kind.schema, importPage,
                                     replace, QString::fromLatin1(kind.pageName), QString::fromLatin1(kind.keptRows),
                                     failure);
    } catch (const std::exception& e) {
        LogError(mine ? kind.charTag : kind.corpTag, 0, QString::fromLatin1(kind.className), QString::fromUtf8(e.what()));
        failure = QString::fromUtf8(e.what());
        return false;
    }
}

} // namespace tv::model
