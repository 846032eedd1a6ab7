/*
 * Stores the assets of a character or corporation from AssetList XML pages in mvnav_tAssets.
 * cEVEAssets downloads the pages through DownloadOwnerList and reads each page into a flat row
 * list in which every row holds its holder's index. It can first delete the owner's stored assets,
 * then works out each item's station from its own or its holder's location, and saves the rows
 * contents-first through one reused cEVEAsset. cEVEAsset is the single-row record: its save finds
 * an existing row by itemID and overwrites it, and it fills solar system, region and group from a
 * lookup cache it may share with the list. Each type seen also gets an item value row when it has
 * none.
 */
#include "model/EVEAsset.h"

#include "api/ApiSettings.h"
#include "api/EVEAPICore.h"
#include "api/XMLUtil.h"
#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "db/Columns.h"
#include "db/DBLog.h"
#include "model/EVEFlags.h"
#include "model/EVEItemValue.h"
#include "model/EVEStation.h"
#include "model/ImportPages.h"
#include "model/WalletImportCommon.h"
#include "model/WalletOwner.h"

#include <exception>
#include <limits>

using tv::db::Connection;
using tv::db::Statement;

namespace {

// Trims a caller's SQL fragment and puts a space in front, so an empty or blank fragment adds
// nothing to the statement.
QString spaced(const QString& condition)
{
    const QString t = condition.trimmed();
    return t.isEmpty() ? QString() : QStringLiteral(" ") + t;
}

// Copies the attribute into buffer and returns a view of it. The view holds only until buffer is
// assigned again, so each result must be used before the next attr call with the same buffer.
QStringView attr(const pugi::xml_node& row, const char* name, QString& buffer)
{
    buffer = QString::fromUtf8(row.attribute(name).value());
    return buffer;
}

} // namespace

// ---------------------------------------------------------------------------------------
// cEVEAsset

cEVEAsset::cEVEAsset(Connection* con)
    : m_con(con)
{
}

cEVEAsset::~cEVEAsset() = default;

// A lookup handed over by SetLookup or CopyOwner takes precedence. Otherwise one is built on first
// use over the record's connection and kept for the object's life.
tv::model::cStaticLookupCache& cEVEAsset::lookup()
{
    if (m_sharedLookup)
        return *m_sharedLookup;
    if (!m_ownLookup)
        m_ownLookup = std::make_unique<tv::model::cStaticLookupCache>(*tv::model::WalletConnection(m_con));
    return *m_ownLookup;
}

// Returns true when the connection holds errors. It writes them to Log when one is set and clears
// them in either case, so each call sees only errors raised since the last one. It also returns
// false when there is no connection.
bool cEVEAsset::logErrors(const char* tag)
{
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c || !c->hasErrors())
        return false;
    if (Log) {
        Log->WriteLog(cAppLog::DBGetError, QString::fromUtf8(tag));
        for (const QString& e : c->errors())
            Log->WriteLog(cAppLog::DBError, e);
    }
    c->clearErrors();
    return true;
}

// Copies only the owner fields, the log and the shared lookup; the item fields and this record's
// connection stay as they are.
void cEVEAsset::CopyOwner(const cEVEAsset& other)
{
    characterID = other.characterID;
    characterName = other.characterName;
    corpID = other.corpID;
    corpName = other.corpName;
    EVEUserID = other.EVEUserID;
    CharOrCorp = other.CharOrCorp;
    HexID = other.HexID;
    Log = other.Log;
    m_sharedLookup = other.m_sharedLookup;
}

// Builds a cEVEFlags on the connection for each call. Returns an empty name when there is no
// connection.
QString cEVEAsset::FlagName() const
{
    Connection* c = tv::model::WalletConnection(m_con);
    return c ? cEVEFlags(*c).GetFlagNameByID(flag) : QString();
}

