#pragma once
// What each kind of imported EVE API page must carry: per record kind, the values a row (or
// the result) needs and of which kind they are. The XML cache checks a fresh page against
// its kind before anything of it is stored, so an importer never sees a page with a missing
// id, a price that is no number or a date that does not exist. Values an importer reads
// but can do without are optional: when missing they import as the importer's default,
// when present they must still be valid.

#include "api/PageCheck.h"

namespace tv::model {

extern const cPageSchema TransactionsPage;  // /char|corp/WalletTransactions
extern const cPageSchema JournalPage;       // /char|corp/WalletJournal
extern const cPageSchema MarketOrdersPage;  // /char|corp/MarketOrders
extern const cPageSchema AssetListPage;     // /char|corp/AssetList (rows nest)
extern const cPageSchema BalancePage;       // /char|corp/AccountBalance
extern const cPageSchema CharactersPage;    // /account/Characters
extern const cPageSchema CorporationSheetPage;
extern const cPageSchema MemberListPage;    // /corp/MemberTracking
extern const cPageSchema RefTypesPage;      // /eve/RefTypes
extern const cPageSchema OutpostsPage;      // /eve/ConquerableStationList

} // namespace tv::model
