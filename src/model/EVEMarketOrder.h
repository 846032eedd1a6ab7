#pragma once
// Market orders (mvnav_tMarketOrders). cEVEMarketOrder is one stored order; cEVEMarketOrders
// downloads a character's or corporation's order page, replaces that owner's stored orders
// with it (the delete, the new rows, their alerts and the cached page commit together, so a
// page that cannot be read changes nothing), raises the alerts of exhausted orders and runs
// the queries of the order windows and the dashboard.
//
//     cEVEMarketOrders mos;
//     mos.MOCount = [](const cProgress& p) { ... };    // Start, then Row (n) per row examined
//     if (mos.GetMarketOrdersCharXML(owner)) ...       // true: a page was obtained
//     if (!mos.LastFailure().isEmpty()) ...            // what went wrong, for the user

#include "core/UserInterface.h"
#include "db/Database.h"
#include "db/Money.h"
#include "model/EVEItem.h"
#include "model/RecordCodes.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

class cEVEChar;
namespace tv::db { template <typename R> class ColumnList; }
struct cWalletOwner;
namespace tv::model { class cStaticLookupCache; struct cOwnerListKind; }

class cEVEMarketOrder final
{
public:
    // con: the database; null uses the application's connection.
    explicit cEVEMarketOrder(tv::db::Connection* con = nullptr);
    ~cEVEMarketOrder();
    cEVEMarketOrder(const cEVEMarketOrder&) = delete;
    cEVEMarketOrder& operator=(const cEVEMarketOrder&) = delete;

    int ID = 0;
    QString issuedStr; // "yyyy-mm-dd hh:nn:ss" (EVE time) as received
    QDateTime issuedDateTime;
    qint64 orderID = 0;
    QString orderIDUnique; // issue time "yyyymmddhhnnss" followed by orderID
    int characterID = 0;
    QString characterName;
    int stationID = 0;
    QString StationName() const;
    int solarSystemID = 0;
    int regionID = 0;
    int volEntered = 0;
    int volRemaining = 0;
    int minVolume = 0;
    int typeID() const { return m_item.typeID; }
    // Sets the type and loads its item (group, market group and name; 0 and empty when the
    // type is unknown).
    void SetTypeID(int id);
    int groupID() const { return m_item.groupID; }
    int marketGroupID() const { return m_item.marketGroupID; }
    QString TypeName() const { return m_item.typeName; }
    int range = 0;
    int orderState = 0;
    int duration = 0; // days
    Money escrow;
    Money price;
    int bid = 0; // 1 buy order, 0 sell order
    int CharOrCorp = 0;
    QDateTime DateValidThru;
    int EVEUserID = 0;
    int WalletID = 0;
    QString HexID;
    const cEVEItem& Item() const { return m_item; }

    // OrderChanged(flag, order, new value, old value); the import raises it with flag 1, the
    // order state as new value and 100 as old value for every exhausted order.
    std::function<void(int eFlag, cEVEMarketOrder& order, int eValueNew, int eValueOld)> OrderChanged;

    // Reads the row with that ID (-1: the ID already set); true when found.
    bool Load(int id = -1);
    // Reads the first row of the game order (-1: the orderID already set).
    bool LoadByOrderID(qint64 id = -1);
    // Inserts the row (sets ID) or updates the row with this ID. Solar system and region are
    // taken from the station first.
    bool Save(bool insert);
    bool Delete(int id = -1);
    // Sets ID and raises OrderChanged(1, this, orderState, eValueOld).
    void NotifyOrderChanged(int eValueOld, int id);

    // The stored columns, declared once for every statement of the record.
    static const tv::db::ColumnList<cEVEMarketOrder>& Columns();

private:
    bool loadWhere(const char* tag, const QString& column, qint64 value);
    tv::db::Connection* m_con;
    cEVEItem m_item;
    std::unique_ptr<tv::model::cStaticLookupCache> m_lookup;
};

// One order as a page lists it (the XML page's row, an ESI order), before the import adds
// the owner, the item and the derived columns.
struct cMarketOrderRow {
    qint64 orderID = 0;
    int charID = 0; // who placed it (used for corporation orders)
    int stationID = 0;
    int volEntered = 0;
    int volRemaining = 0;
    int minVolume = 0;
    int orderState = 0; // the stored code (RecordCodes.h)
    int typeID = 0;
    int range = 0;      // -1 station, 0 solar system, 1..40 jumps, 32767 region
    int accountKey = 0;
    int duration = 0;   // days
    Money escrow;
    Money price;
    bool bid = false;
    QString issued;     // "yyyy-mm-dd hh:nn:ss" (EVE time)
};

