#pragma once
// The simulated ESI routes: the character wallet transactions and journal of the same world
// the XML pages show, as JSON with the live service's paging, ETag, Expires and error-limit
// headers. Access needs a bearer token of the simulated single sign-on for that character.

#include "Pages.h"
#include "Sso.h"
#include "World.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tv::sim {

inline constexpr const char* kEsiPrefix = "/latest/";
inline constexpr const char* kSsoAuthorizePath = "/v2/oauth/authorize";
inline constexpr const char* kSsoTokenPath = "/v2/oauth/token";
inline constexpr const char* kSsoJwksPath = "/oauth/jwks";
inline constexpr int kEsiPageRows = 2500;
inline constexpr int kEsiCacheSeconds = 3600;

struct EsiRequest
{
    std::string path;
    Params params;
    std::string authorization; // the Authorization header
    std::string ifNoneMatch;
    std::int64_t now = 0;
};

struct EsiAnswer
{
    int status = 200;
    std::string body;
    std::string etag;
    std::int64_t expires = 0; // 0: no Expires header
    int pages = 0;            // X-Pages; 0: none
};

// The answer of an ESI route, or status 404 with found false.
EsiAnswer RenderEsi(const World& world, const Sso& sso, const EsiRequest& request);

// The public routes (character and corporation data, no sign-in needed); nothing for another path.
std::optional<EsiAnswer> RenderEsiPublic(const World& world, const EsiRequest& request);

// The ESI name of a journal reference type ("market_transaction"), empty when unknown here.
std::string EsiRefTypeName(int refTypeID);

// "Sun, 13 Dec 2026 09:00:00 GMT"
std::string HttpDate(std::int64_t secondsSinceEpoch);
// "2026-12-13T09:00:00Z"
std::string IsoTime(std::int64_t secondsSinceEpoch);

} // namespace tv::sim
