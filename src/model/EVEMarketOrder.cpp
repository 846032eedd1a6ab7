/*
 * Downloads a character's or corporation's market orders from the game API and stores them in
 * mvnav_tMarketOrders, adding an alert row for each order with no remaining volume.
 * cEVEMarketOrder maps one row: its item supplies type, group and market group, and Save fills
 * solar system and region from a static lookup cache. cEVEMarketOrders::download hands the shared
 * owner-list download a callback that parses the page into cMarketOrderRow values, deletes the
 * owner's stored orders and stores the new rows. StoreRows passes empty orders through
 * OrderChanged to onOrderChanged, which writes or updates the alert. Other methods delete, count
 * and select stored orders by condition text.
 */
#include "model/EVEMarketOrder.h"

#include "api/ApiSettings.h"
#include "api/EVEAPICore.h"
#include "api/EVEAPIUtil.h"
#include "api/XMLUtil.h"
#include "core/AppLog.h"
#include "core/Settings.h"
#include "core/UserInterface.h"
#include "db/Columns.h"
#include "model/Application.h"
#include "db/DBLog.h"
#include "db/DBUtil.h"
#include "model/CharSelection.h"
#include "model/EVEMarketAlert.h"
#include "model/EVEStationUtil.h"
#include "model/ImportPages.h"
#include "model/RecordRows.h"
#include "model/WalletImportCommon.h"
#include "model/WalletOwner.h"

#include <exception>

using tv::db::Connection;
using tv::db::Statement;

namespace {

// Table name used by the deletes and as the default table of GetEVEMarketOrders.
constexpr const char* Table = "mvnav_tMarketOrders";

bool logWrites()
{
    return gobjLog && gobjLog->IsWritten(cAppLog::DBNewRecord);
}

// Trims a condition and puts one space before it; blank input adds nothing, so the statement stays
// valid.
QString spaced(const QString& condition)
{
    const QString t = condition.trimmed();
    return t.isEmpty() ? QString() : QStringLiteral(" ") + t;
}

QString attr(const pugi::xml_node& row, const char* name)
{
    // pugixml gives an empty value for a missing attribute, so a missing attribute reads as empty
    // text.
    return QString::fromUtf8(row.attribute(name).value());
}

// The owner condition of the stored orders, as the character selection builds it for a
// real character.
QString ownerCondition(const cWalletOwner& owner, int mode)
{
    // The corporation branch matches by user id and CharOrCorp 2; any other owner matches by
    // character and CharOrCorp 1. EVEUserID 42 gives "EVEUserID = 42 AND CharOrCorp = 2".
    if (tv::model::OwnerOf(mode) == tv::model::Owner::Corporation)
        return QStringLiteral("EVEUserID = %1 AND CharOrCorp = 2").arg(owner.EVEUserID);
    return QStringLiteral("CharacterID = %1 AND CharOrCorp = 1").arg(owner.EVECharID);
}

} // namespace

// ---------------------------------------------------------------------------------------
// cEVEMarketOrder

cEVEMarketOrder::cEVEMarketOrder(Connection* con)
    : m_con(con)
    , m_item(con ? cEVEItem(*con) : cEVEItem())
{
}

cEVEMarketOrder::~cEVEMarketOrder() = default;

QString cEVEMarketOrder::StationName() const
{
    // Uses the record's own connection when it has one, otherwise the station util's default.
    return m_con ? cEVEStationUtil(*m_con).GetStationNameByID(stationID) : cEVEStationUtil().GetStationNameByID(stationID);
}

void cEVEMarketOrder::SetTypeID(int id)
{
    // The item fields are cleared first because Load leaves them unchanged for a missing row.
    // Without this, an unknown type would keep the previous order's group and name.
    m_item.typeID = id;
    m_item.groupID = 0;
    m_item.marketGroupID = 0;
    m_item.typeName.clear();
    m_item.description.clear();
    m_item.Load(id);
}