const tv::db::ColumnList<cEVEAsset>& cEVEAsset::Columns()
{
    using R = cEVEAsset;
    using tv::db::Field;
    static const tv::db::ColumnList<R> columns(
        "mvnav_tAssets",
        {
            Field<&R::ID>("ID", tv::db::ColumnRole::Key),
            Field<&R::itemID>("itemID"),
            Field<&R::itemIDParent>("itemIDParent"),
            Field<&R::locationID>("locationID"),
            Field<&R::stationID>("stationID"),
            Field<&R::solarSystemID>("solarSystemID"),
            Field<&R::regionID>("regionID"),
            Field<&R::typeID>("typeID"),
            Field<&R::groupID>("groupID"),
            Field<&R::quantity>("quantity"),
            Field<&R::rawQuantity>("rawQuantity"),
            Field<&R::flag>("flag"),
            Field<&R::singleton>("singleton"),
            Field<&R::characterID>("characterID"),
            Field<&R::characterName>("characterName"),
            Field<&R::EVEUserID>("EVEUserID"),
            Field<&R::corpID>("corpID"),
            Field<&R::corpName>("corpName"),
            Field<&R::CharOrCorp>("CharOrCorp"),
            Field<&R::HexID>("HexID"),
            // Set by the item valuation, never by a save.
            Field<&R::InEVEMarket>("InEVEMarket", tv::db::ColumnRole::ReadOnly),
        });
    return columns;
}

bool cEVEAsset::Load(int id)
{
    constexpr const char* tag = "cEVEAsset:Load->";
    if (Log)
        Log->Trace(tag, id);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    Statement s = c->prepare(Columns().selectSql(QStringLiteral("WHERE ID = ?")));
    // -1 reads the object's own ID.
    s.bind(1, id == -1 ? ID : id);
    const bool found = s.step();
    if (found)
        Columns().read(s, *this);
    // Returns false when the row is missing or errors were raised. When the row was found, the
    // fields may already hold its values even then.
    return !logErrors(tag) && found;
}

bool cEVEAsset::Save(bool insert)
{
    constexpr const char* tag = "cEVEAsset:Save->";
    if (Log)
        Log->Trace(tag, insert);
    // An item with itemID 0 is not written but counts as saved.
    if (itemID == 0)
        return true;
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    // An item the table already holds is written over (one row per item).
    int existing = 0;
    // The cached statement outlives this call, so it is reset after use so that the next call can
    // bind it again.
    Statement& find = c->cached(QStringLiteral("SELECT ID FROM mvnav_tAssets WHERE itemID = ? ORDER BY ID LIMIT 1;"));
    if (!find.isValid()) {
        logErrors(tag);
        return false;
    }
    find.bind(1, itemID);
    if (find.step())
        existing = find.integer(0);
    find.reset();
    if (logErrors(tag))
        return false;
    // The caller's insert flag is replaced. If a row for this itemID exists it is updated, so
    // saving the same item twice updates it instead of adding a second row.
    insert = existing == 0;

    // Solar system, region and group are always derived here from stationID and typeID,
    // overwriting whatever the caller set.
    std::tie(solarSystemID, regionID) = lookup().StationPlace(stationID);
    groupID = lookup().TypeGroups(typeID).first;
    qint64 id = existing;
    // id names the row to update and receives the new row id on insert. The callback logs the
    // expanded statement only when new-record logging is on.
    const bool ok = Columns().write(*c, *this, insert, id, [&](bool written, const Statement& s) {
        if (written && Log && Log->IsWritten(cAppLog::DBNewRecord))
            Log->WriteLog(insert ? cAppLog::DBNewRecord : cAppLog::DBUpdateRecord,
                          insert ? QString::number(id) + QStringLiteral(" ID: ") + s.expandedSql() : s.expandedSql());
    });
    if (ok)
        ID = int(id);
    return !logErrors(tag) && ok;
}

bool cEVEAsset::Delete(int id)
{
    constexpr const char* tag = "cEVEAsset:Delete->";
    if (Log)
        Log->Trace(tag, id);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    const int key = id == -1 ? ID : id;
    Statement s = c->prepare(QStringLiteral("DELETE FROM mvnav_tAssets WHERE ID = ?;"));
    s.bind(1, key);
    const bool ok = s.exec();
    if (ok && Log)
        Log->WriteLog(cAppLog::DBDeleteRecord, QStringLiteral("ID: ") + QString::number(key));
    return !logErrors(tag) && ok;
}

