#pragma once
// The simulated world: accounts with their API keys, characters, corporations and everything the
// EVE API reports about them (wallets with transactions and journals, market orders, assets).
// It is generated from a seed, a scale and a time anchor; the same three give the same world.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tv::sim {

struct WorldOptions
{
    std::uint64_t seed = 1;
    // Multiplies the history (transactions, journal, orders) of every owner.
    int scale = 1;
    // Time anchor in seconds since 1970 (UTC); the newest record is just before it.
    // 0 takes the current time, rounded down to the hour.
    std::int64_t now = 0;
    int accounts = 2;
    int charactersPerAccount = 3;
    // At scale 1.
    int transactionsPerCharacter = 600;
    int corpTransactionsPerCorporation = 300;
    int ordersPerCharacter = 40;
    int ordersPerCorporation = 40;
};

// A named party (character, corporation or an NPC body); index 0 is the empty party.
struct Party
{
    std::int64_t id = 0;
    std::string name;
    int typeID = 0; // owner type: 1373..1386 characters, 2 corporations
};

struct Character
{
    std::int64_t characterID = 0;
    std::string name;
    int corporation = 0; // index into World::corporations
    int account = 0;     // index into World::accounts
    int accountingLevel = 0;
    int brokerRelationsLevel = 0;
    int wallet = -1; // index into World::wallets
    std::int64_t accountID = 0;
};

struct Corporation
{
    std::int64_t corporationID = 0;
    std::string name;
    std::string ticker;
    std::int64_t ceoID = 0;
    std::string ceoName;
    int stationID = 0;
    std::array<std::string, 7> divisionNames;
    std::array<int, 7> wallets{}; // index into World::wallets per account key 1000..1006
    std::array<std::int64_t, 7> accountIDs{};
    std::vector<std::uint32_t> members; // party indices, the user's characters first
    std::vector<std::int64_t> memberSince;
};

struct ApiKey
{
    std::int64_t keyID = 0;
    std::string vCode;
    bool corporation = false;
    int account = 0;
    int character = -1; // corporation key: the character it was made with
};

struct Account
{
    int characterKey = -1;   // index into World::keys
    int corporationKey = -1; // index into World::keys; -1 when the account has none
    std::vector<int> characters;
    std::int64_t paidUntil = 0;
    std::int64_t createDate = 0;
    int logonCount = 0;
    int logonMinutes = 0;
};

struct Transaction
{
    std::int64_t transactionID = 0;
    std::int64_t time = 0;
    std::int64_t price = 0; // 1/100 ISK per unit
    std::int64_t journalRefID = 0;
    std::int32_t quantity = 0;
    std::uint16_t type = 0;    // index into StaticTypes()
    std::uint16_t station = 0; // index into StaticStations()
    std::uint32_t client = 0;  // party index
    std::uint32_t actor = 0;   // party index of the character who traded
    bool buy = false;
    bool forCorporation = false;
};

struct JournalEntry
{
    std::int64_t refID = 0;
    std::int64_t time = 0;
    std::int64_t amount = 0;  // 1/100 ISK, signed
    std::int64_t balance = 0; // 1/100 ISK after the entry
    std::int64_t argID = 0;
    std::int64_t argNumber = -1; // argName1 as a number (a transaction or contract id); -1: use argText
    std::int64_t taxAmount = -1; // -1: empty tax fields
    std::uint32_t owner1 = 0;
    std::uint32_t owner2 = 0;
    std::uint32_t argText = 0; // index into World::texts
    std::uint32_t reason = 0;  // index into World::texts
    std::int32_t refTypeID = 0;
};

struct Wallet
{
    bool corporation = false;
    int owner = 0; // character or corporation index
    int accountKey = 1000;
    std::int64_t balance = 0; // final balance, 1/100 ISK
    std::vector<Transaction> transactions; // ascending by id and time
    std::vector<JournalEntry> journal;      // ascending by refID and time
};

struct MarketOrder
{
    std::int64_t orderID = 0;
    std::int64_t issued = 0;
    std::int64_t price = 0;
    std::int64_t escrow = 0;
    std::int64_t charID = 0;
    int stationID = 0;
    int typeID = 0;
    int volEntered = 0;
    int volRemaining = 0;
    int minVolume = 1;
    int orderState = 0;
    int range = 32767;
    int accountKey = 1000;
    int duration = 0;
    bool bid = false;
};

struct Asset
{
    std::int64_t itemID = 0;
    std::int64_t locationID = 0; // top level only
    int typeID = 0;
    int quantity = 1;
    int flag = 0;
    bool singleton = false;
    int rawQuantity = 0; // 0: attribute absent; -1 assembled singleton; -2 blueprint copy
    std::vector<Asset> contents;
};

// Record counts, per character (personal wallet) and per corporation division.
struct OwnerCounts
{
    std::int64_t transactions = 0;
    std::int64_t journal = 0;
    std::int64_t orders = 0;
    std::int64_t assets = 0; // every row at every depth
};

struct WorldSummary
{
    std::map<std::int64_t, OwnerCounts> characters;   // by characterID
    std::map<std::int64_t, OwnerCounts> corporations; // by corporationID (all divisions)
    std::map<std::pair<std::int64_t, int>, OwnerCounts> divisions; // (corporationID, accountKey)
    std::int64_t totalTransactions = 0;
    std::int64_t totalJournal = 0;
    std::int64_t selfTrades = 0; // transaction ids that appear as a buy and a sell of the user
    std::string text() const;
};

class World
{
public:
    static World Generate(const WorldOptions& options);

    WorldOptions options;
    std::int64_t now = 0;
    std::vector<Party> parties;
    std::vector<std::string> texts; // index 0 is ""
    std::vector<Character> characters;
    std::vector<Corporation> corporations;
    std::vector<Account> accounts;
    std::vector<ApiKey> keys;
    std::vector<Wallet> wallets;
    std::vector<std::vector<MarketOrder>> characterOrders;   // per character
    std::vector<std::vector<MarketOrder>> corporationOrders; // per corporation
    std::vector<std::vector<Asset>> characterAssets;
    std::vector<std::vector<Asset>> corporationAssets;

    const ApiKey* findKey(std::int64_t keyID, const std::string& vCode) const;
    const Character* findCharacter(std::int64_t characterID) const;
    int characterIndex(std::int64_t characterID) const;
    const Wallet& characterWallet(int character) const { return wallets[characters[character].wallet]; }
    const Wallet& corporationWallet(int corporation, int accountKey) const
    {
        return wallets[corporations[corporation].wallets[accountKey - 1000]];
    }
    WorldSummary summary() const;
};

// Shared text helpers of the page renderers.
std::string FormatEveTime(std::int64_t secondsSinceEpoch); // "yyyy-mm-dd hh:nn:ss"
std::string FormatMoney(std::int64_t hundredths);          // "1234567.89", "-0.50"
std::int64_t CountAssetRows(const std::vector<Asset>& assets);

} // namespace tv::sim
