#pragma once
// The simulated ESI routes: the character wallet transactions and journal of the same world
// the XML pages show (the owner lists: EsiOwnerRoutes.h), as JSON with the live service's
// paging, ETag, Expires and error-limit headers. Access needs a bearer token of the simulated
// single sign-on for that character.

#include "Pages.h"
#include "Sso.h"
#include "World.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
    std::string method = "GET";
    std::string body; // of a POST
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

// The JSON of one page of a wallet's transactions at and below fromID (0: the newest), newest
// first, and of page `page` of its journal (pages receives the number of pages).
std::string TransactionsBody(const World& w, const Wallet& wallet, std::int64_t fromID);
std::string JournalBody(const World& w, const Wallet& wallet, int page, int& pages);

// The ETag and Expires of an answer, and 304 without a body when the request names its tag.
void EsiCacheHeaders(EsiAnswer& answer, const EsiRequest& request);
// An error answer {"error": text}.
EsiAnswer EsiError(int status, const std::string& text);
// The whole text as a decimal number; nullopt when it is not one.
std::optional<std::int64_t> EsiNumber(std::string_view text);
// The answer for a wallet's transactions (from_id walk) or journal (page parameter), with the
// cache headers; 400 for a bad parameter, 404 past the last page.
EsiAnswer EsiWalletAnswer(const World& world, const Wallet& wallet, bool journal, const EsiRequest& request);
// A JSON string literal of text.
std::string EsiJsonText(std::string_view text);

// The corporation wallet routes and the name look-up (sim/EsiWalletRoutes.cpp); nullopt for
// any other path.
std::optional<EsiAnswer> RenderEsiWalletRoutes(const World& world, const Sso& sso, const EsiRequest& request);
// The public routes (character and corporation data, no sign-in needed); nothing for another path.
std::optional<EsiAnswer> RenderEsiPublic(const World& world, const EsiRequest& request);

// The ESI name of a journal reference type ("market_transaction"), empty when unknown here.
std::string EsiRefTypeName(int refTypeID);

// "Sun, 13 Dec 2026 09:00:00 GMT"
std::string HttpDate(std::int64_t secondsSinceEpoch);
// "2026-12-13T09:00:00Z"
std::string IsoTime(std::int64_t secondsSinceEpoch);

} // namespace tv::sim
