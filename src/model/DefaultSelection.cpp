/*
 * Rebuilds the application's current account and character from the stored default marks, moving
 * the old account's log onto the new objects. When no default account loads, both stay empty and
 * the call still returns true.
 */
#include "model/DefaultSelection.h"

#include "model/Application.h"
#include "model/EVEAPIKey.h"
#include "model/EVEChar.h"

namespace tv::model {

bool SelectDefaultAccountAndChar(cApplication& app)
{
    // The log has to be read before make_unique below replaces the old account object.
    cAppLog* log = app.CurrentAPIKey ? app.CurrentAPIKey->Log : nullptr;
    app.CurrentAPIKey = std::make_unique<cEVEAPIKey>();
    app.CurrentAPIKey->Log = log;
    app.CurrentChar = std::make_unique<cEVEChar>();

    cEVEAPIKeys keys;
    keys.Log = log;
    keys.GetEVEAPIKeys(QStringLiteral("WHERE DefaultAccount = 1"));
    for (const auto& key : keys.Items) {
        cEVEAPIKey loaded;
        loaded.Log = log;
        // Each default that loads overwrites the one before, so when several are marked the last
        // loadable one wins.
        if (loaded.Load(key->IDAPIKey))
            *app.CurrentAPIKey = loaded;
    }
    if (!app.CurrentAPIKey->IsValid())
        return true;

    cEVEChars chars;
    chars.Log = log;
    chars.GetEVEChars(QStringLiteral("WHERE EVEUserID = ") + QString::number(app.CurrentAPIKey->EVEUserID));
    for (const auto& c : chars.Items) {
        if (c->IsDefaultChar()) {
            *app.CurrentChar = *c;
            break;
        }
    }
    return true;
}

} // namespace tv::model