const tv::db::ColumnList<cEVEMarketOrder>& cEVEMarketOrder::Columns()
{
    using R = cEVEMarketOrder;
    using tv::db::Field;
    using tv::db::SqlType;
    // Group and market group are written from the item and read back through it.
    constexpr auto fromItem = [](const Statement&, int, R&) {};
    static const tv::db::ColumnList<R> columns(
        "mvnav_tMarketOrders",
        {
            Field<&R::ID>("ID", tv::db::ColumnRole::Key),
            Field<&R::orderID>("orderID"),
            Field<&R::orderIDUnique>("orderIDUnique"),
            Field<&R::stationID>("stationID"),
            Field<&R::solarSystemID>("solarSystemID"),
            Field<&R::regionID>("regionID"),
            Field<&R::characterID>("characterID"),
            Field<&R::characterName>("characterName"),
            Field<&R::volEntered>("volEntered"),
            Field<&R::volRemaining>("volRemaining"),
            Field<&R::minVolume>("minVolume"),
            Field<&R::orderState>("orderState"),
            // Read as the bare id; the load then sets the type with its item.
            {"typeID", SqlType::Integer, [](Statement& s, int i, const R& r) { s.bind(i, r.typeID()); },
             [](const Statement& s, int i, R& r) { r.m_item.typeID = s.integer(i); }},
            Field<&R::range>("range"),
            {"groupID", SqlType::Integer, [](Statement& s, int i, const R& r) { s.bind(i, r.groupID()); }, fromItem},
            {"marketGroupID", SqlType::Integer, [](Statement& s, int i, const R& r) { s.bind(i, r.marketGroupID()); },
             fromItem},
            Field<&R::WalletID>("WalletID"),
            Field<&R::duration>("duration"),
            Field<&R::escrow>("escrow"),
            Field<&R::price>("price"),
            {"bid", SqlType::Integer, [](Statement& s, int i, const R& r) { s.bind(i, r.bid != 0 ? 1 : 0); },
             [](const Statement& s, int i, R& r) { r.bid = s.integer(i); }},
            Field<&R::issuedStr>("issuedStr"),
            Field<&R::issuedDateTime>("issuedDateTime"),
            Field<&R::DateValidThru>("DateValidThru"),
            Field<&R::EVEUserID>("EVEUserID"),
            Field<&R::CharOrCorp>("CharOrCorp"),
            Field<&R::HexID>("HexID"),
        });
    return columns;
}

bool cEVEMarketOrder::loadWhere(const char* tag, const QString& column, qint64 value)
{
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    // Prepared each call; ORDER BY ID returns the lowest ID when several rows share an orderID.
    Statement s = c->prepare(Columns().selectSql(QStringLiteral("WHERE %1 = ? ORDER BY ID").arg(column)));
    s.bind(1, value);
    const bool found = s.step();
    if (found) {
        Columns().read(s, *this);
        // The row is released before SetTypeID runs its item queries on the same connection.
        s.reset();
        SetTypeID(m_item.typeID);
    }
    return !tv::db::LogDBErrors(*c, tag) && found;
}

bool cEVEMarketOrder::Load(int id)
{
    constexpr const char* tag = "cEVEMarketOrder:Load->";
    Trace(tag, id);
    return loadWhere(tag, QStringLiteral("ID"), id == -1 ? ID : id);
}

bool cEVEMarketOrder::LoadByOrderID(qint64 id)
{
    constexpr const char* tag = "cEVEMarketOrder:LoadByOrderID->";
    Trace(tag, id);
    return loadWhere(tag, QStringLiteral("orderID"), id == -1 ? orderID : id);
}

bool cEVEMarketOrder::Save(bool insert)
{
    constexpr const char* tag = "cEVEMarketOrder:Save->";
    Trace(tag, insert);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    // The lookup cache is made on the first Save and kept, so StoreRows, which saves every row
    // through one record, builds it only once.
    if (!m_lookup)
        m_lookup = std::make_unique<tv::model::cStaticLookupCache>(*c);
    // Solar system and region are always worked out again from stationID, replacing any values
    // already set.
    std::tie(solarSystemID, regionID) = m_lookup->StationPlace(stationID);
    // An update goes by the row's ID: orderIDUnique changes when an order is re-issued and is
    // shared by the rows of different owners, so it cannot pick the row to write.
    qint64 id = ID;
    // After an insert the entry starts with the new ID, as "<id> ID: <sql>".
    const bool ok = Columns().write(*c, *this, insert, id, [&](bool written, const Statement& s) {
        if (!written)
            LogError(tag, 0, QStringLiteral("cEVEMarketOrder"), s.expandedSql());
        else if (logWrites())
            WriteLog(insert ? cAppLog::DBNewRecord : cAppLog::DBUpdateRecord,
                     insert ? QString::number(id) + QStringLiteral(" ID: ") + s.expandedSql() : s.expandedSql());
    });
    // The new or unchanged id is narrowed back into the int ID field.
    ID = int(id);
    return !tv::db::LogDBErrors(*c, tag) && ok;
}

