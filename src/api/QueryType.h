#pragma once
// The query types that classify pages in the XML cache, with the numbers stored in the
// cache's XMLQueryType column: the EVE API pages and the two market price services.

namespace tv::api {

enum class QueryType : int {
    Characters = 0,
    CharBalance = 1,
    CorpBalance = 2,
    CharJournal = 3,
    CorpJournal = 4,
    CharTransactions = 5,
    CorpTransactions = 6,
    RefTypes = 7,
    MemberTracking = 8,
    CharOrders = 9,
    CorpOrders = 10,
    Outposts = 11,
    CorpSheet = 12,
    CharAssets = 13,
    CorpAssets = 14,
    AccountStatus = 15,
    // ESI pages of the wallets.
    EsiCharTransactions = 16,
    EsiCorpTransactions = 17,
    EsiCharJournal = 18,
    EsiCorpJournal = 19,
    // ESI owner lists.
    EsiCharOrders = 24,
    EsiCorpOrders = 25,
    EsiCharOrderHistory = 26,
    EsiCorpOrderHistory = 27,
    EsiCharAssets = 28,
    EsiCorpAssets = 29,
    EsiCharBalance = 30,
    EsiCorpBalance = 31,
    EVECentral = 100,
    EVEMarketdata = 101,
};

// The stored number of the query type.
constexpr int Stored(QueryType type)
{
    return static_cast<int>(type);
}

} // namespace tv::api
