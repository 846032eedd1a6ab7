#pragma once
// The retrieval of an ESI sign-in's data: the same steps as the XML retrieval (wallet
// transactions, wallet journal, market orders, assets, balances), storing into the same tables
// through the same page cache, so every window works unchanged on either source.
//
//     tv::api::cEsiClient client(settings.EsiBaseURL, session);
//     cEsiRun run{con, client, owner, RetrievalKind::Personal, callbacks, result};
//     tv::model::EsiRetrieveWallets(run);      // transactions, then journal
//     tv::model::EsiRetrieveOrders(run);       // open orders and order history

#include "db/Money.h"
#include "model/DataRetrieval.h"

#include <QString>
#include <optional>

namespace tv::api { class cEsiClient; }
namespace tv::db { class Connection; }

namespace tv::model {

// What one ESI step works with; the steps add their failures and counts to result.
struct cEsiRun {
    tv::db::Connection& con;
    tv::api::cEsiClient& client;
    const cWalletOwner& owner;
    RetrievalKind kind;
    const cRetrievalCallbacks& callbacks;
    cRetrievalResult& result;
};

// Wallet transactions and journal of the character, or of every corporation division.
void EsiRetrieveWallets(cEsiRun& run);
// Open market orders and the order history of the character or corporation.
void EsiRetrieveOrders(cEsiRun& run);
// The assets of the character or corporation, replacing the stored ones; false with the
// reason in failure when the stored assets were kept.
bool EsiRetrieveAssets(cEsiRun& run, QString& failure);
// The balance of the wallet (the character's: division 1); nullopt with the reason in failure.
std::optional<Money> EsiWalletBalance(cEsiRun& run, int division, QString& failure);

} // namespace tv::model

// The whole retrieval of one ESI sign-in, in the order of RetrieveCharacterData.
cRetrievalResult RetrieveEsiCharacterData(const cWalletOwner& owner, RetrievalKind kind, tv::api::cEsiClient& client,
                                          const cRetrievalCallbacks& callbacks = {}, tv::db::Connection* con = nullptr);
