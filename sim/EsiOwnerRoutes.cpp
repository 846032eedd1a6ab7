/*
 * Serves the ESI lists of market orders, order history, assets and wallet balances for a character
 * or a corporation. RenderEsiOwnerRoute parses the path into an OwnerRoute and checks the bearer
 * token against the scope that list needs. It then checks that the token belongs to the path's
 * character, or for corporations that the caller qualifies through a corporation key. Rows are
 * built by OrderRows or AssetRows and cut into pages by Page, whose size comes from a process-wide
 * setting. Balances and a character's open orders come unpaged. Unknown paths give nullopt so the
 * caller can try other routes.
 */
#include "EsiOwnerRoutes.h"

#include "StaticData.h"

#include <algorithm>
#include <atomic>
#include <charconv>

namespace tv::sim {
namespace {

// Atomic, so SetEsiOwnerPageRows and readers on other threads do not race.
std::atomic<int> g_pageRows{1000};

enum class List { Orders, History, Assets, Balance };

struct OwnerRoute
{
    bool corporation = false;
    std::int64_t id = 0;
    List list = List::Orders;
};

std::optional<OwnerRoute> ParseRoute(const std::string& path)
{
    OwnerRoute r;
    std::string rest;
    // Both prefixes are tried; a path can start with at most one of them.
    for (const char* kind : {"characters/", "corporations/"}) {
        const std::string head = std::string(kEsiPrefix) + kind;
        if (path.rfind(head, 0) != 0)
            continue;
        const std::size_t slash = path.find('/', head.size());
        if (slash == std::string::npos)
            return std::nullopt;
        auto id = EsiNumber(std::string_view(path).substr(head.size(), slash - head.size()));
        if (!id)
            return std::nullopt;
        // The second letter is 'o' only in "corporations/" ("characters/" has 'h').
        r.corporation = kind[1] == 'o';
        r.id = *id;
        rest = path.substr(slash);
    }
    if (rest.empty())
        return std::nullopt;
    // Appending the slash lets "/assets" and "/assets/" match alike.
    if (rest.back() != '/')
        rest += '/';
    if (rest == "/orders/")
        r.list = List::Orders;
    else if (rest == "/orders/history/")
        r.list = List::History;
    else if (rest == "/assets/")
        r.list = List::Assets;
    else if (rest == (r.corporation ? "/wallets/" : "/wallet/"))
        r.list = List::Balance;
    else
        return std::nullopt;
    return r;
}

// Open orders and history share one scope.
const char* Scope(const OwnerRoute& r)
{
    switch (r.list) {
    case List::Orders:
    case List::History:
        return r.corporation ? "esi-markets.read_corporation_orders.v1" : "esi-markets.read_character_orders.v1";
    case List::Assets:
        return r.corporation ? "esi-assets.read_corporation_assets.v1" : "esi-assets.read_assets.v1";
    case List::Balance:
        return r.corporation ? "esi-wallet.read_corporation_wallets.v1" : "esi-wallet.read_character_wallet.v1";
    }
    return "";
}

// Other ranges print as their number, so 5 gives "5".
std::string RangeText(int range)
{
    if (range == -1)
        return "station";
    if (range == 0)
        return "solarsystem";
    if (range >= 32767)
        return "region";
    return std::to_string(range);
}

// Returns 0 when the station is neither a static station nor an outpost with a known system.
int RegionOf(int stationID)
{
    if (const StaticStation* s = FindStaticStation(stationID))
        return s->regionID;
    for (const StaticOutpost& o : StaticOutposts())
        if (o.stationID == stationID)
            if (const StaticSolarSystem* sys = FindStaticSolarSystem(o.solarSystemID))
                return sys->regionID;
    return 0;
}

// The orders a list shows: open ones (the XML page's state 0) or those that ended within
// the last 90 days (closed and expired both read "expired", as the live service knows no other).
std::vector<std::string> OrderRows(const World& w, const std::vector<MarketOrder>& orders, bool corporation, bool history)
{
    std::vector<const MarketOrder*> shown;
    for (const MarketOrder& o : orders) {
        // History keeps an order whose end (issued plus duration in days) is no earlier than 90
        // days before w.now: issued 100 days ago with duration 30 ended 70 days ago and is shown;
        // with duration 5 it ended 95 days ago and is left out.
        if (!history && o.orderState == 0)
            shown.push_back(&o);
        else if (history && o.orderState >= 1 && o.orderState <= 3 && o.issued + o.duration * 86400LL >= w.now - 90LL * 86400)
            shown.push_back(&o);
    }
    std::vector<std::string> rows;
    for (const MarketOrder* o : shown) {
        std::string out = "{\"duration\":" + std::to_string(o->duration);
        // Sell orders omit escrow, min_volume and is_buy_order.
        if (o->bid)
            out += ",\"escrow\":" + FormatMoney(o->escrow) + ",\"is_buy_order\":true,\"min_volume\":" + std::to_string(o->minVolume);
        if (!corporation)
            out += ",\"is_corporation\":false";
        out += ",\"issued\":\"" + IsoTime(o->issued) + "\"";
        if (corporation)
            out += ",\"issued_by\":" + std::to_string(o->charID);
        out += ",\"location_id\":" + std::to_string(o->stationID) + ",\"order_id\":" + std::to_string(o->orderID)
               + ",\"price\":" + FormatMoney(o->price) + ",\"range\":\"" + RangeText(o->range)
               + "\",\"region_id\":" + std::to_string(RegionOf(o->stationID));
        if (history)
            out += std::string(",\"state\":\"") + (o->orderState == 3 ? "cancelled" : "expired") + "\"";
        out += ",\"type_id\":" + std::to_string(o->typeID) + ",\"volume_remain\":" + std::to_string(o->volRemaining)
               + ",\"volume_total\":" + std::to_string(o->volEntered);
        if (corporation)
            out += ",\"wallet_division\":" + std::to_string(o->accountKey - 999);
        rows.push_back(out + '}');
    }
    return rows;
}

// The rows of a flat asset list.
void AssetRows(const std::vector<Asset>& assets, const Asset* holder, std::vector<std::string>& rows)
{
    for (const Asset& a : assets) {
        // Nested items take their container's item id as location, with type "item"; top-level
        // items use their own locationID.
        std::int64_t location = holder ? holder->itemID : a.locationID;
        std::string type = "item";
        if (!holder) {
            // An office is located at its station; the XML page numbers it 66/67 million.
            if (location >= 66000000 && location <= 66999999)
                location -= 6000001;
            else if (location >= 67000000 && location <= 67999999)
                location -= 6000000;
            type = location >= 60000000 && location < 64000000 ? "station"
                   : location >= 30000000 && location < 33000000 ? "solar_system"
                                                                  : "other";
        }
        // A container of type 27 counts as an office, matching the OfficeFolder case of
        // EsiLocationFlag.
        const bool inOffice = holder && holder->typeID == 27;
        std::string row = "{";
        // A rawQuantity of -2 marks a blueprint copy; other items omit the field.
        if (a.rawQuantity == -2)
            row += "\"is_blueprint_copy\":true,";
        row += std::string("\"is_singleton\":") + (a.singleton ? "true" : "false") + ",\"item_id\":" + std::to_string(a.itemID)
               + ",\"location_flag\":\"" + EsiLocationFlag(a.flag, inOffice, holder ? 0 : a.typeID) + "\",\"location_id\":"
               + std::to_string(location) + ",\"location_type\":\"" + type + "\",\"quantity\":" + std::to_string(a.quantity)
               + ",\"type_id\":" + std::to_string(a.typeID) + "}";
        // The live service lists items in no particular order; contents come first here.
        AssetRows(a.contents, &a, rows);
        rows.push_back(std::move(row));
    }
}

// The rows of one page of a paged list; pages receives the page count.
std::optional<std::string> Page(const std::vector<std::string>& rows, std::int64_t page, int& pages)
{
    // Clamped again to at least 1 so the division below never divides by zero.
    const std::size_t per = static_cast<std::size_t>(std::max(1, EsiOwnerPageRows()));
    // With 2500 rows at 1000 per page there are 3 pages, and page 3 holds rows 2000 to 2499. An
    // empty list has 1 page, "[]", so page 2 gives nullopt.
    pages = std::max<int>(1, static_cast<int>((rows.size() + per - 1) / per));
    if (page < 1 || page > pages)
        return std::nullopt;
    std::string out = "[";
    for (std::size_t i = static_cast<std::size_t>(page - 1) * per; i < std::min(rows.size(), static_cast<std::size_t>(page) * per); ++i) {
        if (out.size() > 1)
            out += ',';
        out += rows[i];
    }
    return out + ']';
}

} // namespace

// Values below 1 are stored as 1.
void SetEsiOwnerPageRows(int rows) { g_pageRows = std::max(1, rows); }
int EsiOwnerPageRows() { return g_pageRows; }

std::string EsiLocationFlag(int flag, bool inOffice, int typeID)
{
    // Flag 0 is OfficeFolder for a top-level item of type 27, otherwise AutoFit.
    if (flag == 0)
        return typeID == 27 ? "OfficeFolder" : "AutoFit";
    if (flag == 4)
        return inOffice ? "CorpSAG1" : "Hangar";
    // Each slot range is numbered from 0, so flag 11 gives LoSlot0 and 18 gives LoSlot7.
    if (flag >= 11 && flag <= 18)
        return "LoSlot" + std::to_string(flag - 11);
    if (flag >= 19 && flag <= 26)
        return "MedSlot" + std::to_string(flag - 19);
    if (flag >= 27 && flag <= 34)
        return "HiSlot" + std::to_string(flag - 27);
    if (flag >= 92 && flag <= 99)
        return "RigSlot" + std::to_string(flag - 92);
    // Flag 116 gives CorpSAG2 through 121 giving CorpSAG7; CorpSAG1 comes from flag 4 inside an
    // office.
    if (flag >= 116 && flag <= 121)
        return "CorpSAG" + std::to_string(flag - 114);
    switch (flag) {
    case 5: return "Cargo";
    case 36: return "AssetSafety";
    case 62: return "CorpDeliveries";
    case 63: return "Locked";
    case 64: return "Unlocked";
    case 87: return "DroneBay";
    case 89: return "Implant";
    case 90: return "ShipHangar";
    default: return "Unknown";
    }
}

std::optional<EsiAnswer> RenderEsiOwnerRoute(const World& world, const Sso& sso, const EsiRequest& request)
{
    const auto route = ParseRoute(request.path);
    if (!route)
        return std::nullopt;
    const std::string bearer = "Bearer ";
    if (request.authorization.rfind(bearer, 0) != 0)
        return EsiError(401, "authorization not provided");
    std::string why;
    const auto who = sso.checkAccess(request.authorization.substr(bearer.size()), Scope(*route), request.now, why);
    if (!who)
        return EsiError(403, why);
    // me is -1 when the token's character is not in this world; the corporation branch then
    // refuses, and the character branch answers 404.
    const int me = world.characterIndex(*who);

    int corpIndex = -1;
    if (route->corporation) {
        // There is no break, so if ids repeat the last match is used.
        for (std::size_t c = 0; c < world.corporations.size(); ++c)
            if (world.corporations[c].corporationID == route->id)
                corpIndex = static_cast<int>(c);
        if (corpIndex < 0)
            return EsiError(404, "Corporation not found");
        // The roles a corporation list needs: here, those of the account that holds the
        // corporation's key.
        bool allowed = false;
        // The caller is allowed when any corporation key belongs to the caller's account, and both
        // the key's character and the caller are members of this corporation.
        for (const ApiKey& k : world.keys)
            allowed = allowed
                      || (k.corporation && me >= 0 && k.account == world.characters[me].account
                          && world.characters[k.character].corporation == corpIndex
                          && world.characters[me].corporation == corpIndex);
        if (!allowed)
            return EsiError(403, "Character does not have required role(s)");
    } else if (*who != route->id) {
        return EsiError(403, "token not valid for this character");
    } else if (me < 0) {
        return EsiError(404, "Character not found");
    }

    std::int64_t page = 1;
    // The page parameter is checked for every list, so a bad value gives 400 even where the list
    // is unpaged.
    if (auto it = request.params.find("page"); it != request.params.end()) {
        auto v = EsiNumber(it->second);
        if (!v || *v < 1)
            return EsiError(400, "page must be 1 or more");
        page = *v;
    }

    EsiAnswer a;
    std::vector<std::string> rows;
    bool paged = true;
    switch (route->list) {
    case List::Orders:
    case List::History: {
        // corpIndex or me is valid here because of the checks above.
        const auto& orders = route->corporation ? world.corporationOrders[corpIndex] : world.characterOrders[me];
        rows = OrderRows(world, orders, route->corporation, route->list == List::History);
        // A character's open orders come in one answer.
        paged = route->corporation || route->list == List::History;
        break;
    }
    case List::Assets:
        AssetRows(route->corporation ? world.corporationAssets[corpIndex] : world.characterAssets[me], nullptr, rows);
        break;
    case List::Balance:
        // A character's balance is a bare JSON number, not an array.
        if (!route->corporation) {
            a.body = FormatMoney(world.characterWallet(me).balance);
            return a;
        }
        a.body = "[";
        // Keys 1000 to 1006 give seven entries, divisions 1 to 7.
        for (int key = 1000; key <= 1006; ++key)
            a.body += std::string(key > 1000 ? "," : "") + "{\"balance\":"
                      + FormatMoney(world.corporationWallet(corpIndex, key).balance) + ",\"division\":" + std::to_string(key - 999) + "}";
        a.body += "]";
        return a;
    }
    // An unpaged answer keeps pages at 0, so it carries no X-Pages header.
    if (!paged) {
        a.body = "[";
        for (const std::string& r : rows)
            a.body += (a.body.size() > 1 ? "," : "") + r;
        a.body += "]";
        return a;
    }
    int pages = 1;
    auto body = Page(rows, page, pages);
    // A page past the last one is found only after all rows are built.
    if (!body)
        return EsiError(404, "Requested page does not exist!");
    a.body = std::move(*body);
    a.pages = pages;
    return a;
}

} // namespace tv::sim