bool cEVEAsset::AssetExistsByItemID(qint64 id)
{
    constexpr const char* tag = "cEVEAsset:AssetExistsByItemID->";
    if (Log)
        Log->Trace(tag, id);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    Statement& s = c->cached(QStringLiteral("SELECT COUNT(ID) AS RecCount FROM mvnav_tAssets WHERE itemID = ?;"));
    bool found = false;
    if (s.isValid()) {
        s.bind(1, id);
        // Counts matching rows with a cached statement, which is reset after the step so later
        // calls can reuse it.
        found = s.step() && s.int64(0) > 0;
        s.reset();
    }
    return !logErrors(tag) && found;
}

bool cEVEAsset::IsBlueprintCopy(int id)
{
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    Statement s = c->prepare(QStringLiteral("SELECT rawQuantity FROM mvnav_tAssets WHERE ID = ?;"));
    s.bind(1, id);
    // True only when the row exists and its rawQuantity is -2.
    const bool copy = s.step() && s.integer(0) == -2;
    return !logErrors("cEVEAsset:IsBlueprintCopy->") && copy;
}

// ---------------------------------------------------------------------------------------
// cEVEAssets

cEVEAssets::cEVEAssets(Connection* con)
    : m_con(con)
{
}

cEVEAssets::~cEVEAssets() = default;

// One lookup cache per list, created on the first store and handed to every record saved.
void cEVEAssets::ensureLookup(Connection& c)
{
    if (!m_lookup)
        m_lookup = std::make_unique<tv::model::cStaticLookupCache>(c);
}

bool cEVEAssets::GetAssetListCharXML(const cWalletOwner& owner)
{
    Trace("cEVEAssets:GetAssetListCharXML->", owner.EVECharID);
    // Passes mode 1 here and 2 in the corporation variant; tv::model::OwnerOf turns the mode into
    // the owner used by the download and the store.
    return download(owner, 1);
}

bool cEVEAssets::GetAssetListCorpXML(const cWalletOwner& owner)
{
    Trace("cEVEAssets:GetAssetListCorpXML->", owner.EVECharID);
    return download(owner, 2);
}

// One static description serves both modes: the tags, the two page paths and query types, the page
// importer and two message texts.
const tv::model::cOwnerListKind& cEVEAssets::ListKind()
{
    static const tv::model::cOwnerListKind assets{
        {"cEVEAssets", "cEVEAssets:GetAssetListCharXML->", "cEVEAssets:GetAssetListCorpXML->", "/char/AssetList.xml.aspx",
         "/corp/AssetList.xml.aspx", tv::api::QueryType::CharAssets, tv::api::QueryType::CorpAssets},
        &tv::model::AssetListPage, "asset page", "stored assets"};
    return assets;
}

bool cEVEAssets::download(const cWalletOwner& owner, int mode)
{
    const tv::model::Owner whose = tv::model::OwnerOf(mode);
    return tv::model::DownloadOwnerList(m_con, owner, whose, ListKind(), ImportPage, ALCount,
                                        [&](const QString& xml) {
                                            ParseXML(xml, mode, owner, true);
                                            return !m_parseFailed;
                                        },
                                        m_failure);
}

int cEVEAssets::ParseXML(const QString& xml, int mode, const cWalletOwner& owner)
{
    // This overload stores rows without first deleting the owner's stored assets.
    return ParseXML(xml, mode, owner, false);
}

int cEVEAssets::ParseXML(const QString& xml, int mode, const cWalletOwner& owner, bool replace)
{
    constexpr const char* tag = "cEVEAssets:ParseXML->";
    Trace(tag, mode, owner.EVECharID);
    // m_parseFailed starts as true so that any early return reports failure; StoreRows sets it
    // afresh.
    m_parseFailed = true;
    AssetCount = 0;
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c || !c->isOpen())
        return 0;
    try {
        QList<cAssetRow> rows;
        int nodes = 0;
        if (!ReadXMLRows(xml, rows, nodes))
            return 0;
        // AssetCount counts every element read, including nested nodes without an itemID, not only
        // the items stored.
        AssetCount = nodes;
        if (replace)
            ReplaceAssets(rows, mode, owner);
        else
            StoreRows(rows, mode, owner);
        return AssetCount;
    } catch (const std::exception& e) {
        LogError(tag, 0, QStringLiteral("cEVEAssets"), QString::fromUtf8(e.what()));
        m_parseFailed = true;
        return 0;
    }
}

