#pragma once
// The page renderers: turn a request (path and form parameters) into the answer the real EVE API
// or price service would give for the simulated world, including the key checks and error pages.

#include "World.h"

#include <cstdint>
#include <map>
#include <string>

namespace tv::sim {

using Params = std::multimap<std::string, std::string>;

struct PageRequest
{
    std::string method = "POST";
    std::string path;
    Params params;
    std::int64_t now = 0; // server time, seconds since 1970 (UTC)
    int cacheSeconds = -1; // -1: each page's own cache time
};

struct PageResult
{
    int status = 200;
    std::string contentType = "text/xml; charset=utf-8";
    std::string body;
    bool found = true; // false: no page at this path
    int apiErrorCode = 0;
};

// The page paths of the EVE API and the price services that RenderPage answers.
inline constexpr const char* kApiPages[] = {
    "/account/Characters.xml.aspx",        "/account/AccountStatus.xml.aspx",
    "/char/AccountBalance.xml.aspx",       "/corp/AccountBalance.xml.aspx",
    "/char/WalletJournal.xml.aspx",        "/corp/WalletJournal.xml.aspx",
    "/char/WalletTransactions.xml.aspx",   "/corp/WalletTransactions.xml.aspx",
    "/eve/RefTypes.xml.aspx",              "/corp/MemberTracking.xml.aspx",
    "/char/MarketOrders.xml.aspx",         "/corp/MarketOrders.xml.aspx",
    "/eve/ConquerableStationList.xml.aspx", "/corp/CorporationSheet.xml.aspx",
    "/char/AssetList.xml.aspx",            "/corp/AssetList.xml.aspx",
    "/server/ServerStatus.xml.aspx",
};
inline constexpr const char* kMarketStatPath = "/api/marketstat";
inline constexpr const char* kItemOrdersPath = "/api/item_orders2.xml";
inline constexpr const char* kFactionPricesPath = "/api/factionprices.xml.aspx";

inline constexpr int kMaxRowCount = 2560;

PageResult RenderPage(const World& world, const PageRequest& request);

// An EVE API error page with the text the live service used for the code.
PageResult RenderApiError(int code, std::int64_t now, int httpStatus);
std::string ApiErrorText(int code);

// The standard envelope around a result body (which is indented by four blanks).
std::string ApiEnvelope(const std::string& resultBody, std::int64_t now, std::int64_t cachedUntil);

std::string XmlEscape(std::string_view text);

} // namespace tv::sim
