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

QString spaced(const QString& condition)
{
    const QString t = condition.trimmed();
    return t.isEmpty() ? QString() : QStringLiteral(" ") + t;
}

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

tv::model::cStaticLookupCache& cEVEAsset::lookup()
{
    if (m_sharedLookup)
        return *m_sharedLookup;
    if (!m_ownLookup)
        m_ownLookup = std::make_unique<tv::model::cStaticLookupCache>(*tv::model::WalletConnection(m_con));
    return *m_ownLookup;
}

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
    s.bind(1, id == -1 ? ID : id);
    const bool found = s.step();
    if (found)
        Columns().read(s, *this);
    return !logErrors(tag) && found;
}

bool cEVEAsset::Save(bool insert)
{
    constexpr const char* tag = "cEVEAsset:Save->";
    if (Log)
        Log->Trace(tag, insert);
    if (itemID == 0)
        return true;
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    // An item the table already holds is written over (one row per item).
    int existing = 0;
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
    insert = existing == 0;

    std::tie(solarSystemID, regionID) = lookup().StationPlace(stationID);
    groupID = lookup().TypeGroups(typeID).first;
    const auto& columns = Columns();
    Statement& s = c->cached(insert ? columns.insertSql() : columns.updateSql());
    if (!s.isValid()) {
        logErrors(tag);
        return false;
    }
    if (insert)
        columns.bindInsert(s, *this);
    else
        columns.bindUpdate(s, *this, existing);
    const bool ok = s.exec();
    if (ok) {
        ID = insert ? int(c->lastInsertId()) : existing;
        if (Log && Log->IsWritten(cAppLog::DBNewRecord))
            Log->WriteLog(insert ? cAppLog::DBNewRecord : cAppLog::DBUpdateRecord,
                          insert ? QString::number(ID) + QStringLiteral(" ID: ") + s.expandedSql() : s.expandedSql());
    }
    s.reset();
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

void cEVEAssets::ensureLookup(Connection& c)
{
    if (!m_lookup)
        m_lookup = std::make_unique<tv::model::cStaticLookupCache>(c);
}

bool cEVEAssets::GetAssetListCharXML(const cWalletOwner& owner)
{
    Trace("cEVEAssets:GetAssetListCharXML->", owner.EVECharID);
    return download(owner, 1);
}

bool cEVEAssets::GetAssetListCorpXML(const cWalletOwner& owner)
{
    Trace("cEVEAssets:GetAssetListCorpXML->", owner.EVECharID);
    return download(owner, 2);
}

bool cEVEAssets::download(const cWalletOwner& owner, int mode)
{
    static const tv::model::cOwnerListKind assets{
        "cEVEAssets", "cEVEAssets:GetAssetListCharXML->", "cEVEAssets:GetAssetListCorpXML->", "/char/AssetList.xml.aspx",
        "/corp/AssetList.xml.aspx", tv::api::QueryType::CharAssets, tv::api::QueryType::CorpAssets,
        &tv::model::AssetListPage, "asset page", "stored assets"};
    const tv::model::Owner whose = tv::model::OwnerOf(mode);
    return tv::model::DownloadOwnerList(m_con, owner, whose, assets, ImportPage, ALCount,
                                        [&](const QString& xml) {
                                            if (whose == tv::model::Owner::Character)
                                                DeleteEVEAssetsForCharID(owner.EVEUserID, int(owner.EVECharID));
                                            else
                                                DeleteEVEAssetsForCorpID(owner.EVEUserID, int(owner.EVECorpID));
                                            AssetCount = 0;
                                            ParseXML(xml, mode, owner);
                                            return !m_parseFailed;
                                        },
                                        m_failure);
}

int cEVEAssets::ParseXML(const QString& xml, int mode, const cWalletOwner& owner)
{
    constexpr const char* tag = "cEVEAssets:ParseXML->";
    Trace(tag, mode, owner.EVECharID);
    m_parseFailed = true;
    AssetCount = 0;
    m_valuedTypes.clear(); // a page rolled back takes its placeholders with it
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c || !c->isOpen())
        return 0;
    try {
        pugi::xml_document doc;
        if (!LoadXMLDocument(xml, doc)) {
            WriteLog(cAppLog::XMLError, QStringLiteral("cEVEAssets:ParseXML-> The page is not well-formed XML."));
            return 0;
        }
        const pugi::xml_node rowset = doc.select_node("//eveapi/result/rowset").node();
        if (!rowset) {
            WriteLog(cAppLog::XMLError, QStringLiteral("cEVEAssets:ParseXML-> The page holds no row set."));
            return 0;
        }
        m_parseFailed = false;
        ensureLookup(*c);
        const QString hexID = owner.HexID();
        for (pugi::xml_node node = rowset.first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element)
                continue;
            cEVEAsset asset(c);
            asset.SetLookup(m_lookup.get());
            if (tv::model::OwnerOf(mode) == tv::model::Owner::Corporation) {
                asset.corpID = int(owner.EVECorpID);
                asset.corpName = owner.EVECorpName;
                asset.CharOrCorp = tv::model::Stored(tv::model::Owner::Corporation);
            } else {
                asset.corpID = -1;
                asset.corpName.clear();
                asset.CharOrCorp = tv::model::Stored(tv::model::Owner::Character);
            }
            asset.EVEUserID = owner.EVEUserID;
            asset.characterID = int(owner.EVECharID);
            asset.characterName = owner.EVECharName;
            asset.HexID = hexID;
            asset.itemIDParent = -1;
            ParseXMLRow(node, asset);
        }
        return AssetCount;
    } catch (const std::exception& e) {
        LogError(tag, 0, QStringLiteral("cEVEAssets"), QString::fromUtf8(e.what()));
        m_parseFailed = true;
        return 0;
    }
}

