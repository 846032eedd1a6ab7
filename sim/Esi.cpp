/*
 * Serves the simulated ESI endpoints for character wallet transactions and journal, and holds
 * helpers shared by the other ESI route files. RenderEsi tries the public, owner and wallet route
 * handlers in turn, then parses a character wallet path and checks the bearer token with
 * Sso::checkAccess. The token's character must match the path's character. EsiWalletAnswer then
 * builds the JSON body with TransactionsBody or JournalBody, and EsiCacheHeaders sets the ETag,
 * the Expires time and a 304 status. Number parsing, JSON escaping, error bodies and time
 * formatting are exported to other files through the Esi* wrappers.
 */
#include "Esi.h"

#include "EsiOwnerRoutes.h"
#include "StaticData.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <optional>

namespace tv::sim {
namespace {

// The whole text must be decimal: "12a", "", and values outside int64 give nullopt. A leading '-'
// is accepted, so callers check the sign.
std::optional<std::int64_t> Number(std::string_view text)
{
    std::int64_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    return v;
}

std::string JsonText(std::string_view text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + '"';
}

std::string ErrorBody(const std::string& text) { return "{\"error\":" + JsonText(text) + "}"; }

EsiAnswer Error(int status, const std::string& text)
{
    EsiAnswer a;
    a.status = status;
    a.body = ErrorBody(text);
    return a;
}

// FNV-1a of the body: the same rows give the same tag.
std::string Tag(const std::string& body)
{
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : body) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // Sixteen hex digits plus the terminator fit in 19 bytes.
    char buf[19];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    // The quotes are part of the tag, and If-None-Match is compared against this exact string.
    return std::string("\"") + buf + "\"";
}

std::tm Utc(std::int64_t t)
{
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    // gmtime_r is the POSIX reentrant form, which fills a caller-owned tm.
    gmtime_r(&tt, &tm);
    return tm;
}

// ESI amounts: decimal numbers with up to two places.
std::string Amount(std::int64_t hundredths) { return FormatMoney(hundredths); }

struct Route
{
    std::int64_t characterID = 0;
    std::string what; // "transactions" or "journal"
};

std::optional<Route> ParseRoute(const std::string& path)
{
    // /latest/characters/<id>/wallet/<what>/
    const std::string head = std::string(kEsiPrefix) + "characters/";
    // rfind with position 0 only matches at the start, so this is a prefix test.
    if (path.rfind(head, 0) != 0)
        return std::nullopt;
    const std::size_t slash = path.find('/', head.size());
    if (slash == std::string::npos)
        return std::nullopt;
    // The id lies between the prefix and the next slash; "/latest/characters/abc/wallet/journal/"
    // gives nullopt and ends as a 404.
    auto id = Number(std::string_view(path).substr(head.size(), slash - head.size()));
    if (!id)
        return std::nullopt;
    std::string rest = path.substr(slash);
    // Both forms of each path, with and without the trailing slash, are accepted.
    if (rest == "/wallet/transactions/" || rest == "/wallet/transactions")
        return Route{*id, "transactions"};
    if (rest == "/wallet/journal/" || rest == "/wallet/journal")
        return Route{*id, "journal"};
    return std::nullopt;
}

} // namespace

