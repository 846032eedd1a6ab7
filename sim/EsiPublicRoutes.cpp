// The public ESI routes of the simulated world that need no sign-in: a character's public data
// (name, corporation) and a corporation's (name, ticker, CEO), as the live service's
// /characters/{id}/ and /corporations/{id}/ give them.
#include "Esi.h"

#include <charconv>
#include <cstdio>

namespace tv::sim {
namespace {

std::string Quoted(std::string_view text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + '"';
}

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
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : body) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char tag[20];
    std::snprintf(tag, sizeof tag, "\"%016llx\"", static_cast<unsigned long long>(h));
    a.etag = tag;
    a.expires = request.now + (kEsiCacheSeconds - request.now % kEsiCacheSeconds);
    if (!request.ifNoneMatch.empty() && request.ifNoneMatch == a.etag)
        a.status = 304;
    else
        a.body = std::move(body);
    return a;
}

EsiAnswer NotFound(const char* text)
{
    EsiAnswer a;
    a.status = 404;
    a.body = std::string("{\"error\":") + Quoted(text) + "}";
    return a;
}

} // namespace

std::optional<EsiAnswer> RenderEsiPublic(const World& world, const EsiRequest& request)
{
    if (const std::int64_t id = IdOf(request.path, "characters"); id > 0) {
        const Character* c = world.findCharacter(id);
        if (!c)
            return NotFound("Character not found");
        const Corporation& corp = world.corporations[static_cast<std::size_t>(c->corporation)];
        return Public("{\"corporation_id\":" + std::to_string(corp.corporationID) + ",\"name\":" + Quoted(c->name)
                          + ",\"security_status\":0.0}",
                      request);
    }
    if (const std::int64_t id = IdOf(request.path, "corporations"); id > 0) {
        for (const Corporation& corp : world.corporations) {
            if (corp.corporationID != id)
                continue;
            return Public("{\"ceo_id\":" + std::to_string(corp.ceoID) + ",\"home_station_id\":" + std::to_string(corp.stationID)
                              + ",\"member_count\":" + std::to_string(corp.members.size()) + ",\"name\":" + Quoted(corp.name)
                              + ",\"ticker\":" + Quoted(corp.ticker) + "}",
                          request);
        }
        return NotFound("Corporation not found");
    }
    return std::nullopt;
}

} // namespace tv::sim
