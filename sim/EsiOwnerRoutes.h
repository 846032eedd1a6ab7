#pragma once
// The simulated ESI owner lists: open market orders and order history, assets and wallet
// balances of characters and corporations, from the same world the XML pages show.

#include "Esi.h"

#include <optional>

namespace tv::sim {

// The answer of an owner-list route (body, X-Pages; ETag and Expires are added by RenderEsi),
// or nothing when the path is not one of them.
std::optional<EsiAnswer> RenderEsiOwnerRoute(const World& world, const Sso& sso, const EsiRequest& request);

// Rows per page of the paged owner lists (the live service: 1000). Tests lower it to page
// small worlds.
void SetEsiOwnerPageRows(int rows);
int EsiOwnerPageRows();

// The ESI location_flag name of an XML flag number; inOffice: the item lies in a
// corporation office (division 1 is "CorpSAG1" there, "Hangar" elsewhere).
std::string EsiLocationFlag(int flag, bool inOffice, int typeID);

} // namespace tv::sim
