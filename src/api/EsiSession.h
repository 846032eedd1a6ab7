#pragma once
// The tokens of one ESI sign-in: the access token in memory, refreshed shortly before it
// expires, and the refresh token in an owner-only file of its own (never in the database,
// whose tables the data export copies, nor in a log). A refresh the server refuses as
// invalid marks the sign-in as needing to be done again.

#include "api/EsiAuth.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

namespace tv::api {

// One file per character, "esi-<characterID>.token", readable and writable by the owner only.
class cEsiTokenStore final
{
public:
    explicit cEsiTokenStore(QString folder) : m_folder(std::move(folder)) {}
    QString PathFor(qint64 characterID) const;
    bool Save(qint64 characterID, const QByteArray& refreshToken, QString& error) const;
    QByteArray Load(qint64 characterID) const;
    bool Remove(qint64 characterID) const;

private:
    QString m_folder;
};

class cEsiSession final
{
public:
    // characterID: the character this sign-in belongs to (0: the one the first token names).
    cEsiSession(cSsoClient& sso, const cEsiTokenStore& store, qint64 characterID);

    // The clock (UTC) the expiry is compared with; tests replace it.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTimeUtc(); };

    // Takes the tokens of a sign-in or refresh after checking the access token; false (with the
    // reason) when it is refused, the tokens held before staying as they were.
    bool Accept(const cTokenAnswer& answer, QString& error);
    // An access token valid for at least another minute: the one held, else one refresh with
    // the stored refresh token. Empty with the reason when there is none.
    QByteArray AccessToken(QString& error);
    // Forgets the access token (ESI called it expired or invalid), so the next AccessToken refreshes.
    void DropAccessToken() { m_access.clear(); }

    qint64 CharacterID() const { return m_characterID; }
    QString CharacterName() const { return m_claims.characterName; }
    QStringList Scopes() const { return m_claims.scopes; }
    // The server refused the refresh token: the user has to sign in again.
    bool NeedsSignIn() const { return m_needsSignIn; }
    int Refreshes() const { return m_refreshes; }

private:
    cSsoClient& m_sso;
    const cEsiTokenStore& m_store;
    qint64 m_characterID = 0;
    QByteArray m_access;
    cTokenClaims m_claims;
    bool m_needsSignIn = false;
    int m_refreshes = 0;
};

// "Please sign in again" text of a sign-in the server no longer honours.
QString SignInAgainText(qint64 characterID);

} // namespace tv::api
