// The wallet steps of an ESI retrieval: not built yet.
#include "model/EsiRetrieval.h"

namespace tv::model {

void EsiRetrieveWallets(cEsiRun& run)
{
    run.result.failures.append(QStringLiteral("Wallet: ESI wallets are not supported yet."));
}

} // namespace tv::model
