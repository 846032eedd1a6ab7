#pragma once
// Pieces shared by the transaction and journal importers: the numeric reading of page
// attributes, cached static-data look-ups, the walk over a wallet's pages and the downloads
// of the character's wallet and the corporation's divisions.

#include "api/QueryType.h"
#include "core/UserInterface.h"
#include "db/Money.h"
#include "model/RecordCodes.h"

#include <QHash>
#include <pugixml.hpp>
#include <QString>
#include <QStringView>
#include <functional>
#include <utility>

struct cPageSchema;
struct cWalletOwner;
namespace tv::db {
class Connection;
class Statement;
} // namespace tv::db

namespace tv::model {

// The connection to work on: the given one, else the application's (may be null).
tv::db::Connection* WalletConnection(tv::db::Connection* own);

// Reading of an attribute text as a number: leading blanks, an optional sign and the digits
// up to the first character that is not part of a number. Unreadable text gives 0;
// "000000000" gives 0; an integer reading ignores any decimals.
qint64 ReadInt64(QStringView text);
int ReadInt32(QStringView text);
// The same reading with a decimal point, exact to 1/10000 ISK.
Money ReadMoney(QStringView text);

// The same readings straight from an attribute's UTF-8 text, without a QString per attribute.
qint64 ReadInt64(const char* utf8);
int ReadInt32(const char* utf8);
Money ReadMoney(const char* utf8);

// A page row's attributes read by name, best in the order the page lists them: each look-up
// starts after the attribute found last, so a row costs about one comparison per attribute
// instead of a scan from its first attribute for each. A missing attribute reads as "".
class cRowAttributes final
{
public:
    explicit cRowAttributes(const pugi::xml_node& row) : m_row(row), m_next(row.first_attribute()) {}
    const char* operator()(const char* name) { return m_row.attribute(name, m_next).value(); }
    QString text(const char* name) { return QString::fromUtf8((*this)(name)); }

private:
    pugi::xml_node m_row;
    pugi::xml_attribute m_next;
};

// The stored text of a page's date "yyyy-mm-dd hh:nn:ss": the text itself when it is a valid
// date in that form, else what the general conversion makes of it (the zero date for
// unreadable text). Avoids a local-time conversion per row.
QString StoredDateText(const QString& pageText);

// Group and market group of item types and solar system and region of stations, looked up
// once per id for the life of the object (an import walk). Unknown ids give -1; an item
// without a market group gives market group 0.
class cStaticLookupCache final
{
public:
    explicit cStaticLookupCache(tv::db::Connection& con) : m_con(con) {}
    std::pair<int, int> TypeGroups(int typeID);     // groupID, marketGroupID
    std::pair<int, int> StationPlace(int stationID); // solarSystemID, regionID

private:
    tv::db::Connection& m_con;
    QHash<int, std::pair<int, int>> m_types;
    QHash<int, std::pair<int, int>> m_stations;
};

// What the page stores of the transactions and the journal share: one import time for the
// page's rows, the duplicate check of a row, and what they count of a page (its rows, the new
// ones, the lowest id, whether every row could be checked and written).
class cWalletPageTally
{
public:
    int Rows() const { return m_rows; }
    // The lowest id of the page; -1 for an empty page.
    qint64 Lowest() const { return m_rows == 0 ? -1 : m_lowest; }
    int Added() const { return m_added; }
    // False when a row could not be checked or written.
    bool AllStored() const { return m_allStored; }

protected:
    // dupSql counts the stored rows of a row's key; its values are bound by the store.
    cWalletPageTally(tv::db::Connection& con, const QString& dupSql);
    // Counts a row read from the page with its walk id.
    void count(qint64 id);
    // Runs the bound duplicate check: true when the row is not stored yet. A failed check is
    // logged under tag and marks the page.
    bool isNew(const char* tag);
    // Counts the outcome of writing a new row.
    void written(bool ok);

