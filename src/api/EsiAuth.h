#pragma once
// EVE single sign-on for a desktop program: the authorisation-code flow with PKCE. The
// browser opens the login page; a one-shot listener on 127.0.0.1 receives the code; the code
// and the verifier buy an access token (a JWT, checked against the published key set) and a
// refresh token. Tokens never reach a log or a status text.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

class QTcpServer;

namespace tv::api {

// Base64url without padding.
QByteArray Base64Url(const QByteArray& bytes);

// A PKCE verifier (43 characters of 32 random bytes) and its S256 challenge.
struct cPkcePair {
    QByteArray verifier;
    QByteArray challenge;
};
cPkcePair MakePkcePair();
// A random text for the state parameter.
QByteArray RandomState();

// The one-shot redirect listener: binds 127.0.0.1 on a free port, accepts requests until
// one carries the expected state (a request without it is refused and the listener keeps
// waiting), answers that one and closes. Wait returns the code, or an error after the time-out.
class cLoopbackReceiver final
{
public:
    cLoopbackReceiver();
    ~cLoopbackReceiver();
    cLoopbackReceiver(const cLoopbackReceiver&) = delete;
    cLoopbackReceiver& operator=(const cLoopbackReceiver&) = delete;

    bool Listen();
    // "http://127.0.0.1:<port>/callback"
    QUrl RedirectUri() const;
    struct Result {
        QString code;  // empty on failure
        QString error; // why there is no code
    };
    Result Wait(const QByteArray& expectedState, int timeoutMs);

private:
    std::unique_ptr<QTcpServer> m_server;
};

// The claims of a checked access token.
struct cTokenClaims {
    qint64 characterID = 0;
    QString characterName;
    QStringList scopes;
    QDateTime expires; // UTC
};

// Checks an access token: RS256 signature by a key of the key set (JSON as the SSO publishes
// it), the issuer (the SSO host, with or without "https://"), the audience (the client id and
// "EVE Online"), the expiry against now, and, when characterID is above 0, the character.
// The claims, or nothing with the reason in error.
std::optional<cTokenClaims> CheckAccessToken(const QByteArray& token, const QByteArray& jwks, const QString& ssoBaseURL,
                                             const QString& clientID, qint64 characterID, const QDateTime& nowUtc,
                                             QString& error);

// The token endpoint's answer.
struct cTokenAnswer {
    bool ok = false;
    bool invalidGrant = false; // the code or refresh token is no longer valid: sign in again
    QString error;             // for the user; never contains a token
    QByteArray accessToken;
    QByteArray refreshToken;
    int expiresIn = 0;
};

// The SSO end points under the configured base address.
class cSsoClient final
{
public:
    cSsoClient(QString ssoBaseURL, QString clientID);

    QUrl AuthorizeUrl(const QUrl& redirect, const QByteArray& state, const QByteArray& challenge,
                      const QStringList& scopes) const;
    cTokenAnswer ExchangeCode(const QString& code, const QByteArray& verifier) const;
    cTokenAnswer Refresh(const QByteArray& refreshToken) const;
    // The published key set (cached for the life of the object); empty when unavailable.
    QByteArray KeySet(QString& error);

    const QString& BaseURL() const { return m_base; }
    const QString& ClientID() const { return m_clientID; }

private:
    cTokenAnswer token(const QByteArray& form) const;
    QString m_base;
    QString m_clientID;
    QByteArray m_jwks;
};

} // namespace tv::api