bool cEVEMarketOrder::Delete(int id)
{
    constexpr const char* tag = "cEVEMarketOrder:Delete->";
    Trace(tag, id);
    return tv::model::DeleteRecordRow(tv::model::WalletConnection(m_con), Columns(), id == -1 ? ID : id, tag);
}

void cEVEMarketOrder::NotifyOrderChanged(int eValueOld, int id)
{
    // ID is set before the callback so the handler sees the stored row's id; onOrderChanged saves
    // it as the alert's IDOrder.
    ID = id;
    // With no handler set, only ID changes.
    if (OrderChanged)
        OrderChanged(tv::model::Stored(tv::model::OrderEvent::Changed), *this, orderState, eValueOld);
}

// ---------------------------------------------------------------------------------------
// cEVEMarketOrders

cEVEMarketOrders::cEVEMarketOrders(Connection* con)
    : m_con(con)
{
}

cEVEMarketOrders::~cEVEMarketOrders() = default;

bool cEVEMarketOrders::GetMarketOrdersCharXML(const cWalletOwner& owner)
{
    Trace("cEVEMarketOrders:GetMarketOrdersCharXML->", owner.EVECharID);
    // Mode 1 stands for the character list and 2 for the corporation list; the mode reaches
    // OwnerOf, ReplaceOrders and StoreRows.
    return download(owner, 1);
}

bool cEVEMarketOrders::GetMarketOrdersCorpXML(const cWalletOwner& owner)
{
    Trace("cEVEMarketOrders:GetMarketOrdersCorpXML->", owner.EVECharID);
    return download(owner, 2);
}

const tv::model::cOwnerListKind& cEVEMarketOrders::ListKind()
{
    // One static description shared by both downloads, with the tags and API paths of the
    // character and corporation forms and the page reader.
    static const tv::model::cOwnerListKind orders{
        {"cEVEMarketOrders", "cEVEMarketOrders:GetMarketOrdersCharXML->", "cEVEMarketOrders:GetMarketOrdersCorpXML->",
         "/char/MarketOrders.xml.aspx", "/corp/MarketOrders.xml.aspx", tv::api::QueryType::CharOrders,
         tv::api::QueryType::CorpOrders},
        &tv::model::MarketOrdersPage, "market order page", "stored orders"};
    return orders;
}

bool cEVEMarketOrders::download(const cWalletOwner& owner, int mode)
{
    return tv::model::DownloadOwnerList(m_con, owner, tv::model::OwnerOf(mode), ListKind(), ImportPage, MOCount,
                                        [&](const QString& xml) {
                                            QList<cMarketOrderRow> rows;
                                            // The flag is set before reading, so a page that
                                            // ReadXMLRows rejects counts as failed; StoreRows
                                            // clears it once it can write.
                                            m_parseFailed = true;
                                            // ReplaceOrders runs only after the whole page has
                                            // been read, so an unreadable page never deletes the
                                            // stored orders.
                                            return ReadXMLRows(xml, rows) && ReplaceOrders(rows, mode, owner);
                                        },
                                        m_failure);
}

QString cEVEMarketOrders::memberName(int characterID)
{
    // Names are cached per run: StoreRows clears m_members, so 300 orders from 3 members cost 3
    // queries.
    auto it = m_members.constFind(characterID);
    if (it != m_members.constEnd())
        return *it;
    Connection* c = tv::model::WalletConnection(m_con);
    // "n/a" is kept for a member without a row and is cached too, so that member is not queried
    // again.
    QString name = QStringLiteral("n/a");
    Statement& s = c->cached(QStringLiteral("SELECT characterName FROM mvnav_tCorpMemberList WHERE characterID = ?;"));
    if (s.isValid()) {
        s.bind(1, characterID);
        if (s.step())
            name = s.text(0);
        s.reset();
    }
    tv::db::LogDBErrors(*c, "cEVEMarketOrders:ParseXML->");
    m_members.insert(characterID, name);
    return name;
}

