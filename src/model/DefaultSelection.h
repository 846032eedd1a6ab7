#pragma once
// Start-up's choice of the current account and character: the default account (the last
// loadable one when several are marked) and that account's default character.

class cApplication;

namespace tv::model {

// Loads the application's CurrentAPIKey and CurrentChar from the default marks; both are
// emptied first, so they never belong to an account that is no longer the default.
bool SelectDefaultAccountAndChar(cApplication& app);

} // namespace tv::model