class cEVEMarketOrders final
{
public:
    explicit cEVEMarketOrders(tv::db::Connection* con = nullptr);
    ~cEVEMarketOrders();
    cEVEMarketOrders(const cEVEMarketOrders&) = delete;
    cEVEMarketOrders& operator=(const cEVEMarketOrders&) = delete;

    // Where the order pages come from.
    static const tv::model::cOwnerListKind& ListKind();
    // Progress: Start when a download starts, Row (n) after the n-th row of the page.
    cListProgressHandler MOCount;
    // Cleared while a page is answered from the cache (it was imported when downloaded).
    bool ImportPage = true;
    // The time the 90-day issue filter counts back from; invalid: the present time.
    QDateTime Now;

    // The character's own orders / the orders of its corporation. True when a page was
    // obtained (also when it came from the cache or could not be read: LastFailure says so);
    // false without a key of that kind or when the download failed.
    bool GetMarketOrdersCharXML(const cWalletOwner& owner);
    bool GetMarketOrdersCorpXML(const cWalletOwner& owner);
    // Why the last download or import failed; empty when it went through.
    QString LastFailure() const { return m_failure; }

    // Stores the orders of the page (mode 1 character, 2 corporation); the number of row
    // nodes examined, 0 when the text is not XML (LastParseFailed tells an empty page apart).
    int ParseXML(const QString& xml, int mode, const cWalletOwner& owner);
    // Whether the last ParseXML met a page it could not read or a row it could not store
    // (after StoreRows / ReplaceOrders: a row it could not store).
    bool LastParseFailed() const { return m_parseFailed; }

    // The rows of an XML order page; false when the text is not XML or holds no result.
    static bool ReadXMLRows(const QString& xml, QList<cMarketOrderRow>& rows);
    // Stores the rows of the owner (mode 1 character, 2 corporation) with their item, place,
    // member name and alerts: states below 4 issued within 90 days of Now (only active ones
    // under MOImportActiveOnly); a repeat of an order already stored updates it. The number
    // of rows examined.
    int StoreRows(const QList<cMarketOrderRow>& rows, int mode, const cWalletOwner& owner);
    // The owner's stored orders replaced by the rows (run it in the transaction that also
    // stores the pages they came from); false when a row could not be stored.
    bool ReplaceOrders(const QList<cMarketOrderRow>& rows, int mode, const cWalletOwner& owner);

    // Deletes the orders of the character (mode 1) or of its account's corporation (mode 2).
    void DeleteMOAllEx(const cWalletOwner& owner, int mode);
    void DeleteMOAllEx(const cEVEChar& character, int mode);
    void DeleteMOAll();
    // Deletes the orders of every owner that were valid until (issued) before the time.
    void DeleteMOByValidDate(const QDateTime& before);
    void DeleteMOByIssueDate(const QDateTime& before);

    // condition: complete with its keyword ("WHERE ...") or empty.
    QDateTime GetNewestMODate(const QString& condition);
    int GetEVEMarketOrdersCount(const QString& condition);
    // "SELECT fields FROM table condition orderBy;" as a statement ready to be stepped
    // (fields "*" and the orders table when empty); invalid after an error.
    tv::db::Statement GetEVEMarketOrders(const QString& condition, const QString& orderBy = QString(),
                                         const QString& fields = QString(), const QString& table = QString());

private:
    bool download(const cWalletOwner& owner, int mode);
    void deleteWhere(const char* tag, const QString& condition);
    void onOrderChanged(int eFlag, cEVEMarketOrder& order, int eValueNew, int eValueOld);
    QString memberName(int characterID);
    tv::db::Connection* m_con;
    QString m_failure;
    bool m_parseFailed = false;
    QHash<int, QString> m_members;
};

// The progress of an order import as the retrieval shows it ("Processed market order #1,234").
cListProgressHandler MarketOrderProgressShown();

// The market order step of the data retrieval: the character's or corporation's orders.
// True when a page was obtained; *failure receives the reason of a failed download or import.
bool RetrieveMarketOrders(const cWalletOwner& owner, bool corporation, QString* failure,
                          tv::db::Connection* con = nullptr);
