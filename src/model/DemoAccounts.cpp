/*
 * Puts demonstration accounts into the database. Each XML key pair whose character key id is not
 * stored yet is saved, and the characters the API lists for it are stored with it. The ESI demo
 * character is signed in against a simulator whose address replaces both the SSO and the ESI base
 * URL.
 */
#include "model/DemoAccounts.h"

#include "core/AppLog.h"
#include "model/EVEAPIKey.h"
#include "model/EVEChar.h"
#include "model/EsiAccount.h"

void InstallDemoAccounts(const QList<cDemoAccount>& accounts)
{
    Trace("modDemo:InstallDemoAccounts->", int(accounts.size()));
    cEVEAPIKeys stored;
    stored.GetEVEAPIKeys();
    // A demo account is made the default only when no account was stored before, and then only the
    // first one that saves.
    bool first = stored.Items.isEmpty();
    for (const cDemoAccount& demo : accounts) {
        bool known = false;
        for (const auto& k : stored.Items)
            known = known || k->KeyIDChar == demo.KeyIDChar;
        if (known)
            continue;
        cEVEAPIKey key;
        key.AccountName = demo.Name;
        key.KeyIDChar = int(demo.KeyIDChar);
        key.VCodeChar = demo.VCodeChar;
        // A corporation key id of zero or less is stored as -1, which cEVEAPIKey treats as no key.
        key.KeyIDCorp = demo.KeyIDCorp > 0 ? int(demo.KeyIDCorp) : -1;
        key.VCodeCorp = demo.VCodeCorp;
        if (first)
            key.SetDefaultAccount(1);
        if (!key.Save(true))
            continue;
        first = false;
        cEVEChars chars;
        if (chars.GetCharsFromAPI(key))
            chars.StoreChars(key);
    }
}

bool InstallDemoEsiAccount(const QString& baseUrl, QString* error)
{
    Trace("modDemo:InstallDemoEsiAccount->");
    // This is a local copy, so the base URLs and client id set below apply only to this sign-in.
    cEVEApiSettings settings = tv::core::Settings();
    settings.SsoBaseURL = baseUrl;
    settings.EsiBaseURL = baseUrl;
    // The simulator takes any client id; one the user set is kept.
    if (settings.EsiClientID.trimmed().isEmpty())
        settings.EsiClientID = QStringLiteral("tallyvane-demo");
    tv::model::cEsiSignInHooks hooks;
    hooks.followRedirect = true;
    const tv::model::cEsiSignInResult r = tv::model::EsiSignIn(settings, hooks);
    if (!r.ok) {
        WriteLog(cAppLog::InfoMsg, QStringLiteral("Demo ESI sign-in failed: ") + r.error);
        if (error)
            *error = r.error;
        return false;
    }
    return true;
}