// Requires wallet.transactions to be sorted by ascending transactionID, which the binary search
// below relies on.
std::string TransactionsBody(const World& w, const Wallet& wallet, std::int64_t fromID)
{
    // Up to one page of rows at and below from_id (all when absent), newest first.
    std::size_t end = wallet.transactions.size();
    // upper_bound finds the first id above fromID, so the row with fromID itself is included: ids
    // 10, 20, 30 with fromID 20 or 25 give end 2 and emit 20 and then 10.
    if (fromID > 0)
        end = static_cast<std::size_t>(std::upper_bound(wallet.transactions.begin(), wallet.transactions.end(), fromID,
                                                        [](std::int64_t id, const Transaction& t) { return id < t.transactionID; })
                                       - wallet.transactions.begin());
    // With 6000 rows and no from_id, end is 6000 and begin is 3500, so rows 5999 down to 3500 are
    // emitted.
    const std::size_t begin = end > static_cast<std::size_t>(kEsiPageRows) ? end - kEsiPageRows : 0;
    const auto types = StaticTypes();
    const auto stations = StaticStations();
    std::string out = "[";
    // Testing i-- > begin counts down from end-1 to begin without unsigned wrap-around when begin
    // is 0.
    for (std::size_t i = end; i-- > begin;) {
        const Transaction& t = wallet.transactions[i];
        // out is "[" until the first row is added, so every row but the first gets a comma before
        // it.
        if (out.size() > 1)
            out += ',';
        out += "{\"client_id\":" + std::to_string(w.parties[t.client].id) + ",\"date\":\"" + IsoTime(t.time)
               + "\",\"is_buy\":" + (t.buy ? "true" : "false") + ",\"is_personal\":" + (t.forCorporation ? "false" : "true")
               + ",\"journal_ref_id\":" + std::to_string(t.journalRefID) + ",\"location_id\":"
               + std::to_string(stations[t.station].stationID) + ",\"quantity\":" + std::to_string(t.quantity)
               + ",\"transaction_id\":" + std::to_string(t.transactionID) + ",\"type_id\":"
               + std::to_string(types[t.type].typeID) + ",\"unit_price\":" + Amount(t.price) + "}";
    }
    return out + "]";
}

std::string JournalBody(const World& w, const Wallet& wallet, int page, int& pages)
{
    const std::size_t n = wallet.journal.size();
    // At least one page, so an empty journal still answers page 1 with "[]".
    pages = std::max<int>(1, static_cast<int>((n + kEsiPageRows - 1) / kEsiPageRows));
    // Page 1 holds the newest entries.
    const std::size_t skip = static_cast<std::size_t>(page - 1) * kEsiPageRows;
    std::string out = "[";
    for (std::size_t k = skip; k < std::min(n, skip + kEsiPageRows); ++k) {
        const JournalEntry& e = wallet.journal[n - 1 - k];
        if (out.size() > 1)
            out += ',';
        const std::string type = EsiRefTypeName(e.refTypeID);
        out += "{\"amount\":" + Amount(e.amount) + ",\"balance\":" + Amount(e.balance) + ",\"date\":\"" + IsoTime(e.time)
               + "\",\"description\":" + JsonText(type) + ",\"id\":" + std::to_string(e.refID)
               + ",\"ref_type\":" + JsonText(type.empty() ? "unknown" : type);
        if (e.owner1)
            out += ",\"first_party_id\":" + std::to_string(w.parties[e.owner1].id);
        if (e.owner2)
            out += ",\"second_party_id\":" + std::to_string(w.parties[e.owner2].id);
        // The context depends on the type: market_transaction (2) takes argNumber, bounty_prizes
        // (85) a system id, corporation_account_withdrawal (37) a character id.
        if (e.argNumber >= 0 && e.refTypeID == 2)
            out += ",\"context_id\":" + std::to_string(e.argNumber) + ",\"context_id_type\":\"market_transaction_id\"";
        else if (e.argID > 0 && e.refTypeID == 85)
            out += ",\"context_id\":" + std::to_string(e.argID) + ",\"context_id_type\":\"system_id\"";
        else if (e.argID > 0 && e.refTypeID == 37)
            out += ",\"context_id\":" + std::to_string(e.argID) + ",\"context_id_type\":\"character_id\"";
        if (!w.texts[e.reason].empty())
            out += ",\"reason\":" + JsonText(w.texts[e.reason]);
        // A negative taxAmount omits both tax fields; the receiver is 0 when owner2 is 0.
        if (e.taxAmount >= 0)
            out += ",\"tax\":" + Amount(e.taxAmount) + ",\"tax_receiver_id\":" + std::to_string(e.owner2 ? w.parties[e.owner2].id : 0);
        out += "}";
    }
    return out + "]";
}

std::string EsiRefTypeName(int refTypeID)
{
    // The names the live service gives the types this world's journals use.
    switch (refTypeID) {
    case 1: return "player_trading";
    case 2: return "market_transaction";
    case 10: return "player_donation";
    case 37: return "corporation_account_withdrawal";
    case 42: return "market_escrow";
    case 46: return "brokers_fee";
    case 54: return "transaction_tax";
    case 85: return "bounty_prizes";
    default: return {};
    }
}

std::string HttpDate(std::int64_t t)
{
    const std::tm tm = Utc(t);
    char buf[40];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return buf;
}

