/*
 * Implements the desktop sign-in against the SSO with PKCE and checks the tokens it yields. A
 * caller makes a pkce pair and a state, calls Listen on cLoopbackReceiver before RedirectUri,
 * opens AuthorizeUrl in a browser and blocks in Wait until the callback brings the code.
 * ExchangeCode then sends the code with the verifier to the token end point, and Refresh renews
 * later through the same private token method. CheckAccessToken validates the returned JWT against
 * the key set that KeySet fetches once and caches in the client.
 */
#include "api/EsiAuth.h"

#include "api/EsiHttp.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTimeZone>
#include <QUrlQuery>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

namespace tv::api {
namespace {

QByteArray RandomBytes(int n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    QRandomGenerator* rng = QRandomGenerator::system();
    for (int i = 0; i < n; ++i)
        bytes[i] = char(rng->bounded(256));
    return bytes;
}

std::optional<QByteArray> FromBase64Url(const QByteArray& text)
{
    // AbortOnBase64DecodingErrors turns any character outside the base64url alphabet into a
    // failure, so a garbled JWT segment or key field gives nullopt instead of partial bytes.
    auto r = QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return std::nullopt;
    return *r;
}

// Whether signature is an RS256 signature of data by the RSA key (modulus n, exponent e).
bool VerifyRs256(const QByteArray& n, const QByteArray& e, const QByteArray& data, const QByteArray& signature)
{
    // n and e are big-endian unsigned bytes as a JWK carries them. Each step of the chain runs
    // only if the one before succeeded, and ok stays false unless EVP_DigestVerify returns exactly
    // 1, since OpenSSL reports failure as 0 or a negative value.
    bool ok = false;
    BIGNUM* bn = BN_bin2bn(reinterpret_cast<const unsigned char*>(n.constData()), int(n.size()), nullptr);
    BIGNUM* be = BN_bin2bn(reinterpret_cast<const unsigned char*>(e.constData()), int(e.size()), nullptr);
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM* params = nullptr;
    EVP_PKEY_CTX* pctx = nullptr;
    EVP_PKEY* key = nullptr;
    EVP_MD_CTX* md = nullptr;
    if (bn && be && bld && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, bn) == 1
        && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, be) == 1 && (params = OSSL_PARAM_BLD_to_param(bld))
        && (pctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr)) && EVP_PKEY_fromdata_init(pctx) == 1
        && EVP_PKEY_fromdata(pctx, &key, EVP_PKEY_PUBLIC_KEY, params) == 1 && (md = EVP_MD_CTX_new())
        && EVP_DigestVerifyInit(md, nullptr, EVP_sha256(), nullptr, key) == 1) {
        ok = EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(signature.constData()), size_t(signature.size()),
                              reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()))
             == 1;
    }
    // Everything is released whichever step failed; pointers left null by the short-circuited
    // chain go to OpenSSL free functions, which accept null.
    EVP_MD_CTX_free(md);
    EVP_PKEY_free(key);
    EVP_PKEY_CTX_free(pctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    BN_free(bn);
    BN_free(be);
    return ok;
}

// Reduces a URL to its host, plus ":port" when one is given, so a base with a scheme and port 8443
// gives the host followed by ":8443"; text in which QUrl finds no host, such as a bare host name
// without scheme, comes back whole.
QString HostOf(const QString& base)
{
    const QUrl u(base);
    return u.host().isEmpty() ? base : u.host() + (u.port() > 0 ? QStringLiteral(":%1").arg(u.port()) : QString());
}

} // namespace

QByteArray Base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

cPkcePair MakePkcePair()
{
    cPkcePair p;
    // 32 random bytes encode to 43 base64url characters without padding (32 × 4 / 3 rounded up);
    // the challenge hashes those ASCII characters, not the raw bytes, and its 32-byte digest is
    // again 43 characters.
    p.verifier = Base64Url(RandomBytes(32));
    p.challenge = Base64Url(QCryptographicHash::hash(p.verifier, QCryptographicHash::Sha256));
    return p;
}

QByteArray RandomState() { return Base64Url(RandomBytes(16)); }

cLoopbackReceiver::cLoopbackReceiver() : m_server(std::make_unique<QTcpServer>()) {}
cLoopbackReceiver::~cLoopbackReceiver() = default;

// Port 0 lets the system pick a free port; a second call while already listening keeps that port
// instead of failing.
bool cLoopbackReceiver::Listen()
{
    // Loopback only: no other machine can hand the program a code.
    return m_server->isListening() || m_server->listen(QHostAddress::LocalHost, 0);
}

