/*
 * Keeps downloaded pages in the cache table, keyed by the hash of their full request. GetXML looks
 * the hash up and answers from a row that is still valid; otherwise it downloads through
 * cEVEAPICore (types below 100) or a registered price-service client (100 and 101), fills the row
 * fields and stores the row at once, or later through SaveDownloaded. Rows keep only the masked
 * key, while the hash covers the full key. The clock and the price-client map are process-wide;
 * stale rows go through storePage's replacement, ClearXMLCache or PruneXMLCache.
 */
#include "api/XMLCacheFile.h"
#include "api/QueryType.h"

#include "api/ApiSettings.h"
#include "api/EVEAPICore.h"
#include "api/EVEAPIUtil.h"
#include "api/HashMD5.h"
#include "api/PageCheck.h"
#include "api/XMLUtil.h"
#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "db/DBLog.h"
#include "db/DBUtil.h"
#include "db/XMLCacheTable.h"

#include <QHash>
#include <exception>

using tv::db::Connection;

namespace {

// Pages of the price services: never from the EVE API, kept until they expire.
constexpr int PriceCentral = tv::api::Stored(tv::api::QueryType::EVECentral);
constexpr int PriceMarketdata = tv::api::Stored(tv::api::QueryType::EVEMarketdata);

} // namespace

