#pragma once
// The game data that no window shows directly, fetched on the user's command: journal entry
// descriptions, the member list of the current character's corporation, the outposts.

#include <QStringList>

class cEVEAPIKey;

namespace tv::model {

// Each part is tried, whatever an earlier one gave. The names of the parts that failed
// ("journal entry descriptions", "corporation member list", "outposts"); empty when all
// succeeded. key: the account whose corporation's members are fetched; null skips them.
QStringList UpdateAllGameData(const cEVEAPIKey* key);

} // namespace tv::model