bool cEVEMarketOrders::ReadXMLRows(const QString& xml, QList<cMarketOrderRow>& rows)
{
    // Cleared first, so on failure the list is empty.
    rows.clear();
    pugi::xml_document doc;
    if (!LoadXMLDocument(xml, doc)) {
        WriteLog(cAppLog::XMLError, QStringLiteral("cEVEMarketOrders:ParseXML-> The page is not well-formed XML."));
        return false;
    }
    // Well-formed XML without a result element still counts as a failed page.
    if (!doc.select_node("//eveapi/result")) {
        WriteLog(cAppLog::XMLError, QStringLiteral("cEVEMarketOrders:ParseXML-> The page holds no result."));
        return false;
    }
    for (const pugi::xpath_node& xn : doc.select_nodes("//eveapi/result/rowset/row")) {
        const pugi::xml_node row = xn.node();
        cMarketOrderRow r;
        r.orderID = tv::model::ReadInt64(attr(row, "orderID"));
        r.charID = tv::model::ReadInt32(attr(row, "charID"));
        r.stationID = tv::model::ReadInt32(attr(row, "stationID"));
        r.volEntered = tv::model::ReadInt32(attr(row, "volEntered"));
        r.volRemaining = tv::model::ReadInt32(attr(row, "volRemaining"));
        r.minVolume = tv::model::ReadInt32(attr(row, "minVolume"));
        r.orderState = tv::model::ReadInt32(attr(row, "orderState"));
        r.typeID = tv::model::ReadInt32(attr(row, "typeID"));
        r.range = tv::model::ReadInt32(attr(row, "range"));
        r.accountKey = tv::model::ReadInt32(attr(row, "accountKey"));
        r.duration = tv::model::ReadInt32(attr(row, "duration"));
        r.escrow = tv::model::ReadMoney(attr(row, "escrow"));
        r.price = tv::model::ReadMoney(attr(row, "price"));
        // Any nonzero bid attribute reads as true.
        r.bid = tv::model::ReadInt32(attr(row, "bid")) != 0;
        // The issue time stays raw text; StoreRows parses it.
        r.issued = attr(row, "issued");
        rows.append(std::move(r));
    }
    return true;
}

int cEVEMarketOrders::ParseXML(const QString& xml, int mode, const cWalletOwner& owner)
{
    constexpr const char* tag = "cEVEMarketOrders:ParseXML->";
    Trace(tag, mode, owner.EVECharID);
    // Unlike the download, this path stores rows without deleting the owner's orders first; it
    // returns 0 for a closed connection or an unreadable page, otherwise the count from StoreRows.
    m_parseFailed = true;
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c || !c->isOpen())
        return 0;
    QList<cMarketOrderRow> rows;
    if (!ReadXMLRows(xml, rows))
        return 0;
    return StoreRows(rows, mode, owner);
}

bool cEVEMarketOrders::ReplaceOrders(const QList<cMarketOrderRow>& rows, int mode, const cWalletOwner& owner)
{
    // The owner's stored orders are deleted first so the page replaces them; the result depends
    // only on m_parseFailed as StoreRows leaves it, and the delete's success is not checked.
    DeleteMOAllEx(owner, mode);
    StoreRows(rows, mode, owner);
    return !m_parseFailed;
}