namespace {

constexpr const char* GetXMLTag = "cXMLCacheFile:GetXML->";

// The map holds bare pointers: nothing here deletes a client, so one that is registered must
// outlive its use.
QHash<int, IPriceServiceClient*>& priceClients()
{
    static QHash<int, IPriceServiceClient*> clients;
    return clients;
}

// The key as it may be shown: the verification code masked.
QString shownKey(const QString& key)
{
    // Only the query part is searched: "url?keyID=1&vCode=abc" comes back with "abc" replaced by
    // its masked form, while a key without "?" or without a vCode is returned unchanged.
    const qsizetype q = key.indexOf(u'?');
    if (q < 0)
        return key;
    const QString vCode = VCodeOfParams(key.mid(q + 1));
    if (vCode.isEmpty())
        return key;
    QString shown = key;
    return shown.replace(QStringLiteral("vCode=") + vCode, QStringLiteral("vCode=") + cAppLog::MaskSecret(vCode));
}

// The page's cachedUntil (EVE time), but never more than a day after the server's
// currentTime (or this clock, when the page has none): a page frozen for years would never
// be asked for again.
QString cappedCachedUntil(const pugi::xml_document& doc, const QString& key)
{
    // With a currentTime of 12:00 and a cachedUntil two days later, the gap exceeds 86400 seconds
    // and the page is kept until 12:00 the next day. A missing document gives an empty text, and
    // an unparseable cachedUntil is returned as it stands.
    constexpr qint64 MaxCacheSeconds = 24 * 3600;
    if (!doc.document_element())
        return QString();
    const QString untilText = XMLNodeText(doc.select_node("//eveapi/cachedUntil").node());
    const QDateTime until = ParseEVETime(untilText, Qt::UTC);
    if (!until.isValid())
        return untilText;
    QDateTime base = ParseEVETime(XMLNodeText(doc.select_node("//eveapi/currentTime").node()), Qt::UTC);
    if (!base.isValid())
        base = QDateTime::currentDateTimeUtc();
    if (base.secsTo(until) <= MaxCacheSeconds)
        return untilText;
    const QString capped = base.addSecs(MaxCacheSeconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString note = QStringLiteral("The page %1 asks to be kept until %2 (EVE time), more than a day after the server's time; it is kept until %3.")
                             .arg(shownKey(key), untilText, capped);
    WriteLog(cAppLog::XMLError, note);
    ShowStatusText(note);
    return capped;
}

QDateTime realNow()
{
    return QDateTime::currentDateTime();
}

cXMLCacheFile::Clock g_clock = &realNow;

} // namespace

cXMLCacheFile::cXMLCacheFile(Connection* con)
    : m_con(con)
{
}

Connection* cXMLCacheFile::con() const
{
    if (m_con)
        return m_con;
    return tv::db::AppConnection();
}

void cXMLCacheFile::SetClock(Clock clock)
{
    // Passing null restores the real clock, so a test cannot leave the cache without one.
    g_clock = clock ? clock : &realNow;
}

QDateTime cXMLCacheFile::Now()
{
    // Stored times have whole seconds; a row valid until this second is still valid.
    QDateTime now = g_clock();
    // Dropping the milliseconds turns 10:00:00.700 into 10:00:00, so a row cached until 10:00:00
    // still passes the >= test in GetXML.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

void cXMLCacheFile::SetDefaultPriceClient(int queryType, IPriceServiceClient* client)
{
    if (client)
        priceClients().insert(queryType, client);
    else
        priceClients().remove(queryType);
}

IPriceServiceClient* cXMLCacheFile::DefaultPriceClient(int queryType)
{
    return priceClients().value(queryType, nullptr);
}

QString cXMLCacheFile::RequestKey(const QString& url, const QString& params)
{
    return params.isEmpty() ? url : url + u'?' + params;
}

QString cXMLCacheFile::KeyHash(const QString& key)
{
    return RequestHash(key, tv::api::UseAltMD5());
}

QDateTime cXMLCacheFile::TQTime2SystemTime(const QString& eveTime)
{
    return ::TQTime2SystemTime(eveTime);
}

void cXMLCacheFile::SetDateCachedUntilText(const QString& text)
{
    m_dateCachedUntilText = text;
    // EVE API pages carry EVE time and are converted to system time. Price pages are written in
    // local time (see GetXML), and an unparseable one becomes the zero date.
    if (XMLQueryType < PriceCentral) {
        DateCachedUntil = TQTime2SystemTime(text);
    } else {
        const QDateTime local = ParseEVETime(text, Qt::LocalTime);
        DateCachedUntil = local.isValid() ? local : tv::ZeroDate();
    }
}

QString cXMLCacheFile::QueryTypeText() const
{
    Connection* c = con();
    if (!c || !c->isOpen())
        return QString();
    const QString text = tv::db::XMLCacheQueryTypeText(*c, XMLQueryType);
    // Errors of the lookup are cleared here rather than logged.
    c->clearErrors();
    return text;
}

QString cXMLCacheFile::GetCachedUntilFromXML() const
{
    return GetXMLNodeText(QStringLiteral("//eveapi/cachedUntil"), XMLFile, QString());
}

void cXMLCacheFile::raiseCacheState(int state)
{
    if (OnCacheState)
        OnCacheState(state);
}

bool cXMLCacheFile::GetXML(const QString& url, const QString& params, int queryType)
{
    RegisterRequestSecrets(params, Log);
    Trace(GetXMLTag, url, params, queryType);
    // Reset on each call so that FromCache, HasUnsavedPage and Failure describe only this request.
    m_fromCache = false;
    m_unsaved = false;
    m_failure.clear();
    try {
        const QString key = RequestKey(url, params);
        const QString hash = KeyHash(key);
        XMLFile.clear();
        m_packed.clear();
        m_packedText.clear();

        Connection* c = con();
        qint64 count = 0;
        if (c && c->isOpen()) {
            count = tv::db::XMLCacheCountByHash(*c, hash);
            tv::db::LogDBErrors(*c, GetXMLTag);
        }
        if (count > 0) {
            m_urlHash = hash;
            // An expired or unreadable row falls through to a download. CacheState(0) is raised
            // only when a row with the hash existed.
            if (Load(QString(), CachedTextWanted) && DateCachedUntil >= Now()) {
                m_fromCache = true;
                raiseCacheState(1);
                return true;
            }
            XMLFile.clear();
            raiseCacheState(0);
        }

        // Types below 100 are EVE API pages, 100 and 101 are price pages, and every other type is
        // refused below.
        if (queryType < PriceCentral) {
            cEVEAPICore api;
            api.Log = Log;
            // An importer that reads the kept document needs no text; the row stores the packed page.
            api.PageTextWanted = !KeepDocument;
            QString xml;
            // The page is parsed once, for the checks below and the importer as well.
            auto parsed = std::make_shared<pugi::xml_document>();
            pugi::xml_document& doc = *parsed;
            if (!api.GetXML(url, params, xml, doc)) {
                m_failure = api.FailureText.isEmpty() ? api.ResponseStatusText : api.FailureText;
                if (OnAPIError)
                    OnAPIError(m_failure, api.ResponseStatus);
                return false;
            }
            if (Schema) {
                // Checked whole before anything of it is stored or imported.
                const QString fault = doc.document_element() ? CheckPage(doc, *Schema) : QStringLiteral("the page could not be read");
                if (!fault.isEmpty()) {
                    m_failure = QStringLiteral("the %1 is not usable: %2").arg(QString::fromUtf8(Schema->pageName), fault);
                    WriteLog(cAppLog::XMLError, QStringLiteral("%1 %2").arg(shownKey(RequestKey(url, params)), m_failure));
                    if (OnAPIError)
                        OnAPIError(m_failure, api.ResponseStatus);
                    return false;
                }
            }
            m_urlHash = hash;
            XMLFile = xml;
            m_packed = api.ReceivedPacked;
            // m_packedText records the text that m_packed belongs to, so Save can tell whether
            // XMLFile was changed in the meantime.
            m_packedText = m_packed.isEmpty() ? QString() : xml;
            m_requestKey = key;
            URL = shownKey(key);
            XMLQueryType = queryType;
            // The stored validity is the page's cachedUntil, capped at one day after the server's
            // time.
            SetDateCachedUntilText(cappedCachedUntil(doc, key));
            ImportFile = 0;
            m_unsaved = true;
            if (KeepDocument)
                m_doc = std::move(parsed);
            if (!DeferSave)
                storePage(false);
            return true;
        }
        if (queryType == PriceCentral || queryType == PriceMarketdata) {
            // The instance's client wins over the process-wide one; when neither is set the call
            // fails like an unanswered request.
            IPriceServiceClient* client = PriceClient ? PriceClient : DefaultPriceClient(queryType);
            QString xml;
            if (!client || !client->GetXML(url, params, xml)) {
                m_failure = QStringLiteral("the price service did not answer");
                return false;
            }
            m_urlHash = hash;
            XMLFile = xml;
            m_requestKey = key;
            URL = shownKey(key);
            XMLQueryType = queryType;
            // Price pages stay valid for one hour, written as local SQL text, which
            // SetDateCachedUntilText parses as local time for these types.
            SetDateCachedUntilText(Now().addSecs(3600).toString(QLatin1StringView(tv::SqlDateTimeFormat)));
            ImportFile = 0;
            m_unsaved = true;
            if (!DeferSave)
                storePage(true);
            return true;
        }
        // Other types are never downloaded.
        m_failure = QStringLiteral("pages of this kind are never downloaded");
        return false;
    } catch (const std::exception& e) {
        LogError(GetXMLTag, 0, QStringLiteral("cXMLCacheFile"), QString::fromUtf8(e.what()));
        m_failure = QString::fromUtf8(e.what());
        return false;
    }
}

void cXMLCacheFile::Prefetch(const QString& url, const QString& params, int queryType, bool afterNextAnswer)
{
    // Price pages are never prefetched.
    if (queryType >= PriceCentral)
        return;
    const QString hash = KeyHash(RequestKey(url, params));
    if (Connection* c = con(); c && c->isOpen()) {
        const std::optional<tv::db::XMLCacheRow> row = tv::db::XMLCacheLoadByHash(*c, hash, false);
        tv::db::LogDBErrors(*c, "cXMLCacheFile:Prefetch->");
        // A stored copy that is still valid will answer GetXML, so nothing is sent.
        if (row && row->DateCachedUntil >= Now())
            return;
    }
    if (afterNextAnswer)
        cEVEAPICore::PrefetchAfterAnswer(url, params);
    else
        cEVEAPICore::Prefetch(url, params);
}

bool cXMLCacheFile::SaveDownloaded()
{
    if (!m_unsaved)
        return false;
    // The stored query type picks the branch, as GetXML did when it stored the page itself.
    return storePage(XMLQueryType >= PriceCentral);
}

bool cXMLCacheFile::storePage(bool priceService)
{
    // Cleared first, so a second SaveDownloaded returns false even when this save fails.
    m_unsaved = false;
    bool saved = false;
    if (!priceService) {
        ShowProgress({cProgress::Kind::Saving, 0, QStringLiteral("Saving downloaded EVE API file ") + shownKey(URL) + QStringLiteral(" ...")});
        Connection* c = con();
        if (c && c->isOpen()) {
            // No transaction of its own: its log entries would vanish with a rollback. A
            // failure between the two steps only means the page is downloaded again.
            Delete(m_urlHash);
            saved = Save();
        }
        // Expired rows are removed once per retrieval (PruneXMLCache), not with every page.
    } else {
        ShowProgress({cProgress::Kind::Saving, 0,
                      (XMLQueryType == PriceCentral ? QStringLiteral("Saving downloaded EVE Central API file ")
                                                    : QStringLiteral("Saving downloaded EVE Marketdata API file "))
                          + shownKey(URL) + QStringLiteral(" ...")});
        saved = Save();
        // After each price page, at most one expired key of this type and one key expired for over
        // 90 days are removed.
        ClearXMLCache(XMLQueryType, 1);
    }
    return saved;
}

bool cXMLCacheFile::Load(const QString& hash, bool withText)
{
    Trace("cXMLCacheFile:Load->", hash);
    // Hashes are compared upper-cased, matching KeyHash and SetURLHash.
    const QString h = (hash.isEmpty() ? m_urlHash : hash).toUpper();
    Connection* c = con();
    if (!c || !c->isOpen())
        return false;
    const std::optional<tv::db::XMLCacheRow> row = tv::db::XMLCacheLoadByHash(*c, h, withText);
    if (row) {
        m_requestKey.clear();
        m_packed.clear();
        m_packedText.clear();
        URL = row->URL;
        XMLFile = row->XMLFile;
        DateCachedUntil = row->DateCachedUntil;
        m_dateCachedUntilText = tv::ToSqlText(DateCachedUntil);
        XMLQueryType = row->XMLQueryType;
        ImportFile = row->ImportFile;
        m_urlHash = row->URLHash.toUpper();
    }
    tv::db::LogDBErrors(*c, "cXMLCacheFile:Load->");
    return row.has_value();
}

bool cXMLCacheFile::Save()
{
    Trace("cXMLCacheFile:Save->");
    Connection* c = con();
    if (!c || !c->isOpen()) {
        LogError("cXMLCacheFile:Save->", 3704, QStringLiteral("cXMLCacheFile"), QStringLiteral("No database connection."));
        return false;
    }
    // The verification code never reaches the table: the row keeps the masked key.
    const QString key = m_requestKey.isEmpty() ? URL : m_requestKey;
    const QString hash = KeyHash(key);
    URL = shownKey(key);
    // The page as the server packed it, unless the text was changed since.
    const bool unchanged = XMLFile.isSharedWith(m_packedText) || XMLFile == m_packedText;
    // When the text was changed, no packed form is passed, so the row stores the text.
    const QByteArray packed = !m_packed.isEmpty() && unchanged ? m_packed : QByteArray();
    const bool ok = tv::db::XMLCacheInsert(*c, {URL, XMLFile, DateCachedUntil, XMLQueryType, ImportFile, hash, packed});
    WriteLog(cAppLog::DBNewRecord, QString::fromLatin1(tv::db::XMLCacheInsertSql()));
    WriteLog(cAppLog::DBNewRecord, QStringLiteral("URLHash: ") + hash);
    if (!ok) {
        // This makes sure at least one error reaches the log even when the insert reports none.
        if (!c->hasErrors())
            c->addError(QStringLiteral("The cache row could not be written."));
        for (const QString& e : c->errors())
            LogError("cXMLCacheFile:Save->", 3704, QStringLiteral("SQLite"), e);
        tv::db::LogDBErrors(*c, "cXMLCacheFile:Save->");
        return false;
    }
    // The hash is taken over only after a successful insert.
    m_urlHash = hash;
    return true;
}

bool cXMLCacheFile::Delete(const QString& hash)
{
    const QString h = (hash.isEmpty() ? m_urlHash : hash).toUpper();
    Trace("cXMLCacheFile:Delete->", h);
    Connection* c = con();
    if (!c || !c->isOpen())
        return false;
    const bool ok = tv::db::XMLCacheDeleteByHash(*c, h);
    WriteLog(cAppLog::DBDeleteRecord, QStringLiteral("URLHash: ") + h);
    if (!ok) {
        WriteLog(cAppLog::DBDeleteRecord, QStringLiteral("cXMLCacheFile:Delete->"));
        for (const QString& e : c->errors())
            WriteLog(cAppLog::DBError, e);
        // Delete errors are logged and cleared here, so they do not show up under a later
        // statement.
        c->clearErrors();
        return false;
    }
    return true;
}

void cXMLCacheFile::ClearXMLCache(int queryType, int count)
{
    Trace("cXMLCacheFile:ClearXMLCache->", queryType, count);
    Connection* c = con();
    if (!c || !c->isOpen())
        return;
    const QDateTime now = Now();
    // A count below 1 is treated as 1.
    const int limit = std::max(count, 1);
    const std::optional<int> ofType = queryType != -1 ? std::optional<int>(queryType) : std::nullopt;
    // An expired key of the asked type (or of any type).
    const QString expired = tv::db::XMLCacheFirstExpiredHash(*c, now, ofType, limit);
    if (!expired.isEmpty())
        tv::db::XMLCacheDeleteByHash(*c, expired, ofType);
    // A key that expired long ago, whatever its type.
    const QString old = tv::db::XMLCacheFirstExpiredHash(*c, now.addDays(-90), std::nullopt, limit);
    if (!old.isEmpty())
        tv::db::XMLCacheDeleteByHash(*c, old);
    tv::db::LogDBErrors(*c, "cXMLCacheFile:ClearXMLCache->");
}

bool cXMLCacheFile::IsDeeperWalkPage(const QString& key)
{
    // The first parameter that matches decides: "x?fromID=0" is false, "x?page=2" and
    // "x?from_id=123" are true, and an unparseable value is false. Only fromID is matched
    // regardless of case.
    const qsizetype q = key.indexOf(u'?');
    if (q < 0)
        return false;
    for (const QStringView part : QStringView(key).mid(q + 1).split(u'&')) {
        if (part.startsWith(u"fromID=", Qt::CaseInsensitive)) {
            bool ok = false;
            const qint64 id = part.mid(7).toLongLong(&ok);
            return ok && id != 0;
        }
        // The walks over ESI pages: from_id of the transactions, page of the journal.
        if (part.startsWith(u"from_id=")) {
            bool ok = false;
            const qint64 id = part.mid(8).toLongLong(&ok);
            return ok && id != 0;
        }
        if (part.startsWith(u"page=")) {
            bool ok = false;
            const qint64 page = part.mid(5).toLongLong(&ok);
            return ok && page > 1;
        }
    }
    return false;
}

int cXMLCacheFile::PruneXMLCache(Connection& con, int maxKeys)
{
    static const char* tag = "cXMLCacheFile:PruneXMLCache->";
    Trace(tag, maxKeys);
    if (!con.isOpen())
        return -1;
    const QDateTime now = Now();
    const QDateTime longAgo = now.addDays(-90);
    QStringList doomed;
    for (const tv::db::XMLCacheKey& k : tv::db::XMLCacheExpiredKeys(con, now, maxKeys)) {
        // Deeper walk pages are only asked for within the walk that stores them, so once expired
        // they cannot answer again, like expired price pages and rows past 90 days.
        if (k.XMLQueryType >= PriceCentral || k.DateCachedUntil < longAgo || IsDeeperWalkPage(k.URL))
            doomed.append(k.URLHash);
    }
    // An error while listing the keys stops the pruning before anything is deleted.
    if (tv::db::LogDBErrors(con, tag))
        return -1;
    if (doomed.isEmpty())
        return 0;
    tv::db::Transaction tx(con);
    int removed = 0;
    // The loop stops at the first failed delete; the check after it then rolls the whole
    // transaction back.
    for (const QString& hash : std::as_const(doomed)) {
        if (!tv::db::XMLCacheDeleteByHash(con, hash))
            break;
        // changes() counts rows, since one hash may cover several.
        removed += con.changes();
    }
    if (con.hasErrors() || !tx.commit()) {
        tx.rollback();
        tv::db::LogDBErrors(con, tag);
        return -1;
    }
    WriteLog(cAppLog::DBDeleteRecord, QStringLiteral("XML cache: %1 expired rows removed.").arg(removed));
    return removed;
}