QUrl cLoopbackReceiver::RedirectUri() const
{
    // serverPort is 0 until Listen has succeeded, so this must be read after Listen and before
    // Wait closes the server.
    return QUrl(QStringLiteral("http://127.0.0.1:%1/callback").arg(m_server->serverPort()));
}

cLoopbackReceiver::Result cLoopbackReceiver::Wait(const QByteArray& expectedState, int timeoutMs)
{
    // Blocks in a nested event loop until the timer ends it with an error or a request carrying
    // the expected state arrives.
    Result result;
    if (!m_server->isListening()) {
        result.error = QStringLiteral("The sign-in listener is not running.");
        return result;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // done keeps a second request whose headers complete after the matching one from deciding the
    // result again.
    bool done = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        result.error = QStringLiteral("The sign-in was not completed within %1 seconds.").arg(timeoutMs / 1000);
        loop.quit();
    });
    auto answer = [](QTcpSocket* s, int status, const QString& text) {
        const QByteArray body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tallyvane</title></head><body><p>"
                                + text.toHtmlEscaped().toUtf8() + "</p></body></html>";
        // Connection: close and the exact Content-Length let the browser finish the page without
        // waiting for more; disconnectFromHost closes only after the written bytes have gone out.
        s->write("HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Bad Request")
                 + "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        s->disconnectFromHost();
    };
    auto handle = [&](QTcpSocket* s) {
        // A request can arrive in several readyRead pieces, so each socket's bytes collect in its
        // own buffer, found through the pointer stored on the socket.
        QByteArray& buffer = *static_cast<QByteArray*>(s->property("buffer").value<void*>());
        buffer += s->readAll();
        // More than 16384 bytes without a handled request end that connection, so no sender can
        // grow a buffer without bound.
        if (buffer.size() > 16384) {
            s->abort();
            return;
        }
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0 || done)
            return;
        // A request line such as "GET /callback?code=…&state=… HTTP/1.1" splits on spaces into
        // method, target and version; value(1) gives an empty target when a part is missing, which
        // then fails the path test.
        const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
        const QUrl target(QString::fromLatin1(line.value(1)));
        const QUrlQuery q(target);
        if (line.value(0) != "GET" || target.path() != QStringLiteral("/callback")
            || q.queryItemValue(QStringLiteral("state")).toUtf8() != expectedState) {
            // Not the answer to this sign-in (another page, a forged request): keep waiting.
            answer(s, 400, QStringLiteral("This is not the answer to the sign-in that Tallyvane started."));
            return;
        }
        // From here the state matched, so this request decides the result even when it carries an
        // error instead of a code.
        done = true;
        const QString code = q.queryItemValue(QStringLiteral("code"));
        if (code.isEmpty()) {
            const QString why = q.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
            result.error = QStringLiteral("The sign-in was refused: %1.").arg(why.isEmpty() ? QStringLiteral("no code") : why);
            answer(s, 400, result.error);
        } else {
            result.code = code;
            answer(s, 200, QStringLiteral("Sign-in complete. You can close this page and return to Tallyvane."));
        }
        loop.quit();
    };
    // The vector owns every buffer until Wait returns; sockets hold only raw pointers into it.
    std::vector<std::unique_ptr<QByteArray>> buffers;
    // Both connections use loop as context, so they are cut when loop is destroyed at the end of
    // Wait, and a later Wait or a late readyRead never reaches these lambdas or their dead
    // captures.
    QObject::connect(m_server.get(), &QTcpServer::newConnection, &loop, [&] {
        while (QTcpSocket* s = m_server->nextPendingConnection()) {
            buffers.push_back(std::make_unique<QByteArray>());
            s->setProperty("buffer", QVariant::fromValue<void*>(buffers.back().get()));
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QTcpSocket::readyRead, &loop, [&handle, s] { handle(s); });
        }
    });
    timer.start(timeoutMs);
    loop.exec();
    // One answer only: later requests find nobody listening.
    m_server->close();
    // Let the answer reach the browser.
    QCoreApplication::processEvents();
    return result;
}

