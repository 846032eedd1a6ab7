// The order, asset and balance steps of an ESI retrieval: not built yet.
#include "model/EsiRetrieval.h"

namespace tv::model {

void EsiRetrieveOrders(cEsiRun& run)
{
    run.result.failures.append(QStringLiteral("Market orders: ESI market orders are not supported yet."));
}

bool EsiRetrieveAssets(cEsiRun&, QString& failure)
{
    failure = QStringLiteral("ESI assets are not supported yet.");
    return false;
}

std::optional<Money> EsiWalletBalance(cEsiRun&, int, QString& failure)
{
    failure = QStringLiteral("ESI balances are not supported yet.");
    return std::nullopt;
}

} // namespace tv::model
