#pragma once
// Small helpers for the simulator tests: a world and server on a free loopback port, HTTP calls,
// and XML reading.

#include "Server.h"
#include "World.h"

#include <httplib.h>
#include <pugixml.hpp>

#include <memory>
#include <string>

namespace tv::sim::test {

inline constexpr std::int64_t kAnchor = 1700000000; // 2023-11-14 22:13:20 UTC

inline WorldOptions SmallWorld()
{
    WorldOptions o;
    o.seed = 7;
    o.now = kAnchor;
    o.transactionsPerCharacter = 700;
    o.corpTransactionsPerCorporation = 400;
    return o;
}

struct Answer
{
    int status = -1; // -1: no answer (connection failed or dropped)
    std::string body;
};

inline Answer Post(const Server& server, const std::string& path, const std::string& form)
{
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(10, 0);
    auto res = client.Post(path.c_str(), form, "application/x-www-form-urlencoded");
    if (!res)
        return {};
    return {res->status, res->body};
}

inline Answer Get(const Server& server, const std::string& pathAndQuery)
{
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(10, 0);
    auto res = client.Get(pathAndQuery.c_str());
    if (!res)
        return {};
    return {res->status, res->body};
}

inline std::string KeyForm(const ApiKey& key) { return "keyID=" + std::to_string(key.keyID) + "&vCode=" + key.vCode; }

inline const ApiKey& CharacterKey(const World& w, int account = 0) { return w.keys[w.accounts[account].characterKey]; }
inline const ApiKey& CorporationKey(const World& w, int account = 0) { return w.keys[w.accounts[account].corporationKey]; }

// The eveapi/error code of a page, 0 when it has none or does not parse.
inline int ErrorCode(const std::string& xml)
{
    pugi::xml_document doc;
    if (!doc.load_string(xml.c_str()))
        return 0;
    return doc.select_node("/eveapi/error").node().attribute("code").as_int();
}

} // namespace tv::sim::test
