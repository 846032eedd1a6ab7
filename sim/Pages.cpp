/*
 * Renders the simulated XML API pages and the third-party price pages from one World. RenderPage
 * chooses by path: price, reference and status pages first with no key, then a 404 HTML page for
 * any path outside kApiPages, then keyID/vCode authentication, then a check that corporation keys
 * reach only /corp/ pages and character keys only the others (/account/ pages take either), and
 * finally the character or corporation page. Pages are built with the Xml appender and wrapped by
 * Context into ApiEnvelope with a cachedUntil time. Price pages take their numbers from Random
 * seeded by the world seed, type id and query, so equal requests give equal answers.
 */
#include "Pages.h"

#include "Random.h"
#include "StaticData.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <tuple>
#include <variant>
#include <sstream>

namespace tv::sim {
namespace {

// Cache times of the live service, in seconds.
int CacheTimeFor(const std::string& path)
{
    // Matched by substring on the path, the first test that hits wins; e.g.
    // "/corp/WalletJournal.xml.aspx" gets 1800, and any path not named here 3600.
    if (path.find("WalletTransactions") != std::string::npos || path.find("WalletJournal") != std::string::npos)
        return 1800;
    if (path.find("AccountBalance") != std::string::npos)
        return 900;
    if (path.find("AssetList") != std::string::npos || path.find("MemberTracking") != std::string::npos ||
        path.find("CorporationSheet") != std::string::npos)
        return 6 * 3600;
    if (path.find("RefTypes") != std::string::npos)
        return 24 * 3600;
    if (path.find("ServerStatus") != std::string::npos)
        return 180;
    return 3600;
}

// A value given for name, or nothing when the request lacks it; an empty value still counts as
// present.
std::optional<std::string> Param(const Params& params, const std::string& name)
{
    auto it = params.find(name);
    if (it == params.end())
        return std::nullopt;
    return it->second;
}

// The whole text must be a decimal integer: "-5" parses, while "", " 5", "+5", "12x" and values
// beyond int64 give nothing.
std::optional<std::int64_t> ParseInt(const std::string& text)
{
    std::int64_t value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// Appends XML text to one string through chained calls. The caller keeps the structure: each open
// must be followed by attributes and then closeEmpty, or by closeOpen and later a matching end at
// the same indent; nothing is checked. Indents are counts of spaces.
class Xml
{
public:
    Xml& raw(std::string_view text)
    {
        m_out.append(text);
        return *this;
    }
    Xml& open(int indent, std::string_view name)
    {
        m_out.append(static_cast<std::size_t>(indent), ' ');
        m_out += '<';
        m_out.append(name);
        return *this;
    }
    Xml& attr(std::string_view name, std::string_view value)
    {
        m_out += ' ';
        m_out.append(name);
        m_out += "=\"";
        // attr escapes its text; attrRaw below writes the value as given and is used for formatted
        // times, money and fixed words.
        m_out += XmlEscape(value);
        m_out += '"';
        return *this;
    }
    Xml& attr(std::string_view name, std::int64_t value)
    {
        // 24 chars hold any int64, the longest being 20 with its minus sign, so the conversion
        // error can be ignored.
        char buf[24];
        auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
        (void)ec;
        return attrRaw(name, std::string_view(buf, static_cast<std::size_t>(ptr - buf)));
    }
    Xml& attrRaw(std::string_view name, std::string_view value)
    {
        m_out += ' ';
        m_out.append(name);
        m_out += "=\"";
        m_out.append(value);
        m_out += '"';
        return *this;
    }
    Xml& closeEmpty()
    {
        m_out += " />\n";
        return *this;
    }
    Xml& closeOpen()
    {
        m_out += ">\n";
        return *this;
    }
    Xml& end(int indent, std::string_view name)
    {
        m_out.append(static_cast<std::size_t>(indent), ' ');
        m_out += "</";
        m_out.append(name);
        m_out += ">\n";
        return *this;
    }
    Xml& element(int indent, std::string_view name, std::string_view text)
    {
        m_out.append(static_cast<std::size_t>(indent), ' ');
        m_out += '<';
        m_out.append(name);
        m_out += '>';
        m_out += XmlEscape(text);
        m_out += "</";
        m_out.append(name);
        m_out += ">\n";
        return *this;
    }
    Xml& element(int indent, std::string_view name, std::int64_t value)
    {
        return element(indent, name, std::to_string(value));
    }
    // Leaves the rowset tag open so the caller can end it with closeEmpty when there are no rows,
    // or with closeOpen before them.
    Xml& rowset(int indent, std::string_view name, std::string_view key, std::string_view columns)
    {
        open(indent, "rowset").attr("name", name).attr("key", key).attr("columns", columns);
        return *this;
    }
    // A mutable reference, so the price pages can move the finished text out instead of copying
    // it.
    std::string& str() { return m_out; }

private:
    std::string m_out;
};

PageResult Ok(std::string body)
{
    PageResult r;
    r.body = std::move(body);
    return r;
}

// Holds references only, so it must not outlive the world and request of one RenderPage call.
struct Context
{
    const World& world;
    const PageRequest& request;
    std::int64_t cachedUntil() const
    {
        // A non-negative cacheSeconds overrides the table; with now 1000 and cacheSeconds -1,
        // "/char/AccountBalance.xml.aspx" gives 1900.
        return request.now + (request.cacheSeconds >= 0 ? request.cacheSeconds : CacheTimeFor(request.path));
    }
    PageResult page(Xml& result) const { return Ok(ApiEnvelope(result.str(), request.now, cachedUntil())); }
    PageResult error(int code, int httpStatus) const { return RenderApiError(code, request.now, httpStatus); }
};

// The key named by keyID/vCode, or nothing (an error page is then due).
const ApiKey* Authenticate(const Context& ctx)
{
    // Both parameters are required and keyID must be an integer; findKey gets the vCode to match
    // along with the id.
    auto keyID = Param(ctx.request.params, "keyID");
    auto vCode = Param(ctx.request.params, "vCode");
    if (!keyID || !vCode)
        return nullptr;
    auto id = ParseInt(*keyID);
    if (!id)
        return nullptr;
    return ctx.world.findKey(*id, *vCode);
}

// The character named by characterID when the key may read it; an error code otherwise.
std::variant<int, int> CharacterFor(const Context& ctx, const ApiKey& key)
{
    // Both alternatives are int, so the index carries the meaning: index 0 holds the character
    // index, index 1 an API error code. Absent, non-integer and unknown ids give 105; a character
    // of another account gives 201.
    auto text = Param(ctx.request.params, "characterID");
    if (!text)
        return std::variant<int, int>(std::in_place_index<1>, 105);
    auto id = ParseInt(*text);
    if (!id)
        return std::variant<int, int>(std::in_place_index<1>, 105);
    const int index = ctx.world.characterIndex(*id);
    if (index < 0)
        return std::variant<int, int>(std::in_place_index<1>, 105);
    if (ctx.world.characters[index].account != key.account)
        return std::variant<int, int>(std::in_place_index<1>, 201);
    return std::variant<int, int>(std::in_place_index<0>, index);
}

// Paging of the wallet pages: fromID 0 means start at the newest row, rowCount is the most rows
// returned.
struct Paging
{
    std::int64_t fromID = 0;
    int rowCount = 1000;
};

std::variant<Paging, int> PagingFor(const Context& ctx)
{
    Paging p;
    if (auto text = Param(ctx.request.params, "rowCount")) {
        auto v = ParseInt(*text);
        if (!v)
            return 111;
        // Out-of-range counts are clamped, not refused: 0 becomes 1 and values above kMaxRowCount
        // become kMaxRowCount; only non-integers give error 111.
        p.rowCount = static_cast<int>(std::clamp<std::int64_t>(*v, 1, kMaxRowCount));
    }
    if (auto text = Param(ctx.request.params, "fromID")) {
        auto v = ParseInt(*text);
        // A negative fromID is refused with 111; 0 means no limit.
        if (!v || *v < 0)
            return 111;
        p.fromID = *v;
    }
    return p;
}

// The account key of a corporation page: 1000 when absent, 1000..1006 allowed.
std::variant<int, int> AccountKeyFor(const Context& ctx)
{
    // Same index convention as CharacterFor: index 0 holds a key, index 1 error 108 for any text
    // that is not an integer from 1000 to 1006.
    auto text = Param(ctx.request.params, "accountKey");
    if (!text)
        return std::variant<int, int>(std::in_place_index<0>, 1000);
    auto v = ParseInt(*text);
    if (!v || *v < 1000 || *v > 1006)
        return std::variant<int, int>(std::in_place_index<1>, 108);
    return std::variant<int, int>(std::in_place_index<0>, static_cast<int>(*v));
}

// Rows with an id below fromID (all when fromID is 0), newest first, at most rowCount.
template <typename Row, typename IdOf>
std::pair<std::size_t, std::size_t> PageRange(const std::vector<Row>& rows, const Paging& paging, IdOf idOf)
{
    // rows must be sorted by ascending id for lower_bound. end is the first row with id at least
    // fromID, so fromID itself is excluded. With ids 1..10, fromID 8 and rowCount 3, end is 7 and
    // begin 4, giving ids 5, 6 and 7.
    std::size_t end = rows.size();
    if (paging.fromID > 0)
        end = static_cast<std::size_t>(
            std::lower_bound(rows.begin(), rows.end(), paging.fromID,
                             [&](const Row& r, std::int64_t id) { return idOf(r) < id; }) -
            rows.begin());
    // Compared first so the subtraction cannot wrap below zero when fewer rows than rowCount
    // remain.
    const std::size_t begin = end > static_cast<std::size_t>(paging.rowCount) ? end - paging.rowCount : 0;
    return {begin, end};
}

PageResult TransactionsPage(const Context& ctx, const Wallet& wallet, const Paging& paging, bool corporation)
{
    const World& w = ctx.world;
    Xml x;
    // Corporation rows add characterID and characterName for the member who made the trade.
    x.rowset(4, "transactions", "transactionID",
             corporation ? "transactionDateTime,transactionID,quantity,typeName,typeID,price,clientID,clientName,"
                           "characterID,characterName,stationID,stationName,transactionType,transactionFor,"
                           "journalTransactionID,clientTypeID"
                         : "transactionDateTime,transactionID,quantity,typeName,typeID,price,clientID,clientName,"
                           "stationID,stationName,transactionType,transactionFor,journalTransactionID,clientTypeID");
    auto [begin, end] = PageRange(wallet.transactions, paging, [](const Transaction& t) { return t.transactionID; });
    // An empty range closes the rowset as a self-closing tag with no rows.
    if (begin == end) {
        x.closeEmpty();
        return ctx.page(x);
    }
    x.closeOpen();
    // t.type and t.station index into these static tables, and t.client and t.actor into
    // world.parties; they are positions, not ids.
    const auto types = StaticTypes();
    const auto stations = StaticStations();
    // Walks from end-1 down to begin, newest first; the test i-- > begin also ends correctly when
    // begin is 0.
    for (std::size_t i = end; i-- > begin;) {
        const Transaction& t = wallet.transactions[i];
        const Party& client = w.parties[t.client];
        x.open(6, "row")
            .attrRaw("transactionDateTime", FormatEveTime(t.time))
            .attr("transactionID", t.transactionID)
            .attr("quantity", t.quantity)
            .attr("typeName", types[t.type].typeName)
            .attr("typeID", types[t.type].typeID)
            .attrRaw("price", FormatMoney(t.price))
            .attr("clientID", client.id)
            .attr("clientName", client.name);
        if (corporation) {
            const Party& actor = w.parties[t.actor];
            x.attr("characterID", actor.id).attr("characterName", actor.name);
        }
        x.attr("stationID", stations[t.station].stationID)
            .attr("stationName", stations[t.station].stationName)
            .attrRaw("transactionType", t.buy ? "buy" : "sell")
            .attrRaw("transactionFor", t.forCorporation ? "corporation" : "personal")
            .attr("journalTransactionID", t.journalRefID)
            .attr("clientTypeID", client.typeID)
            .closeEmpty();
    }
    x.end(4, "rowset");
    return ctx.page(x);
}

PageResult JournalPage(const Context& ctx, const Wallet& wallet, const Paging& paging, bool corporation)
{
    const World& w = ctx.world;
    Xml x;
    // Personal rows carry taxReceiverID and taxAmount; corporation rows do not.
    x.rowset(4, "entries", "refID",
             corporation ? "date,refID,refTypeID,ownerName1,ownerID1,ownerName2,ownerID2,argName1,argID1,amount,"
                           "balance,reason,owner1TypeID,owner2TypeID"
                         : "date,refID,refTypeID,ownerName1,ownerID1,ownerName2,ownerID2,argName1,argID1,amount,"
                           "balance,reason,taxReceiverID,taxAmount,owner1TypeID,owner2TypeID");
    auto [begin, end] = PageRange(wallet.journal, paging, [](const JournalEntry& e) { return e.refID; });
    if (begin == end) {
        x.closeEmpty();
        return ctx.page(x);
    }
    x.closeOpen();
    for (std::size_t i = end; i-- > begin;) {
        const JournalEntry& e = wallet.journal[i];
        const Party& o1 = w.parties[e.owner1];
        const Party& o2 = w.parties[e.owner2];
        x.open(6, "row")
            .attrRaw("date", FormatEveTime(e.time))
            .attr("refID", e.refID)
            .attr("refTypeID", e.refTypeID)
            .attr("ownerName1", o1.name)
            .attr("ownerID1", o1.id)
            .attr("ownerName2", o2.name)
            .attr("ownerID2", o2.id);
        // A non-negative argNumber is written as argName1; otherwise argText indexes world.texts.
        if (e.argNumber >= 0)
            x.attr("argName1", e.argNumber);
        else
            x.attr("argName1", w.texts[e.argText]);
        x.attr("argID1", e.argID)
            .attrRaw("amount", FormatMoney(e.amount))
            .attrRaw("balance", FormatMoney(e.balance))
            .attr("reason", w.texts[e.reason]);
        if (!corporation) {
            // A negative taxAmount marks an entry without tax and leaves both attributes empty;
            // the receiver is owner2's id only when owner2 is a non-zero party index, else 0.
            if (e.taxAmount >= 0)
                x.attr("taxReceiverID", e.owner2 ? o2.id : 0).attrRaw("taxAmount", FormatMoney(e.taxAmount));
            else
                x.attrRaw("taxReceiverID", "").attrRaw("taxAmount", "");
        }
        x.attr("owner1TypeID", o1.typeID).attr("owner2TypeID", o2.typeID).closeEmpty();
    }
    x.end(4, "rowset");
    return ctx.page(x);
}

// Lists every order given, in the given order, with no paging.
PageResult OrdersPage(const Context& ctx, const std::vector<MarketOrder>& orders)
{
    Xml x;
    x.rowset(4, "orders", "orderID",
             "orderID,charID,stationID,volEntered,volRemaining,minVolume,orderState,typeID,range,accountKey,"
             "duration,escrow,price,bid,issued");
    if (orders.empty()) {
        x.closeEmpty();
        return ctx.page(x);
    }
    x.closeOpen();
    for (const auto& o : orders) {
        x.open(6, "row")
            .attr("orderID", o.orderID)
            .attr("charID", o.charID)
            .attr("stationID", o.stationID)
            .attr("volEntered", o.volEntered)
            .attr("volRemaining", o.volRemaining)
            .attr("minVolume", o.minVolume)
            .attr("orderState", o.orderState)
            .attr("typeID", o.typeID)
            .attr("range", o.range)
            .attr("accountKey", o.accountKey)
            .attr("duration", o.duration)
            .attrRaw("escrow", FormatMoney(o.escrow))
            .attrRaw("price", FormatMoney(o.price))
            .attr("bid", o.bid ? 1 : 0)
            .attrRaw("issued", FormatEveTime(o.issued))
            .closeEmpty();
    }
    x.end(4, "rowset");
    return ctx.page(x);
}

// Writes one row per asset and recurses into containers: only top-level rows carry locationID,
// rawQuantity appears only when non-zero, and each contents rowset sits two spaces deeper than its
// row, with its rows four deeper.
void AssetRows(Xml& x, const std::vector<Asset>& assets, int indent, bool top)
{
    for (const auto& a : assets) {
        x.open(indent, "row").attr("itemID", a.itemID);
        if (top)
            x.attr("locationID", a.locationID);
        x.attr("typeID", a.typeID).attr("quantity", a.quantity).attr("flag", a.flag).attr("singleton", a.singleton ? 1 : 0);
        if (a.rawQuantity != 0)
            x.attr("rawQuantity", a.rawQuantity);
        if (a.contents.empty()) {
            x.closeEmpty();
            continue;
        }
        x.closeOpen();
        x.rowset(indent + 2, "contents", "itemID", "itemID,typeID,quantity,flag,singleton").closeOpen();
        AssetRows(x, a.contents, indent + 4, false);
        x.end(indent + 2, "rowset");
        x.end(indent, "row");
    }
}

PageResult AssetsPage(const Context& ctx, const std::vector<Asset>& assets)
{
    Xml x;
    x.rowset(4, "assets", "itemID", "itemID,locationID,typeID,quantity,flag,singleton");
    if (assets.empty()) {
        x.closeEmpty();
        return ctx.page(x);
    }
    x.closeOpen();
    AssetRows(x, assets, 6, true);
    x.end(4, "rowset");
    return ctx.page(x);
}

PageResult CharactersPage(const Context& ctx, const ApiKey& key)
{
    const World& w = ctx.world;
    Xml x;
    x.rowset(4, "characters", "characterID", "name,characterID,corporationName,corporationID").closeOpen();
    // A corporation key lists only its own character, not the whole account.
    std::vector<int> list = w.accounts[key.account].characters;
    if (key.corporation)
        list = {key.character};
    for (int c : list) {
        const Character& ch = w.characters[c];
        const Corporation& corp = w.corporations[ch.corporation];
        // Alliance and faction are always written as 0 and empty.
        x.open(6, "row")
            .attr("name", ch.name)
            .attr("characterID", ch.characterID)
            .attr("corporationName", corp.name)
            .attr("corporationID", corp.corporationID)
            .attr("allianceID", 0)
            .attr("allianceName", "")
            .attr("factionID", 0)
            .attr("factionName", "")
            .closeEmpty();
    }
    x.end(4, "rowset");
    return ctx.page(x);
}

PageResult AccountStatusPage(const Context& ctx, const ApiKey& key)
{
    const Account& a = ctx.world.accounts[key.account];
    Xml x;
    x.element(4, "paidUntil", FormatEveTime(a.paidUntil))
        .element(4, "createDate", FormatEveTime(a.createDate))
        .element(4, "logonCount", a.logonCount)
        .element(4, "logonMinutes", a.logonMinutes);
    // Training queues are not simulated, so this rowset is always empty.
    x.rowset(4, "multiCharacterTraining", "trainingEnd", "trainingEnd").closeEmpty();
    return ctx.page(x);
}

// Each tuple is (accountID, accountKey, balance), written as one row each in the given order.
PageResult BalancePage(const Context& ctx, const std::vector<std::tuple<std::int64_t, int, std::int64_t>>& rows)
{
    Xml x;
    x.rowset(4, "accounts", "accountID", "accountID,accountKey,balance").closeOpen();
    for (const auto& [accountID, accountKey, balance] : rows)
        x.open(6, "row").attr("accountID", accountID).attr("accountKey", accountKey).attrRaw("balance", FormatMoney(balance)).closeEmpty();
    x.end(4, "rowset");
    return ctx.page(x);
}

PageResult CorporationSheetPage(const Context& ctx, const Corporation& corp)
{
    // An unknown station leaves stationName empty rather than failing the page.
    const StaticStation* station = FindStaticStation(corp.stationID);
    Xml x;
    x.element(4, "corporationID", corp.corporationID)
        .element(4, "corporationName", corp.name)
        .element(4, "ticker", corp.ticker)
        .element(4, "ceoID", corp.ceoID)
        .element(4, "ceoName", corp.ceoName)
        .element(4, "stationID", corp.stationID)
        .element(4, "stationName", station ? station->stationName : std::string_view())
        .element(4, "description", "Market traders of the simulated cluster.")
        .element(4, "url", "")
        .element(4, "allianceID", 0)
        .element(4, "factionID", 0)
        .element(4, "allianceName", "")
        .element(4, "taxRate", 10)
        .element(4, "memberCount", static_cast<std::int64_t>(corp.members.size()))
        .element(4, "memberLimit", 500)
        .element(4, "shares", 1000);
    // The divisions rowset uses generic names for keys 1000..1006, while walletDivisions uses
    // corp.divisionNames, index d for key 1000 + d.
    x.rowset(4, "divisions", "accountKey", "accountKey,description").closeOpen();
    for (int d = 0; d < 7; ++d)
        x.open(6, "row").attr("accountKey", 1000 + d).attr("description", "Division " + std::to_string(d + 1)).closeEmpty();
    x.end(4, "rowset");
    x.rowset(4, "walletDivisions", "accountKey", "accountKey,description").closeOpen();
    for (int d = 0; d < 7; ++d)
        x.open(6, "row").attr("accountKey", 1000 + d).attr("description", corp.divisionNames[d]).closeEmpty();
    x.end(4, "rowset");
    // Raw text must carry its own indentation and newline to line up with the element calls.
    x.raw("    <logo>\n");
    for (const char* name : {"graphicID", "shape1", "shape2", "shape3", "color1", "color2", "color3"})
        x.element(6, name, 0);
    x.raw("    </logo>\n");
    return ctx.page(x);
}

PageResult MemberTrackingPage(const Context& ctx, const Corporation& corp)
{
    const World& w = ctx.world;
    // Every member is placed at the first static station, so that table must not be empty.
    const StaticStation& base = StaticStations()[0];
    Xml x;
    x.rowset(4, "members", "characterID",
             "characterID,name,startDateTime,baseID,base,title,logonDateTime,logoffDateTime,locationID,location,"
             "shipTypeID,shipType,roles,grantableRoles")
        .closeOpen();
    for (std::size_t m = 0; m < corp.members.size(); ++m) {
        const Party& p = w.parties[corp.members[m]];
        // Logon times are spread by member position: m*7919 modulo one day, plus an hour, before
        // the world's now. Member 0 logged on 3600 s ago, member 1 11519 s ago; each logoff is 30
        // minutes after logon.
        const std::int64_t logon = w.now - static_cast<std::int64_t>((m * 7919) % 86400) - 3600;
        // corp.memberSince is read at the same index as corp.members, so the two must be the same
        // length.
        x.open(6, "row")
            .attr("characterID", p.id)
            .attr("name", p.name)
            .attrRaw("startDateTime", FormatEveTime(corp.memberSince[m]))
            .attr("baseID", 0)
            .attr("base", "")
            .attr("title", m == 0 ? "CEO" : "")
            .attrRaw("logonDateTime", FormatEveTime(logon))
            .attrRaw("logoffDateTime", FormatEveTime(logon + 1800))
            .attr("locationID", base.stationID)
            .attr("location", base.stationName)
            .attr("shipTypeID", -1)
            .attr("shipType", "Unknown Type")
            .attr("roles", 0)
            .attr("grantableRoles", 0)
            .closeEmpty();
    }
    x.end(4, "rowset");
    return ctx.page(x);
}

PageResult RefTypesPage(const Context& ctx)
{
    Xml x;
    x.rowset(4, "refTypes", "refTypeID", "refTypeID,refTypeName").closeOpen();
    for (const auto& r : StaticRefTypes())
        x.open(6, "row").attr("refTypeID", r.refTypeID).attr("refTypeName", r.refTypeName).closeEmpty();
    x.end(4, "rowset");
    return ctx.page(x);
}

PageResult OutpostsPage(const Context& ctx)
{
    Xml x;
    x.rowset(4, "outposts", "stationID",
             "stationID,stationName,stationTypeID,solarSystemID,corporationID,corporationName,x,y,z")
        .closeOpen();
    for (const auto& o : StaticOutposts()) {
        // Positions are not used by the program; stable made-up values keep the row complete.
        const std::int64_t seed = o.stationID;
        // E.g. a stationID of 1000 gives x = 3 * 3958837760, since 1000 mod 997 is 3.
        x.open(6, "row")
            .attr("stationID", o.stationID)
            .attr("stationName", o.stationName)
            .attr("stationTypeID", o.stationTypeID)
            .attr("solarSystemID", o.solarSystemID)
            .attr("corporationID", o.corporationID)
            .attr("corporationName", o.corporationName)
            .attr("x", (seed % 997) * 3958837760LL)
            .attr("y", -(seed % 89) * 204963840LL)
            .attr("z", (seed % 613) * -10220052480LL)
            .closeEmpty();
    }
    x.end(4, "rowset");
    return ctx.page(x);
}

PageResult ServerStatusPage(const Context& ctx)
{
    // The seed changes only every 180 seconds, the ServerStatus cache time, so the player count
    // stays the same within one cache window and differs between world seeds.
    Random rng(ctx.world.options.seed ^ static_cast<std::uint64_t>(ctx.request.now / 180));
    Xml x;
    x.element(4, "serverOpen", "True").element(4, "onlinePlayers", rng.between(18000, 42000));
    return ctx.page(x);
}

// --- price services ---------------------------------------------------------------------------

std::uint64_t PriceSeed(const World& w, std::int64_t typeID, const std::string& extra)
{
    // A polynomial hash of world seed, type id and extra text, wrapping in unsigned arithmetic;
    // equal inputs give the same seed and so the same numbers.
    std::uint64_t h = w.options.seed * 1000003ULL + static_cast<std::uint64_t>(typeID);
    for (char c : extra)
        h = h * 131 + static_cast<unsigned char>(c);
    return h;
}

struct Stat
{
    std::int64_t volume = 0, avg = 0, max = 0, min = 0, stddev = 0, median = 0, percentile = 0;
};

// A zero or negative base gives an all-zero Stat. Draws happen in a fixed order (median, min, max,
// stddev, percentile, volume), so reordering them changes every later value.
Stat MakeStat(Random& rng, std::int64_t base, double level)
{
    Stat s;
    if (base <= 0)
        return s;
    // Every price is at least 1; with base 1000 and level 0.95, avg is 950.
    const auto at = [&](double f) { return std::max<std::int64_t>(1, static_cast<std::int64_t>(base * f)); };
    s.avg = at(level);
    s.median = at(level * (0.97 + 0.06 * rng.real()));
    s.min = at(level * (0.4 + 0.4 * rng.real()));
    s.max = at(level * (1.3 + 2.0 * rng.real()));
    s.stddev = at(level * (0.05 + 0.2 * rng.real()));
    s.percentile = at(level * (0.92 + 0.1 * rng.real()));
    // Volume falls as the price rises: base 1000 gives 1e6 times (1 + 50 * real), plus 1.
    s.volume = static_cast<std::int64_t>(1e9 / static_cast<double>(base) * (1 + 50 * rng.real())) + 1;
    return s;
}

void StatSection(Xml& x, const char* name, const Stat& s)
{
    // Raw tags are indented six spaces and their elements eight, inside each type element at four.
    x.raw("      <").raw(name).raw(">\n");
    x.element(8, "volume", s.volume);
    x.element(8, "avg", FormatMoney(s.avg));
    x.element(8, "max", FormatMoney(s.max));
    x.element(8, "min", FormatMoney(s.min));
    x.element(8, "stddev", FormatMoney(s.stddev));
    x.element(8, "median", FormatMoney(s.median));
    x.element(8, "percentile", FormatMoney(s.percentile));
    x.raw("      </").raw(name).raw(">\n");
}

PageResult MarketStatPage(const World& w, const PageRequest& request)
{
    std::string extra;
    // The listed query parameters go into the seed, so the same type asked with other hours or
    // region limits gets other but repeatable numbers.
    for (const char* name : {"hours", "regionlimit", "minQ", "usesystem"}) {
        auto range = request.params.equal_range(name);
        for (auto it = range.first; it != range.second; ++it)
            extra += std::string(name) + "=" + it->second + "&";
    }
    Xml x;
    x.raw("<?xml version='1.0' encoding='utf-8'?>\n<evec_api method=\"marketstat_xml\" version=\"2.0\">\n  <marketstat>\n");
    auto range = request.params.equal_range("typeid");
    for (auto it = range.first; it != range.second; ++it) {
        auto typeID = ParseInt(it->second);
        // One non-integer typeid fails the whole page with a plain-text 400, even when earlier
        // types were already written.
        if (!typeID) {
            PageResult bad;
            bad.status = 400;
            bad.contentType = "text/plain";
            bad.body = "typeid must be an integer";
            return bad;
        }
        const StaticType* type = FindStaticType(static_cast<int>(*typeID));
        Random rng(PriceSeed(w, *typeID, extra));
        // An unknown type gets base 0 and so all-zero sections, while still being listed.
        const std::int64_t base = type ? type->basePrice : 0;
        // buy, sell and all draw from one generator in this order; all.volume is then replaced by
        // the sum of the two sides.
        const Stat buy = MakeStat(rng, base, 0.95);
        const Stat sell = MakeStat(rng, base, 1.05);
        Stat all = MakeStat(rng, base, 1.0);
        all.volume = buy.volume + sell.volume;
        x.open(4, "type").attr("id", *typeID).closeOpen();
        StatSection(x, "buy", buy);
        StatSection(x, "sell", sell);
        StatSection(x, "all", all);
        x.end(4, "type");
    }
    x.raw("  </marketstat>\n</evec_api>\n");
    // The price pages write their own XML head and root instead of using ApiEnvelope.
    return Ok(std::move(x.str()));
}

std::vector<std::int64_t> SplitIds(const std::string& text)
{
    std::vector<std::int64_t> ids;
    std::stringstream in(text);
    std::string part;
    // Comma-separated ids; parts that are not integers are dropped silently, so "34,abc,35" gives
    // 34 and 35.
    while (std::getline(in, part, ','))
        if (auto v = ParseInt(part))
            ids.push_back(*v);
    return ids;
}

PageResult ItemOrdersPage(const World& w, const PageRequest& request)
{
    std::vector<std::int64_t> typeIDs;
    auto range = request.params.equal_range("type_ids");
    for (auto it = range.first; it != range.second; ++it)
        for (auto id : SplitIds(it->second))
            typeIDs.push_back(id);
    Xml x;
    x.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<emd version=\"2\">\n");
    x.element(2, "currentTime", FormatEveTime(request.now));
    x.raw("  <result>\n");
    x.rowset(4, "orders", "orderID",
             "buysell,typeID,orderID,stationID,solarSystemID,regionID,price,volEntered,volRemaining,minVolume,range,"
             "issued,expires,created")
        .closeOpen();
    const auto stations = StaticStations();
    for (auto typeID : typeIDs) {
        const StaticType* type = FindStaticType(static_cast<int>(typeID));
        // Types without static data or a positive base price are skipped; a repeated id gives the
        // same rows again, as its seeds depend only on the type.
        if (!type || type->basePrice <= 0)
            continue;
        Random rng(PriceSeed(w, typeID, "emd"));
        // Count, station, price, volumes and issue time all come from one seeded generator, so
        // their draw order fixes the output.
        const int count = static_cast<int>(rng.between(4, 12));
        for (int i = 0; i < count; ++i) {
            // Orders alternate, even positions buys and odd ones sells; buys start from 0.9 of the
            // base price before the 0.95 + 0.15 * real factor.
            const bool buy = i % 2 == 0;
            const StaticStation& st = stations[rng.below(stations.size())];
            const std::int64_t price =
                std::max<std::int64_t>(1, static_cast<std::int64_t>(type->basePrice * (buy ? 0.9 : 1.0) *
                                                                    (0.95 + 0.15 * rng.real())));
            const int entered = static_cast<int>(rng.between(1, 5000));
            const std::int64_t issued = request.now - rng.between(3600, 20 * 86400);
            // orderIDs come from a separate seed and step by 7919 per order, kept below 100000000
            // above 4000000000, so they repeat between calls; buys get range 0, sells 32767, and
            // each order expires 90 days and was created 60 s after issue.
            x.open(6, "row")
                .attrRaw("buysell", buy ? "b" : "s")
                .attr("typeID", typeID)
                .attr("orderID", static_cast<std::int64_t>(4000000000LL + (PriceSeed(w, typeID, "o") + i * 7919) % 100000000))
                .attr("stationID", st.stationID)
                .attr("solarSystemID", st.solarSystemID)
                .attr("regionID", st.regionID)
                .attrRaw("price", FormatMoney(price))
                .attr("volEntered", entered)
                .attr("volRemaining", rng.between(1, entered))
                .attr("minVolume", 1)
                .attr("range", buy ? 0 : 32767)
                .attrRaw("issued", FormatEveTime(issued))
                .attrRaw("expires", FormatEveTime(issued + 90 * 86400))
                .attrRaw("created", FormatEveTime(issued + 60))
                .closeEmpty();
        }
    }
    x.end(4, "rowset");
    x.raw("  </result>\n</emd>\n");
    return Ok(std::move(x.str()));
}

PageResult FactionPricesPage(const World& w, const PageRequest& request)
{
    Xml x;
    // typID is the attribute name as written in both the key and the column list.
    x.rowset(4, "factionPrices", "typID", "typID,typeName").closeOpen();
    std::vector<std::int64_t> wanted;
    auto range = request.params.equal_range("typeid");
    for (auto it = range.first; it != range.second; ++it)
        for (auto id : SplitIds(it->second))
            wanted.push_back(id);
    for (const auto& t : StaticTypes()) {
        // With no typeid given, every static type with a positive base price is listed.
        if (t.basePrice <= 0 || (!wanted.empty() && std::find(wanted.begin(), wanted.end(), t.typeID) == wanted.end()))
            continue;
        Random rng(PriceSeed(w, t.typeID, "faction"));
        x.open(6, "row").attr("typID", t.typeID).attr("typeName", t.typeName).closeOpen();
        x.element(8, "avg", FormatMoney(t.basePrice));
        // Percentages use integer division: basePrice 1000 with a draw of 5 gives hi 1000 * 115 /
        // 100 = 1150.
        x.element(8, "hi", FormatMoney(t.basePrice * (110 + static_cast<std::int64_t>(rng.below(40))) / 100));
        x.element(8, "median", FormatMoney(t.basePrice * (95 + static_cast<std::int64_t>(rng.below(10))) / 100));
        x.element(8, "lo", FormatMoney(t.basePrice * (60 + static_cast<std::int64_t>(rng.below(30))) / 100));
        x.end(6, "row");
    }
    x.end(4, "rowset");
    // Wrapped with a fixed one-hour cache time rather than CacheTimeFor.
    return Ok(ApiEnvelope(x.str(), request.now, request.now + 3600));
}

} // namespace

// Escapes &, <, > and "; apostrophes pass through, and every attribute here is written in double
// quotes.
std::string XmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string ApiEnvelope(const std::string& resultBody, std::int64_t now, std::int64_t cachedUntil)
{
    std::string out;
    // 256 covers the fixed head and tail text around the result body.
    out.reserve(resultBody.size() + 256);
    out += "<?xml version='1.0' encoding='UTF-8'?>\n<eveapi version=\"2\">\n  <currentTime>";
    out += FormatEveTime(now);
    out += "</currentTime>\n  <result>\n";
    out += resultBody;
    out += "  </result>\n  <cachedUntil>";
    out += FormatEveTime(cachedUntil);
    out += "</cachedUntil>\n</eveapi>";
    return out;
}

// Any code not listed gets "Unknown error.".
std::string ApiErrorText(int code)
{
    switch (code) {
    case 105: return "Invalid characterID.";
    case 106: return "Must provide userID or keyID parameter for authentication.";
    case 108: return "Invalid accountKey provided.";
    case 111: return "Invalid integer value provided.";
    case 115: return "Assets already downloaded: retry after the cache time.";
    case 117: return "Market orders already downloaded: retry after the cache time.";
    case 201: return "Character does not belong to account.";
    case 203: return "Authentication failure.";
    case 221: return "Illegal page request! Please verify the access granted by the key you are using!";
    case 222: return "Key has expired. Contact key owner for access renewal.";
    case 520: return "Unexpected failure accessing database.";
    case 901: return "Web site database temporarily disabled.";
    case 902: return "EVE backend database temporarily disabled.";
    case 904: return "Your IP address has been temporarily blocked because it is causing too many errors.";
    default: return "Unknown error.";
    }
}

PageResult RenderApiError(int code, std::int64_t now, int httpStatus)
{
    PageResult r;
    r.status = httpStatus;
    r.apiErrorCode = code;
    // Error pages are cached for one hour after now, whatever page failed, and keep the code in
    // apiErrorCode for the caller.
    r.body = "<?xml version='1.0' encoding='UTF-8'?>\n<eveapi version=\"2\">\n  <currentTime>" + FormatEveTime(now) +
             "</currentTime>\n  <error code=\"" + std::to_string(code) + "\">" + XmlEscape(ApiErrorText(code)) +
             "</error>\n  <cachedUntil>" + FormatEveTime(now + 3600) + "</cachedUntil>\n</eveapi>";
    return r;
}

PageResult RenderPage(const World& world, const PageRequest& request)
{
    const Context ctx{world, request};
    const std::string& path = request.path;

    // Price, reference and status pages need no key and are answered before the kApiPages check.
    if (path == kMarketStatPath)
        return MarketStatPage(world, request);
    if (path == kItemOrdersPath)
        return ItemOrdersPage(world, request);
    if (path == kFactionPricesPath)
        return FactionPricesPage(world, request);
    if (path == "/eve/RefTypes.xml.aspx")
        return RefTypesPage(ctx);
    if (path == "/eve/ConquerableStationList.xml.aspx")
        return OutpostsPage(ctx);
    if (path == "/server/ServerStatus.xml.aspx")
        return ServerStatusPage(ctx);

    // Only paths listed in kApiPages reach the key checks; any other gets a 404 HTML page with
    // found cleared.
    if (std::find_if(std::begin(kApiPages), std::end(kApiPages), [&](const char* p) { return path == p; }) ==
        std::end(kApiPages)) {
        PageResult missing;
        missing.status = 404;
        missing.found = false;
        missing.contentType = "text/html; charset=utf-8";
        missing.body = "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>";
        return missing;
    }

    const ApiKey* key = Authenticate(ctx);
    // An absent or non-matching key gives error 203 with HTTP 403.
    if (!key)
        return ctx.error(203, 403);

    const bool corpPage = path.rfind("/corp/", 0) == 0;
    // Corporation keys may open only /corp/ pages and character keys only the others, while
    // /account/ pages accept both kinds; e.g. a corporation key on /char/AssetList.xml.aspx gets
    // 221.
    if (corpPage != key->corporation && path.rfind("/account/", 0) != 0)
        return ctx.error(221, 403);

    if (path == "/account/Characters.xml.aspx")
        return CharactersPage(ctx, *key);
    if (path == "/account/AccountStatus.xml.aspx")
        return AccountStatusPage(ctx, *key);

    if (!corpPage) {
        auto who = CharacterFor(ctx, *key);
        // 201 (another account's character) answers HTTP 403, 105 answers 400.
        if (who.index() == 1)
            return ctx.error(std::get<1>(who), std::get<1>(who) == 201 ? 403 : 400);
        const int c = std::get<0>(who);
        const Character& ch = world.characters[c];
        // A character has one wallet, shown with account key 1000.
        if (path == "/char/AccountBalance.xml.aspx")
            return BalancePage(ctx, {{ch.accountID, 1000, world.characterWallet(c).balance}});
        if (path == "/char/MarketOrders.xml.aspx")
            return OrdersPage(ctx, world.characterOrders[c]);
        if (path == "/char/AssetList.xml.aspx")
            return AssetsPage(ctx, world.characterAssets[c]);
        // Paging is parsed only for the wallet pages, so a bad rowCount does not fail balance,
        // orders or assets.
        auto paging = PagingFor(ctx);
        if (paging.index() == 1)
            return ctx.error(std::get<1>(paging), 400);
        if (path == "/char/WalletTransactions.xml.aspx")
            return TransactionsPage(ctx, world.characterWallet(c), std::get<0>(paging), false);
        // The remaining listed character page is rendered as the journal.
        return JournalPage(ctx, world.characterWallet(c), std::get<0>(paging), false);
    }

    // The corporation is the one of the key's character; no request parameter selects it.
    const int corpIndex = world.characters[key->character].corporation;
    const Corporation& corp = world.corporations[corpIndex];
    if (path == "/corp/AccountBalance.xml.aspx") {
        std::vector<std::tuple<std::int64_t, int, std::int64_t>> rows;
        // Seven rows, one per division, pairing corp.accountIDs[d] with key 1000 + d.
        for (int d = 0; d < 7; ++d)
            rows.emplace_back(corp.accountIDs[d], 1000 + d, world.corporationWallet(corpIndex, 1000 + d).balance);
        return BalancePage(ctx, rows);
    }
    if (path == "/corp/CorporationSheet.xml.aspx")
        return CorporationSheetPage(ctx, corp);
    if (path == "/corp/MemberTracking.xml.aspx")
        return MemberTrackingPage(ctx, corp);
    if (path == "/corp/MarketOrders.xml.aspx")
        return OrdersPage(ctx, world.corporationOrders[corpIndex]);
    if (path == "/corp/AssetList.xml.aspx")
        return AssetsPage(ctx, world.corporationAssets[corpIndex]);
    // accountKey is checked before paging, so a request with both wrong reports 108.
    auto accountKey = AccountKeyFor(ctx);
    if (accountKey.index() == 1)
        return ctx.error(std::get<1>(accountKey), 400);
    auto paging = PagingFor(ctx);
    if (paging.index() == 1)
        return ctx.error(std::get<1>(paging), 400);
    const Wallet& wallet = world.corporationWallet(corpIndex, std::get<0>(accountKey));
    if (path == "/corp/WalletTransactions.xml.aspx")
        return TransactionsPage(ctx, wallet, std::get<0>(paging), true);
    return JournalPage(ctx, wallet, std::get<0>(paging), true);
}

} // namespace tv::sim
