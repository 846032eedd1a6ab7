// The owner lists of an ESI retrieval: open orders and order history, assets and wallet
// balances. Every page of a list is read before anything is stored; the rows then go through
// the same store step as the XML pages' (cEVEMarketOrders / cEVEAssets), replacing the
// owner's stored rows in one transaction with the cache rows of the pages.
#include "model/EsiRetrieval.h"

#include "api/EsiClient.h"
#include "core/AppLog.h"
#include "core/Settings.h"
#include "core/UserInterface.h"
#include "db/Database.h"
#include "model/EVEAsset.h"
#include "model/EVEMarketOrder.h"
#include "model/EsiListPages.h"
#include "model/RecordCodes.h"
#include "model/WalletImportCommon.h"
#include "model/WalletOwner.h"

#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <algorithm>
#include <limits>
#include <vector>

namespace tv::model {
namespace {

using tv::api::QueryType;

// Pages one list is read to at most (a million rows at the live service's page size).
constexpr int MaxListPages = 1000;

// One fetched page together with its list kind; readOrders reads the state field and sets the
// order state according to history.
struct ListPage {
    cEsiCachedPage page;
    bool history = false; // an order history page
};

// Gives e.g. "/latest/corporations/<EVECorpID>/assets/" for a corporation run, or the characters
// form with EVECharID; each list name carries its own trailing slash.
QString ownerPath(const cEsiRun& run, const char* list)
{
    const bool corp = run.kind == RetrievalKind::Corporation;
    return QStringLiteral("/latest/%1/%2/%3")
        .arg(corp ? QLatin1String("corporations") : QLatin1String("characters"))
        .arg(corp ? run.owner.EVECorpID : run.owner.EVECharID)
        .arg(QLatin1String(list));
}

// Every failure goes both to the log and to the status line.
void reportFailure(const QString& failure)
{
    WriteLog(cAppLog::XMLError, failure);
    ShowStatusText(failure);
}

// Every page of the list at path, appended to pages; false with the reason when one could
// not be had (or repeated an earlier one: a server that ignores the page asked for).
bool fetchList(cEsiRun& run, const QString& path, QueryType type, bool history, const QString& keptRows,
               QList<ListPage>& pages, QString& failure)
{
    // count starts at 1 and is raised from the first page's X-Pages, so the loop asks once per
    // announced page. first marks where this list begins in pages, which may already hold another
    // list's pages.
    int count = 1;
    const qsizetype first = pages.size();
    for (int p = 1; p <= count; ++p) {
        ListPage lp;
        lp.history = history;
        // Page 1 is asked for without a parameter, so its cache key differs from that of
        // "?page=1".
        const QString pagePath = p == 1 ? path : path + QStringLiteral("?page=%1").arg(p);
        if (!EsiFetchPage(run.con, run.client, pagePath, type, lp.page, failure)) {
            // The kept-rows sentence is appended to the client's reason so the user learns that
            // nothing stored was replaced.
            failure = QStringLiteral("%1 The %2 were kept.").arg(failure, keptRows);
            return false;
        }
        if (p == 1) {
            count = lp.page.pages;
            // Only page 1's count is used; later pages' X-Pages are ignored, so a count that
            // changes during the walk neither extends nor shortens it.
            if (count > MaxListPages) {
                failure = QStringLiteral("ESI announced %1 pages of %2, more than any real list has; the %3 were kept.")
                              .arg(count)
                              .arg(lp.page.url, keptRows);
                return false;
            }
        } else {
            // Compares only with earlier pages of this list. Bodies of two bytes or less, such as
            // an empty "[]", may repeat. Example: if page 3 equals page 1, the message says page 3
            // came back with the rows of page 1.
            for (qsizetype i = first; i < pages.size(); ++i)
                if (pages[i].page.body == lp.page.body && lp.page.body.size() > 2) {
                    failure = QStringLiteral("ESI answered page %1 of %2 with the rows of page %3; the %4 were kept.")
                                  .arg(p)
                                  .arg(pages[first].page.url)
                                  .arg(i - first + 1)
                                  .arg(keptRows);
                    return false;
                }
        }
        pages.append(std::move(lp));
        // Lets the interface process events between requests.
        Ui().ProcessEvents();
    }
    return true;
}

// A single new answer means all pages must be read and stored, because a list replaces the owner's
// rows as a whole.
bool anyFresh(const QList<ListPage>& pages)
{
    return std::any_of(pages.begin(), pages.end(), [](const ListPage& p) { return p.page.Fresh(); });
}

// The && stops writing at the first failure; pages answered from the cache are skipped inside
// EsiStorePage.
bool storePages(tv::db::Connection& con, const QList<ListPage>& pages)
{
    bool ok = true;
    for (const ListPage& p : pages)
        ok = ok && EsiStorePage(con, p.page);
    return ok;
}

// Pages that only had their validity renewed (304): their rows are stored already.
void renewPages(cEsiRun& run, const QList<ListPage>& pages, const QString& what)
{
    // Only cache rows are written, and the owner's rows are not touched. A failure is reported but
    // not returned, so the retrieval goes on.
    tv::db::Transaction tx(run.con);
    if (!storePages(run.con, pages) || !tx.commit()) {
        tx.rollback();
        reportFailure(QStringLiteral("The cache times of the %1 pages could not be stored.").arg(what));
    }
}

// The rows of a page: a JSON array of objects; why says what is wrong otherwise.
bool rowsOf(const QByteArray& body, QJsonArray& rows, QString& why)
{
    // A parse error, a top level that is not an array, or any element that is not an object each
    // stop reading with a reason; an empty array passes with no rows.
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parse);
    if (parse.error != QJsonParseError::NoError) {
        why = parse.errorString();
        return false;
    }
    if (!doc.isArray()) {
        why = QStringLiteral("it is not a list");
        return false;
    }
    rows = doc.array();
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (!rows[i].isObject()) {
            why = QStringLiteral("row %1 is not an object").arg(i + 1);
            return false;
        }
    return true;
}

// Reads the fields of one row; the first missing or mistyped one is named in why.
class cRowReader
{
public:
    // Keeps a reference to row, so the object must outlive the reader. index is 0-based and is
    // reported 1-based in messages.
    cRowReader(const QJsonObject& row, qsizetype index) : m_row(row), m_index(index) {}
    bool ok() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }

    // A missing field takes the fallback when one is given, but a field present with the wrong
    // type fails even then. A non-integral number falls back to the truncated double: 12.9 reads
    // as 12.
    qint64 integer(const char* name, std::optional<qint64> fallback = std::nullopt)
    {
        const QJsonValue v = m_row.value(QLatin1String(name));
        if (v.isUndefined() && fallback)
            return *fallback;
        if (!v.isDouble()) {
            fail(name);
            return 0;
        }
        return v.toInteger(qint64(v.toDouble()));
    }
    // Values outside int fail instead of wrapping; 3000000000, for example, makes the row fail.
    int int32(const char* name, std::optional<qint64> fallback = std::nullopt)
    {
        const qint64 v = integer(name, fallback);
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
            fail(name);
            return 0;
        }
        return int(v);
    }
    Money money(const char* name, std::optional<double> fallback = std::nullopt)
    {
        const QJsonValue v = m_row.value(QLatin1String(name));
        if (v.isUndefined() && fallback)
            return Money::fromDouble(*fallback);
        if (!v.isDouble()) {
            fail(name);
            return Money();
        }
        return Money::fromDouble(v.toDouble());
    }
    // A failed field still returns toBool(), which is false; callers check ok() before they use
    // the row.
    bool boolean(const char* name, std::optional<bool> fallback = std::nullopt)
    {
        const QJsonValue v = m_row.value(QLatin1String(name));
        if (v.isUndefined() && fallback)
            return *fallback;
        if (!v.isBool())
            fail(name);
        return v.toBool();
    }
    // There is no fallback here, so every text field read is required.
    QString text(const char* name)
    {
        const QJsonValue v = m_row.value(QLatin1String(name));
        if (!v.isString())
            fail(name);
        return v.toString();
    }
    // Only the first failure is kept. Given a value, the message names that unknown value instead
    // of a missing field.
    void fail(const char* name, const QString& value = QString())
    {
        if (!m_why.isEmpty())
            return;
        m_why = value.isEmpty() ? QStringLiteral("row %1 lacks a readable %2").arg(m_index + 1).arg(QLatin1String(name))
                                : QStringLiteral("row %1 has the unknown %2 \"%3\"").arg(m_index + 1).arg(QLatin1String(name), value);
    }