int cEVEMarketOrders::StoreRows(const QList<cMarketOrderRow>& rows, int mode, const cWalletOwner& owner)
{
    constexpr const char* tag = "cEVEMarketOrders:ParseXML->";
    // Stays true until the connection is known to be open.
    m_parseFailed = true;
    m_members.clear();
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c || !c->isOpen())
        return 0;
    m_parseFailed = false;
    // With this setting, orders that are not active are skipped before counting and are not part
    // of the returned number.
    const bool activeOnly = tv::core::Settings().MOImportActiveOnly;

    // One record is reused for every row; the owner fields are set once below, and the per-row
    // fields are set again for each row that is stored.
    cEVEMarketOrder mo(c);
    // The callback captures this; mo lives only for this call.
    mo.OrderChanged = [this](int eFlag, cEVEMarketOrder& order, int eValueNew, int eValueOld) {
        onOrderChanged(eFlag, order, eValueNew, eValueOld);
    };
    mo.EVEUserID = owner.EVEUserID;
    mo.HexID = owner.HexID();
    using tv::model::Owner;
    using tv::model::OrderState;
    using tv::model::Stored;
    const Owner whose = tv::model::OwnerOf(mode);
    mo.CharOrCorp = Stored(whose);
    // A character's orders all carry the owner's id and name; corporation rows get them per row
    // from charID.
    if (whose == Owner::Character) {
        mo.characterID = int(owner.EVECharID);
        mo.characterName = owner.EVECharName;
    }
    // Ninety whole days back from now. The issue times are the server's UTC: compared as UTC,
    // not as local times (the stored text read on the local clock), which moved the limit by
    // the zone's offset, and by an hour more across a daylight-saving change.
    const QDateTime limit = (Now.isValid() ? Now : QDateTime::currentDateTime()).toUTC().addDays(-90);
    // A stored row of the same order and owner (the owner's rows are gone after a fresh
    // download, so this finds repeats within the page). The unary plus keeps the planner on
    // the order index: the account index looks as good to it and would scan all the owner's
    // rows stored so far for every row of the page.
    Statement& known = c->cached(QStringLiteral(
        "SELECT ID FROM mvnav_tMarketOrders WHERE orderID = ? AND CharOrCorp = ? AND +EVEUserID = ? "
        "AND (CharOrCorp = 2 OR characterID = ?) ORDER BY ID LIMIT 1;"));

    // i counts every row that passed the active filter, including rows later skipped for their
    // state or age; it is both the progress value and the result.
    int i = 0;
    for (const cMarketOrderRow& row : rows) {
        if (activeOnly && row.orderState != Stored(OrderState::Active))
            continue;
        ++i;
        const int state = row.orderState;
        // Only states below NotStored are stored; other rows are counted but not written.
        if (state < Stored(OrderState::NotStored)) {
            if (whose == Owner::Corporation) {
                mo.characterID = row.charID;
                mo.characterName = memberName(mo.characterID);
            }
            mo.issuedStr = row.issued;
            mo.issuedDateTime = tv::FromSqlText(mo.issuedStr);
            // An unreadable time is stored as ZeroDate, and DateValidThru is then reckoned from
            // that.
            if (!mo.issuedDateTime.isValid())
                mo.issuedDateTime = tv::ZeroDate();
            // The age check reads the raw text as UTC on its own, apart from issuedDateTime; an
            // older order is counted but not stored.
            if (ParseEVETime(mo.issuedStr, Qt::UTC) >= limit) {
                mo.duration = row.duration;
                // The end of validity is the issue time plus the duration in days: issued with
                // duration 90, it is valid until 90 days after issue.
                mo.DateValidThru = mo.issuedDateTime.addDays(mo.duration);
                mo.bid = row.bid ? 1 : 0;
                mo.escrow = row.escrow;
                mo.minVolume = row.minVolume;
                mo.orderID = row.orderID;
                // The 14-digit issue time followed by the order id, so a re-issued order with the
                // same orderID gets a new value.
                mo.orderIDUnique = mo.issuedDateTime.toString(QStringLiteral("yyyyMMddHHmmss")) + QString::number(mo.orderID);
                mo.orderState = state;
                mo.price = row.price;
                mo.range = row.range;
                mo.stationID = row.stationID;
                // Loads the item per row, which runs that item's four column queries each time.
                mo.SetTypeID(row.typeID);
                mo.volEntered = row.volEntered;
                mo.volRemaining = row.volRemaining;
                mo.WalletID = row.accountKey;

                int storedID = 0;
                // If the lookup statement is not valid, storedID stays 0 and the row is inserted.
                if (known.isValid()) {
                    // characterID is always bound; for corporation rows the CharOrCorp = 2 branch
                    // makes it irrelevant.
                    known.bindAll(mo.orderID, mo.CharOrCorp, mo.EVEUserID, mo.characterID);
                    if (known.step())
                        storedID = known.integer(0);
                    known.reset();
                }
                // A lookup error marks the import failed, but the row is still written, as a new
                // one.
                if (tv::db::LogDBErrors(*c, tag))
                    m_parseFailed = true;
                if (storedID > 0) {
                    // For a known row the notice comes before the update and carries storedID; for
                    // a new row it comes only after a successful insert, so it carries the new ID.
                    if (mo.volRemaining <= 0)
                        mo.NotifyOrderChanged(tv::model::ImportedOrderOldValue, storedID);
                    // Save(false) updates by ID, so the stored row's id must be in place first.
                    mo.ID = storedID;
                    if (!mo.Save(false))
                        m_parseFailed = true;
                } else {
                    // Until this insert succeeds, mo.ID still holds the previous row's id;
                    // Save(true) replaces it with the new one.
                    if (!mo.Save(true))
                        m_parseFailed = true;
                    else if (mo.volRemaining <= 0)
                        mo.NotifyOrderChanged(tv::model::ImportedOrderOldValue, mo.ID);
                }
            }
        }
        // Progress is reported for every counted row, stored or skipped.
        MOCount(cProgress::Kind::Row, i);
        // Every 100 counted rows the UI handles pending events so the window keeps responding
        // during a long import.
        if (i % 100 == 0)
            Ui().ProcessEvents();
    }
    return i;
}

