/*
 * Runs one ESI sign-in's retrieval by finding the open database, then running the wallet and order
 * steps over one shared run, whose steps append their failures and counts to the returned result.
 */
#include "model/EsiRetrieval.h"

#include "core/UserInterface.h"
#include "db/Database.h"
#include "model/WalletImportCommon.h"

cRetrievalResult RetrieveEsiCharacterData(const cWalletOwner& owner, RetrievalKind kind, tv::api::cEsiClient& client,
                                          const cRetrievalCallbacks& callbacks, tv::db::Connection* con)
{
    cRetrievalResult result;
    tv::db::Connection* c = tv::model::WalletConnection(con);
    // Without an open database no step runs, and the result carries just this one failure.
    if (!c || !c->isOpen()) {
        result.failures.append(QStringLiteral("No database is open."));
        return result;
    }
    tv::model::cEsiRun run{*c, client, owner, kind, callbacks, result};
    tv::model::EsiRetrieveWallets(run);
    tv::model::EsiRetrieveOrders(run);
    return result;
}