private:
    const QJsonObject& m_row;
    qsizetype m_index;
    QString m_why;
};

// ---------------------------------------------------------------------------------------
// Orders

// The stored range of ESI's range text.
std::optional<int> orderRange(const QString& text)
{
    // Example: "5" gives 5, while "0" and "41" give nothing. "station", "solarsystem" and "region"
    // map to -1, 0 and 32767.
    if (text == QLatin1String("station"))
        return -1;
    if (text == QLatin1String("solarsystem"))
        return 0;
    if (text == QLatin1String("region"))
        return 32767;
    bool ok = false;
    const int jumps = text.toInt(&ok);
    if (ok && jumps >= 1 && jumps <= 40)
        return jumps;
    return std::nullopt;
}

// The stored state of a history row's state text.
std::optional<int> historyState(const QString& text)
{
    // Only "expired" and "cancelled" are accepted; any other history state makes the row fail.
    if (text == QLatin1String("expired"))
        return Stored(OrderState::Expired);
    if (text == QLatin1String("cancelled"))
        return Stored(OrderState::Cancelled);
    return std::nullopt;
}

// "2026-12-13T09:00:00Z" as the XML page writes it: "2026-12-13 09:00:00" (EVE time).
QString eveTime(const QString& iso)
{
    // Unparsable text gives an empty result, which readOrders turns into a failure quoting the
    // value; an offset time is converted to UTC first.
    const QDateTime t = QDateTime::fromString(iso, Qt::ISODate);
    if (!t.isValid())
        return QString();
    return t.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool readOrders(const ListPage& page, bool corporation, qint64 characterID, QList<cMarketOrderRow>& out, QString& why)
{
    QJsonArray rows;
    if (!rowsOf(page.page.body, rows, why))
        return false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject o = rows[i].toObject();
        cRowReader f(o, i);
        cMarketOrderRow r;
        r.orderID = f.integer("order_id");
        r.typeID = f.int32("type_id");
        const qint64 location = f.integer("location_id");
        // A player structure's number does not fit the station column.
        r.stationID = location > 0 && location <= std::numeric_limits<int>::max() ? int(location) : 0;
        r.price = f.money("price");
        r.volEntered = f.int32("volume_total");
        r.volRemaining = f.int32("volume_remain");
        // When absent, min_volume becomes 1, escrow 0 and is_buy_order false.
        r.minVolume = f.int32("min_volume", 1);
        r.duration = f.int32("duration");
        r.escrow = f.money("escrow", 0.0);
        r.bid = f.boolean("is_buy_order", false);
        const QString issued = f.text("issued");
        r.issued = eveTime(issued);
        // Checked only while f.ok(), so an earlier missing field is reported in preference to this
        // one.
        if (f.ok() && r.issued.isEmpty())
            f.fail("issued", issued);
        const QString range = f.text("range");
        if (const auto stored = orderRange(range))
            r.range = *stored;
        else if (f.ok())
            f.fail("range", range);
        // Open-order pages carry no state and are always stored active.
        if (page.history) {
            const QString state = f.text("state");
            if (const auto stored = historyState(state))
                r.orderState = *stored;
            else if (f.ok())
                f.fail("state", state);
        } else {
            r.orderState = Stored(OrderState::Active);
        }
        if (corporation) {
            // Example: wallet_division 3 gives FirstCorpWalletKey + 2, and an absent division
            // counts as 1. issued_by may be absent, giving 0.
            r.accountKey = FirstCorpWalletKey - 1 + f.int32("wallet_division", 1);
            r.charID = f.int32("issued_by", 0);
        } else {
            // A character's orders always use the character wallet key and the owner's character.
            r.accountKey = CharWalletKey;
            r.charID = int(characterID);
        }
        // One bad row fails the page, and with it the whole list.
        if (!f.ok()) {
            why = f.why();
            return false;
        }
        out.append(std::move(r));
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Assets

// The flag numbers the XML pages give for ESI's location_flag names. Division 1 of a
// corporation hangar is the hangar flag there, as are the wrappers of what lies in space.
struct FlagName {
    const char* name;
    int flag;
};
// Looked up by exact name before the slot prefixes, so "SubSystemBay" never reaches the
// "SubSystemSlot" prefix. Several names share a flag: "Hangar" and "CorpSAG1" both give 4.
constexpr FlagName kFlags[] = {
    {"AutoFit", 0},          {"OfficeFolder", 0},     {"Wallet", 1},          {"Wardrobe", 3},
    {"Hangar", 4},           {"CorpSAG1", 4},         {"Cargo", 5},           {"Skill", 7},
    {"AssetSafety", 36},     {"CorpDeliveries", 62},  {"Locked", 63},         {"Unlocked", 64},
    {"DroneBay", 87},        {"Implant", 89},         {"ShipHangar", 90},     {"CorpSAG2", 116},
    {"CorpSAG3", 117},       {"CorpSAG4", 118},       {"CorpSAG5", 119},      {"CorpSAG6", 120},
    {"CorpSAG7", 121},       {"SpecializedFuelBay", 133}, {"SpecializedOreHold", 134}, {"SpecializedGasHold", 135},
    {"SpecializedMineralHold", 136}, {"SpecializedSalvageHold", 137}, {"SpecializedShipHold", 138},
    {"SpecializedSmallShipHold", 139}, {"SpecializedMediumShipHold", 140}, {"SpecializedLargeShipHold", 141},
    {"SpecializedIndustrialShipHold", 142}, {"SpecializedAmmoHold", 143}, {"SpecializedCommandCenterHold", 148},
    {"SpecializedPlanetaryCommoditiesHold", 149}, {"SpecializedMaterialBay", 151}, {"QuafeBay", 154},
    {"FleetHangar", 155},    {"HiddenModifiers", 156}, {"FighterBay", 158},  {"Deliveries", 173},
    {"SubSystemBay", 177},
};

// Slot names carry their number: "HiSlot3".
struct SlotName {
    const char* prefix;
    int first;
    int count;
};
// Each prefix covers count numbers starting at first. "HiSlot3" gives 27 + 3 = 30; "HiSlot8" is
// out of range and falls through to the later lookups.
constexpr SlotName kSlots[] = {
    {"LoSlot", 11, 8}, {"MedSlot", 19, 8}, {"HiSlot", 27, 8}, {"RigSlot", 92, 8}, {"SubSystemSlot", 125, 8}, {"FighterTube", 159, 5},
};

class cFlagMap
{
public:
    explicit cFlagMap(tv::db::Connection& con) : m_con(con) {}
    // Order of lookup: the fixed table, the slot prefixes, this map's cache of earlier lookups,
    // then invFlags. The database result, 0 when nothing is found, is cached, so each unknown name
    // is queried and logged at most once per map.
    int flag(const QString& name)
    {
        for (const FlagName& f : kFlags)
            if (name == QLatin1String(f.name))
                return f.flag;
        for (const SlotName& s : kSlots) {
            const QLatin1String prefix(s.prefix);
            if (name.startsWith(prefix)) {
                bool ok = false;
                const int n = name.mid(prefix.size()).toInt(&ok);
                if (ok && n >= 0 && n < s.count)
                    return s.first + n;
            }
        }
        // A name the table lacks: the game's flag list, else no flag (said once).
        auto it = m_others.constFind(name);
        if (it != m_others.constEnd())
            return *it;
        int found = 0;
        // The cached statement is reused across calls, which is why it is reset after every step.
        tv::db::Statement& st = m_con.cached(QStringLiteral("SELECT flagID FROM invFlags WHERE flagName = ?;"));
        if (st.isValid()) {
            st.bind(1, name);
            if (st.step())
                found = st.integer(0);
            else
                WriteLog(cAppLog::XMLError, QStringLiteral("The asset location flag \"%1\" is unknown; it is stored as no flag.").arg(name));
            st.reset();
        }
        // A statement that cannot be prepared leaves found at 0, and its errors are dropped here.
        m_con.clearErrors();
        m_others.insert(name, found);
        return found;
    }

private:
    tv::db::Connection& m_con;
    QHash<QString, int> m_others;
};

// The location number the XML page gives an office: 66 million and up for a station,
// 67 million and up for an outpost.
qint64 officeLocation(qint64 stationID)
{
    // Example: station 60003760 gives 66003761 and 61000100 gives 67000100; any other number is
    // returned unchanged.
    if (stationID >= 60000000 && stationID <= 60999999)
        return stationID + 6000001;
    if (stationID >= 61000000 && stationID <= 61999999)
        return stationID + 6000000;
    return stationID;
}

struct EsiItem {
    qint64 itemID = 0;
    qint64 locationID = 0;
    QString flagName;
    QString locationType;
    bool singleton = false;
    bool copy = false;
    int quantity = 0;
    int typeID = 0;
};

// The flat ESI list as the XML page nests it: every holder before its contents, contents
// located by their holder; an item whose location is no item of the list lies at a location.
bool nestAssets(const std::vector<EsiItem>& items, cFlagMap& flags, QList<cAssetRow>& out, QString& why)
{
    // index maps item IDs to list positions; readAssets has already dropped repeated IDs, so no
    // entry overwrites another.
    const int n = int(items.size());
    QHash<qint64, int> index;
    index.reserve(n);
    for (int i = 0; i < n; ++i)
        index.insert(items[size_t(i)].itemID, i);
    std::vector<std::vector<int>> contents(static_cast<size_t>(n));
    std::vector<int> roots;
    // An item located in another item of the list becomes that item's content. All others,
    // including an item listed as its own location, are roots.
    for (int i = 0; i < n; ++i) {
        const int holder = index.value(items[size_t(i)].locationID, -1);
        if (holder >= 0 && holder != i)
            contents[size_t(holder)].push_back(i);
        else
            roots.push_back(i);
    }
    // position maps an item to its row in out, so a content row's parent is its holder's row. The
    // depth-first stack appends every holder before its contents.
    std::vector<int> position(static_cast<size_t>(n), -1);
    std::vector<int> stack;
    for (int root : roots) {
        stack.push_back(root);
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            const EsiItem& item = items[size_t(i)];
            const int holder = index.value(item.locationID, -1);
            cAssetRow r;
            r.itemID = item.itemID;
            // The holder's position is already set here, because it was appended before its
            // contents were pushed.
            r.parent = holder >= 0 && holder != i ? position[size_t(holder)] : -1;
            if (r.parent < 0)
                r.locationID = item.flagName == QLatin1String("OfficeFolder") ? officeLocation(item.locationID) : item.locationID;
            r.typeID = item.typeID;
            r.quantity = item.quantity;
            // rawQuantity is -2 for a blueprint copy, -1 for any other singleton and 0 otherwise.
            r.rawQuantity = item.copy ? -2 : item.singleton ? -1 : 0;
            r.flag = flags.flag(item.flagName);
            r.singleton = item.singleton ? 1 : 0;
            position[size_t(i)] = int(out.size());
            out.append(r);
            // Contents in list order.
            const auto& mine = contents[size_t(i)];
            // Pushed in reverse so the stack pops them in list order.
            for (auto it = mine.rbegin(); it != mine.rend(); ++it)
                stack.push_back(*it);
        }
    }
    // Items in a cycle are never reached from a root, so fewer rows than items means a circle.
    // Example: if A lies in B and B in A, neither is a root, and out is two rows short.
    if (out.size() != n) {
        why = QStringLiteral("%1 items lie inside each other in a circle").arg(n - out.size());
        return false;
    }
    return true;
}

bool readAssets(const QList<ListPage>& pages, cFlagMap& flags, QList<cAssetRow>& out, QString& why, QString& url)
{
    std::vector<EsiItem> items;
    QSet<qint64> seen;
    for (const ListPage& p : pages) {
        // url follows the page being read, so a failure names that page.
        url = p.page.url;
        QJsonArray rows;
        if (!rowsOf(p.page.body, rows, why))
            return false;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QJsonObject o = rows[i].toObject();
            cRowReader f(o, i);
            EsiItem item;
            item.itemID = f.integer("item_id");
            item.locationID = f.integer("location_id");
            item.flagName = f.text("location_flag");
            item.locationType = f.text("location_type");
            item.singleton = f.boolean("is_singleton");
            item.copy = f.boolean("is_blueprint_copy", false);
            item.quantity = f.int32("quantity");
            item.typeID = f.int32("type_id");
            if (!f.ok()) {
                why = f.why();
                return false;
            }
            // An item that moved between two pages can be listed twice: the first counts.
            if (seen.contains(item.itemID))
                continue;
            seen.insert(item.itemID);
            items.push_back(std::move(item));
        }
    }
    // Nesting runs over all pages together, because a holder and its contents can sit on different
    // pages.
    return nestAssets(items, flags, out, why);
}

