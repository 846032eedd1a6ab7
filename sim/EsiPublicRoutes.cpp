// The public ESI routes of the simulated world that need no sign-in: a character's public data
// (name, corporation) and a corporation's (name, ticker, CEO), as the live service's
// /characters/{id}/ and /corporations/{id}/ give them.
#include "Esi.h"

#include <charconv>

namespace tv::sim {
namespace {

// "/latest/<kind>/<id>/" (the slash at the end optional): the id, or -1 for another path.
std::int64_t IdOf(const std::string& path, const std::string& kind)
{
    const std::string head = std::string(kEsiPrefix) + kind + "/";
    if (path.rfind(head, 0) != 0)
        return -1;
    std::string_view rest = std::string_view(path).substr(head.size());
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    std::int64_t id = 0;
    auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), id);
    if (rest.empty() || ec != std::errc() || ptr != rest.data() + rest.size() || id <= 0)
        return -1;
    return id;
}

EsiAnswer Public(std::string body, const EsiRequest& request)
{
    EsiAnswer a;
    a.body = std::move(body);
    EsiCacheHeaders(a, request);
    return a;
}

} // namespace

std::optional<EsiAnswer> RenderEsiPublic(const World& world, const EsiRequest& request)
{
    if (const std::int64_t id = IdOf(request.path, "characters"); id > 0) {
        const Character* c = world.findCharacter(id);
        if (!c)
            return EsiError(404, "Character not found");
        const Corporation& corp = world.corporations[static_cast<std::size_t>(c->corporation)];
        return Public("{\"corporation_id\":" + std::to_string(corp.corporationID) + ",\"name\":" + EsiJsonText(c->name)
                          + ",\"security_status\":0.0}",
                      request);
    }
    if (const std::int64_t id = IdOf(request.path, "corporations"); id > 0) {
        for (const Corporation& corp : world.corporations) {
            if (corp.corporationID != id)
                continue;
            return Public("{\"ceo_id\":" + std::to_string(corp.ceoID) + ",\"home_station_id\":" + std::to_string(corp.stationID)
                              + ",\"member_count\":" + std::to_string(corp.members.size()) + ",\"name\":" + EsiJsonText(corp.name)
                              + ",\"ticker\":" + EsiJsonText(corp.ticker) + "}",
                          request);
        }
        return EsiError(404, "Corporation not found");
    }
    return std::nullopt;
}

} // namespace tv::sim
