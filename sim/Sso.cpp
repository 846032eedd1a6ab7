/*
 * Implements the simulated sign-on flow. authorize checks a PKCE request and stores a Grant, a
 * snapshot of the current character and the client's request, under a random one-time code. token
 * swaps that code, or a refresh token, for a signed access token and a fresh refresh token.
 * checkAccess later accepts a bearer token only if it is in the Keys issued table, not by checking
 * its signature. Keys holds the OpenSSL signing key, a lazily made impostor key and that table.
 * authorize, token and checkAccess take m_mutex before touching the code, refresh or issued
 * tables.
 */
#include "Sso.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <sstream>
#include <stdexcept>

namespace tv::sim {
namespace {

// Returns the value for name, or null when the name is absent; if a name repeats, multimap::find
// may return any one of its values.
const std::string* Param(const std::multimap<std::string, std::string>& params, const char* name)
{
    auto it = params.find(name);
    return it == params.end() ? nullptr : &it->second;
}

// Wraps text in JSON quotes and backslash-escapes quotes and backslashes. Bytes below 0x20 are
// dropped rather than escaped, so "a\nb" becomes "\"ab\"". The unsigned cast keeps UTF-8 bytes
// above 0x7F from counting as control bytes.
std::string JsonText(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20)
            continue;
        out += c;
    }
    return out + '"';
}

// Builds an OAuth-style error body with the given status; the answer keeps SsoAnswer's JSON
// content type.
SsoAnswer Error(int status, const std::string& code, const std::string& description)
{
    SsoAnswer a;
    a.status = status;
    a.body = "{\"error\":" + JsonText(code) + ",\"error_description\":" + JsonText(description) + "}";
    return a;
}

EVP_PKEY* NewKey()
{
    // Makes a 2048-bit RSA key and throws on failure, so an Sso is never built without a signing
    // key.
    EVP_PKEY* key = EVP_RSA_gen(2048);
    if (!key)
        throw std::runtime_error("RSA key generation failed");
    return key;
}

// Returns the big-endian bytes of one RSA parameter (the modulus or the exponent), or an empty
// string if the key lacks it.
std::string BigNum(EVP_PKEY* key, const char* name)
{
    BIGNUM* bn = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &bn) != 1)
        return {};
    std::string bytes(static_cast<std::size_t>(BN_num_bytes(bn)), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
    BN_free(bn);
    return bytes;
}

std::string Sign(EVP_PKEY* key, const std::string& data)
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::size_t size = 0;
    std::string sig;
    // Two-pass signing: the first call passes a null buffer to learn the maximum signature size.
    // The second call writes the signature and shrinks size to its real length. Any failure yields
    // an empty signature.
    if (EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1
        && EVP_DigestSign(ctx, nullptr, &size, reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1) {
        sig.resize(size);
        if (EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &size,
                           reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1)
            sig.resize(size);
        else
            sig.clear();
    }
    EVP_MD_CTX_free(ctx);
    return sig;
}

} // namespace

// Each 3 input bytes become 4 characters. For example, the 2 bytes "Ma" give v=0x4D6100 and the
// three characters "TWE", with no '=' padding.
std::string Base64Url(const std::string& bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // With one leftover byte, only 2 characters carry its 8 bits. With two leftover bytes, 3
    // characters carry their 16 bits.
    if (bytes.size() - i == 1) {
        const unsigned v = byte(i) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
    } else if (bytes.size() - i == 2) {
        const unsigned v = (byte(i) << 16) | (byte(i + 1) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
    }
    return out;
}

// Returns the raw 32-byte digest, not hex; Base64Url of it is what PKCE compares.
std::string Sha256(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<char*>(digest), size);
}

// Keeps the OpenSSL types out of the header and frees both keys on destruction. Because m_keys is
// a pointer, const methods such as mint and accessToken can still write the impostor key and the
// issued table.
struct Sso::Keys
{
    EVP_PKEY* key = nullptr;
    EVP_PKEY* foreign = nullptr; // the key of an impostor, for tests
    struct Access
    {
        std::int64_t characterID;
        std::int64_t expires;
        std::string scopes;
    };
    // Access token text mapped to its character, expiry and space-padded scopes; checkAccess only
    // trusts tokens found here.
    std::map<std::string, Access> issued;
    ~Keys()
    {
        EVP_PKEY_free(key);
        EVP_PKEY_free(foreign);
    }
};

Sso::Sso(std::string issuer) : m_issuer(std::move(issuer)), m_keys(std::make_unique<Keys>())
{
    m_keys->key = NewKey();
}

