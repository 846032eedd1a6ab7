// The corporation wallet routes (transactions and journal of each division) and the name
// look-up of ids, as the live service has them.
#include "Esi.h"

#include "StaticData.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace tv::sim {
namespace {

// The parts of a corporation wallet path: the corporation id, the division number as written in
// the path (its range is checked only in CorpWallet), and journal set for the journal route,
// cleared for transactions.
struct CorpRoute
{
    std::int64_t corporationID = 0;
    int division = 0;
    bool journal = false;
};

// /latest/corporations/<id>/wallets/<division>/{transactions,journal}/
std::optional<CorpRoute> ParseCorpRoute(const std::string& path)
{
    const std::string head = std::string(kEsiPrefix) + "corporations/";
    if (path.rfind(head, 0) != 0)
        return std::nullopt;
    std::vector<std::string_view> parts;
    std::string_view rest = std::string_view(path).substr(head.size());
    // Splits on '/', so "98000001/wallets/1/journal/" gives four parts: the trailing slash leaves
    // an empty rest and ends the loop, while a path without it ends on npos after pushing
    // "journal".
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        parts.push_back(rest.substr(0, slash));
        if (slash == std::string_view::npos)
            break;
        rest = rest.substr(slash + 1);
    }
    // Any other shape, such as an extra segment or a doubled slash that adds an empty part, is not
    // a wallet route and falls through to nullopt.
    if (parts.size() != 4 || parts[1] != "wallets" || (parts[3] != "transactions" && parts[3] != "journal"))
        return std::nullopt;
    const auto id = EsiNumber(parts[0]);
    const auto division = EsiNumber(parts[2]);
    if (!id || !division)
        return std::nullopt;
    return CorpRoute{*id, static_cast<int>(*division), parts[3] == "journal"};
}

EsiAnswer CorpWallet(const World& world, const Sso& sso, const EsiRequest& request, const CorpRoute& route)
{
    const std::string bearer = "Bearer ";
    // The token is checked before the corporation is looked up, so an unknown corporation asked
    // without a token gets 401, not 404.
    if (request.authorization.rfind(bearer, 0) != 0)
        return EsiError(401, "authorization not provided");
    std::string why;
    const auto who = sso.checkAccess(request.authorization.substr(bearer.size()), "esi-wallet.read_corporation_wallets.v1",
                                     request.now, why);
    if (!who)
        return EsiError(403, why);
    const auto corp = std::find_if(world.corporations.begin(), world.corporations.end(),
                                   [&](const Corporation& c) { return c.corporationID == route.corporationID; });
    if (corp == world.corporations.end())
        return EsiError(404, "Corporation not found");
    const Character* member = world.findCharacter(*who);
    // Membership compares the addresses of the corporation entries: the signed-in character's
    // corporation must be the very entry found for the route id.
    if (!member || &world.corporations[static_cast<std::size_t>(member->corporation)] != &*corp)
        return EsiError(403, "Character is not in the corporation");
    if (route.division < 1 || route.division > 7)
        return EsiError(400, "division must be 1 to 7");
    // ESI divisions 1..7 map onto the XML account keys 1000..1006; e.g. division 3 reads the
    // wallet of key 1002.
    const Wallet& wallet = world.corporationWallet(static_cast<int>(corp - world.corporations.begin()), 999 + route.division);

    return EsiWalletAnswer(world, wallet, route.journal, request);
}

// POST /latest/universe/names/ with a JSON array of ids: the name and category of each.
EsiAnswer Names(const World& world, const EsiRequest& request)
{
    if (request.method != "POST")
        return EsiError(405, "POST only");
    std::vector<std::int64_t> ids;
    const std::string& body = request.body;
    // Parsing is loose: whitespace and commas are both skipped as separators, so "[1,,2]" is read
    // as two ids; each id ends at whitespace, a comma or ']', and an id with nothing after it
    // means the array was never closed.
    std::size_t i = body.find_first_not_of(" \t\r\n");
    if (i == std::string::npos || body[i] != '[')
        return EsiError(400, "a JSON array of ids was expected");
    ++i;
    for (;;) {
        i = body.find_first_not_of(" \t\r\n,", i);
        if (i == std::string::npos)
            return EsiError(400, "a JSON array of ids was expected");
        if (body[i] == ']')
            break;
        const std::size_t end = body.find_first_of(" \t\r\n,]", i);
        const auto id = EsiNumber(std::string_view(body).substr(i, end == std::string::npos ? std::string::npos : end - i));
        if (!id || end == std::string::npos)
            return EsiError(400, "a JSON array of ids was expected");
        ids.push_back(*id);
        i = end;
    }
    if (ids.empty() || ids.size() > 1000)
        return EsiError(400, "1 to 1000 ids are allowed");

    struct Known
    {
        std::string_view name;
        const char* category;
    };
    // emplace keeps the first entry for an id, so parties win over corporations, corporations over
    // characters, and characters over static systems and stations when ids collide.
    std::unordered_map<std::int64_t, Known> known;
    // Parties with id 0 are left out; a party of typeID 2 is named a corporation, any other a
    // character.
    for (const Party& p : world.parties)
        if (p.id != 0)
            known.emplace(p.id, Known{p.name, p.typeID == 2 ? "corporation" : "character"});
    for (const Corporation& c : world.corporations)
        known.emplace(c.corporationID, Known{c.name, "corporation"});
    for (const Character& c : world.characters)
        known.emplace(c.characterID, Known{c.name, "character"});
    for (const StaticSolarSystem& s : StaticSolarSystems())
        known.emplace(s.solarSystemID, Known{s.solarSystemName, "solar_system"});
    for (const StaticStation& s : StaticStations())
        known.emplace(s.stationID, Known{s.stationName, "station"});

    std::string out = "[";
    // Ids are answered sorted and once each, so [2,1,2] yields entries for 1 then 2.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (std::int64_t id : ids) {
        const auto it = known.find(id);
        // The live service refuses the whole request when one id is unknown.
        if (it == known.end())
            return EsiError(404, "Ensure all IDs are valid before resolving.");
        if (out.size() > 1)
            out += ',';
        out += "{\"category\":\"" + std::string(it->second.category) + "\",\"id\":" + std::to_string(id)
               + ",\"name\":" + EsiJsonText(it->second.name) + "}";
    }
    EsiAnswer a;
    a.body = out + "]";
    return a;
}

} // namespace

std::optional<EsiAnswer> RenderEsiWalletRoutes(const World& world, const Sso& sso, const EsiRequest& request)
{
    // The names route matches with or without the trailing slash; nullopt for every path that is
    // neither it nor a corporation wallet route lets the caller try other routes.
    const std::string names = std::string(kEsiPrefix) + "universe/names";
    if (request.path == names || request.path == names + "/")
        return Names(world, request);
    if (const auto route = ParseCorpRoute(request.path))
        return CorpWallet(world, sso, request, *route);
    return std::nullopt;
}

} // namespace tv::sim