// The checks run in order and the first failure sets error and returns nothing: JWT shape,
// base64url decoding, alg, signature, issuer, audience, expiry, subject and finally the expected
// character.
std::optional<cTokenClaims> CheckAccessToken(const QByteArray& token, const QByteArray& jwks, const QString& ssoBaseURL,
                                             const QString& clientID, qint64 characterID, const QDateTime& nowUtc,
                                             QString& error)
{
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3) {
        error = QStringLiteral("the access token is not a JWT");
        return std::nullopt;
    }
    const auto header = FromBase64Url(parts[0]);
    const auto payload = FromBase64Url(parts[1]);
    const auto signature = FromBase64Url(parts[2]);
    if (!header || !payload || !signature) {
        error = QStringLiteral("the access token is not a JWT");
        return std::nullopt;
    }
    const QJsonObject h = QJsonDocument::fromJson(*header).object();
    const QJsonObject p = QJsonDocument::fromJson(*payload).object();
    if (h.value(QStringLiteral("alg")).toString() != QStringLiteral("RS256")) {
        // "none" and the HMAC algorithms are refused: only the SSO's RSA keys sign tokens.
        error = QStringLiteral("the access token is not signed with RS256");
        return std::nullopt;
    }
    const QString kid = h.value(QStringLiteral("kid")).toString();
    bool verified = false;
    // Keys other than RSA are skipped; a key is also skipped when both it and the token name a kid
    // and the two differ, so keys or tokens without a kid are tried against the signature.
    for (const QJsonValue& k : QJsonDocument::fromJson(jwks).object().value(QStringLiteral("keys")).toArray()) {
        const QJsonObject key = k.toObject();
        if (key.value(QStringLiteral("kty")).toString() != QStringLiteral("RSA"))
            continue;
        if (!kid.isEmpty() && key.contains(QStringLiteral("kid")) && key.value(QStringLiteral("kid")).toString() != kid)
            continue;
        const auto n = FromBase64Url(key.value(QStringLiteral("n")).toString().toLatin1());
        const auto e = FromBase64Url(key.value(QStringLiteral("e")).toString().toLatin1());
        // The signed input is the two base64url texts joined by a dot, not their decoded bytes.
        if (n && e && VerifyRs256(*n, *e, parts[0] + '.' + parts[1], *signature)) {
            verified = true;
            break;
        }
    }
    if (!verified) {
        error = QStringLiteral("the access token's signature does not match the published keys");
        return std::nullopt;
    }
    const QString iss = p.value(QStringLiteral("iss")).toString();
    const QString host = HostOf(ssoBaseURL);
    // The issuer passes when it equals the base's host or when its own host does, so a bare host
    // and the same host with a scheme both match.
    if (iss != host && HostOf(iss) != host) {
        error = QStringLiteral("the access token comes from another issuer (%1)").arg(iss);
        return std::nullopt;
    }
    const QJsonValue audValue = p.value(QStringLiteral("aud"));
    QStringList aud;
    // aud may be a single string or an array; both become a list that must hold the client id and
    // "EVE Online".
    if (audValue.isArray())
        for (const QJsonValue& a : audValue.toArray())
            aud << a.toString();
    else
        aud << audValue.toString();
    if (!aud.contains(clientID) || !aud.contains(QStringLiteral("EVE Online"))) {
        error = QStringLiteral("the access token was issued to another application");
        return std::nullopt;
    }
    cTokenClaims c;
    // A missing exp reads as 0, the epoch; the contains test below refuses it explicitly.
    c.expires = QDateTime::fromSecsSinceEpoch(p.value(QStringLiteral("exp")).toInteger(), QTimeZone::utc());
    if (!p.contains(QStringLiteral("exp")) || c.expires <= nowUtc) {
        error = QStringLiteral("the access token has expired");
        return std::nullopt;
    }
    const QString sub = p.value(QStringLiteral("sub")).toString();
    const QString prefix = QStringLiteral("CHARACTER:EVE:");
    bool ok = false;
    // sub "CHARACTER:EVE:12345" yields 12345; another prefix, a non-number or a value of 0 or less
    // leaves the token without a character.
    c.characterID = sub.startsWith(prefix) ? sub.mid(prefix.size()).toLongLong(&ok) : 0;
    if (!ok || c.characterID <= 0) {
        error = QStringLiteral("the access token names no character");
        return std::nullopt;
    }
    // A characterID of 0 or less skips this comparison and accepts whichever character signed in.
    if (characterID > 0 && c.characterID != characterID) {
        error = QStringLiteral("the access token is for another character (%1)").arg(c.characterID);
        return std::nullopt;
    }
    c.characterName = p.value(QStringLiteral("name")).toString();
    const QJsonValue scp = p.value(QStringLiteral("scp"));
    if (scp.isArray())
        for (const QJsonValue& s : scp.toArray())
            c.scopes << s.toString();
    else if (scp.isString())
        c.scopes << scp.toString();
    return c;
}