    tv::db::Connection& m_con;
    const QString m_nowText; // the import time of the page's rows
    tv::db::Statement& m_dup;

private:
    int m_rows = 0;
    int m_added = 0;
    qint64 m_lowest = -1;
    bool m_allStored = true;
};

// The rowset of a wallet page: read from the document parsed for the page's checks when there
// is one, else from the text (parsed into own). Null when the text is not XML (logged under
// tag) or holds no rowset.
pugi::xml_node WalletPageRowset(const QString& xml, const pugi::xml_document* parsed, pugi::xml_document& own, const char* tag);

// Rows per page of the transactions and journal walks.
inline constexpr int WalletPageRows = 2560;
// Pages one walk fetches at most (2.5 million rows; a real wallet has far fewer).
inline constexpr int MaxWalkPages = 1000;

// How one walk over the pages of a wallet ended.
struct cWalkResult {
    int pages = 0;          // pages downloaded and imported
    bool fromCache = false; // ended at a page still valid in the cache
    bool failed = false;    // ended at a page that could not be fetched, read or stored
    bool stopped = false;   // the server asked to stop sending requests for a while
    QString failure;        // why, for the user
};

// One walk: fetches the pages of url with the parameters paramsFor(fromID), starting at
// fromID 0, and imports each new page with importPage(xml, rowsOut) -> the lowest id on the
// page (rowsOut stays negative when the page could not be read, importOk false when its rows
// could not be stored). Each page's rows commit in one transaction with its cache row; the
// cache rows of the pages before the last one count as expired until the last page is
// stored, so a walk cut short (failure, end of the process) is fetched again in full next
// time instead of stopping at its first page. Only the current page is held in memory, and
// the answer to the request for the next one, which goes out while the current page is
// imported (rowKey). A walk also ends, as failed, at a page that leads no further back than
// the one before it (a server repeating itself), after MaxWalkPages pages, and when the
// server asks to stop sending requests (stopped).
struct cPageWalk {
    tv::db::Connection* con = nullptr;
    QString url;
    std::function<QString(qint64 fromID)> paramsFor;
    tv::api::QueryType queryType = tv::api::QueryType::Characters;
    const cPageSchema* schema = nullptr; // what each page must carry (checked before import)
    // The row attribute the walk goes back by (transactionID, refID): with it, the next page
    // is asked for while the current one is imported.
    const char* rowKey = nullptr;
    // doc: the page as parsed for its checks (read the rows from it; xml is the same page).
    std::function<qint64(const QString& xml, const pugi::xml_document* doc, int& rowsOut, bool& importOk)> importPage;
    std::function<void(int page)> onPage;
    std::function<void(const QString& message)> onAPIError;
    // The parameters of the first page of the walk that follows on the same url (the next
    // corporation division), asked for while this walk's last page is imported; empty: none.
    QString thenParams;
    cWalkResult Run();
};

// What the download of one importer works with: its connection, its progress events and the
// import of one page of a wallet of the owner.
struct cWalletPages {
    tv::db::Connection* con = nullptr;
    const cProgressHandler& progress;
    std::function<qint64(const QString& xml, const pugi::xml_document* doc, Owner owner, int walletID, int& rowsOut, bool& importOk)>
        importPage;
    const cPageSchema* schema = nullptr;
    const char* rowKey = nullptr; // as cPageWalk::rowKey
};

// One page's request: its address, its parameters and the kind its cache row is kept as.
struct cPageRequest {
    QString url;
    QString params;
    tv::api::QueryType queryType = tv::api::QueryType::Characters;
    bool isValid() const { return !url.isEmpty(); }
};

// Sends the request ahead of its turn once the next answer has come without asking for a pause
// (cXMLCacheFile::Prefetch), so the server prepares the page while the step before it is
// imported; nothing for an empty request or a page still valid in the cache.
void SendAhead(tv::db::Connection* con, const cPageRequest& request);

// Where an importer's pages of the character and of the corporation come from.
struct cPageSource {
    const char* className; // for the log of a run-time error
    const char* charTag;   // trace tags of the two downloads
    const char* corpTag;
    const char* charPath; // page paths under the API base address
    const char* corpPath;
    tv::api::QueryType charQuery;
    tv::api::QueryType corpQuery;
};

// Where the pages of a wallet (transactions, journal) come from.
struct cWalletWalkKind : cPageSource {
    bool corpPagesNameCharacter; // the corporation's pages are asked for with the character's id too
};

// The request for the owner's page of that wallet from fromID (0: the newest rows); walletKey
// is the corporation division (ignored for the character's wallet). Empty without a key of
// that kind.
cPageRequest WalletPageRequest(const cWalletOwner& owner, Owner whose, const cWalletWalkKind& kind, int walletKey,
                               qint64 fromID);

// The downloads of an importer: the character's wallet (key 1000) or the seven corporation
// divisions (keys 1000 to 1006), one page walk each, announced by a status text and the
// progress reports Start and Wallet (the key), with Page (its number) per page. Keeps how the walks of the
// last download ended: the pages imported, whether one failed and the first failure.
class cWalletDownload final
{
public:
    // Forgets the outcome of the last download.
    void Reset();
    // An internal failure of the download.
    void SetFailed() { m_failed = true; }
    bool Failed() const { return m_failed; }
    // The server asked to stop sending requests; the remaining divisions were not asked for.
    bool Stopped() const { return m_stopped; }
    int Pages() const { return m_pages; }
    QString Failure() const { return m_failure; }

