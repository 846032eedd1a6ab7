// Sign-in with the simulated EVE single sign-on: the loopback listener, the code exchange
// with PKCE, the checks of the access token, refresh and revocation.
#include "api/EsiAuth.h"
#include "api/EsiClient.h"
#include "api/EsiSession.h"

#include "Server.h"
#include "World.h"
#include "support/TestSupport.h"

#include <httplib.h>
#include <ctime>
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <thread>

namespace {

// A fixed epoch time shared by the world, the server clock and the session clocks, so every expiry
// is the same on each run.
constexpr std::int64_t kNow = 1700000000;

struct SsoEnv {
    std::shared_ptr<const tv::sim::World> world;
    std::unique_ptr<tv::sim::Server> server;
    tv::test::TempDir dir;
    std::unique_ptr<tv::api::cSsoClient> sso;
    std::unique_ptr<tv::api::cEsiTokenStore> store;
    // transactions is the number of wallet transactions generated for each character.
    explicit SsoEnv(int transactions = 600)
    {
        tv::sim::WorldOptions o;
        o.seed = 7;
        o.transactionsPerCharacter = transactions;
        o.now = kNow;
        world = std::make_shared<const tv::sim::World>(tv::sim::World::Generate(o));
        tv::sim::ServerOptions so;
        // The server clock stays at kNow until a test moves it with setFixedNow.
        so.fixedNow = kNow;
        server = std::make_unique<tv::sim::Server>(world, so);
        EXPECT_TRUE(server->start());
        sso = std::make_unique<tv::api::cSsoClient>(QString::fromStdString(server->baseUrl()), QStringLiteral("cid"));
        // The token files go to this environment's own temporary directory.
        store = std::make_unique<tv::api::cEsiTokenStore>(dir.path());
    }
    ~SsoEnv() { server->stop(); }
    qint64 character(int i = 0) const { return world->characters[size_t(i)].characterID; }
    static QDateTime at(std::int64_t t) { return QDateTime::fromSecsSinceEpoch(t, QTimeZone::utc()); }
    // Plays the browser: follows the authorise page's redirect to the listener.
    static void Browse(const QUrl& authorize, const std::string& forgedFirst = {})
    {
        httplib::Client sso("127.0.0.1", authorize.port());
        auto res = sso.Get((authorize.path() + "?" + authorize.query(QUrl::FullyEncoded)).toStdString().c_str());
        // Any answer other than a redirect ends the browse, and the listener then runs into its
        // timeout.
        if (!res || res->status != 302)
            return;
        const QUrl target(QString::fromStdString(res->get_header_value("Location")));
        httplib::Client listener("127.0.0.1", target.port());
        // A forged callback with a wrong state is sent first, so the listener has to ignore it and
        // keep waiting for the real answer.
        if (!forgedFirst.empty())
            listener.Get(forgedFirst.c_str());
        listener.Get((target.path() + "?" + target.query(QUrl::FullyEncoded)).toStdString().c_str());
    }
    tv::api::cTokenAnswer SignIn()
    {
        // Runs the whole sign-in: a PKCE pair and a random state, a loopback listener, the
        // authorise URL, the browser on another thread, and finally the code exchange with the
        // verifier.
        const tv::api::cPkcePair pkce = tv::api::MakePkcePair();
        const QByteArray state = tv::api::RandomState();
        tv::api::cLoopbackReceiver receiver;
        EXPECT_TRUE(receiver.Listen());
        const QUrl url = sso->AuthorizeUrl(receiver.RedirectUri(), state, pkce.challenge,
                                           {QStringLiteral("esi-wallet.read_character_wallet.v1")});
        // The browser needs its own thread, because Wait blocks this one until the answer comes or
        // the timeout ends.
        std::thread browser([url] { Browse(url, "/callback?code=forged&state=wrong"); });
        const auto got = receiver.Wait(state, 10000);
        browser.join();
        EXPECT_FALSE(got.code.isEmpty()) << got.error.toStdString();
        // The forged code must have been turned away by its wrong state.
        EXPECT_NE(got.code, QStringLiteral("forged"));
        return sso->ExchangeCode(got.code, pkce.verifier);
    }
};

// Verifiers are random and 43 characters long, the length of 32 bytes in unpadded base64url; the
// fixed pair checks Base64Url over a SHA-256 hash against a known S256 result.
TEST(EsiSignIn, PkcePairIsTheS256OfTheVerifier)
{
    const auto a = tv::api::MakePkcePair();
    const auto b = tv::api::MakePkcePair();
    EXPECT_EQ(a.verifier.size(), 43);
    EXPECT_NE(a.verifier, b.verifier);
    // RFC 7636 appendix B.
    EXPECT_EQ(tv::api::Base64Url(QCryptographicHash::hash("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk", QCryptographicHash::Sha256)),
              QByteArray("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

// A full sign-in is accepted by a session and stores the refresh token; a listener that nobody
// calls must return an error after its timeout.
TEST(EsiSignIn, LoopbackListenerTakesOnlyTheAnswerWithItsStateAndTimesOut)
{
    SsoEnv env;
    const tv::api::cTokenAnswer tokens = env.SignIn();
    ASSERT_TRUE(tokens.ok) << tokens.error.toStdString();
    // Created with 0 as the character; after Accept, CharacterID reports the character that signed
    // in.
    tv::api::cEsiSession session(*env.sso, *env.store, 0);
    // The session clock is pinned to the server's clock, so the new token is not seen as expired.
    session.Clock = [] { return SsoEnv::at(kNow); };
    QString error;
    ASSERT_TRUE(session.Accept(tokens, error)) << error.toStdString();
    EXPECT_EQ(session.CharacterID(), env.character());
    // The refresh token is in a file of its own that only the owner can read.
    QFile f(env.store->PathFor(env.character()));
    ASSERT_TRUE(f.exists());
    // The user bits depend on the user running the process, so they are masked out; what remains
    // must be exactly owner read and write, with no group, other or execute rights.
    EXPECT_EQ(f.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(env.store->Load(env.character()), tokens.refreshToken);

    tv::api::cLoopbackReceiver idle;
    ASSERT_TRUE(idle.Listen());
    // A 300 ms wait with no browser: the code is empty and an error text is set.
    const auto none = idle.Wait("s", 300);
    EXPECT_TRUE(none.code.isEmpty());
    EXPECT_FALSE(none.error.isEmpty());
}

// Mints tokens with chosen claims and checks that CheckAccessToken and cEsiSession::Accept accept
// or refuse each one the same way, and that a session stores a refresh token only when it accepts.
TEST(EsiSignIn, TokenHandling)
{
    SsoEnv env;
    auto* sim = env.server->sso();
    const std::string issuer = env.server->baseUrl();
    const QString wallet = QStringLiteral("esi-wallet.read_character_wallet.v1");
    struct Case {
        const char* name;
        tv::sim::TokenClaims claims;
        const char* reason; // part of the refusal, empty when the token is accepted
    };
    // Builds the claims for one case; foreign true is the case the check must refuse with a
    // signature error.
    const auto claims = [&](std::int64_t ch, std::string iss, std::string aud, std::int64_t exp, bool foreign) {
        tv::sim::TokenClaims c;
        c.characterID = ch;
        c.characterName = "Somebody";
        c.issuer = std::move(iss);
        c.audience = std::move(aud);
        c.scopes = {wallet.toStdString()};
        c.expires = exp;
        c.foreignKey = foreign;
        return c;
    };
    const Case cases[] = {
        {"valid", claims(env.character(), issuer, "cid", kNow + 1000, false), ""},
        {"issuer without scheme", claims(env.character(), issuer.substr(7), "cid", kNow + 1000, false), ""},
        {"another character", claims(env.character(1), issuer, "cid", kNow + 1000, false), "another character"},
        {"wrong issuer", claims(env.character(), "https://login.example.com", "cid", kNow + 1000, false), "another issuer"},
        {"bad signature", claims(env.character(), issuer, "cid", kNow + 1000, true), "signature"},
        {"other application", claims(env.character(), issuer, "other", kNow + 1000, false), "another application"},
        {"expired", claims(env.character(), issuer, "cid", kNow - 1, false), "expired"},
    };
    QString error;
    // The key set is fetched once from the simulator and used for every case.
    const QByteArray jwks = env.sso->KeySet(error);
    ASSERT_FALSE(jwks.isEmpty()) << error.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray token = QByteArray::fromStdString(sim->mint(c.claims));
        QString why;
        const auto got = tv::api::CheckAccessToken(token, jwks, env.sso->BaseURL(), QStringLiteral("cid"), env.character(),
                                                   SsoEnv::at(kNow), why);
        // An empty reason marks a token that must be accepted.
        EXPECT_EQ(got.has_value(), *c.reason == 0) << why.toStdString();
        if (*c.reason) {
            EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
        }
        // A session takes only what the check accepts, and stores nothing otherwise.
        tv::test::TempDir own;
        tv::api::cEsiTokenStore store(own.path());
        tv::api::cEsiSession session(*env.sso, store, env.character());
        session.Clock = [] { return SsoEnv::at(kNow); };
        tv::api::cTokenAnswer answer;
        answer.ok = true;
        answer.accessToken = token;
        answer.refreshToken = "refresh";
        EXPECT_EQ(session.Accept(answer, why), *c.reason == 0);
        EXPECT_EQ(store.Load(env.character()).isEmpty(), *c.reason != 0);
        // No refusal text may mention the refresh token.
        EXPECT_FALSE(why.contains(QLatin1String("refresh")));
    }
    // A token altered after signing fails the signature check.
    QByteArray token = QByteArray::fromStdString(sim->mint(cases[0].claims));
    // Replaces the character ID in the decoded payload and encodes it again, keeping the original
    // header and signature, so the signature no longer matches the payload.
    const QList<QByteArray> parts = token.split('.');
    QByteArray payload = QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding);
    payload.replace(QByteArray::number(env.character()), QByteArray::number(env.character(1)));
    token = parts[0] + '.' + tv::api::Base64Url(payload) + '.' + parts[2];
    EXPECT_FALSE(tv::api::CheckAccessToken(token, jwks, env.sso->BaseURL(), QStringLiteral("cid"), 0, SsoEnv::at(kNow), error));
}

// Checks that an expired access token is refreshed once, and that a failed refresh after
// revocation clears the stored token and stops all further requests.
TEST(EsiSignIn, ExpiredAccessIsRefreshedOnceAndARevokedSignInAsksForANewOne)
{
    SsoEnv env;
    const tv::api::cTokenAnswer tokens = env.SignIn();
    ASSERT_TRUE(tokens.ok) << tokens.error.toStdString();
    std::int64_t now = kNow;
    tv::api::cEsiSession session(*env.sso, *env.store, env.character());
    // now is captured by reference, so moving it also moves the session clock.
    session.Clock = [&now] { return SsoEnv::at(now); };
    QString error;
    ASSERT_TRUE(session.Accept(tokens, error)) << error.toStdString();
    const QByteArray first = session.AccessToken(error);
    EXPECT_EQ(first, tokens.accessToken);
    EXPECT_EQ(session.Refreshes(), 0);

    // Both clocks move 1300 s on together; the next call must refresh and return a different
    // token.
    now += 1300;
    env.server->setFixedNow(now);
    const QByteArray second = session.AccessToken(error);
    ASSERT_FALSE(second.isEmpty()) << error.toStdString();
    EXPECT_NE(second, first);
    // A second call while the new token is still valid reuses it, so the refresh count stays at 1.
    EXPECT_EQ(session.AccessToken(error), second);
    EXPECT_EQ(session.Refreshes(), 1);
    // The server rotated the refresh token; the stored one is the new one.
    EXPECT_NE(env.store->Load(env.character()), tokens.refreshToken);

    env.server->sso()->revokeRefreshTokens();
    now += 1300;
    env.server->setFixedNow(now);
    // With the refresh tokens revoked, the expired access token cannot be renewed: the result is
    // empty, the session needs a new sign-in, and the stored refresh token is deleted.
    EXPECT_TRUE(session.AccessToken(error).isEmpty());
    EXPECT_TRUE(session.NeedsSignIn());
    EXPECT_EQ(error, tv::api::SignInAgainText(env.character()));
    EXPECT_TRUE(env.store->Load(env.character()).isEmpty());
    // Marked: no further requests until the user signs in again.
    const auto asked = env.server->requestLog().size();
    EXPECT_TRUE(session.AccessToken(error).isEmpty());
    EXPECT_EQ(env.server->requestLog().size(), asked);
    // The failed attempt counted as the second refresh; the call after it added none.
    EXPECT_EQ(session.Refreshes(), 2);
}


// A signed-in session and a client against the simulator whose pauses advance the server clock.
struct EsiEnv : SsoEnv {
    std::int64_t now = kNow;
    std::vector<int> pauses;
    std::unique_ptr<tv::api::cEsiSession> session;
    std::unique_ptr<tv::api::cEsiClient> client;
    // 1800 transactions per character instead of 600.
    EsiEnv() : SsoEnv(1800)
    {
        const tv::api::cTokenAnswer tokens = SignIn();
        session = std::make_unique<tv::api::cEsiSession>(*sso, *store, character());
        session->Clock = [this] { return at(now); };
        QString error;
        EXPECT_TRUE(session->Accept(tokens, error)) << error.toStdString();
        client = std::make_unique<tv::api::cEsiClient>(QString::fromStdString(server->baseUrl()), *session);
        // A short back-off keeps the retry tests fast.
        client->BackOffMs = 10;
        client->ErrorLimitFloor = 0;
        // Pause does not sleep; it records the wait and moves both clocks on by its whole seconds
        // plus one, so 1500 ms moves them 2 s.
        client->Pause = [this](int ms) {
            pauses.push_back(ms);
            now += ms / 1000 + 1;
            server->setFixedNow(now);
        };
    }
    QString wallet(const char* what, int ch = 0) const
    {
        return QStringLiteral("/latest/characters/%1/wallet/%2/").arg(character(ch)).arg(QLatin1String(what));
    }
};

// Number of elements in a top-level JSON array; 0 for anything else, including text that is not
// valid JSON.
int Rows(const QByteArray& json) { return int(QJsonDocument::fromJson(json).array().size()); }

// TZ is set to Berlin, where 02:30 on 31 March 2024 does not exist in local time, so a parse that
// went through local time would fail or shift that case.
TEST(EsiPages, HttpDatesAreReadAsGmtAlsoInAnHourTheLocalClockSkips)
{
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library read the new TZ.
    tzset();
    const struct {
        const char* text;
        QDateTime expected; // invalid: refused
    } cases[] = {
        {"Sun, 31 Mar 2024 02:30:00 GMT", QDateTime(QDate(2024, 3, 31), QTime(2, 30), QTimeZone::utc())},
        {"Sun, 13 Dec 2026 09:00:00 GMT", QDateTime(QDate(2026, 12, 13), QTime(9, 0), QTimeZone::utc())},
        {"13 Dec 2026 09:00:00", QDateTime(QDate(2026, 12, 13), QTime(9, 0), QTimeZone::utc())},
        {"Sun, 13 Dec 2026 25:00:00 GMT", QDateTime()},
        {"yesterday", QDateTime()},
        {"", QDateTime()},
    };
    for (const auto& c : cases) {
        const QDateTime got = tv::api::cEsiClient::HttpDate(QByteArray(c.text));
        EXPECT_EQ(got.isValid(), c.expected.isValid()) << c.text;
        if (c.expected.isValid())
            EXPECT_EQ(got.toUTC(), c.expected) << c.text;
    }
    // TZ is restored as it was found, and removed if it was not set, so later tests see the
    // original zone.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

// Reads every journal page, checks the expiry and the row total, then sends the ETag of the first
// page back.
TEST(EsiPages, JournalPagesAndETag)
{
    EsiEnv env;
    const auto& journal = env.world->characterWallet(0).journal;
    tv::api::cEsiPage page;
    ASSERT_TRUE(env.client->Get(env.wallet("journal"), {}, page)) << env.client->Failure().toStdString();
    ASSERT_GT(page.pages, 1);
    // The expiry is the next full hour after kNow: 1700000000 % 3600 is 800, so 1699999200 + 3600
    // = 1700002800.
    EXPECT_EQ(page.expires, SsoEnv::at(kNow - kNow % 3600 + 3600));
    int rows = Rows(page.body);
    const QByteArray etag = page.etag;
    // Pages from 2 on are fetched with a page query; together with the first page they must hold
    // every journal entry.
    for (int p = 2; p <= page.pages; ++p) {
        tv::api::cEsiPage next;
        ASSERT_TRUE(env.client->Get(env.wallet("journal") + QStringLiteral("?page=%1").arg(p), {}, next));
        rows += Rows(next.body);
    }
    EXPECT_EQ(rows, int(journal.size()));
    tv::api::cEsiPage same;
    // Sending the first page's ETag back gives notModified and an empty body.
    ASSERT_TRUE(env.client->Get(env.wallet("journal"), etag, same));
    EXPECT_TRUE(same.notModified);
    EXPECT_TRUE(same.body.isEmpty());
    // No pause happened, so no request was retried.
    EXPECT_TRUE(env.pauses.empty());
}

TEST(EsiPages, FaultsAreRetriedAndNothingBrokenIsHandedOn)
{
    using tv::sim::FaultKind;
    struct Case {
        const char* name;
        FaultKind kind;
        int status;
        int times;
        bool ok;
        int tries;
    };
    // times -1 keeps the fault on every request; tries counts attempts and pauses are one fewer,
    // so 404 fails after one try and 502 gives up after four.
    const Case cases[] = {
        {"server error twice", FaultKind::HttpStatus, 503, 2, true, 3},
        {"too many requests", FaultKind::HttpStatus, 429, 1, true, 2},
        {"cut off", FaultKind::TruncatedXml, 0, 1, true, 2},
        {"connection reset", FaultKind::ConnectionReset, 0, 1, true, 2},
        {"empty", FaultKind::EmptyBody, 0, 1, true, 2},
        {"html", FaultKind::HtmlBody, 0, 1, true, 2},
        {"deep nesting", FaultKind::DeepNesting, 0, 1, true, 2},
        {"not found", FaultKind::HttpStatus, 404, -1, false, 1},
        {"server down", FaultKind::HttpStatus, 502, -1, false, 4},
    };
    EsiEnv env;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.server->clearFaults();
        tv::sim::FaultRule rule;
        rule.path = env.wallet("transactions").toStdString();
        rule.kind = c.kind;
        rule.httpStatus = c.status;
        rule.times = c.times;
        // depth is read only by the deep nesting case.
        rule.depth = 5000;
        env.server->addFault(rule);
        env.pauses.clear();
        tv::api::cEsiPage page;
        EXPECT_EQ(env.client->Get(env.wallet("transactions"), {}, page), c.ok) << env.client->Failure().toStdString();
        EXPECT_EQ(env.client->Tries(), c.tries);
        EXPECT_EQ(int(env.pauses.size()), c.tries - 1);
        if (c.ok)
            EXPECT_EQ(Rows(page.body), std::min<int>(2500, int(env.world->characterWallet(0).transactions.size())));
        else
            EXPECT_TRUE(page.body.isEmpty());
    }
}

TEST(EsiPages, ErrorLimitForbiddenAndExpiredTokens)
{
    EsiEnv env;
    tv::api::cEsiPage page;
    // Another character's wallet: a permission failure, not retried.
    EXPECT_FALSE(env.client->Get(env.wallet("journal", 1), {}, page));
    EXPECT_TRUE(env.client->Forbidden());
    EXPECT_EQ(env.client->Tries(), 1);
    // The failure text tells the user to sign in again.
    EXPECT_TRUE(env.client->Failure().contains(QLatin1String("sign in again")));

    // The limit runs low: the client pauses until the window ends instead of running into 420.
    env.server->setEsiErrorLimit(3, 60);
    env.client->ErrorLimitFloor = 1;
    EXPECT_FALSE(env.client->Get(env.wallet("journal") + QStringLiteral("?page=99"), {}, page));
    EXPECT_FALSE(env.client->Get(env.wallet("journal") + QStringLiteral("?page=99"), {}, page));
    env.pauses.clear();
    ASSERT_TRUE(env.client->Get(env.wallet("journal"), {}, page)) << env.client->Failure().toStdString();
    ASSERT_EQ(env.pauses.size(), 1u);
    EXPECT_GE(env.pauses[0], 1000);
    for (const auto& r : env.server->requestLog())
        EXPECT_NE(r.status, 420);

    // Limit reached anyway (another program on the same address): 420 waits for the reset.
    env.server->setEsiErrorLimit(1, 60);
    // With ErrorLimitFloor -1 the client does not wait ahead, so the good request gets 420 once,
    // waits and succeeds on its second try.
    env.client->ErrorLimitFloor = -1;
    EXPECT_FALSE(env.client->Get(env.wallet("journal") + QStringLiteral("?page=99"), {}, page));
    env.pauses.clear();
    ASSERT_TRUE(env.client->Get(env.wallet("journal"), {}, page)) << env.client->Failure().toStdString();
    EXPECT_EQ(env.client->Tries(), 2);
    EXPECT_GE(env.pauses.at(0), 1000);

    // The server finds the token expired before the session's clock does: one refresh.
    const std::int64_t lag = env.now;
    // The session clock stays at the old time while the server moves 1300 s on; the Get succeeds
    // only after the client refreshes once and tries again.
    env.session->Clock = [lag] { return SsoEnv::at(lag); };
    env.now += 1300;
    env.server->setFixedNow(env.now);
    const int refreshes = env.session->Refreshes();
    ASSERT_TRUE(env.client->Get(env.wallet("transactions"), {}, page)) << env.client->Failure().toStdString();
    EXPECT_EQ(env.session->Refreshes(), refreshes + 1);
}

} // namespace