cSsoClient::cSsoClient(QString ssoBaseURL, QString clientID) : m_base(std::move(ssoBaseURL)), m_clientID(std::move(clientID))
{
    while (m_base.endsWith(u'/'))
        m_base.chop(1);
}

QUrl cSsoClient::AuthorizeUrl(const QUrl& redirect, const QByteArray& state, const QByteArray& challenge,
                              const QStringList& scopes) const
{
    QUrl url(m_base + QStringLiteral("/v2/oauth/authorize"));
    const auto enc = [](const QString& v) { return QUrl::toPercentEncoding(v); };
    // challenge and state are base64url, whose characters need no escaping, so they go in raw; the
    // scopes join with spaces that enc writes as %20.
    const QByteArray query = "response_type=code&redirect_uri=" + enc(redirect.toString()) + "&client_id=" + enc(m_clientID)
                             + "&scope=" + enc(scopes.join(u' ')) + "&code_challenge=" + challenge
                             + "&code_challenge_method=S256&state=" + state;
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

cTokenAnswer cSsoClient::token(const QByteArray& form) const
{
    cTokenAnswer a;
    const cHttpAnswer r = HttpExchange(QUrl(m_base + QStringLiteral("/v2/oauth/token")),
                                       {}, form, true);
    const QJsonObject o = QJsonDocument::fromJson(r.body).object();
    // Status 0 means no HTTP answer came and the message carries the network error; otherwise it
    // shows the status and whatever error code and description the server sent, as in "HTTP 400,
    // invalid_grant: …".
    if (r.status != 200) {
        const QString code = o.value(QStringLiteral("error")).toString();
        a.invalidGrant = code == QStringLiteral("invalid_grant");
        // The server's own description, which names no token.
        const QString why = o.value(QStringLiteral("error_description")).toString();
        a.error = r.status == 0 ? QStringLiteral("The sign-in server did not answer: %1").arg(r.networkError)
                                : QStringLiteral("The sign-in server refused the request (HTTP %1%2%3)")
                                      .arg(r.status)
                                      .arg(code.isEmpty() ? QString() : QStringLiteral(", ") + code)
                                      .arg(why.isEmpty() ? QString() : QStringLiteral(": ") + why);
        return a;
    }
    a.accessToken = o.value(QStringLiteral("access_token")).toString().toLatin1();
    a.refreshToken = o.value(QStringLiteral("refresh_token")).toString().toLatin1();
    a.expiresIn = o.value(QStringLiteral("expires_in")).toInt();
    // A 200 answer still fails unless it carries both tokens; expiresIn stays 0 when the field is
    // absent.
    a.ok = !a.accessToken.isEmpty() && !a.refreshToken.isEmpty();
    if (!a.ok)
        a.error = QStringLiteral("The sign-in server's answer lacks the tokens.");
    return a;
}

cTokenAnswer cSsoClient::ExchangeCode(const QString& code, const QByteArray& verifier) const
{
    // The server checks the verifier against the challenge sent with AuthorizeUrl, so both must
    // come from the same cPkcePair.
    return token("grant_type=authorization_code&code=" + QUrl::toPercentEncoding(code) + "&client_id="
                 + QUrl::toPercentEncoding(m_clientID) + "&code_verifier=" + QUrl::toPercentEncoding(QString::fromLatin1(verifier)));
}

cTokenAnswer cSsoClient::Refresh(const QByteArray& refreshToken) const
{
    return token("grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(QString::fromLatin1(refreshToken))
                 + "&client_id=" + QUrl::toPercentEncoding(m_clientID));
}

QByteArray cSsoClient::KeySet(QString& error)
{
    if (!m_jwks.isEmpty())
        return m_jwks;
    const cHttpAnswer r = HttpExchange(QUrl(m_base + QStringLiteral("/oauth/jwks")), {});
    // Only a successful, object-shaped answer is cached; after a failure the cache stays empty and
    // the next call fetches again.
    if (r.status != 200 || !QJsonDocument::fromJson(r.body).isObject()) {
        error = QStringLiteral("The sign-in server's key set could not be read (HTTP %1).").arg(r.status);
        return {};
    }
    m_jwks = r.body;
    return m_jwks;
}

} // namespace tv::api
