#pragma once
// The XML cache: every downloaded page is kept in mvnav_tXMLCache, keyed by the MD5 hash
// of its request, until the time the server wants it reused. An instance describes one
// cache row; create one per request.
//
// How an importer fetches a page:
//
//     cXMLCacheFile cache;
//     cache.OnCacheState = [&](int state) { if (state == 1) ShowStatusText("...cached..."); };
//     cache.OnAPIError = [&](const QString& statusText, int status) { ... };
//     cache.DeferSave = true;                       // store the page with the imported rows
//     const QString params = EVEApiParamText(keyID, vCode, charID, 1000, 2560, fromID);
//     if (!cache.GetXML(EVEApiBaseURL() + "/char/WalletTransactions.xml.aspx", params, 5))
//         return false;                             // failure: status text and log written
//     if (cache.FromCache())
//         return true;                              // imported when it was downloaded
//     tv::db::Transaction tx(*tv::db::AppConnection());
//     ...parse cache.XMLFile, insert the rows...
//     cache.SaveDownloaded();                       // the page row joins the transaction
//     tx.commit();                                  // rows and page commit together
//
// Without DeferSave, GetXML stores a downloaded page at once.
//
// The price services (query types 100 and 101) answer through an IPriceServiceClient: set
// one on the instance (PriceClient) or process-wide (SetDefaultPriceClient).

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

namespace pugi { class xml_document; }

class cAppLog;
struct cPageSchema;
namespace tv::db { class Connection; }

// A market price service that fetches one page (its client, not the cache, knows the
// request form).
class IPriceServiceClient
{
public:
    virtual ~IPriceServiceClient() = default;
    virtual bool GetXML(const QString& url, const QString& params, QString& xml) = 0;
};

class cXMLCacheFile final
{
public:
    // con: the database holding the cache; null uses the application's connection.
    explicit cXMLCacheFile(tv::db::Connection* con = nullptr);
    cXMLCacheFile(const cXMLCacheFile&) = delete;
    cXMLCacheFile& operator=(const cXMLCacheFile&) = delete;

    // Row properties. URL is the request key with the verification code masked, as it is
    // stored and shown; the hash is taken of the full key, so the row is still found by it.
    QString URL;
    QString XMLFile;
    QDateTime DateCachedUntil; // local time
    int XMLQueryType = 0;
    int ImportFile = 0;
    cAppLog* Log = nullptr;

    QString URLHash() const { return m_urlHash; }
    void SetURLHash(const QString& hash) { m_urlHash = hash.toUpper(); }
    QString DateCachedUntilText() const { return m_dateCachedUntilText; }
    // EVE time (UTC) for query types below 100, local time from 100 on.
    void SetDateCachedUntilText(const QString& text);
    // Display text of XMLQueryType.
    QString QueryTypeText() const;

    // Events: CacheState(1) the answer comes from the cache, (0) the stored copy expired and
    // the page is downloaded again; APIError(reason, HTTP status) of a failed EVE API
    // download, the reason being Failure() (never the bare HTTP reason phrase, which says
    // "OK" for an API error page).
    std::function<void(int state)> OnCacheState;
    std::function<void(const QString& statusText, int status)> OnAPIError;

    // What a downloaded EVE API page must carry (see PageCheck.h); a page that lacks it
    // fails like a failed download: not stored, not handed on, Failure() says why.
    const cPageSchema* Schema = nullptr;
    // Why the last GetXML failed ("API error 106: ...", "the page is not well-formed XML:
    // ...", "the asset list is not usable: row 2: ..."); empty after a success.
    QString Failure() const { return m_failure; }

    // Keep a downloaded page in memory until SaveDownloaded() (so the caller can store it in
    // the transaction of the rows imported from it).
    bool DeferSave = false;
    // Whether a page answered from the cache is read into XMLFile. Importers that stored the
    // page's rows when it was downloaded only need to know that it was: unpacking a full page
    // would be most of the work of a retrieval that finds nothing new.
    bool CachedTextWanted = true;
    // Price-service client for this instance (overrides the process-wide one).
    IPriceServiceClient* PriceClient = nullptr;

    // True when a valid page was read, from the cache or freshly downloaded, into XMLFile
    // (with the exceptions of CachedTextWanted and KeepDocument).
    bool GetXML(const QString& url, const QString& params, int queryType);
    // Sends the request of a page about to be asked for with GetXML (the next page of a walk)
    // unless a valid copy is stored, so the server prepares it meanwhile (see
    // cEVEAPICore::Prefetch); afterNextAnswer: once the next answer has come
    // (cEVEAPICore::PrefetchAfterAnswer).
    void Prefetch(const QString& url, const QString& params, int queryType, bool afterNextAnswer = false);
    // Whether the last GetXML answered from the cache.
    bool FromCache() const { return m_fromCache; }
    // Whether a downloaded page waits for SaveDownloaded().
    bool HasUnsavedPage() const { return m_unsaved; }
    // Whether GetXML keeps the downloaded page as parsed for its checks (Document()), for an
    // importer that reads its rows from it instead of parsing XMLFile again. XMLFile then stays
    // empty when the page came packed in UTF-8 (the cache row stores that packed form).
    bool KeepDocument = false;
    // The page GetXML just downloaded under KeepDocument; null otherwise and for a cached page.
    const pugi::xml_document* Document() const { return m_doc.get(); }
    // Stores the page downloaded by GetXML under DeferSave (replacing older copies of the
    // request); true when the row is written.
    bool SaveDownloaded();

    bool Load(const QString& hash = QString(), bool withText = true);
    bool Save();
    bool Delete(const QString& hash = QString());
    // Removes the rows of at most `count` expired keys of the query type (-1: any type) and
    // of one key whose validity ended more than 90 days ago.
    void ClearXMLCache(int queryType, int count);
    // Removes every cached row that can never answer a request again: expired price pages,
    // rows whose validity ended more than 90 days ago, and expired pages deeper than the first
    // of a walk (a later retrieval asks only for the first page; deeper ones are asked for only
    // within the walk that stores them). Runs once per retrieval, at most maxKeys rows in one
    // transaction; returns the number of rows removed, -1 on a database error.
    static int PruneXMLCache(tv::db::Connection& con, int maxKeys = 2000);
    // Whether the request key names a page deeper than the first of a walk (fromID above 0).
    static bool IsDeeperWalkPage(const QString& key);
    QString GetCachedUntilFromXML() const;
    static QDateTime TQTime2SystemTime(const QString& eveTime);

    // The request key: url, then "?" and the parameters when there are any.
    static QString RequestKey(const QString& url, const QString& params);
    // The key's hash (upper-case MD5 hex), by the routine the UseAltMD5 switch selects.
    static QString KeyHash(const QString& key);

    static void SetDefaultPriceClient(int queryType, IPriceServiceClient* client);
    static IPriceServiceClient* DefaultPriceClient(int queryType);
    // The clock the cache compares with (tests replace it); null restores the real one.
    using Clock = QDateTime (*)();
    static void SetClock(Clock clock);
    static QDateTime Now();

private:
    bool storePage(bool priceService);
    void raiseCacheState(int state);

    tv::db::Connection* con() const;

    tv::db::Connection* m_con = nullptr;
    QString m_urlHash;
    QString m_requestKey; // the full key of the page downloaded last (never stored)
    QString m_dateCachedUntilText;
    QString m_failure;
    bool m_fromCache = false;
    bool m_unsaved = false;
    std::shared_ptr<const pugi::xml_document> m_doc;
    // The downloaded page as the server packed it, and the text it is the packed form of.
    QByteArray m_packed;
    QString m_packedText;
};
