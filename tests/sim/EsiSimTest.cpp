// The simulated single sign-on and ESI wallet routes: the PKCE check, token rotation and
// revocation, the bearer checks, paging, ETag and the error limit.

#include "SimTestUtil.h"

#include "Esi.h"
#include "Sso.h"

#include <gtest/gtest.h>

namespace tv::sim::test {
namespace {

// Fixture for the tests below. Each test gets a freshly generated world, a simulator server whose
// clock is fixed, and an HTTP client on the server's loopback port. The helpers wrap the sign-in
// flow and bearer-authorised ESI calls.
class EsiSimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WorldOptions o = SmallWorld();
        // SmallWorld gives 700 transactions per character. The larger count here is what
        // JournalPagesETagAndErrorLimit checks with ASSERT_GT before it relies on page counts.
        o.transactionsPerCharacter = 1800; // more journal entries than one ESI page holds
        m_world = std::make_shared<World>(World::Generate(o));
        ServerOptions so;
        // Pinning the server clock to kAnchor makes the Expires header predictable, and the
        // journal test recomputes it from the same constant.
        so.fixedNow = kAnchor;
        m_server = std::make_unique<Server>(m_world, so);
        // An ASSERT in SetUp stops the test, so no test body runs against a server that failed to
        // start.
        ASSERT_TRUE(m_server->start());
        // The client is created only after start(), because port() is read here.
        m_client = std::make_unique<httplib::Client>("127.0.0.1", m_server->port());
    }

    // The code the authorise endpoint hands to the redirect address, for the challenge of verifier.
    std::string Authorize(const std::string& verifier, const std::string& state = "st4te")
    {
        // The S256 challenge is the base64url form of the verifier's SHA-256. At token exchange
        // the server must get the same value from the verifier.
        const std::string challenge = Base64Url(Sha256(verifier));
        auto res = m_client->Get("/v2/oauth/authorize?response_type=code&client_id=cid&redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2Fcb"
                                 "&scope=esi-wallet.read_character_wallet.v1&state=" + state + "&code_challenge=" + challenge
                                 + "&code_challenge_method=S256");
        EXPECT_TRUE(res);
        // On a failed request the code comes back empty, so the caller's token exchange goes ahead
        // with an empty code.
        if (!res)
            return {};
        EXPECT_EQ(res->status, 302);
        const std::string loc = res->get_header_value("Location");
        // rfind with position 0 only checks that Location starts with the decoded redirect_uri
        // followed by "?code=".
        EXPECT_EQ(loc.rfind("http://127.0.0.1:5/cb?code=", 0), 0u) << loc;
        EXPECT_NE(loc.find("&state=" + state), std::string::npos);
        const auto begin = loc.find("code=") + 5;
        return loc.substr(begin, loc.find('&', begin) - begin);
    }

    httplib::Result Token(const std::string& form)
    {
        return m_client->Post("/v2/oauth/token", form, "application/x-www-form-urlencoded");
    }

    // Reads a JSON string field by finding "name":" and taking the text up to the next quote, or
    // empty when absent. The +4 skips the two quotes around the name, the colon and the opening
    // quote of the value.
    static std::string Field(const std::string& json, const std::string& name)
    {
        const auto at = json.find("\"" + name + "\":\"");
        if (at == std::string::npos)
            return {};
        const auto begin = at + name.size() + 4;
        return json.substr(begin, json.find('"', begin) - begin);
    }

    // Runs the whole code flow with a fixed verifier. It stores the refresh token in *refresh when
    // given and returns the access token.
    std::string SignIn(std::string* refresh = nullptr)
    {
        const std::string code = Authorize("verifier-0123456789-0123456789-0123456789");
        auto res = Token("grant_type=authorization_code&client_id=cid&code=" + code
                         + "&code_verifier=verifier-0123456789-0123456789-0123456789");
        EXPECT_TRUE(res && res->status == 200);
        if (refresh)
            *refresh = Field(res->body, "refresh_token");
        return Field(res->body, "access_token");
    }

    // With an empty token the header is just "Bearer ", which the "no token" case expects to be
    // answered with 401.
    httplib::Result Esi(const std::string& path, const std::string& token, const std::string& etag = {})
    {
        httplib::Headers h{{"Authorization", "Bearer " + token}};
        // If-None-Match is sent only when an ETag is given, so ordinary calls get a full body.
        if (!etag.empty())
            h.emplace("If-None-Match", etag);
        return m_client->Get(path.c_str(), h);
    }

