#pragma once
// The simulated EVE single sign-on: an authorisation endpoint that answers at once with a
// redirect to the program's loopback address, a token endpoint (authorisation code with PKCE,
// refresh token) and the published key set. Tokens are RS256 JWTs signed with a key made when
// the server starts, carrying the claims the live service puts in them.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tv::sim {

struct SsoAnswer
{
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
    std::string location; // redirect target, when status is 302
};

// Claims of a token minted for a test; empty texts take the regular values.
struct TokenClaims
{
    std::int64_t characterID = 0;
    std::string characterName;
    std::string issuer;
    std::string audience; // client id
    std::vector<std::string> scopes;
    std::int64_t expires = 0; // seconds since 1970
    bool foreignKey = false;  // signed with a key that the key set does not publish
};

class Sso final
{
public:
    explicit Sso(std::string issuer);
    ~Sso();
    Sso(const Sso&) = delete;
    Sso& operator=(const Sso&) = delete;

    const std::string& issuer() const { return m_issuer; }

    // GET authorise: checks the request and redirects to redirect_uri with code and state.
    SsoAnswer authorize(const std::multimap<std::string, std::string>& params, std::int64_t now);
    // POST token: grant_type authorization_code (with code_verifier) or refresh_token.
    SsoAnswer token(const std::multimap<std::string, std::string>& params, std::int64_t now);
    // GET key set.
    std::string jwks() const;

    // The character an access token names when it is valid now and carries the scope;
    // otherwise nothing, with the reason.
    std::optional<std::int64_t> checkAccess(const std::string& token, const std::string& scope, std::int64_t now,
                                            std::string& error) const;

    // Who signs in next (the world's first character until set), and under what name.
    void setCharacter(std::int64_t characterID, const std::string& name);
    // Access token lifetime in seconds (the live service: 1199).
    void setAccessLifetime(int seconds);
    // Every refresh token issued so far stops working (the user revoked the application).
    void revokeRefreshTokens();
    // A token with the given claims, for tests of the token checks.
    std::string mint(const TokenClaims& claims) const;

private:
    struct Grant
    {
        std::int64_t characterID = 0;
        std::string name;
        std::string clientID;
        std::string scopes;
        std::string challenge;
        std::string redirect;
    };
    std::string accessToken(const Grant& grant, std::int64_t now) const;
    std::string randomText();

    struct Keys;
    std::string m_issuer;
    std::unique_ptr<Keys> m_keys;
    mutable std::mutex m_mutex;
    std::map<std::string, Grant> m_codes;
    std::map<std::string, Grant> m_refresh;
    std::int64_t m_characterID = 0;
    std::string m_characterName;
    int m_accessLifetime = 1199;
    std::uint64_t m_counter = 0;
};

// Base64url without padding, as JWTs and PKCE use it.
std::string Base64Url(const std::string& bytes);
std::string Sha256(const std::string& bytes);

} // namespace tv::sim