    // The owner's wallet of that kind: the character's, or the corporation's divisions.
    // False without a key of that kind; a run-time error is logged and makes the download
    // failed (false). Forgets the outcome of the download before.
    bool Download(const cWalletPages& pages, const cWalletOwner& owner, Owner whose, const cWalletWalkKind& kind);

private:
    void Char(const cWalletPages& pages, const cWalletOwner& owner, const cWalletWalkKind& kind);
    void Corp(const cWalletPages& pages, const cWalletOwner& owner, const cWalletWalkKind& kind);
    void walk(const cWalletPages& pages, const cWalletOwner& owner, const cWalletWalkKind& kind, Owner whose, int walletID,
              const QString& thenParams = QString());
    bool m_failed = false;
    bool m_stopped = false;
    int m_pages = 0;
    QString m_failure;
};

// The store step of a list that replaces its owner's stored rows (assets, market orders),
// whatever source it came from: one transaction in which replace() deletes the stored rows
// and stores the new ones and saveCache() writes the cache rows of the pages they came
// from. When either fails everything is rolled back, the stored rows are kept and failure
// says why ("The <pageName> <url> could not be read; the <keptRows> were kept.", "stored"
// when the rows had been read before or the cache rows failed), also in the log and the
// status text.
bool StoreReplacingRows(tv::db::Connection& con, const std::function<bool()>& replace, const std::function<bool()>& saveCache,
                        bool rowsRead, const QString& pageName, const QString& url, const QString& keptRows,
                        QString& failure);

// One page of a list that replaces the owner's stored rows (assets, market orders): fetched
// through the XML cache and, when it is new, imported in one transaction with its cache row,
// replace(xml) deleting the stored rows and importing the page (false when the page could
// not be read). A page from the cache, or one the cache state says was imported already, is
// left alone; importPage is the importer's flag that the cache state sets. The page is
// checked against schema first. False when the download failed or the page lacks what the
// schema requires (failure says why, with the API error or the fault); the stored rows are
// kept then. A page that could not be read or stored keeps the stored rows as well and is
// reported in failure, the log and the status text ("The <pageName> <url> could not be
// read; the <keptRows> were kept.").
bool DownloadReplacingPage(tv::db::Connection& con, const QString& url, const QString& params, tv::api::QueryType queryType,
                           const cPageSchema& schema, bool& importPage,
                           const std::function<bool(const QString& xml)>& replace, const QString& pageName,
                           const QString& keptRows, QString& failure);

// What a list that replaces its owner's stored rows (assets, market orders) is fetched as.
struct cOwnerListKind : cPageSource {
    const cPageSchema* schema;
    const char* pageName; // "asset page", for the failure text
    const char* keptRows; // "stored assets"
};

// The request for the owner's list of that kind; empty without a key of that kind.
cPageRequest OwnerListRequest(const cWalletOwner& owner, Owner whose, const cOwnerListKind& kind);

// The download of the owner's list of that kind: the character's page (character key and id)
// or the corporation's (corporation key). False without a key of that kind or a database;
// else as DownloadReplacingPage, after the progress report Start. A run-time error is logged
// and becomes the failure (false).
bool DownloadOwnerList(tv::db::Connection* con, const cWalletOwner& owner, Owner whose, const cOwnerListKind& kind,
                       bool& importPage, const cListProgressHandler& progress,
                       const std::function<bool(const QString& xml)>& replace, QString& failure);

// The text for a failed page download: "Download of <url> failed: <reason>." and the
// status text "API error <code>: <text>" / the reason shown to the user.
QString DownloadFailureText(const QString& url, const QString& reason);

} // namespace tv::model