    // Builds the wallet route of the character at that index, e.g. WalletPath("journal") gives
    // /latest/characters/<characterID>/wallet/journal/.
    std::string WalletPath(const std::string& what, int character = 0) const
    {
        return "/latest/characters/" + std::to_string(m_world->characters[character].characterID) + "/wallet/" + what + "/";
    }

    std::shared_ptr<World> m_world;
    std::unique_ptr<Server> m_server;
    std::unique_ptr<httplib::Client> m_client;
};

TEST_F(EsiSimTest, CodeExchangeChecksTheVerifierAndCodesWorkOnce)
{
    const std::string verifier = "the-right-verifier-0123456789-0123456789";
    std::string code = Authorize(verifier);
    // A verifier whose hash differs from the challenge is refused with 400.
    auto wrong = Token("grant_type=authorization_code&client_id=cid&code=" + code + "&code_verifier=another-verifier");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 400);
    // The failed attempt used the code up.
    auto again = Token("grant_type=authorization_code&client_id=cid&code=" + code + "&code_verifier=" + verifier);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 400);

    // Each attempt needs a fresh code because the previous one is spent. Here the client_id
    // differs from the one used at authorise time.
    code = Authorize(verifier);
    auto otherClient = Token("grant_type=authorization_code&client_id=other&code=" + code + "&code_verifier=" + verifier);
    ASSERT_TRUE(otherClient);
    EXPECT_EQ(otherClient->status, 400);

    // Only a fresh code with the same client and the right verifier yields tokens.
    code = Authorize(verifier);
    auto ok = Token("grant_type=authorization_code&client_id=cid&code=" + code + "&code_verifier=" + verifier);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_FALSE(Field(ok->body, "access_token").empty());
    EXPECT_FALSE(Field(ok->body, "refresh_token").empty());

    // The record of requests carries neither the code nor the verifier.
    for (const auto& r : m_server->requestLog()) {
        EXPECT_EQ(r.params.find(code), std::string::npos);
        EXPECT_EQ(r.params.find(verifier), std::string::npos);
    }
}

TEST_F(EsiSimTest, AuthorizeRefusesOtherHostsAndPlainChallenges)
{
    for (const std::string query : {
             "response_type=code&client_id=cid&redirect_uri=http%3A%2F%2Fevil.example%2Fcb&state=s&code_challenge=x&code_challenge_method=S256",
             "response_type=code&client_id=cid&redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2Fcb&state=s&code_challenge=x&code_challenge_method=plain",
             "response_type=code&client_id=cid&redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2Fcb&code_challenge=x&code_challenge_method=S256",
         }) {
        auto res = m_client->Get(("/v2/oauth/authorize?" + query).c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << query;
        // No Location header means the refusal never sends the browser to the redirect address.
        EXPECT_FALSE(res->has_header("Location"));
    }
}

TEST_F(EsiSimTest, RefreshTokensRotateAndRevocationEndsThem)
{
    std::string refresh;
    SignIn(&refresh);
    // Exchanging the first refresh token returns a new one, kept in next.
    auto first = Token("grant_type=refresh_token&client_id=cid&refresh_token=" + refresh);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200);
    const std::string next = Field(first->body, "refresh_token");
    // After rotation the old refresh token is refused.
    auto reused = Token("grant_type=refresh_token&client_id=cid&refresh_token=" + refresh);
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->status, 400);
    // Revocation also ends the rotated token, and the body names invalid_grant.
    m_server->sso()->revokeRefreshTokens();
    auto revoked = Token("grant_type=refresh_token&client_id=cid&refresh_token=" + next);
    ASSERT_TRUE(revoked);
    EXPECT_EQ(revoked->status, 400);
    EXPECT_NE(revoked->body.find("invalid_grant"), std::string::npos);
}

