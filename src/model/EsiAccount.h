#pragma once
// ESI sign-ins as accounts: signing a character in (the browser opens the login page, the
// loopback listener takes the answer, the tokens are checked and the refresh token goes to the
// token store's owner-only file), the account and character rows made or renewed from the
// token's character and its public data, and the ESI access of a stored owner for a retrieval.
//
//     cEsiSignInHooks hooks;
//     hooks.openBrowser = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
//     cEsiSignInResult r = EsiSignIn(settings, hooks);
//     if (!r.ok) show(r.error);
//
//     cEsiAccess access(owner, settings);              // for one retrieval of an ESI owner
//     RetrieveEsiCharacterData(owner, kind, access.Client());
//     access.Finish(con);                               // marks the account when refused

#include "api/EsiAuth.h"
#include "api/EsiClient.h"
#include "api/EsiSession.h"
#include "core/Settings.h"
#include "db/Money.h"
#include "model/DataRetrieval.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

struct cWalletOwner;
namespace tv::db { class Connection; }

namespace tv::model {

// The permissions a sign-in asks for: wallets, market orders and assets of the character and
// of its corporation (the corporation ones are granted only to characters with the roles).
QStringList EsiScopes();

// The folder of the token store: the program's data folder.
QString EsiTokenFolder();

// The public data of a character: its name and corporation.
struct cEsiCharacterInfo {
    qint64 characterID = 0;
    QString name;
    qint64 corporationID = 0;
    QString corporationName;
};
// Reads /characters/{id}/ and /corporations/{id}/ below the ESI base address; nothing with
// the reason in error when either cannot be read.
std::optional<cEsiCharacterInfo> EsiCharacterInfo(const QString& esiBaseURL, qint64 characterID, QString& error);

struct cEsiSignInHooks {
    // Shows the login page to the user; false when no browser could be opened.
    std::function<bool(const QUrl&)> openBrowser;
    // How long the listener waits for the browser's answer.
    int timeoutMs = 300000;
    // Follow the login page's redirect here instead of opening a browser (a sign-in server
    // that answers at once, as the demonstration's does).
    bool followRedirect = false;
};

struct cEsiSignInResult {
    bool ok = false;
    QString error; // for the user; never contains a token
    qint64 characterID = 0;
    QString characterName;
    int eveUserID = -1; // the account made or renewed
    bool renewed = false; // an account of this character existed already
};

// Signs a character in and stores its account (a new one, or the existing account of that
// character renewed and its "sign in again" mark cleared). The token store is in tokenFolder
// (EsiTokenFolder() when empty); the rows go to con (the application's when null).
cEsiSignInResult EsiSignIn(const cEVEApiSettings& settings, const cEsiSignInHooks& hooks, const QString& tokenFolder = QString(),
                           tv::db::Connection* con = nullptr);

// Makes or renews the account of a signed-in character: one transaction for the account and
// character rows. The account's number, or -1 with the reason in error.
int StoreEsiAccount(tv::db::Connection& con, const cEsiCharacterInfo& who, bool& renewed, QString& error);

// The ESI access of one stored owner: single sign-on client, token store, session and ESI
// client, built from the settings.
class cEsiAccess final
{
public:
    cEsiAccess(const cWalletOwner& owner, const cEVEApiSettings& settings, const QString& tokenFolder = QString());
    cEsiAccess(const cEsiAccess&) = delete;
    cEsiAccess& operator=(const cEsiAccess&) = delete;

    tv::api::cEsiClient& Client() { return m_client; }
    tv::api::cEsiSession& Session() { return m_session; }
    // An access token is at hand (refreshed with the stored sign-in when needed); false with
    // the reason in error, e.g. the sign-in is no longer honoured.
    bool Ready(QString& error);
    // Marks the owner's account when the server refused its sign-in; true when it was marked.
    bool Finish(tv::db::Connection& con);

private:
    int m_eveUserID;
    tv::api::cSsoClient m_sso;
    tv::api::cEsiTokenStore m_store;
    tv::api::cEsiSession m_session;
    tv::api::cEsiClient m_client;
};

// Why an ESI owner cannot be retrieved before anything is asked (no client id set, the
// sign-in marked as no longer valid); empty when it can.
QString EsiNotReadyText(const cWalletOwner& owner, const cEVEApiSettings& settings);

// One step of an ESI owner outside the whole retrieval, with the settings' access and the
// account marked when the server refused the sign-in: the assets (EsiRetrieveAssets; false with
// the reason in failure) and a wallet's balance (EsiWalletBalance; division 1 for a character).
bool EsiOwnerAssets(tv::db::Connection& con, const cWalletOwner& owner, RetrievalKind kind, QString& failure);
std::optional<Money> EsiOwnerBalance(tv::db::Connection& con, const cWalletOwner& owner, RetrievalKind kind, int division,
                                     QString& failure);

} // namespace tv::model