void cEVEMarketOrders::onOrderChanged(int, cEVEMarketOrder& order, int, int eValueOld)
{
    // Only notices from the import, marked by ImportedOrderOldValue, make alerts.
    if (eValueOld != tv::model::ImportedOrderOldValue)
        return;
    Connection* c = tv::model::WalletConnection(m_con);
    cEVEMarketAlert alert(c);
    // An alert for the same game order is reloaded so its IsACK value carries over.
    const int existing = alert.MAExistsByorderID(order.orderID);
    if (existing > 0) {
        alert.ID = existing;
        // Load() with no argument reads by the ID just set.
        alert.Load();
    } else {
        alert.IsACK = 0;
    }
    // The acknowledgement of an existing alert is kept.
    alert.CharOrCorp = order.CharOrCorp;
    alert.EVECharacterID = order.characterID;
    alert.EVECharacterName = order.characterName;
    alert.EVEUserID = order.EVEUserID;
    alert.HexID = order.HexID;
    alert.IDOrder = order.ID;
    alert.orderID = order.orderID;
    // A failed alert write is logged by Save and does not stop the import.
    alert.Save(existing <= 0);
}

void cEVEMarketOrders::deleteWhere(const char* tag, const QString& condition)
{
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return;
    // An empty condition gives "DELETE FROM mvnav_tMarketOrders;", which removes every stored
    // order.
    const QString sql = QStringLiteral("DELETE FROM %1%2;").arg(QLatin1String(Table), spaced(condition));
    // Logged only when the delete ran; errors are left to LogDBErrors.
    if (c->exec(sql))
        WriteLog(cAppLog::DBDeleteRecord, sql);
    tv::db::LogDBErrors(*c, tag);
}

void cEVEMarketOrders::DeleteMOAllEx(const cWalletOwner& owner, int mode)
{
    constexpr const char* tag = "cEVEMarketOrders:DeleteMOAllEx->";
    Trace(tag, owner.EVECharID, mode);
    deleteWhere(tag, QStringLiteral("WHERE ") + ownerCondition(owner, mode));
}

void cEVEMarketOrders::DeleteMOAllEx(const cEVEChar& character, int mode)
{
    constexpr const char* tag = "cEVEMarketOrders:DeleteMOAllEx->";
    Trace(tag, mode);
    // Mode 2 uses the corporation condition of the character selection; any other mode uses the
    // character condition.
    deleteWhere(tag, QStringLiteral("WHERE ") + (mode == 2 ? WhereSQLCorp(character) : WhereSQLChar(character)));
}

void cEVEMarketOrders::DeleteMOAll()
{
    constexpr const char* tag = "cEVEMarketOrders:DeleteMOAll->";
    Trace(tag);
    deleteWhere(tag, QString());
}