std::string IsoTime(std::int64_t t)
{
    const std::tm tm = Utc(t);
    char buf[24];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// The ETag, Expires and the 304 of an answer with rows.
static EsiAnswer Finished(EsiAnswer a, const EsiRequest& request)
{
    EsiCacheHeaders(a, request);
    return a;
}

EsiAnswer RenderEsi(const World& world, const Sso& sso, const EsiRequest& request)
{
    // The order matters: public routes need no token, and the owner routes claim
    // /characters/<id>/wallet/ (the balance), so only transactions and journal paths reach
    // ParseRoute below.
    if (auto answer = RenderEsiPublic(world, request))
        return *answer;
    if (auto owned = RenderEsiOwnerRoute(world, sso, request))
        return owned->status == 200 ? Finished(std::move(*owned), request) : *owned;
    if (auto wallets = RenderEsiWalletRoutes(world, sso, request))
        return *wallets;
    const auto route = ParseRoute(request.path);
    if (!route) {
        EsiAnswer a = Error(404, "Not found");
        return a;
    }
    const std::string bearer = "Bearer ";
    // A missing header, or a scheme other than an exact "Bearer " prefix, gives 401.
    if (request.authorization.rfind(bearer, 0) != 0)
        return Error(401, "authorization not provided");
    std::string why;
    const auto who = sso.checkAccess(request.authorization.substr(bearer.size()), "esi-wallet.read_character_wallet.v1",
                                     request.now, why);
    if (!who)
        return Error(403, why);
    // A valid token for another character is still refused.
    if (*who != route->characterID)
        return Error(403, "token not valid for this character");
    const int index = world.characterIndex(route->characterID);
    if (index < 0)
        return Error(404, "Character not found");
    const Wallet& wallet = world.characterWallet(index);

    // ParseRoute yields only "transactions" or "journal", so any other value means the journal.
    return EsiWalletAnswer(world, wallet, route->what != "transactions", request);
}

EsiAnswer EsiWalletAnswer(const World& world, const Wallet& wallet, bool journal, const EsiRequest& request)
{
    EsiAnswer a;
    if (!journal) {
        std::int64_t fromID = 0;
        if (auto it = request.params.find("from_id"); it != request.params.end()) {
            auto v = Number(it->second);
            // 0 is accepted and means the same as no from_id.
            if (!v || *v < 0)
                return Error(400, "from_id must be a positive integer");
            fromID = *v;
        }
        a.body = TransactionsBody(world, wallet, fromID);
    } else {
        std::int64_t page = 1;
        if (auto it = request.params.find("page"); it != request.params.end()) {
            auto v = Number(it->second);
            if (!v || *v < 1)
                return Error(400, "page must be 1 or more");
            page = *v;
        }
        const std::size_t n = wallet.journal.size();
        // The page count is computed here so a page past the end is refused before rendering;
        // JournalBody's own count goes unused into counted.
        const int pages = std::max<int>(1, static_cast<int>((n + kEsiPageRows - 1) / kEsiPageRows));
        if (page > pages)
            return Error(404, "Requested page does not exist!");
        int counted = 0;
        a.body = JournalBody(world, wallet, static_cast<int>(page), counted);
        a.pages = pages;
    }
    EsiCacheHeaders(a, request);
    return a;
}

void EsiCacheHeaders(EsiAnswer& a, const EsiRequest& request)
{
    a.etag = Tag(a.body);
    // Rounds up to the next multiple of kEsiCacheSeconds: now 7300 gives 10800, and now 7200 also
    // gives 10800.
    a.expires = request.now + (kEsiCacheSeconds - request.now % kEsiCacheSeconds);
    // The 304 keeps the ETag and Expires but empties the body; an empty If-None-Match never
    // matches.
    if (!request.ifNoneMatch.empty() && request.ifNoneMatch == a.etag) {
        a.status = 304;
        a.body.clear();
    }
}

// These wrappers expose the anonymous-namespace helpers to the other route files.
EsiAnswer EsiError(int status, const std::string& text) { return Error(status, text); }

std::optional<std::int64_t> EsiNumber(std::string_view text) { return Number(text); }

std::string EsiJsonText(std::string_view text) { return JsonText(text); }

} // namespace tv::sim