TEST_F(EsiSimTest, WalletRoutesNeedTheCharactersOwnValidToken)
{
    const std::string token = SignIn();
    auto own = Esi(WalletPath("transactions"), token);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->status, 200);
    struct Case {
        const char* name;
        std::string path;
        std::string token;
        int status;
    };
    // Order matters: token was issued before this call and stays valid, while every token issued
    // afterwards is already expired when issued.
    m_server->sso()->setAccessLifetime(-10);
    const std::string expired = SignIn();
    // A valid token used for character 1 and an expired or unparseable token give 403; only a
    // missing token gives 401.
    const Case cases[] = {
        {"another character", WalletPath("transactions", 1), token, 403},
        {"no token", WalletPath("journal"), "", 401},
        {"expired", WalletPath("journal"), expired, 403},
        {"made up", WalletPath("journal"), "abc.def.ghi", 403},
    };
    for (const Case& c : cases) {
        auto res = Esi(c.path, c.token);
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, c.status) << c.name;
        // Each refusal, 401 included, still reports the error-limit header.
        EXPECT_TRUE(res->has_header("X-ESI-Error-Limit-Remain")) << c.name;
    }
}

TEST_F(EsiSimTest, JournalPagesETagAndErrorLimit)
{
    const std::string token = SignIn();
    const Wallet& wallet = m_world->characterWallet(0);
    // The paging checks need more than one page of journal entries.
    ASSERT_GT(wallet.journal.size(), std::size_t(kEsiPageRows));
    auto page1 = Esi(WalletPath("journal"), token);
    ASSERT_TRUE(page1);
    ASSERT_EQ(page1->status, 200);
    // X-Pages is the ceiling of entries over kEsiPageRows. With, say, 2500 entries and 1000 rows
    // per page, (2500 + 999) / 1000 = 3.
    const int pages = std::stoi(page1->get_header_value("X-Pages"));
    EXPECT_EQ(pages, int((wallet.journal.size() + kEsiPageRows - 1) / kEsiPageRows));
    // Page 1 holds journal.back() and the last page holds journal.front(), so the journal is
    // served newest first.
    EXPECT_NE(page1->body.find("\"id\":" + std::to_string(wallet.journal.back().refID)), std::string::npos);
    // Expires is the end of the current cache window: kAnchor rounded down to a multiple of
    // kEsiCacheSeconds, plus one window. With a time of 1000 and a 300-second window, that is 1000
    // - 100 + 300 = 1200.
    EXPECT_EQ(page1->get_header_value("Expires"), HttpDate(kAnchor - kAnchor % kEsiCacheSeconds + kEsiCacheSeconds));

    const std::string etag = page1->get_header_value("ETag");
    ASSERT_FALSE(etag.empty());
    // Resending page 1's ETag for the same page gives 304 with no body.
    auto same = Esi(WalletPath("journal"), token, etag);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->status, 304);
    EXPECT_TRUE(same->body.empty());
    // The same ETag sent for a different page still gets 200, because the ETag follows page
    // content.
    auto last = Esi(WalletPath("journal") + "?page=" + std::to_string(pages), token, etag);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->status, 200);
    EXPECT_NE(last->body.find("\"id\":" + std::to_string(wallet.journal.front().refID)), std::string::npos);

    // With a limit of 2, each 404 for the page past the end lowers the remaining count, to 1 and
    // then to 0.
    m_server->setEsiErrorLimit(2);
    for (int i = 0; i < 2; ++i) {
        auto bad = Esi(WalletPath("journal") + "?page=" + std::to_string(pages + 1), token);
        ASSERT_TRUE(bad);
        EXPECT_EQ(bad->status, 404);
        EXPECT_EQ(bad->get_header_value("X-ESI-Error-Limit-Remain"), std::to_string(1 - i));
    }
    // Once the count reaches 0, even a valid request is answered with 420.
    auto limited = Esi(WalletPath("journal"), token);
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->status, 420);
}

TEST_F(EsiSimTest, FaultsApplyToEsiRoutes)
{
    const std::string token = SignIn();
    const std::string path = WalletPath("transactions");
    FaultRule rule;
    rule.path = path;
    rule.kind = FaultKind::HttpStatus;
    rule.httpStatus = 503;
    // times = 1 makes the rule apply to a single request.
    rule.times = 1;
    m_server->addFault(rule);
    auto res = Esi(path, token);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);
    // The rule object is reused with another kind, adding a second one-shot rule. It cuts the JSON
    // body so it no longer ends with ']'.
    rule.kind = FaultKind::TruncatedXml;
    m_server->addFault(rule);
    res = Esi(path, token);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.back(), ']');
    // With both rules spent, the third call gets the whole array again.
    res = Esi(path, token);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body.back(), ']');
}

} // namespace
} // namespace tv::sim::test