// Example: "The asset page <url> could not be read (row 4 lacks a readable type_id); the stored
// assets were kept."
QString readFailure(const QString& pageName, const QString& url, const QString& why, const QString& keptRows)
{
    return QStringLiteral("The %1 %2 could not be read (%3); the %4 were kept.").arg(pageName, url, why, keptRows);
}

} // namespace

void EsiRetrieveOrders(cEsiRun& run)
{
    const bool corp = run.kind == RetrievalKind::Corporation;
    const QString kept = QStringLiteral("stored orders");
    QList<ListPage> pages;
    QString failure;
    // Both lists go into one pages list; fetchList compares for repeats only within the list it is
    // fetching.
    bool ok = fetchList(run, ownerPath(run, "orders/"), corp ? QueryType::EsiCorpOrders : QueryType::EsiCharOrders, false,
                        kept, pages, failure);
    // Under "active orders only" the history is not asked for.
    if (ok && !tv::core::Settings().MOImportActiveOnly)
        ok = fetchList(run, ownerPath(run, "orders/history/"),
                       corp ? QueryType::EsiCorpOrderHistory : QueryType::EsiCharOrderHistory, true, kept, pages, failure);
    // A fetch failure stores nothing and also skips the 90-day cleanup below.
    if (!ok) {
        reportFailure(failure);
        run.result.failures.append(QStringLiteral("Market orders: ") + failure);
        return;
    }
    // Set once both lists are fetched, even if reading or storing fails afterwards.
    run.result.ordersRun = true;
    // When every page came from the cache or a 304, the stored orders stand and only their cache
    // times are renewed.
    if (anyFresh(pages)) {
        QList<cMarketOrderRow> rows;
        QString why;
        // Every page is read, old ones included, because the whole set replaces the owner's
        // orders.
        for (const ListPage& p : std::as_const(pages)) {
            if (!readOrders(p, corp, run.owner.EVECharID, rows, why)) {
                failure = readFailure(QStringLiteral("market order page"), p.page.url, why, kept);
                break;
            }
        }
        if (failure.isEmpty()) {
            cEVEMarketOrders mos(&run.con);
            mos.MOCount = MarketOrderProgressShown();
            const int mode = Stored(corp ? Owner::Corporation : Owner::Character);
            // The order replacement and the pages' cache rows are handed to StoreReplacingRows
            // together, so cache rows are written only alongside the rows read from them.
            StoreReplacingRows(
                run.con, [&] { return mos.ReplaceOrders(rows, mode, run.owner); }, [&] { return storePages(run.con, pages); },
                true, QStringLiteral("market order page"), pages.first().page.url, kept, failure);
        } else {
            reportFailure(failure);
        }
        if (!failure.isEmpty())
            run.result.failures.append(QStringLiteral("Market orders: ") + failure);
    } else {
        renewPages(run, pages, QStringLiteral("market order"));
    }
    Ui().ProcessEvents();
    // Orders that ended more than 90 days ago go, as after every order retrieval.
    cEVEMarketOrders(&run.con).DeleteMOByValidDate(QDateTime::currentDateTime().addDays(-90));
}

