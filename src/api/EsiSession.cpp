/*
 * Keeps one refresh token per character in a file of its own and holds a session's access token in
 * memory. AccessToken is the entry point: it returns the held token, or else loads the stored
 * refresh token, asks the sign-on client for new tokens and hands them to Accept. Accept checks
 * the access token against the server's key set, then saves the new refresh token before it
 * replaces the held state. A refresh refused as an invalid grant deletes the file and sets the
 * needs-sign-in flag. That flag stops every later AccessToken call until Accept succeeds again.
 */
#include "api/EsiSession.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace tv::api {

QString cEsiTokenStore::PathFor(qint64 characterID) const
{
    return QDir(m_folder).filePath(QStringLiteral("esi-%1.token").arg(characterID));
}

bool cEsiTokenStore::Save(qint64 characterID, const QByteArray& refreshToken, QString& error) const
{
    if (!QDir().mkpath(m_folder)) {
        error = QStringLiteral("The folder %1 could not be created.").arg(m_folder);
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the old token only on commit, so a failed
    // write leaves the token stored before in place.
    QSaveFile f(PathFor(characterID));
    // The rights are set before the token is written, so it is never readable by others.
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || f.write(refreshToken) != refreshToken.size() || !f.commit()) {
        error = QStringLiteral("The sign-in of character %1 could not be stored: %2").arg(characterID).arg(f.errorString());
        f.cancelWriting();
        return false;
    }
    return true;
}

QByteArray cEsiTokenStore::Load(qint64 characterID) const
{
    QFile f(PathFor(characterID));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Surrounding blanks and line breaks are dropped. A missing or unreadable file gives an empty
    // token, which AccessToken treats as signed out.
    return f.readAll().trimmed();
}

bool cEsiTokenStore::Remove(qint64 characterID) const
{
    QFile f(PathFor(characterID));
    // A file that does not exist counts as removed.
    return !f.exists() || f.remove();
}

QString SignInAgainText(qint64 characterID)
{
    return QStringLiteral("The sign-in of character %1 is no longer valid; please sign in again.").arg(characterID);
}

cEsiSession::cEsiSession(cSsoClient& sso, const cEsiTokenStore& store, qint64 characterID)
    : m_sso(sso), m_store(store), m_characterID(characterID)
{
}

bool cEsiSession::Accept(const cTokenAnswer& answer, QString& error)
{
    if (!answer.ok) {
        error = answer.error;
        return false;
    }
    // The key set is fetched on every Accept. An empty set means the fetch failed, and error
    // already holds its reason.
    const QByteArray jwks = m_sso.KeySet(error);
    if (jwks.isEmpty())
        return false;
    QString why;
    // The session's character is passed as the expected one; per the constructor, 0 leaves it to
    // the token.
    const auto claims = CheckAccessToken(answer.accessToken, jwks, m_sso.BaseURL(), m_sso.ClientID(), m_characterID, Clock(), why);
    if (!claims) {
        error = QStringLiteral("The sign-in was refused: %1.").arg(why);
        return false;
    }
    // Saving comes before any member changes, so a failed save leaves the tokens held before as
    // they were.
    if (!m_store.Save(claims->characterID, answer.refreshToken, error))
        return false;
    // From here on, the session belongs to the character the token names, and later loads use that
    // character's file.
    m_characterID = claims->characterID;
    m_claims = *claims;
    m_access = answer.accessToken;
    m_needsSignIn = false;
    return true;
}

QByteArray cEsiSession::AccessToken(QString& error)
{
    // This is the minute's margin: a token that expires 30 s from now fails the test and is
    // refreshed instead of handed out.
    if (!m_access.isEmpty() && m_claims.expires > Clock().addSecs(60))
        return m_access;
    // The token is cleared before the refresh, so a failed refresh leaves no stale token for the
    // next call.
    m_access.clear();
    if (m_needsSignIn) {
        error = SignInAgainText(m_characterID);
        return {};
    }
    const QByteArray refresh = m_store.Load(m_characterID);
    if (refresh.isEmpty()) {
        m_needsSignIn = true;
        error = SignInAgainText(m_characterID);
        return {};
    }
    // Counted before the request, so failed refreshes are counted too.
    ++m_refreshes;
    const cTokenAnswer answer = m_sso.Refresh(refresh);
    if (!answer.ok) {
        if (answer.invalidGrant) {
            // Revoked or expired for good: asking again would only fail again.
            m_needsSignIn = true;
            m_store.Remove(m_characterID);
            error = SignInAgainText(m_characterID);
        } else {
            // Other failures leave the needs-sign-in flag clear, so the next call tries the
            // refresh again.
            error = answer.error;
        }
        return {};
    }
    if (!Accept(answer, error))
        return {};
    return m_access;
}

} // namespace tv::api
