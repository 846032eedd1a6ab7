/*
 * Signs an EVE character in through the SSO and keeps it as an ESI account. EsiSignIn checks the
 * client id, the database and the token folder, and gets an authorization code from a browser and
 * loopback listener, or by following the redirect itself. The code is exchanged into a session
 * whose tokens go to the folder. The character's public data is read, and StoreEsiAccount records
 * the account and character in one database transaction. cEsiAccess bundles the SSO client, token
 * store, session and ESI client for one owner. Callers check Ready(), run one retrieval, then call
 * Finish(), as EsiOwnerAssets and EsiOwnerBalance do.
 */
#include "model/EsiAccount.h"

#include "api/EsiHttp.h"
#include "core/DataFolder.h"
#include "core/AppLog.h"
#include "db/DBLog.h"
#include "db/Database.h"
#include "model/EVEAPIKey.h"
#include "model/EVEChar.h"
#include "model/EsiRetrieval.h"
#include "model/WalletImportCommon.h"
#include "model/WalletOwner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace tv::model {

namespace {

QString withoutTrailingSlash(QString url)
{
    url = url.trimmed();
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

// One public page as a JSON object; nothing with the reason in error.
std::optional<QJsonObject> publicObject(const QString& esiBaseURL, const QString& path, QString& error)
{
    // path must start with "/" because the base has lost its slashes.
    const QUrl url(withoutTrailingSlash(esiBaseURL) + path);
    const tv::api::cHttpAnswer a = tv::api::HttpExchange(url, {{"Accept", "application/json"}});
    // Status 0 is treated as no HTTP answer at all, with the network error text as the reason.
    if (a.status == 0) {
        error = QStringLiteral("No answer from %1: %2").arg(url.toString(), a.networkError);
        return std::nullopt;
    }
    if (a.status != 200) {
        error = QStringLiteral("ESI answered %1 with HTTP %2.").arg(url.toString()).arg(a.status);
        return std::nullopt;
    }
    // Both a body that does not parse and valid JSON that is not an object end here.
    const QJsonDocument doc = QJsonDocument::fromJson(a.body);
    if (!doc.isObject()) {
        error = QStringLiteral("The answer of %1 is not the expected JSON.").arg(url.toString());
        return std::nullopt;
    }
    return doc.object();
}

QString noClientIDText()
{
    return QStringLiteral("No ESI client id is set: enter the client id of the program's EVE application "
                          "(Options, \"API Key(s)\" tab) before signing in.");
}

} // namespace

// These scopes are requested at every sign-in.
QStringList EsiScopes()
{
    return {QStringLiteral("esi-wallet.read_character_wallet.v1"), QStringLiteral("esi-markets.read_character_orders.v1"),
            QStringLiteral("esi-assets.read_assets.v1"), QStringLiteral("esi-wallet.read_corporation_wallets.v1"),
            QStringLiteral("esi-markets.read_corporation_orders.v1"), QStringLiteral("esi-assets.read_corporation_assets.v1")};
}

QString EsiTokenFolder()
{
    return tv::core::DataFolder();
}

std::optional<cEsiCharacterInfo> EsiCharacterInfo(const QString& esiBaseURL, qint64 characterID, QString& error)
{
    const auto ch = publicObject(esiBaseURL, QStringLiteral("/latest/characters/%1/").arg(characterID), error);
    if (!ch)
        return std::nullopt;
    cEsiCharacterInfo info;
    info.characterID = characterID;
    info.name = ch->value(QStringLiteral("name")).toString();
    info.corporationID = qint64(ch->value(QStringLiteral("corporation_id")).toDouble());
    if (info.name.isEmpty() || info.corporationID <= 0) {
        error = QStringLiteral("ESI gave no name or corporation for character %1.").arg(characterID);
        return std::nullopt;
    }
    // A second request for the corporation's name; its failure sets error and fails the whole
    // lookup, though an empty name is accepted.
    const auto corp = publicObject(esiBaseURL, QStringLiteral("/latest/corporations/%1/").arg(info.corporationID), error);
    if (!corp)
        return std::nullopt;
    info.corporationName = corp->value(QStringLiteral("name")).toString();
    return info;
}

// Returns the account's EVEUserID, or -1 with error set. renewed is true only when an existing ESI
// account holding this non-virtual character was loaded; with several such accounts, the one with
// the lowest key ID is taken.
int StoreEsiAccount(tv::db::Connection& con, const cEsiCharacterInfo& who, bool& renewed, QString& error)
{
    Trace("modEsi:StoreEsiAccount->", who.characterID);
    renewed = false;
    const QString failed = QStringLiteral("The account of %1 could not be stored. See application log for details.").arg(who.name);
    tv::db::Transaction tx(con);
    if (!tx.isActive()) {
        error = failed;
        return -1;
    }
    // The ESI account that already holds this character is renewed, not doubled.
    int eveUserID = -1;
    {
        tv::db::Statement s = con.prepare(QStringLiteral(
            "SELECT k.EVEUserID FROM mvnav_tEVEChar c INNER JOIN mvnav_tEVEAPIKeys k ON k.EVEUserID = c.EVEUserID "
            "WHERE c.EVECharID = ? AND k.AccountKind = ? AND IFNULL(c.IsVirtual, 0) = 0 ORDER BY k.ID LIMIT 1;"));
        s.bindAll(who.characterID, int(AccountKind::Esi));
        if (s.step())
            eveUserID = s.integer(0);
    }
    cEVEAPIKey key(&con);
    if (eveUserID >= 0) {
        renewed = key.LoadByEVEUserID(eveUserID);
    } else {
        cEVEAPIKeys existing(&con);
        // Only a successful key listing that finds no accounts makes this the default account; a
        // failed listing leaves the default unset.
        const bool first = existing.GetEVEAPIKeys() && existing.Items.isEmpty();
        key.AccountName = who.name;
        key.Kind = AccountKind::Esi;
        if (first)
            key.SetDefaultAccount(1);
        // A new key is inserted before the character is stored, because the character row takes
        // the key's EVEUserID.
        if (!key.Save(true)) {
            error = failed;
            return -1;
        }
    }
    // A character known from another account moves to this one, as a retrieved character list does.
    cEVEChars chars(&con);
    auto c = std::make_unique<cEVEChar>(&con);
    c->EVECharID = int(who.characterID);
    c->EVECharName = who.name;
    c->EVECorpID = int(who.corporationID);
    c->EVECorpName = who.corporationName;
    c->EVEUserID = key.EVEUserID;
    chars.Add(std::move(c));
    // The last call passes false, which clears the sign-in-needed mark of an account being
    // renewed.
    if (!key.IsValid() || !chars.StoreChars(key) || !cEVEAPIKey::MarkSignInNeeded(con, key.EVEUserID, false)) {
        error = failed;
        return -1;
    }
    // The account's only character is its default one.
    {
        // Sets DefaultChar only when the account has no default character yet, so a renewed
        // account keeps the default it had.
        tv::db::Statement s = con.prepare(QStringLiteral(
            "UPDATE mvnav_tEVEChar SET DefaultChar = 1 WHERE EVEUserID = ? AND EVECharID = ? "
            "AND NOT EXISTS (SELECT 1 FROM mvnav_tEVEChar d WHERE d.EVEUserID = ? AND d.DefaultChar <> 0);"));
        s.bindAll(key.EVEUserID, who.characterID, key.EVEUserID);
        if (!s.exec()) {
            LogDBErrors(con, "modEsi:StoreEsiAccount->");
            error = failed;
            return -1;
        }
    }
    // Every failure above returns before this commit, so nothing is committed unless all steps
    // succeeded.
    if (!tx.commit()) {
        error = failed;
        return -1;
    }
    return key.EVEUserID;
}

// On every early return, ok stays false and result.error holds the reason.
cEsiSignInResult EsiSignIn(const cEVEApiSettings& settings, const cEsiSignInHooks& hooks, const QString& tokenFolder,
                           tv::db::Connection* con)
{
    Trace("modEsi:EsiSignIn->");
    cEsiSignInResult result;
    const QString clientID = settings.EsiClientID.trimmed();
    if (clientID.isEmpty()) {
        result.error = noClientIDText();
        return result;
    }
    tv::db::Connection* c = WalletConnection(con);
    if (!c || !c->isOpen()) {
        result.error = QStringLiteral("No database is open.");
        return result;
    }
    const QString folder = tokenFolder.isEmpty() ? EsiTokenFolder() : tokenFolder;
    if (folder.isEmpty()) {
        result.error = QStringLiteral("There is no data folder to keep the sign-in in.");
        return result;
    }
    tv::api::cSsoClient sso(withoutTrailingSlash(settings.SsoBaseURL), clientID);
    const tv::api::cPkcePair pkce = tv::api::MakePkcePair();
    // The random state is sent with the login and must come back unchanged on the redirect, so an
    // answer to another request is refused.
    const QByteArray state = tv::api::RandomState();
    tv::api::cLoopbackReceiver receiver;
    if (!receiver.Listen()) {
        result.error = QStringLiteral("The sign-in listener could not be started on 127.0.0.1.");
        return result;
    }
    const QUrl login = sso.AuthorizeUrl(receiver.RedirectUri(), state, pkce.challenge, EsiScopes());
    QString code;
    if (hooks.followRedirect) {
        // The sign-in server answers at once with the redirect that a browser would follow.
        const tv::api::cHttpAnswer a = tv::api::HttpExchange(login, {});
        const QUrl target(QString::fromUtf8(a.header("Location")));
        const QUrlQuery q(target);
        // The redirect path needs both an HTTP 302 and the same state. Status 0 is reported as no
        // answer, and any other status as a failed sign-in.
        if (a.status != 302 || q.queryItemValue(QStringLiteral("state")).toUtf8() != state) {
            result.error = a.status == 0 ? QStringLiteral("The sign-in server did not answer: %1").arg(a.networkError)
                                         : QStringLiteral("The sign-in page did not sign the character in (HTTP %1).").arg(a.status);
            return result;
        }
        code = q.queryItemValue(QStringLiteral("code"));
    } else {
        // The browser path fails when no openBrowser hook is given or the hook reports false.
        if (!hooks.openBrowser || !hooks.openBrowser(login)) {
            result.error = QStringLiteral("No browser could be opened for the EVE sign-in page.");
            return result;
        }
        // Waits up to hooks.timeoutMs for the redirect carrying this state; an empty code means
        // failure, with the receiver's reason.
        const tv::api::cLoopbackReceiver::Result got = receiver.Wait(state, hooks.timeoutMs);
        if (got.code.isEmpty()) {
            result.error = got.error;
            return result;
        }
        code = got.code;
    }
    tv::api::cEsiTokenStore store(folder);
    // Character 0: the session takes whichever character signed in, which is read back below.
    tv::api::cEsiSession session(sso, store, 0);
    QString error;
    if (!session.Accept(sso.ExchangeCode(code, pkce.verifier), error)) {
        result.error = error;
        return result;
    }
    result.characterID = session.CharacterID();
    result.characterName = session.CharacterName();
    // Public data comes from the ESI base URL, not the SSO one. The character is already signed in
    // when this fails, so the message says so.
    const auto info = EsiCharacterInfo(settings.EsiBaseURL, result.characterID, error);
    if (!info) {
        result.error = QStringLiteral("%1 was signed in, but the character's public data could not be read: %2")
                           .arg(result.characterName, error);
        return result;
    }
    // result.renewed and result.error are filled by StoreEsiAccount directly.
    result.eveUserID = StoreEsiAccount(*c, *info, result.renewed, result.error);
    result.ok = result.eveUserID >= 0;
    if (result.ok)
        WriteLog(cAppLog::InfoMsg, QStringLiteral("ESI sign-in of %1 (%2) stored.").arg(info->name).arg(info->characterID));
    return result;
}

// m_session is built from m_sso and m_store, and m_client from m_session, so those members must be
// constructed first. An empty tokenFolder falls back to the data folder.
cEsiAccess::cEsiAccess(const cWalletOwner& owner, const cEVEApiSettings& settings, const QString& tokenFolder)
    : m_eveUserID(owner.EVEUserID)
    , m_sso(withoutTrailingSlash(settings.SsoBaseURL), settings.EsiClientID.trimmed())
    , m_store(tokenFolder.isEmpty() ? EsiTokenFolder() : tokenFolder)
    , m_session(m_sso, m_store, owner.EVECharID)
    , m_client(withoutTrailingSlash(settings.EsiBaseURL), m_session)
{
}

// Ready means the session produced a non-empty access token; otherwise error holds the reason.
bool cEsiAccess::Ready(QString& error)
{
    return !m_session.AccessToken(error).isEmpty();
}

// Returns true only when the session reports that the character must sign in again. The account is
// then marked for a new sign-in and the reason is logged.
bool cEsiAccess::Finish(tv::db::Connection& con)
{
    if (!m_session.NeedsSignIn())
        return false;
    cEVEAPIKey::MarkSignInNeeded(con, m_eveUserID, true);
    WriteLog(cAppLog::InfoMsg, tv::api::SignInAgainText(m_session.CharacterID()));
    return true;
}

// An empty text means the owner can be served now; a non-ESI owner always gets the empty text.
QString EsiNotReadyText(const cWalletOwner& owner, const cEVEApiSettings& settings)
{
    if (!owner.Esi)
        return QString();
    if (settings.EsiClientID.trimmed().isEmpty())
        return noClientIDText();
    if (owner.SignInNeeded)
        return tv::api::SignInAgainText(owner.EVECharID);
    return QString();
}

// Finish runs on both the not-ready and the finished paths, so an expired sign-in is marked on the
// account either way. After a retrieval, the sign-in text then replaces any other failure.
bool EsiOwnerAssets(tv::db::Connection& con, const cWalletOwner& owner, RetrievalKind kind, QString& failure)
{
    const cEVEApiSettings& settings = tv::core::Settings();
    failure = EsiNotReadyText(owner, settings);
    if (!failure.isEmpty())
        return false;
    cEsiAccess access(owner, settings);
    if (!access.Ready(failure)) {
        access.Finish(con);
        return false;
    }
    const cRetrievalCallbacks callbacks;
    cRetrievalResult result;
    cEsiRun run{con, access.Client(), owner, kind, callbacks, result};
    const bool ok = EsiRetrieveAssets(run, failure);
    if (access.Finish(con))
        failure = tv::api::SignInAgainText(owner.EVECharID);
    return ok;
}

// Follows the same order as EsiOwnerAssets; nullopt means the balance could not be read, with
// failure holding the reason.
std::optional<Money> EsiOwnerBalance(tv::db::Connection& con, const cWalletOwner& owner, RetrievalKind kind, int division,
                                     QString& failure)
{
    const cEVEApiSettings& settings = tv::core::Settings();
    failure = EsiNotReadyText(owner, settings);
    if (!failure.isEmpty())
        return std::nullopt;
    cEsiAccess access(owner, settings);
    if (!access.Ready(failure)) {
        access.Finish(con);
        return std::nullopt;
    }
    const cRetrievalCallbacks callbacks;
    cRetrievalResult result;
    cEsiRun run{con, access.Client(), owner, kind, callbacks, result};
    const std::optional<Money> balance = EsiWalletBalance(run, division, failure);
    if (access.Finish(con))
        failure = tv::api::SignInAgainText(owner.EVECharID);
    return balance;
}

} // namespace tv::model
