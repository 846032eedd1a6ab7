#pragma once
// Assets (mvnav_tAssets): every item a character or corporation owns, stored flat with a
// pointer to the item that holds it (itemIDParent, -1 at a location). cEVEAsset is one item;
// cEVEAssets downloads the asset page, replaces the owner's stored items with it (the delete,
// the rows, the placeholder item values and the cached page commit together) and answers
// the asset window's queries.
//
//     cEVEAssets assets;
//     assets.ALCount = [](const cProgress& p) { ... }; // Start, then Row (n) after node n
//     assets.GetAssetListCharXML(owner);
//     if (!assets.LastFailure().isEmpty()) ...         // what went wrong, for the user

#include "core/UserInterface.h"
#include "db/Database.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <tuple>

#include <pugixml.hpp>

class cAppLog;
struct cWalletOwner;
namespace tv::model { class cStaticLookupCache; struct cOwnerListKind; }
namespace tv::db { template <typename R> class ColumnList; }

class cEVEAsset final
{
public:
    // con: the database; null uses the application's connection.
    explicit cEVEAsset(tv::db::Connection* con = nullptr);
    ~cEVEAsset();
    cEVEAsset(const cEVEAsset&) = delete;
    cEVEAsset& operator=(const cEVEAsset&) = delete;

    int ID = 0;
    qint64 itemID = 0;
    qint64 itemIDParent = -1; // -1: directly at a location
    qint64 locationID = 0;    // 0 inside another item
    int stationID = 0;
    int solarSystemID = 0;
    int regionID = 0;
    int typeID = 0;
    int groupID = 0;
    int quantity = 0;
    int rawQuantity = 0; // -2 marks a blueprint copy
    int flag = 0;
    QString FlagName() const;
    int singleton = 0;
    int InEVEMarket = 0;
    bool IsInEVEMarket() const { return InEVEMarket != 0; }
    int characterID = 0;
    int corpID = -1;
    QString characterName;
    QString corpName;
    int EVEUserID = 0;
    int CharOrCorp = 1;
    QString HexID;
    // Trace and error entries are written only here (rows of an import are written silently).
    cAppLog* Log = nullptr;

    bool Load(int id = -1);
    // Writes the item; a stored row with the same itemID is written over instead of adding a
    // second one. Solar system, region and group are looked up first. itemID 0: true without
    // writing.
    bool Save(bool insert);
    bool Delete(int id = -1);
    bool AssetExistsByItemID(qint64 id);
    // True when the stored row with that ID is a blueprint copy.
    bool IsBlueprintCopy(int id);

    // Static look-ups shared over an import (optional).
    void SetLookup(tv::model::cStaticLookupCache* lookup) { m_sharedLookup = lookup; }
    // Copies the owner fields (account, character, corporation, marker) of another item.
    void CopyOwner(const cEVEAsset& other);

    // The stored columns, declared once for every statement of the record.
    static const tv::db::ColumnList<cEVEAsset>& Columns();

private:
    bool logErrors(const char* tag);
    tv::model::cStaticLookupCache& lookup();
    tv::db::Connection* m_con;
    tv::model::cStaticLookupCache* m_sharedLookup = nullptr;
    std::unique_ptr<tv::model::cStaticLookupCache> m_ownLookup;
};

// One item as a page lists it, before the import adds the owner and the place. A list
// holds each holder before its contents.
struct cAssetRow {
    qint64 itemID = 0;
    int parent = -1;       // index of the holding item in the list; -1 directly at a location
    qint64 locationID = 0; // as the page gives it (0 inside another item)
    int typeID = 0;
    int quantity = 0;
    int rawQuantity = 0;   // -1 assembled singleton, -2 blueprint copy, 0 otherwise
    int flag = 0;
    int singleton = 0;
};

class cEVEAssets final
{
public:
    explicit cEVEAssets(tv::db::Connection* con = nullptr);
    ~cEVEAssets();
    cEVEAssets(const cEVEAssets&) = delete;
    cEVEAssets& operator=(const cEVEAssets&) = delete;

    // Where the asset pages come from.
    static const tv::model::cOwnerListKind& ListKind();
    // Progress: Start when a download starts, Row (n) after the n-th node.
    cListProgressHandler ALCount;
    // Cleared while a page is answered from the cache (it was imported when downloaded).
    bool ImportPage = true;
    // Nodes (rows and nested row sets) parsed by the running import.
    int AssetCount = 0;

    // The character's / its corporation's assets. True when a page was obtained (also from
    // the cache, or one that could not be read: LastFailure says so); false without a key of
    // that kind or when the download failed.
    bool GetAssetListCharXML(const cWalletOwner& owner);
    bool GetAssetListCorpXML(const cWalletOwner& owner);
    QString LastFailure() const { return m_failure; }

    // Stores the items of the page (mode 1 personal, 2 corporation); AssetCount, 0 when the
    // text is not XML or holds no row set (LastParseFailed tells an empty page apart).
    int ParseXML(const QString& xml, int mode, const cWalletOwner& owner);
    bool LastParseFailed() const { return m_parseFailed; }
    // The items of an XML asset page in page order (the rows of a nested row set held by the
    // row around it); false when the text is not XML or holds no row set. nodes: the rows
    // and nested row sets met.
    static bool ReadXMLRows(const QString& xml, QList<cAssetRow>& rows, int& nodes);
    // Stores the items of the owner (mode 1 personal, 2 corporation): each with its holder's
    // item id, the station of its location or else its holder's, contents before their
    // holder, and a placeholder item value for each new type. False when an item could not
    // be stored (LastParseFailed then too).
    bool StoreRows(const QList<cAssetRow>& rows, int mode, const cWalletOwner& owner);
    // The owner's stored items replaced by the rows (run it in the transaction that also
    // stores the pages they came from); false when an item could not be stored.
    bool ReplaceAssets(const QList<cAssetRow>& rows, int mode, const cWalletOwner& owner);
    // Sets the station, solar system and region of an API location number.
    void RealLocationFromLocationID(qint64 locationID, cEVEAsset& asset);

    bool DeleteEVEAssetsForCharID(int eveUserID, int characterID);
    bool DeleteEVEAssetsForCorpID(int eveUserID, int corpID);
    // extraCondition (e.g. "AND characterID = 5") is appended.
    bool DeleteEVEAssetsForEVEUserID(int eveUserID, const QString& extraCondition = QString());
    // condition: complete with its keyword ("WHERE ...") or empty. 0 on error.
    int GetEVEAssetsCount(const QString& condition);
    tv::db::Statement GetEVEAssetsRS(const QString& condition, const QString& orderBy = QString(),
                                     const QString& fields = QString(), const QString& table = QString());

private:
    bool download(const cWalletOwner& owner, int mode);
    // replace: the owner's stored items go first.
    int ParseXML(const QString& xml, int mode, const cWalletOwner& owner, bool replace);
    void ensureLookup(tv::db::Connection& c);
    tv::db::Connection* m_con;
    QString m_failure;
    bool m_parseFailed = false;
    std::unique_ptr<tv::model::cStaticLookupCache> m_lookup;
    QHash<int, std::tuple<int, int, int>> m_stations; // station -> (stationID, system, region)
    QSet<int> m_valuedTypes;                          // types known to have item values
};