void cEVEAssets::ParseXMLRow(const pugi::xml_node& node, cEVEAsset& asset)
{
    constexpr const char* tag = "cEVEAssets:ParseXMLRow->";
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return;
    ++AssetCount;
    ALCount(cProgress::Kind::Row, AssetCount);
    if (AssetCount % 100 == 0)
        Ui().ProcessEvents();
    try {
        ensureLookup(*c);
        QString buf;
        const qint64 itemID = tv::model::ReadInt64(attr(node, "itemID", buf));
        if (itemID == 0) {
            // A row set of contents: its rows take the holder this asset carries.
            for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
                if (child.type() != pugi::node_element)
                    continue;
                cEVEAsset item(c);
                item.CopyOwner(asset);
                item.itemIDParent = asset.itemIDParent;
                item.locationID = asset.locationID;
                item.stationID = asset.stationID;
                item.solarSystemID = asset.solarSystemID;
                item.regionID = asset.regionID;
                ParseXMLRow(child, item);
            }
            return;
        }
        asset.flag = tv::model::ReadInt32(attr(node, "flag", buf));
        asset.itemID = itemID;
        asset.locationID = tv::model::ReadInt64(attr(node, "locationID", buf));
        asset.quantity = tv::model::ReadInt32(attr(node, "quantity", buf));
        asset.rawQuantity = tv::model::ReadInt32(attr(node, "rawQuantity", buf));
        asset.singleton = tv::model::ReadInt32(attr(node, "singleton", buf));
        asset.typeID = tv::model::ReadInt32(attr(node, "typeID", buf));
        RealLocationFromLocationID(asset.locationID, asset);
        // Each content row set of this row gets this row as its holder.
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            cEVEAsset holder(c);
            holder.CopyOwner(asset);
            holder.itemIDParent = asset.itemID;
            holder.locationID = asset.locationID;
            holder.stationID = asset.stationID;
            holder.solarSystemID = asset.solarSystemID;
            holder.regionID = asset.regionID;
            ParseXMLRow(child, holder);
        }
        // Contents are written before their container.
        asset.SetLookup(m_lookup.get());
        if (!asset.Save(true)) {
            m_parseFailed = true;
            return;
        }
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
}

void cEVEAssets::RealLocationFromLocationID(qint64 locationID, cEVEAsset& asset)
{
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
    const auto n = c->scalarInt(sql);
    if (tv::db::LogDBErrors(*c, tag))
        return 0;
    return int(n.value_or(0));
}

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