Sso::~Sso() = default;

std::string Sso::randomText()
{
    // Takes 24 random bytes plus the decimal counter, so two texts differ even if the random bytes
    // repeat. The result is 25 bytes for the first call, which encodes to 34 URL-safe characters.
    unsigned char bytes[24];
    RAND_bytes(bytes, sizeof bytes);
    return Base64Url(std::string(reinterpret_cast<char*>(bytes), sizeof bytes) + std::to_string(++m_counter));
}

void Sso::setCharacter(std::int64_t characterID, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    m_characterID = characterID;
    m_characterName = name;
}

void Sso::setAccessLifetime(int seconds)
{
    std::lock_guard lock(m_mutex);
    m_accessLifetime = seconds;
}

void Sso::revokeRefreshTokens()
{
    std::lock_guard lock(m_mutex);
    m_refresh.clear();
}

std::string Sso::jwks() const
{
    // Publishes the signing key's exponent and modulus under the same kid that mint puts in the
    // token header. The impostor key is never listed, so foreignKey tokens fail signature checks.
    return "{\"keys\":[{\"alg\":\"RS256\",\"e\":\"" + Base64Url(BigNum(m_keys->key, OSSL_PKEY_PARAM_RSA_E))
           + "\",\"kid\":\"JWT-Signature-Key\",\"kty\":\"RSA\",\"n\":\"" + Base64Url(BigNum(m_keys->key, OSSL_PKEY_PARAM_RSA_N))
           + "\",\"use\":\"sig\"}],\"SkipUnresolvedJsonWebKeys\":true}";
}

std::string Sso::mint(const TokenClaims& c) const
{
    std::ostringstream scp;
    scp << '[';
    for (std::size_t i = 0; i < c.scopes.size(); ++i)
        scp << (i ? "," : "") << JsonText(c.scopes[i]);
    scp << ']';
    const std::string header = "{\"alg\":\"RS256\",\"kid\":\"JWT-Signature-Key\",\"typ\":\"JWT\"}";
    // sub is "CHARACTER:EVE:<id>". The audience list holds the client id plus "EVE Online". iat is
    // always exp minus 1199, whatever lifetime was set. An empty issuer in the claims falls back
    // to m_issuer.
    const std::string payload = "{\"scp\":" + scp.str() + ",\"jti\":" + JsonText(std::to_string(c.expires) + "-" + std::to_string(c.characterID))
                                + ",\"kid\":\"JWT-Signature-Key\",\"sub\":\"CHARACTER:EVE:" + std::to_string(c.characterID)
                                + "\",\"azp\":" + JsonText(c.audience) + ",\"tenant\":\"tranquility\",\"tier\":\"live\",\"region\":\"world\""
                                + ",\"aud\":[" + JsonText(c.audience) + ",\"EVE Online\"],\"name\":" + JsonText(c.characterName)
                                + ",\"owner\":\"sim\",\"exp\":" + std::to_string(c.expires) + ",\"iat\":" + std::to_string(c.expires - 1199)
                                + ",\"iss\":" + JsonText(c.issuer.empty() ? m_issuer : c.issuer) + "}";
    const std::string signingInput = Base64Url(header) + "." + Base64Url(payload);
    EVP_PKEY* key = m_keys->key;
    // The impostor key is made on first use and reused for later foreignKey tokens.
    if (c.foreignKey) {
        if (!m_keys->foreign)
            m_keys->foreign = NewKey();
        key = m_keys->foreign;
    }
    return signingInput + "." + Base64Url(Sign(key, signingInput));
}

// Splits the grant's space-separated scopes into the scp array and sets exp to now plus the
// lifetime. It then records the token, so it is valid from the moment it is returned.
std::string Sso::accessToken(const Grant& g, std::int64_t now) const
{
    TokenClaims c;
    c.characterID = g.characterID;
    c.characterName = g.name;
    c.audience = g.clientID;
    std::istringstream in(g.scopes);
    for (std::string s; in >> s;)
        c.scopes.push_back(s);
    c.expires = now + m_accessLifetime;
    std::string token = mint(c);
    // Padding with spaces lets checkAccess match whole scope names only. For example, " a.read
    // b.write " contains " a.read " but not " a ".
    m_keys->issued[token] = {g.characterID, c.expires, " " + g.scopes + " "};
    return token;
}