namespace {

// The rows of one node: a row is listed before its contents; a nested row set (a node
// without itemID) lists its rows with the holder of the node around it.
void readAssetNode(const pugi::xml_node& node, int holder, QList<cAssetRow>& rows, int& nodes)
{
    ++nodes;
    QString buf;
    const qint64 itemID = tv::model::ReadInt64(attr(node, "itemID", buf));
    int self = holder;
    if (itemID != 0) {
        cAssetRow r;
        r.itemID = itemID;
        r.parent = holder;
        r.flag = tv::model::ReadInt32(attr(node, "flag", buf));
        r.locationID = tv::model::ReadInt64(attr(node, "locationID", buf));
        r.quantity = tv::model::ReadInt32(attr(node, "quantity", buf));
        r.rawQuantity = tv::model::ReadInt32(attr(node, "rawQuantity", buf));
        r.singleton = tv::model::ReadInt32(attr(node, "singleton", buf));
        r.typeID = tv::model::ReadInt32(attr(node, "typeID", buf));
        // self is the index the new row gets and is passed down, so each child's parent is a
        // position in rows; top-level rows get -1. For example, an item at index 3 holding two
        // modules gives both modules parent 3.
        self = int(rows.size());
        rows.append(r);
    }
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            readAssetNode(child, self, rows, nodes);
}

} // namespace

bool cEVEAssets::ReadXMLRows(const QString& xml, QList<cAssetRow>& rows, int& nodes)
{
    rows.clear();
    nodes = 0;
    pugi::xml_document doc;
    if (!LoadXMLDocument(xml, doc)) {
        WriteLog(cAppLog::XMLError, QStringLiteral("cEVEAssets:ParseXML-> The page is not well-formed XML."));
        return false;
    }
    // Only the first rowset under eveapi/result is read.
    const pugi::xml_node rowset = doc.select_node("//eveapi/result/rowset").node();
    if (!rowset) {
        WriteLog(cAppLog::XMLError, QStringLiteral("cEVEAssets:ParseXML-> The page holds no row set."));
        return false;
    }
    for (pugi::xml_node node = rowset.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_element)
            readAssetNode(node, -1, rows, nodes);
    return true;
}

bool cEVEAssets::ReplaceAssets(const QList<cAssetRow>& rows, int mode, const cWalletOwner& owner)
{
    // Character mode deletes by character id and corporation mode by corporation id, before the
    // page is stored.
    if (tv::model::OwnerOf(mode) == tv::model::Owner::Character)
        DeleteEVEAssetsForCharID(owner.EVEUserID, int(owner.EVECharID));
    else
        DeleteEVEAssetsForCorpID(owner.EVEUserID, int(owner.EVECorpID));
    return StoreRows(rows, mode, owner);
}

