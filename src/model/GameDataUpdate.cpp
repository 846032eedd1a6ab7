/*
 * Runs the three game data fetches one after another, each with a fresh object, and collects the
 * label of each one that fails. The member fetch counts as failed only on a negative result.
 */
#include "model/GameDataUpdate.h"

#include "model/EVEAPIKey.h"
#include "model/EVEMembers.h"
#include "model/EVEOutpost.h"
#include "model/EVERefTypes.h"

namespace tv::model {

QStringList UpdateAllGameData(const cEVEAPIKey* key)
{
    QStringList failed;
    if (!cEVERefTypes().GetRefTypesXML())
        failed << QStringLiteral("journal entry descriptions");
    if (key && cEVEMembers().GetMembersXML(*key) < 0)
        failed << QStringLiteral("corporation member list");
    if (cEVEOutposts().GetOutpostsXML() < 0)
        failed << QStringLiteral("outposts");
    return failed;
}

} // namespace tv::model