SsoAnswer Sso::authorize(const std::multimap<std::string, std::string>& params, std::int64_t now)
{
    (void)now;
    const std::string* type = Param(params, "response_type");
    const std::string* redirect = Param(params, "redirect_uri");
    const std::string* client = Param(params, "client_id");
    const std::string* state = Param(params, "state");
    const std::string* challenge = Param(params, "code_challenge");
    const std::string* method = Param(params, "code_challenge_method");
    const std::string* scope = Param(params, "scope");
    if (!type || *type != "code" || !client || client->empty() || !state)
        return Error(400, "invalid_request", "response_type code, client_id and state are required");
    // The live service checks the address against the application's callback; here any
    // loopback address is the callback, so no other host can receive a code.
    if (!redirect || (redirect->rfind("http://127.0.0.1:", 0) != 0 && redirect->rfind("http://localhost:", 0) != 0))
        return Error(400, "invalid_request", "redirect_uri must be a loopback address");
    if (!challenge || challenge->empty() || !method || *method != "S256")
        return Error(400, "invalid_request", "a code_challenge with method S256 is required");
    std::lock_guard lock(m_mutex);
    Grant g{m_characterID, m_characterName, *client, scope ? *scope : std::string(), *challenge, *redirect};
    const std::string code = randomText();
    m_codes[code] = g;
    SsoAnswer a;
    a.status = 302;
    a.contentType = "text/html";
    a.location = *redirect + (redirect->find('?') == std::string::npos ? "?" : "&") + "code=" + code + "&state=" + *state;
    return a;
}

SsoAnswer Sso::token(const std::multimap<std::string, std::string>& params, std::int64_t now)
{
    const std::string* grantType = Param(params, "grant_type");
    const std::string* client = Param(params, "client_id");
    if (!grantType || !client)
        return Error(400, "invalid_request", "grant_type and client_id are required");
    std::lock_guard lock(m_mutex);
    Grant g;
    if (*grantType == "authorization_code") {
        const std::string* code = Param(params, "code");
        const std::string* verifier = Param(params, "code_verifier");
        auto it = code ? m_codes.find(*code) : m_codes.end();
        if (it == m_codes.end())
            return Error(400, "invalid_grant", "Authorization code not found");
        g = it->second;
        m_codes.erase(it); // a code is good for one exchange only
        // The code was already erased above, so a wrong client or verifier also burns it, and a
        // retry gets "not found".
        if (g.clientID != *client)
            return Error(400, "invalid_grant", "Authorization code was issued to another client");
        // S256 PKCE: the base64url SHA-256 of the verifier must equal the stored challenge
        // exactly.
        if (!verifier || Base64Url(Sha256(*verifier)) != g.challenge)
            return Error(400, "invalid_grant", "Code verifier does not match the challenge");
    } else if (*grantType == "refresh_token") {
        const std::string* refresh = Param(params, "refresh_token");
        auto it = refresh ? m_refresh.find(*refresh) : m_refresh.end();
        // A refresh token presented by a different client is refused but stays stored.
        if (it == m_refresh.end() || it->second.clientID != *client)
            return Error(400, "invalid_grant", "Invalid refresh token. Token missing/expired.");
        g = it->second;
        m_refresh.erase(it); // the live service rotates refresh tokens
    } else {
        return Error(400, "unsupported_grant_type", "Unsupported grant type");
    }
    // Both grant types end the same way: the grant gets a new refresh token, and a new access
    // token is minted for it at now.
    const std::string refresh = randomText();
    m_refresh[refresh] = g;
    SsoAnswer a;
    a.body = "{\"access_token\":" + JsonText(accessToken(g, now)) + ",\"expires_in\":" + std::to_string(m_accessLifetime)
             + ",\"token_type\":\"Bearer\",\"refresh_token\":" + JsonText(refresh) + "}";
    return a;
}

std::optional<std::int64_t> Sso::checkAccess(const std::string& token, const std::string& scope, std::int64_t now,
                                             std::string& error) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_keys->issued.find(token);
    if (it == m_keys->issued.end()) {
        error = "authentication failure";
        return std::nullopt;
    }
    // A token stays valid while now is below its expiry. One issued at 1000 with lifetime 1199
    // expires at 2199 and is refused at 2199. Revoking refresh tokens does not end access tokens
    // already issued.
    if (it->second.expires <= now) {
        error = "token is expired";
        return std::nullopt;
    }
    if (it->second.scopes.find(" " + scope + " ") == std::string::npos) {
        error = "token not valid for scope";
        return std::nullopt;
    }
    return it->second.characterID;
}

} // namespace tv::sim