bool cEVEAssets::StoreRows(const QList<cAssetRow>& rows, int mode, const cWalletOwner& owner)
{
    constexpr const char* tag = "cEVEAssets:ParseXMLRow->";
    m_parseFailed = true;
    m_valuedTypes.clear(); // a page rolled back takes its placeholders with it
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c || !c->isOpen())
        return false;
    // From here on, only a failed save or item value write sets the failure, and the remaining
    // rows are still tried.
    m_parseFailed = false;
    ensureLookup(*c);
    const qsizetype n = rows.size();

    // The station of each item: its own location's, else its holder's (holders come first).
    QList<int> station(n, 0);
    QList<QList<int>> contents(n);
    QList<int> roots;
    // A holder always comes earlier in rows than its contents, so station[parent] is already
    // final. A row whose own location gives no station inherits its holder's. For example, a
    // module with a location id below 60000000 inside a ship at station 60000004 keeps 60000004.
    for (qsizetype i = 0; i < n; ++i) {
        const int parent = rows[i].parent;
        cEVEAsset place(c);
        if (parent >= 0 && parent < i) {
            place.stationID = station[parent];
            contents[parent].append(int(i));
        } else {
            roots.append(int(i));
        }
        RealLocationFromLocationID(rows[i].locationID, place);
        station[i] = place.stationID;
    }

    // One record is filled with the owner fields once and reused for every row. The item fields
    // are overwritten for each row, and Save sets the ID each time.
    cEVEAsset asset(c);
    asset.SetLookup(m_lookup.get());
    asset.EVEUserID = owner.EVEUserID;
    asset.characterID = int(owner.EVECharID);
    asset.characterName = owner.EVECharName;
    asset.HexID = owner.HexID();
    if (tv::model::OwnerOf(mode) == tv::model::Owner::Corporation) {
        asset.corpID = int(owner.EVECorpID);
        asset.corpName = owner.EVECorpName;
        asset.CharOrCorp = tv::model::Stored(tv::model::Owner::Corporation);
    } else {
        // Character rows store corpID -1 and leave the corporation name empty.
        asset.corpID = -1;
        asset.CharOrCorp = tv::model::Stored(tv::model::Owner::Character);
    }
    int stored = 0;
    auto save = [&](int i) {
        const cAssetRow& r = rows[i];
        // Uses the same parent check as above: a row whose parent index is not earlier is stored
        // as top-level with itemIDParent -1.
        const int parent = r.parent >= 0 && r.parent < i ? r.parent : -1;
        asset.itemID = r.itemID;
        asset.itemIDParent = parent >= 0 ? rows[parent].itemID : -1;
        asset.locationID = r.locationID;
        asset.stationID = station[i];
        asset.typeID = r.typeID;
        asset.quantity = r.quantity;
        asset.rawQuantity = r.rawQuantity;
        asset.flag = r.flag;
        asset.singleton = r.singleton;
        // Progress is reported for every stored row, and pending events are processed every 100
        // rows.
        ALCount(cProgress::Kind::Row, ++stored);
        if (stored % 100 == 0)
            Ui().ProcessEvents();
        try {
            if (!asset.Save(true)) {
                m_parseFailed = true;
                return;
            }
            // m_valuedTypes remembers the types already handled by this store, so each type
            // queries the item value table at most once. A type with no value gets one set to
            // Money().
            if (!m_valuedTypes.contains(asset.typeID)) {
                cEVEItemValues ivs(c);
                if (!ivs.IVExistsForTypeID(asset.typeID) && !ivs.SetIVForTypeID(asset.typeID, Money()))
                    m_parseFailed = true;
                else
                    m_valuedTypes.insert(asset.typeID);
            }
        } catch (const std::exception& e) {
            LogError(tag, 0, QStringLiteral("cEVEAssets"), QString::fromUtf8(e.what()));
            m_parseFailed = true;
        }
    };
    // Contents are written before their holder; the walk keeps its own stack, so no depth of
    // nesting can exhaust the program's.
    std::vector<std::pair<int, qsizetype>> stack; // item, next content to visit
    // Post-order walk: an item is saved only after all of its contents, and each root's subtree is
    // finished before the next root starts. For example, ship 0 holding modules 1 and 2 is saved
    // in the order 1, 2, 0.
    for (int root : std::as_const(roots)) {
        stack.push_back({root, 0});
        while (!stack.empty()) {
            // next is advanced through this reference before push_back, because push_back may
            // reallocate the vector and leave the reference dangling.
            auto& [item, next] = stack.back();
            if (next < contents[item].size()) {
                const int child = contents[item][next++];
                stack.push_back({child, 0});
                continue;
            }
            // The index is copied first because pop_back destroys the element that item refers to.
            const int done = item;
            stack.pop_back();
            save(done);
        }
    }
    return !m_parseFailed;
}

void cEVEAssets::RealLocationFromLocationID(qint64 locationID, cEVEAsset& asset)
{
    // Location ids map to stations by range. Ids from 66000000 to 66999999 subtract 6000001, ids
    // from 67000000 to 67999999 subtract 6000000, and any other id from 60000000 up is the station
    // itself; for example, 66000005 gives 60000004. The two ranges are tested first because they
    // also lie above 60000000.
    qint64 station = 0;
    if (locationID >= 66000000 && locationID <= 66999999)
        station = locationID - 6000001;
    else if (locationID >= 67000000 && locationID <= 67999999)
        station = locationID - 6000000;
    else if (locationID >= 60000000)
        station = locationID;
    else
        return; // in space or another place without a station: left as it is
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return;
    std::tuple<int, int, int> place{0, 0, 0};
    // Ids beyond int range get the all-zero place. Each id is looked up in the station table once
    // per list and cached, including misses, which cache zeros.
    if (station <= std::numeric_limits<int>::max()) {
        const int id = int(station);
        auto it = m_stations.constFind(id);
        if (it != m_stations.constEnd()) {
            place = *it;
        } else {
            cEVEStation st(*c);
            if (st.Load(id))
                place = {st.stationID, st.solarSystemID, st.regionID};
            m_stations.insert(id, place);
        }
    }
    // All three fields are overwritten, with zeros for an unknown station.
    std::tie(asset.stationID, asset.solarSystemID, asset.regionID) = place;
}