bool EsiRetrieveAssets(cEsiRun& run, QString& failure)
{
    failure.clear();
    const bool corp = run.kind == RetrievalKind::Corporation;
    const QString kept = QStringLiteral("stored assets");
    QList<ListPage> pages;
    if (!fetchList(run, ownerPath(run, "assets/"), corp ? QueryType::EsiCorpAssets : QueryType::EsiCharAssets, false, kept,
                   pages, failure)) {
        reportFailure(failure);
        return false;
    }
    if (!anyFresh(pages)) {
        renewPages(run, pages, QStringLiteral("asset"));
        return true;
    }
    // One flag map serves the whole retrieval, so each unknown flag name is looked up and logged
    // once.
    cFlagMap flags(run.con);
    QList<cAssetRow> rows;
    QString why, url;
    if (!readAssets(pages, flags, rows, why, url)) {
        failure = readFailure(QStringLiteral("asset page"), url, why, kept);
        reportFailure(failure);
        return false;
    }
    cEVEAssets assets(&run.con);
    const int mode = Stored(corp ? Owner::Corporation : Owner::Character);
    return StoreReplacingRows(
        run.con, [&] { return assets.ReplaceAssets(rows, mode, run.owner); }, [&] { return storePages(run.con, pages); }, true,
        QStringLiteral("asset page"), pages.first().page.url, kept, failure);
}