void cEVEMarketOrders::DeleteMOByValidDate(const QDateTime& before)
{
    constexpr const char* tag = "cEVEMarketOrders:DeleteMOByValidDate->";
    Trace(tag, before);
    // Removes the orders whose end of validity falls before the given time.
    deleteWhere(tag, QStringLiteral("WHERE DateValidThru < ") + tv::db::SQLDateTime(before));
}

void cEVEMarketOrders::DeleteMOByIssueDate(const QDateTime& before)
{
    constexpr const char* tag = "cEVEMarketOrders:DeleteMOByIssueDate->";
    Trace(tag, before);
    // Removes the orders issued before the given time.
    deleteWhere(tag, QStringLiteral("WHERE issuedDateTime < ") + tv::db::SQLDateTime(before));
}

QDateTime cEVEMarketOrders::GetNewestMODate(const QString& condition)
{
    constexpr const char* tag = "cEVEMarketOrders:GetNewestMODate->";
    Trace(tag, condition);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return tv::ZeroDate();
    Statement s = c->prepare(QStringLiteral("SELECT MAX(DateValidThru) AS DateLastOrder FROM mvnav_tMarketOrders")
                             + spaced(condition) + QStringLiteral(";"));
    QDateTime result = tv::ZeroDate();
    if (s.step())
        result = s.dateTime(0);
    // An error gives ZeroDate, the same as with no connection.
    if (tv::db::LogDBErrors(*c, tag))
        return tv::ZeroDate();
    return result;
}

int cEVEMarketOrders::GetEVEMarketOrdersCount(const QString& condition)
{
    constexpr const char* tag = "cEVEMarketOrders:GetEVEMarketOrdersCount->";
    Trace(tag, condition);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return 0;
    const auto n = c->scalarInt(QStringLiteral("SELECT COUNT(ID) AS RecCount FROM mvnav_tMarketOrders") + spaced(condition)
                                + QStringLiteral(";"));
    if (tv::db::LogDBErrors(*c, tag))
        return 0;
    return int(n.value_or(0));
}

Statement cEVEMarketOrders::GetEVEMarketOrders(const QString& condition, const QString& orderBy, const QString& fields,
                                               const QString& table)
{
    constexpr const char* tag = "cEVEMarketOrdersRS:GetEVEMarketOrders->";
    Trace(tag, condition, orderBy, fields, table);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return Statement();
    // Blank fields give "*", a blank table gives mvnav_tMarketOrders, and condition and order are
    // appended only when not blank. Fields "ID, price", condition "WHERE bid = 1" and order "ORDER
    // BY price" give "SELECT ID, price FROM mvnav_tMarketOrders WHERE bid = 1 ORDER BY price;".
    const QString sql = QStringLiteral("SELECT ") + (fields.trimmed().isEmpty() ? QStringLiteral("*") : fields.trimmed())
                        + QStringLiteral(" FROM ")
                        + (table.trimmed().isEmpty() ? QString::fromLatin1(Table) : table.trimmed()) + spaced(condition)
                        + spaced(orderBy) + QStringLiteral(";");
    // Returned without a step; the caller steps through the rows. On an error an empty Statement
    // is returned.
    Statement s = c->prepare(sql);
    if (tv::db::LogDBErrors(*c, tag))
        return Statement();
    return s;
}

cListProgressHandler MarketOrderProgressShown()
{
    return [](const cProgress& p) {
        // Only row progress is shown; other kinds are dropped.
        if (p.kind != cProgress::Kind::Row)
            return;
        // "#,##0"
        QString digits = QString::number(p.value);
        // A comma goes in every three digits from the right, with none in front: 1234567 gives
        // "1,234,567".
        for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
            digits.insert(i, u',');
        ShowProgress({cProgress::Kind::Row, p.value, QStringLiteral("Processed market order #") + digits});
    };
}

bool RetrieveMarketOrders(const cWalletOwner& owner, bool corporation, QString* failure, Connection* con)
{
    cEVEMarketOrders mos(con);
    // Set before the download so each stored row reports its count.
    mos.MOCount = MarketOrderProgressShown();
    const bool ran = corporation ? mos.GetMarketOrdersCorpXML(owner) : mos.GetMarketOrdersCharXML(owner);
    // The failure text is copied whatever the download returned.
    if (failure)
        *failure = mos.LastFailure();
    return ran;
}