bool cEVEAssets::DeleteEVEAssetsForCharID(int eveUserID, int characterID)
{
    constexpr const char* tag = "cEVEAssets:DeleteEVEAssetsForCharID->";
    Trace(tag, eveUserID, characterID);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    Statement s = c->prepare(
        QStringLiteral("DELETE FROM mvnav_tAssets WHERE EVEUserID = ? AND characterID = ? AND CharOrCorp = 1;"));
    bool ok = s.bindAll(0, characterID).exec();
    s.reset();
    ok = s.bindAll(eveUserID, characterID).exec() && ok;
    if (ok)
        WriteLog(cAppLog::DBDeleteRecord, s.expandedSql());
    return !tv::db::LogDBErrors(*c, tag) && ok;
}

bool cEVEAssets::DeleteEVEAssetsForCorpID(int eveUserID, int corpID)
{
    constexpr const char* tag = "cEVEAssets:DeleteEVEAssetsForCorpID->";
    Trace(tag, eveUserID, corpID);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    Statement s =
        c->prepare(QStringLiteral("DELETE FROM mvnav_tAssets WHERE EVEUserID = ? AND corpID = ? AND CharOrCorp = 2;"));
    const bool ok = s.bindAll(eveUserID, corpID).exec();
    if (ok)
        WriteLog(cAppLog::DBDeleteRecord, s.expandedSql());
    return !tv::db::LogDBErrors(*c, tag) && ok;
}

// The extra condition is appended right after the user id test, so it has to start with a
// connector such as AND. The method returns true whatever happens, including when there is no
// connection or the delete fails.
bool cEVEAssets::DeleteEVEAssetsForEVEUserID(int eveUserID, const QString& extraCondition)
{
    constexpr const char* tag = "cEVEAssets:DeleteEVEAssetsForEVEUserID->";
    Trace(tag, eveUserID, extraCondition);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return true;
    const QString sql = QStringLiteral("DELETE FROM mvnav_tAssets WHERE EVEUserID = %1%2;").arg(eveUserID).arg(spaced(extraCondition));
    if (c->exec(sql))
        WriteLog(cAppLog::DBDeleteRecord, sql);
    tv::db::LogDBErrors(*c, tag);
    return true;
}

int cEVEAssets::GetEVEAssetsCount(const QString& condition)
{
    constexpr const char* tag = "cEVEAssets:GetEVEAssetsCount->";
    Trace(tag, condition);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return 0;
    const QString sql = QStringLiteral("SELECT COUNT(ID) AS RecCount FROM mvnav_tAssets") + spaced(condition) + QStringLiteral(";");
    Trace(tag, QStringLiteral("SQL: ") + sql);
    // A failed query or a missing value counts as 0.
    const auto n = c->scalarInt(sql);
    if (tv::db::LogDBErrors(*c, tag))
        return 0;
    return int(n.value_or(0));
}

// Builds a SELECT from optional fields, table, condition and order, with blanks falling back to *
// and mvnav_tAssets. The statement comes back unstepped for the caller to iterate; an empty
// Statement means there was no connection or preparing it raised errors.
Statement cEVEAssets::GetEVEAssetsRS(const QString& condition, const QString& orderBy, const QString& fields,
                                     const QString& table)
{
    constexpr const char* tag = "cEVEAssets:GetEVEAssetsRS->";
    Trace(tag, condition, orderBy, fields, table);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return Statement();
    const QString sql = QStringLiteral("SELECT ") + (fields.trimmed().isEmpty() ? QStringLiteral("*") : fields.trimmed())
                        + QStringLiteral(" FROM ")
                        + (table.trimmed().isEmpty() ? QStringLiteral("mvnav_tAssets") : table.trimmed()) + spaced(condition)
                        + spaced(orderBy) + QStringLiteral(";");
    Trace(tag, QStringLiteral("SQL: ") + sql);
    Statement s = c->prepare(sql);
    if (tv::db::LogDBErrors(*c, tag))
        return Statement();
    return s;
}