std::optional<Money> EsiWalletBalance(cEsiRun& run, int division, QString& failure)
{
    failure.clear();
    const bool corp = run.kind == RetrievalKind::Corporation;
    ListPage lp;
    // A single page: wallet/ for a character and wallets/ for a corporation, fetched without
    // paging.
    if (!EsiFetchPage(run.con, run.client, ownerPath(run, corp ? "wallets/" : "wallet/"),
                      corp ? QueryType::EsiCorpBalance : QueryType::EsiCharBalance, lp.page, failure)) {
        reportFailure(failure);
        return std::nullopt;
    }
    std::optional<Money> balance;
    // The brackets make a character's bare number parse as a one-element array. A corporation's
    // array becomes that array's first element. An unparsable body gives an empty array and
    // therefore no balance.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + lp.page.body + "]");
    const QJsonValue value = doc.array().first();
    if (!corp) {
        if (doc.array().size() == 1 && value.isDouble())
            balance = Money::fromDouble(value.toDouble());
    } else {
        // The last row of the asked division with a numeric balance wins; other divisions are
        // ignored.
        for (const QJsonValue row : value.toArray()) {
            const QJsonObject o = row.toObject();
            if (o.value(QLatin1String("division")).toInt() == division && o.value(QLatin1String("balance")).isDouble())
                balance = Money::fromDouble(o.value(QLatin1String("balance")).toDouble());
        }
    }
    if (!balance) {
        failure = corp ? QStringLiteral("The wallet page %1 holds no balance of division %2.").arg(lp.page.url).arg(division)
                       : QStringLiteral("The wallet page %1 holds no balance.").arg(lp.page.url);
        reportFailure(failure);
        return std::nullopt;
    }
    // Only the cache row is written here, newly asked pages included, so the body is reused as the
    // balance until it expires.
    if (!lp.page.fromCache)
        renewPages(run, {lp}, QStringLiteral("wallet"));
    return balance;
}

} // namespace tv::model
