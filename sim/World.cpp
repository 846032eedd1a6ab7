/*
 * Builds a whole simulated world from a WorldOptions value, then reads it back as per-owner row
 * counts and formatted times and amounts. The world holds a shared table of named parties,
 * accounts whose characters share one corporation each, wallets with market transactions and
 * journal entries, market orders and nested assets. Generator does the building: run fills the
 * World in a fixed order, and every random choice comes from its one seeded generator, so the call
 * order itself shapes the result. Records point into World::parties and World::texts by index
 * instead of holding names. makeHistory draws events for all owners along one time line, keeping
 * each wallet's running balance as entries are added.
 */
#include "World.h"

#include "Random.h"
#include "StaticData.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>

namespace tv::sim {
namespace {

// A generated name is one first name, one last name and, in 15% of draws, an initial such as "Wren
// Voss K."; the 30 by 24 lists give 720 pairs, each with 27 spellings.
constexpr std::string_view kFirstNames[] = {
    "Arin", "Bexa", "Corvin", "Dalra", "Esker", "Fenna", "Garo", "Hylde", "Istra", "Jorun",
    "Kessa", "Lothar", "Mirel", "Navar", "Orla", "Pyrr", "Quen", "Ravik", "Sela", "Tomas",
    "Ulva", "Veyra", "Wren", "Xandor", "Yssa", "Zeph", "Aldo", "Brisa", "Cato", "Dena"};
constexpr std::string_view kLastNames[] = {
    "Kaltren", "Voss", "Orrick", "Halvane", "Thessaly", "Drummond", "Ashgrove", "Kiruna",
    "Maelstrom", "Pellucid", "Rask", "Sorvan", "Tavi", "Ulmbrook", "Valk", "Wyrmfall",
    "Yarrow", "Zenith", "Okoro", "Brannoc", "Celestine", "Darkwater", "Ivarsson", "Larkspur"};
constexpr std::string_view kCorpWords[] = {
    "Tallow", "Meridian", "Copperline", "Northwind", "Quiet", "Helix", "Ember", "Saltmarsh",
    "Cobalt", "Harbour", "Lantern", "Granite"};
constexpr std::string_view kCorpKinds[] = {"Trading", "Logistics", "Holdings", "Exchange",
                                           "Ventures", "Brokerage"};
// Index d names the corporation wallet whose account key is 1000 + d, so index 0 goes with key
// 1000.
constexpr std::string_view kWalletDivisions[] = {"Master Wallet",       "2nd Wallet Division",
                                                 "3rd Wallet Division", "4th Wallet Division",
                                                 "5th Wallet Division", "6th Wallet Division",
                                                 "7th Wallet Division"};

// Owner type ids stored in Party records: character parties use the first, and corporations,
// including the two fixed journal parties, use the second.
constexpr int kCharacterOwnerType = 1377;
constexpr int kCorporationOwnerType = 2;

std::int64_t CurrentHour()
{
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
    // Rounds down to the whole hour, e.g. 10:59:59 becomes 10:00:00 of the same day. This is the
    // world's now when the options give none, so such a run changes with the clock.
    return secs - secs % 3600;
}

std::string MakeVCode(Random& rng)
{
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // 64 characters, each drawn from the 62 letters and digits; sizeof minus one leaves out the
    // array's closing null so it can never be picked.
    std::string code(64, 'A');
    for (char& c : code)
        c = kAlphabet[rng.below(sizeof(kAlphabet) - 1)];
    return code;
}

// Picks a station, favouring the trade hubs at the front of the table.
std::uint16_t PickStation(Random& rng)
{
    // Index 0 comes back on 55% of calls, an index among the first five on half of the rest, and
    // any index on the remaining 22.5%. The result is an index into StaticStations, not a station
    // id, and the middle case expects at least five stations.
    const auto count = StaticStations().size();
    if (rng.chance(0.55))
        return 0;
    if (rng.chance(0.5))
        return static_cast<std::uint16_t>(rng.below(5));
    return static_cast<std::uint16_t>(rng.below(count));
}

// Market types only; containers and offices are for assets.
std::uint16_t PickType(Random& rng)
{
    const auto types = StaticTypes();
    // Redraws until a type with a market group comes up, so the table must hold at least one such
    // type or this never returns; the result is an index into StaticTypes.
    for (;;) {
        auto index = static_cast<std::uint16_t>(rng.below(types.size()));
        if (types[index].marketGroupID != 0)
            return index;
    }
}

int QuantityFor(Random& rng, std::int64_t unitPrice)
{
    // Budgets between 10,000 and 50,000,000 ISK, spread evenly on a log scale.
    const double budget = std::pow(10.0, 6.0 + 3.7 * rng.real());
    // Quantity is budget over unit price, with a price of zero or below treated as 1 so the
    // division stays finite. Example: a budget of 100,000,000 hundredths at a unit price of
    // 250,000 gives 400.
    double quantity = budget / static_cast<double>(std::max<std::int64_t>(unitPrice, 1));
    // Clamping before the cast keeps the result between 1 and 2,000,000, so it fits an int and a
    // trade is never empty.
    quantity = std::clamp(quantity, 1.0, 2000000.0);
    return static_cast<int>(quantity);
}

std::int64_t PercentOf(std::int64_t amount, std::int64_t perTenThousand)
{
    // Returns amount times perTenThousand over 10,000, rounded half up for non-negative products:
    // 12,345 at 100 gives (1,234,500 + 5,000) / 10,000 = 123, and 12,355 at 100 gives 124. Rates
    // are in hundredths of a percent, so 100 means 1%.
    return (amount * perTenThousand + 5000) / 10000;
}

// Holds all running state of one world build: the world being filled, a copy of the options, the
// generator, the sets that keep names and ids unique, party indexes by role and the id counters.
// One is made per World::Generate call and used only through run.
class Generator
{
public:
    Generator(World& world, const WorldOptions& options)
        : m_world(world), m_options(options), m_rng(options.seed)
    {
    }

    void run()
    {
        m_world.options = m_options;
        m_world.now = m_options.now != 0 ? m_options.now : CurrentHour();
        // Element 0 of parties and of texts is an empty placeholder, so index 0 can stand for no
        // party; the escrow entry in journalOnly passes it as its second owner.
        m_world.parties.push_back(Party{});
        m_world.texts.emplace_back();
        // These two parties must exist before any history, since journal entries name them as
        // counterparties through the indexes kept here.
        m_concord = addParty(kConcordID, std::string(kConcordName), kCorporationOwnerType);
        m_scc = addParty(kSccID, std::string(kSccName), kCorporationOwnerType);
        // The order matters: clients take ids from m_usedIDs before accounts do, history needs the
        // wallets and party indexes made by makeAccounts, and each step draws from the shared
        // generator, so moving a step changes every later draw.
        makeClients();
        makeAccounts();
        makeHistory();
        makeOrders();
        makeAssets();
    }

private:
    // Appends the party and returns its index into World::parties, which is what journal entries,
    // transactions and member lists store.
    std::uint32_t addParty(std::int64_t id, std::string name, int typeID)
    {
        m_world.parties.push_back(Party{id, std::move(name), typeID});
        return static_cast<std::uint32_t>(m_world.parties.size() - 1);
    }

    std::uint32_t addText(std::string text)
    {
        m_world.texts.push_back(std::move(text));
        return static_cast<std::uint32_t>(m_world.texts.size() - 1);
    }

    std::string personName()
    {
        for (;;) {
            std::string name = std::string(kFirstNames[m_rng.below(std::size(kFirstNames))]) + " " +
                               std::string(kLastNames[m_rng.below(std::size(kLastNames))]);
            if (m_rng.chance(0.15))
                name += " " + std::string(1, static_cast<char>('A' + m_rng.below(26))) + ".";
            // A name already handed out to a client, member or user's character is drawn again;
            // once every combination is used this loop does not end.
            if (m_usedNames.insert(name).second)
                return name;
        }
    }

    std::int64_t characterID()
    {
        for (;;) {
            // Ids are checked against one set shared with corporation ids, so no character or
            // client repeats another party's id.
            std::int64_t id = m_rng.between(90000000, 2112000000);
            if (m_usedIDs.insert(id).second)
                return id;
        }
    }

    // Makes 300 outside parties who appear as trade partners and donors; they get no wallets of
    // their own.
    void makeClients()
    {
        for (int i = 0; i < 300; ++i)
            m_clients.push_back(addParty(characterID(), personName(), kCharacterOwnerType));
    }

    void makeAccounts()
    {
        // Counts below 1 are raised to 1, so every world has at least one account, one character
        // and one corporation.
        const int accounts = std::max(1, m_options.accounts);
        const int perAccount = std::max(1, m_options.charactersPerAccount);
        for (int a = 0; a < accounts; ++a) {
            Account account;
            // Dates are whole days plus a random offset in seconds: paid time lies 5 to 60 days
            // after now and creation 400 to 3,000 days before it.
            account.paidUntil = m_world.now + m_rng.between(5, 60) * 86400 + m_rng.between(0, 86399);
            account.createDate = m_world.now - m_rng.between(400, 3000) * 86400 - m_rng.between(0, 86399);
            account.logonCount = static_cast<int>(m_rng.between(100, 6000));
            account.logonMinutes = static_cast<int>(m_rng.between(20000, 600000));

            Corporation corp;
            std::int64_t corpID = m_rng.between(98000000, 98999999);
            // On a clash the corporation id is moved up by one until free instead of being
            // redrawn.
            while (!m_usedIDs.insert(corpID).second)
                ++corpID;
            corp.corporationID = corpID;
            corp.name = std::string(kCorpWords[(a + m_rng.below(std::size(kCorpWords))) % std::size(kCorpWords)]) +
                        " " + std::string(kCorpKinds[m_rng.below(std::size(kCorpKinds))]);
            // Every account after the first adds its 1-based number, so a repeated word pair still
            // differs, e.g. "Meridian Holdings 2".
            if (a > 0)
                corp.name += " " + std::to_string(a + 1);
            // The ticker takes the name's capitals, at most five, and gets the account number when
            // fewer than three: "Tallow Trading" gives "TT1" and "Meridian Holdings 2" gives
            // "MH2".
            for (char c : corp.name)
                if (c >= 'A' && c <= 'Z' && corp.ticker.size() < 5)
                    corp.ticker += c;
            if (corp.ticker.size() < 3)
                corp.ticker += std::to_string(a + 1);
            // Home stations cycle through the station table by account index; corporationAssets
            // derives the office location from this station.
            corp.stationID = StaticStations()[static_cast<std::size_t>(a) % StaticStations().size()].stationID;
            for (int d = 0; d < 7; ++d)
                corp.divisionNames[d] = std::string(kWalletDivisions[d]);
            // Taken before push_back, so it is the index this corporation will have; its
            // characters store it before the corporation itself is added.
            const int corpIndex = static_cast<int>(m_world.corporations.size());
            const std::uint32_t corpParty = addParty(corp.corporationID, corp.name, kCorporationOwnerType);
            m_corpParty.push_back(corpParty);

            // The same holds for the account, which is pushed only at the end of this iteration.
            const int accountIndex = static_cast<int>(m_world.accounts.size());
            for (int c = 0; c < perAccount; ++c) {
                Character ch;
                ch.characterID = characterID();
                ch.name = personName();
                ch.corporation = corpIndex;
                ch.account = accountIndex;
                ch.accountingLevel = static_cast<int>(m_rng.between(0, 5));
                ch.brokerRelationsLevel = static_cast<int>(m_rng.between(0, 5));
                ch.accountID = m_rng.between(10000000, 99999999);
                // Each character gets a single wallet with account key 1000, owned by the index
                // the character is about to take in World::characters.
                ch.wallet = addWallet(false, static_cast<int>(m_world.characters.size()), 1000);
                const std::uint32_t party = addParty(ch.characterID, ch.name, kCharacterOwnerType);
                m_charParty.push_back(party);
                // members and memberSince are parallel lists: the user's characters come first,
                // then five outsiders, each with a join date 30 to 900 days back.
                corp.members.push_back(party);
                corp.memberSince.push_back(m_world.now - m_rng.between(30, 900) * 86400 -
                                           m_rng.between(0, 86399));
                account.characters.push_back(static_cast<int>(m_world.characters.size()));
                m_world.characters.push_back(std::move(ch));
            }
            // Members who are not the user's characters.
            for (int m = 0; m < 5; ++m) {
                corp.members.push_back(addParty(characterID(), personName(), kCharacterOwnerType));
                corp.memberSince.push_back(m_world.now - m_rng.between(30, 900) * 86400 -
                                           m_rng.between(0, 86399));
            }
            // The account's first character becomes CEO and, below, the character tied to the
            // corporation key; it exists because perAccount is at least 1.
            const Character& ceo = m_world.characters[account.characters.front()];
            corp.ceoID = ceo.characterID;
            corp.ceoName = ceo.name;
            for (int d = 0; d < 7; ++d) {
                // Division wallets take account keys 1000 to 1006 in order, so corp.wallets[d] has
                // key 1000 + d.
                corp.wallets[d] = addWallet(true, corpIndex, 1000 + d);
                corp.accountIDs[d] = m_rng.between(1000, 9999999);
            }
            m_world.corporations.push_back(std::move(corp));

            ApiKey charKey;
            // Each account owns a block of 1,000 ids in which the character key is even and the
            // corporation key is the odd id after it. Example: account 2 drawing 37 gets 1,002,074
            // and 1,002,075, so keys of different accounts can't meet.
            charKey.keyID = 1000000 + a * 1000 + static_cast<std::int64_t>(m_rng.below(500)) * 2;
            charKey.vCode = MakeVCode(m_rng);
            charKey.account = accountIndex;
            account.characterKey = static_cast<int>(m_world.keys.size());
            m_world.keys.push_back(charKey);

            ApiKey corpKey;
            corpKey.keyID = charKey.keyID + 1;
            corpKey.vCode = MakeVCode(m_rng);
            corpKey.corporation = true;
            corpKey.account = accountIndex;
            corpKey.character = account.characters.front();
            account.corporationKey = static_cast<int>(m_world.keys.size());
            m_world.keys.push_back(corpKey);

            m_world.accounts.push_back(std::move(account));
        }
    }

    // Returns the index into World::wallets that Character::wallet and Corporation::wallets store.
    int addWallet(bool corporation, int owner, int accountKey)
    {
        Wallet wallet;
        wallet.corporation = corporation;
        wallet.owner = owner;
        wallet.accountKey = accountKey;
        // Key-1000 wallets, both a character's and a corporation's first division, start with
        // 5,000 to 20,000 million ISK; other divisions start with 0 to 500 million.
        wallet.balance = (accountKey == 1000 ? m_rng.between(5000, 20000) : m_rng.between(0, 500)) *
                         100000000LL; // whole millions of ISK
        m_world.wallets.push_back(std::move(wallet));
        return static_cast<int>(m_world.wallets.size() - 1);
    }

    std::int64_t nextRefID()
    {
        // Steps of 2 to 41 leave at least one unused id after each reference, which recordTrade
        // takes as refID + 1 for the sales tax without meeting the next draw.
        m_refID += 2 + static_cast<std::int64_t>(m_rng.below(40));
        return m_refID;
    }

    std::int64_t nextTransactionID()
    {
        // Ids rise by 1 to 30 per row, so transaction ids grow in the order rows are made.
        m_transactionID += 1 + static_cast<std::int64_t>(m_rng.below(30));
        return m_transactionID;
    }

    JournalEntry& addJournal(Wallet& wallet, std::int64_t refID, std::int64_t time, int refTypeID,
                             std::uint32_t owner1, std::uint32_t owner2, std::int64_t amount)
    {
        JournalEntry entry;
        entry.refID = refID;
        entry.time = time;
        entry.refTypeID = refTypeID;
        entry.owner1 = owner1;
        entry.owner2 = owner2;
        entry.amount = amount;
        // The amount is applied first, so entry.balance is the balance after this entry. The
        // returned reference points into the journal vector and only holds until the next push
        // there, which is why callers fill extra fields at once.
        wallet.balance += amount;
        entry.balance = wallet.balance;
        wallet.journal.push_back(entry);
        return wallet.journal.back();
    }

    // One market transaction seen from one wallet: its row, its journal entry and, for a sale,
    // the sales tax at the same second with the next reference id.
    void recordTrade(Wallet& wallet, std::uint32_t self, const Transaction& row, std::int64_t refID,
                     int accountingLevel, bool withJournal)
    {
        Transaction t = row;
        // Rows without a journal keep 0 as their journal reference.
        t.journalRefID = withJournal ? refID : 0;
        wallet.transactions.push_back(t);
        if (!withJournal)
            return;
        // Price is per unit in hundredths, so total is in hundredths of ISK; a buy debits it with
        // this party as first owner, a sale credits it with the client first.
        const std::int64_t total = row.price * row.quantity;
        if (row.buy) {
            JournalEntry& e = addJournal(wallet, refID, row.time, 2, self, row.client, -total);
            e.argNumber = row.transactionID;
        } else {
            JournalEntry& e = addJournal(wallet, refID, row.time, 2, row.client, self, total);
            e.argNumber = row.transactionID;
            // Sales tax is 1% less 0.15 points per accounting level: level 0 charges 100 per ten
            // thousand and level 5 charges 25. Example: a total of 1,000,000 at level 2 gives
            // (70,000,000 + 5,000) / 10,000 = 7,000. Totals small enough to round to 0 add no tax
            // entry.
            const std::int64_t tax = PercentOf(total, 100 - 15 * accountingLevel);
            if (tax > 0)
                addJournal(wallet, refID + 1, row.time, 54, self, m_scc, -tax);
        }
    }

    void brokerFee(Wallet& wallet, std::uint32_t self, std::int64_t time, std::int64_t orderValue, int level)
    {
        // The fee is 1% less 0.05 points per broker level, with a floor of 10,000 hundredths: an
        // order worth 1,000,000,000 at level 0 pays 10,000,000, one worth 100,000 pays the floor.
        const std::int64_t fee = std::max<std::int64_t>(10000, PercentOf(orderValue, 100 - 5 * level));
        JournalEntry& e = addJournal(wallet, nextRefID(), time, 46, self, m_scc, -fee);
        e.argID = 1;
    }

    // Builds a trade row priced from the type's base price; the wallet passed in is the one that
    // would pay if the row turns out to be a buy.
    Transaction makeRow(std::int64_t time, const Wallet& wallet, std::uint32_t client)
    {
        Transaction t;
        t.transactionID = nextTransactionID();
        t.time = time;
        t.type = PickType(m_rng);
        t.station = PickStation(m_rng);
        const std::int64_t base = StaticTypes()[t.type].basePrice;
        // The price is 85% to 115% of the base price and at least 1; the quantity is then sized
        // for this price, before any buy discount.
        t.price = std::max<std::int64_t>(1, static_cast<std::int64_t>(base * (0.85 + 0.3 * m_rng.real())));
        t.quantity = QuantityFor(m_rng, t.price);
        t.client = client;
        t.buy = m_rng.chance(0.5);
        if (t.buy) {
            // Buys pay 97% of the drawn price, e.g. 10,000 becomes 9,700; the check below keeps a
            // margin of 100,000,000 hundredths beyond the total.
            t.price = std::max<std::int64_t>(1, t.price * 97 / 100);
            if (wallet.balance < t.price * t.quantity + 100000000LL)
                t.buy = false; // keep the wallet out of the red
        }
        return t;
    }

    // One history event for character c. The draw r picks a branch: below 0.03 a trade between two
    // of the user's characters, below 0.08 a trade on the corporation's behalf, otherwise an
    // ordinary trade with a client. With only one character the first range falls into the
    // corporation branch.
    void characterEvent(int c, std::int64_t time)
    {
        Character& ch = m_world.characters[c];
        Wallet& wallet = m_world.wallets[ch.wallet];
        const std::uint32_t self = m_charParty[c];
        const Account& account = m_world.accounts[ch.account];
        const double r = m_rng.real();

        if (r < 0.03 && m_world.characters.size() > 1) {
            // A sale to another of the user's characters: one transaction id, a sell row here
            // and a buy row in the buyer's wallet.
            int other = static_cast<int>(m_rng.below(m_world.characters.size() - 1));
            // Draws among the other n - 1 characters and steps over c, so each other character is
            // equally likely: with c = 2 of 4, draws 0, 1, 2 map to 0, 1, 3.
            if (other >= c)
                ++other;
            Character& buyer = m_world.characters[other];
            Wallet& buyerWallet = m_world.wallets[buyer.wallet];
            // The row is sized against the buyer's wallet; if the buyer can't pay the total plus
            // the margin, a single unit is traded.
            Transaction row = makeRow(time, buyerWallet, m_charParty[other]);
            if (buyerWallet.balance < row.price * row.quantity + 100000000LL) {
                row.quantity = 1;
            }
            // One ref id and one transaction id serve both sides; the seller's tax takes refID + 1
            // while the buyer's entry reuses refID in the other wallet. summary finds such pairs
            // by transaction ids present as both a sale and a buy.
            const std::int64_t refID = nextRefID();
            row.buy = false;
            row.actor = self;
            recordTrade(wallet, self, row, refID, ch.accountingLevel, true);
            Transaction buyRow = row;
            buyRow.buy = true;
            buyRow.client = self;
            buyRow.actor = m_charParty[other];
            recordTrade(buyerWallet, m_charParty[other], buyRow, refID, buyer.accountingLevel, true);
            ++m_selfTrades;
            return;
        }
        if (r < 0.08) {
            // Trading on behalf of the corporation: the row shows in both lists, the money moves
            // in the corporation's wallet.
            const int corpIndex = ch.corporation;
            // The money moves in the corporation's first division wallet under the corporation's
            // party, taxed at this character's accounting level.
            Wallet& corpWallet = m_world.wallets[m_world.corporations[corpIndex].wallets[0]];
            Transaction row = makeRow(time, corpWallet, m_clients[m_rng.below(m_clients.size())]);
            row.forCorporation = true;
            row.actor = self;
            const std::int64_t refID = nextRefID();
            recordTrade(corpWallet, m_corpParty[corpIndex], row, refID, ch.accountingLevel, true);
            // The character's own list gets a copy pointing at the corporation's journal entry;
            // the character's wallet gets no journal entry and no balance change.
            Transaction own = row;
            own.journalRefID = refID;
            wallet.transactions.push_back(own);
            return;
        }
        Transaction row = makeRow(time, wallet, m_clients[m_rng.below(m_clients.size())]);
        row.actor = self;
        recordTrade(wallet, self, row, nextRefID(), ch.accountingLevel, true);
        // A quarter of ordinary trades also pay a broker fee on their full value, and 4% add a
        // journal-only entry.
        if (m_rng.chance(0.25))
            brokerFee(wallet, self, time, row.price * row.quantity, ch.brokerRelationsLevel);
        if (m_rng.chance(0.04))
            journalOnly(wallet, self, time, false, c);
        (void)account;
    }

    // One history event for a corporation, drawn like a character's ordinary trade but with both
    // levels fixed at 3 and the acting member picked from all members, outsiders included.
    void corporationEvent(int corpIndex, std::int64_t time)
    {
        Corporation& corp = m_world.corporations[corpIndex];
        const double d = m_rng.real();
        // 60% of events use division 0 (key 1000), 20% division 1, and the last 20% spread evenly
        // over divisions 2 to 6.
        const int division = d < 0.6 ? 0 : d < 0.8 ? 1 : static_cast<int>(2 + m_rng.below(5));
        Wallet& wallet = m_world.wallets[corp.wallets[division]];
        const std::uint32_t self = m_corpParty[corpIndex];
        Transaction row = makeRow(time, wallet, m_clients[m_rng.below(m_clients.size())]);
        row.forCorporation = true;
        row.actor = corp.members[m_rng.below(corp.members.size())];
        // At level 3 the sales tax rate is 55 per ten thousand, and the broker fee below is 85.
        recordTrade(wallet, self, row, nextRefID(), 3, true);
        if (m_rng.chance(0.2))
            brokerFee(wallet, self, time, row.price * row.quantity, 3);
        if (m_rng.chance(0.04))
            journalOnly(wallet, self, time, true, corpIndex);
    }

    // Journal entries without a market transaction.
    void journalOnly(Wallet& wallet, std::uint32_t self, std::int64_t time, bool corporation, int owner)
    {
        // Splits by r: 40% a credit from the CONCORD party naming a random solar system, 30% a
        // credit from a random client, and the rest a debit, paid to the first member for a
        // corporation or to no party for a character.
        const double r = m_rng.real();
        if (r < 0.4) {
            const auto systems = StaticSolarSystems();
            const auto& system = systems[m_rng.below(systems.size())];
            // Amounts are 10 times a draw of 100,000 to 50,000,000, so 1,000,000 to 500,000,000
            // hundredths.
            JournalEntry& e = addJournal(wallet, nextRefID(), time, 85, m_concord, self,
                                         m_rng.between(100000, 50000000) * 10);
            e.argText = addText(std::string(system.solarSystemName));
            e.argID = system.solarSystemID;
            e.reason = m_bountyReason;
        } else if (r < 0.7) {
            // Credits 1 to 500 whole million ISK.
            JournalEntry& e = addJournal(wallet, nextRefID(), time, 10,
                                         m_clients[m_rng.below(m_clients.size())], self,
                                         m_rng.between(1, 500) * 100000000LL);
            e.reason = m_donationReason;
        } else if (corporation) {
            const Corporation& corp = m_world.corporations[owner];
            const std::uint32_t member = corp.members.front();
            // Pays a tenth of the balance, at most 5,000,000,000 hundredths; a negative balance
            // gives 0 rather than a credit. Example: a balance of 20,000,000,000 pays
            // 2,000,000,000.
            const std::int64_t amount = std::min<std::int64_t>(wallet.balance / 10, 5000000000LL);
            JournalEntry& e = addJournal(wallet, nextRefID(), time, 37, self, member, -std::max<std::int64_t>(amount, 0));
            e.argText = addText(m_world.parties[member].name);
            e.argID = m_world.parties[member].id;
            e.reason = m_withdrawalReason;
        } else {
            // Takes a fiftieth of the balance, capped at 2,000,000,000 hundredths and never below
            // 0.
            const std::int64_t escrow = std::min<std::int64_t>(wallet.balance / 50, 2000000000LL);
            addJournal(wallet, nextRefID(), time, 42, self, 0, -std::max<std::int64_t>(escrow, 0));
        }
    }

    // Spreads all trade events over one time line ending just before now. Quotas list characters
    // first, then corporations, and each step picks an owner in proportion to its remaining quota,
    // so the owners' events interleave.
    void makeHistory()
    {
        // Each reason text is stored once and shared by index among every entry that uses it.
        m_bountyReason = addText("16986:1,16989:1,23984:2,");
        m_donationReason = addText("DESC: for the modules");
        m_withdrawalReason = addText("DESC: monthly payout");
        const std::int64_t scale = std::max(1, m_options.scale);
        // quota holds each owner's count of events still to draw; option values below 0 count as 0
        // and scale is at least 1.
        std::vector<std::int64_t> quota;
        for (std::size_t c = 0; c < m_world.characters.size(); ++c)
            quota.push_back(std::max(0, m_options.transactionsPerCharacter) * scale);
        for (std::size_t c = 0; c < m_world.corporations.size(); ++c)
            quota.push_back(std::max(0, m_options.corpTransactionsPerCorporation) * scale);
        std::int64_t remaining = 0;
        for (auto q : quota)
            remaining += q;
        // With nothing to draw the history stays empty and the three texts above are still added.
        if (remaining == 0)
            return;

        // The window is 120 days per scale step, up to 8 steps: scale 1 covers 10,368,000 seconds.
        const std::int64_t span = 120LL * 86400 * std::min<std::int64_t>(scale, 8);
        // Steps are uniform between 0 and 2 * gap, averaging gap, so the last event lands near
        // now. Example: 1,000 events over 10,368,000 seconds give a gap of 10,368.
        const double gap = static_cast<double>(span) / static_cast<double>(remaining);
        double time = static_cast<double>(m_world.now - span);
        const std::size_t characterCount = m_world.characters.size();
        // The reserve sizes are estimates, with key-1000 wallets given the full share and other
        // divisions a fraction; they only save reallocation.
        for (auto& wallet : m_world.wallets) {
            const auto expected = static_cast<std::size_t>(remaining / std::max<std::size_t>(1, characterCount) + 16);
            wallet.transactions.reserve(wallet.accountKey == 1000 ? expected : expected / 8);
            wallet.journal.reserve(wallet.accountKey == 1000 ? expected * 2 : expected / 4);
        }
        while (remaining > 0) {
            time += gap * 2.0 * m_rng.real();
            // Times never decrease and are capped at now - 1, so no event lands at or after now.
            const auto t = std::min<std::int64_t>(static_cast<std::int64_t>(time), m_world.now - 1);
            // Walks the cumulative quotas to find the owner. Example: quotas {3, 0, 2} and pick 4:
            // subtract 3 to get 1 past owner 0, pass owner 1's empty quota, stop at owner 2.
            // Owners at 0 are never picked, and each owner gets exactly its quota of events.
            std::int64_t pick = static_cast<std::int64_t>(m_rng.below(static_cast<std::uint64_t>(remaining)));
            std::size_t owner = 0;
            while (pick >= quota[owner]) {
                pick -= quota[owner];
                ++owner;
            }
            --quota[owner];
            --remaining;
            // Indexes below the character count are characters; the rest map to corporation
            // indexes.
            if (owner < characterCount)
                characterEvent(static_cast<int>(owner), t);
            else
                corporationEvent(static_cast<int>(owner - characterCount), t);
        }
    }

    // Builds count orders for one owner. Ages are 60% from ten minutes to 30 days, 25% from 30 to
    // 89 days and 15% from 91 to 200 days; the state then depends on whether the order's duration
    // still runs at now.
    std::vector<MarketOrder> orders(int count, bool corporation, int owner)
    {
        std::vector<MarketOrder> list;
        static constexpr int kDurations[] = {1, 3, 7, 14, 30, 90};
        static constexpr int kRanges[] = {-1, 0, 1, 2, 5, 10, 20, 40, 32767};
        for (int i = 0; i < count; ++i) {
            MarketOrder o;
            const double age = m_rng.real();
            std::int64_t ageSeconds = age < 0.6   ? m_rng.between(600, 30 * 86400)
                                      : age < 0.85 ? m_rng.between(30 * 86400, 89 * 86400)
                                                   : m_rng.between(91 * 86400, 200 * 86400);
            // With count 0 neither fixed order is made, and with count 1 only the first.
            if (i == 1)
                ageSeconds = 120 * 86400; // always one order from before the 90-day window
            o.issued = m_world.now - ageSeconds;
            o.duration = kDurations[m_rng.below(std::size(kDurations))];
            const auto type = PickType(m_rng);
            o.typeID = StaticTypes()[type].typeID;
            o.stationID = StaticStations()[PickStation(m_rng)].stationID;
            o.bid = m_rng.chance(0.4);
            o.price = std::max<std::int64_t>(1, static_cast<std::int64_t>(StaticTypes()[type].basePrice *
                                                                           (0.9 + 0.2 * m_rng.real())));
            o.volEntered = QuantityFor(m_rng, o.price);
            // Sell orders always get 32767; only bids draw from the range table.
            o.range = o.bid ? kRanges[m_rng.below(std::size(kRanges))] : 32767;
            // A tenth of bids set a minimum volume of a tenth of the entered volume, at least 1.
            o.minVolume = o.bid && m_rng.chance(0.1) ? std::max(1, o.volEntered / 10) : 1;
            // Uses the drawn issue time, even for order 0, whose issue time is then moved to two
            // days ago.
            const bool running = o.issued + o.duration * 86400LL > m_world.now;
            const double s = m_rng.real();
            if (i == 0) {
                // Always one sold-out order, which the program raises an alert for.
                o.orderState = 2;
                o.volRemaining = 0;
                o.issued = m_world.now - 2 * 86400;
            } else if (running) {
                // Running orders: 80% state 0 with some volume left, 10% state 2 with none, 5%
                // state 3, 3% state 1 with none, and 2% split between 4 and 5 with nothing filled.
                if (s < 0.8) {
                    o.orderState = 0;
                    o.volRemaining = static_cast<int>(m_rng.between(1, o.volEntered));
                } else if (s < 0.9) {
                    o.orderState = 2;
                    o.volRemaining = 0;
                } else if (s < 0.95) {
                    o.orderState = 3;
                    o.volRemaining = static_cast<int>(m_rng.between(1, o.volEntered));
                } else if (s < 0.98) {
                    o.orderState = 1;
                    o.volRemaining = 0;
                } else {
                    o.orderState = m_rng.chance(0.5) ? 4 : 5;
                    o.volRemaining = o.volEntered;
                }
            } else {
                // Expired orders are 90% state 2 and 10% state 3; volume left is 0 when s is below
                // 0.5, otherwise a draw up to the entered volume.
                o.orderState = s < 0.9 ? 2 : 3;
                o.volRemaining = s < 0.5 ? 0 : static_cast<int>(m_rng.between(0, o.volEntered));
            }
            // Only open bids hold escrow, a fifth of price times remaining volume: price 1,000
            // with 50 left gives 10,000.
            if (o.bid && o.orderState == 0)
                o.escrow = o.price * o.volRemaining / 5;
            // Corporation orders name a random member's id and use key 1000 in 70% of cases,
            // otherwise 1001 to 1006; a character's orders always use its own id and key 1000.
            if (corporation) {
                const Corporation& corp = m_world.corporations[owner];
                o.charID = m_world.parties[corp.members[m_rng.below(corp.members.size())]].id;
                o.accountKey = m_rng.chance(0.7) ? 1000 : static_cast<int>(1001 + m_rng.below(6));
            } else {
                o.charID = m_world.characters[owner].characterID;
                o.accountKey = 1000;
            }
            list.push_back(o);
        }
        // Sorting before ids are handed out makes order ids rise with issue time; m_orderID
        // carries on across owners, so every order in the world gets a distinct id.
        std::sort(list.begin(), list.end(),
                  [](const MarketOrder& a, const MarketOrder& b) { return a.issued < b.issued; });
        for (auto& o : list) {
            m_orderID += 1 + static_cast<std::int64_t>(m_rng.below(5000));
            o.orderID = m_orderID;
        }
        return list;
    }

    void makeOrders()
    {
        const std::int64_t scale = std::max(1, m_options.scale);
        const auto count = [scale](int base) {
            // The per-owner count is the base times scale, with negatives as 0 and a cap of
            // 20,000.
            return static_cast<int>(std::min<std::int64_t>(std::max(0, base) * scale, 20000));
        };
        for (std::size_t c = 0; c < m_world.characters.size(); ++c)
            m_world.characterOrders.push_back(orders(count(m_options.ordersPerCharacter), false, static_cast<int>(c)));
        for (std::size_t c = 0; c < m_world.corporations.size(); ++c)
            m_world.corporationOrders.push_back(orders(count(m_options.ordersPerCorporation), true, static_cast<int>(c)));
    }

    std::int64_t nextItemID()
    {
        // Steps of 1 to 1,000 keep item ids distinct and rising, nested items included.
        m_itemID += 1 + static_cast<std::int64_t>(m_rng.below(1000));
        return m_itemID;
    }

    Asset stack(int flag)
    {
        const auto type = StaticTypes()[PickType(m_rng)];
        Asset a;
        a.itemID = nextItemID();
        a.typeID = type.typeID;
        // A third of a market-sized quantity, at least 1; the flag comes from the caller.
        a.quantity = std::max(1, QuantityFor(m_rng, type.basePrice) / 3);
        a.flag = flag;
        return a;
    }

    // A single item with quantity 1; callers that need -2 as the raw quantity overwrite the -1 set
    // here.
    Asset singleton(int typeID, int flag)
    {
        Asset a;
        a.itemID = nextItemID();
        a.typeID = typeID;
        a.quantity = 1;
        a.flag = flag;
        a.singleton = true;
        a.rawQuantity = -1;
        return a;
    }

    // Builds one character's assets. With scale 1 there are 5 stacks in each of three stations, 15
    // rows; the ship with its contents adds 9, the copy 1, the anchored container 3 and the
    // outpost stack 1, so CountAssetRows gives 29.
    std::vector<Asset> characterAssets()
    {
        std::vector<Asset> list;
        const auto stations = StaticStations();
        const int stacks = 4 + std::min(std::max(1, m_options.scale), 50);
        // Hangar stacks in three stations.
        for (int s = 0; s < 3; ++s) {
            // Station s is drawn from indexes 4s to 4s + 3, wrapped by the table size, so the
            // three stations differ when the table holds at least 12.
            const int stationID = stations[(s * 4 + m_rng.below(4)) % stations.size()].stationID;
            for (int i = 0; i < stacks; ++i) {
                Asset a = stack(4);
                a.locationID = stationID;
                list.push_back(a);
            }
        }
        // A fitted ship holding a container holding items, in Jita.
        Asset ship = singleton(m_rng.chance(0.5) ? 24698 : 587, 4);
        ship.locationID = stations[0].stationID;
        ship.contents.push_back(singleton(2048, 11));
        ship.contents.push_back(singleton(17938, 27));
        Asset drones = stack(87);
        drones.typeID = 2456;
        drones.quantity = 5;
        ship.contents.push_back(drones);
        Asset box = singleton(23, 5);
        for (int i = 0; i < 3; ++i)
            box.contents.push_back(stack(0));
        Asset boxedCopy = singleton(691, 0);
        boxedCopy.rawQuantity = -2;
        box.contents.push_back(boxedCopy);
        ship.contents.push_back(box);
        list.push_back(ship);
        // A blueprint copy.
        Asset copy = singleton(691, 4);
        copy.rawQuantity = -2;
        copy.locationID = stations[0].stationID;
        list.push_back(copy);
        // A container anchored in space, located by its solar system.
        Asset anchored = singleton(11489, 0);
        anchored.locationID = stations[0].solarSystemID;
        anchored.contents.push_back(stack(0));
        anchored.contents.push_back(stack(0));
        list.push_back(anchored);
        // Items in an outpost.
        Asset outpost = stack(4);
        // Expects at least three outposts in the table.
        outpost.locationID = StaticOutposts()[m_rng.below(3)].stationID;
        list.push_back(outpost);
        return list;
    }

    // Builds one corporation's assets: the home office with ten hangar stacks and a ship holding a
    // container holding a stack, 14 rows; an office in the first outpost, 2 rows; and one delivery
    // stack, 17 rows in all.
    std::vector<Asset> corporationAssets(const Corporation& corp)
    {
        std::vector<Asset> list;
        // An office in an NPC station (location 66xxxxxx) with hangar divisions.
        Asset office = singleton(27, 0);
        // Office locations come from a station id by a fixed offset: the home office adds
        // 6,000,001 and the outpost office below adds 6,000,000.
        office.locationID = corp.stationID + 6000001LL;
        static constexpr int kHangarFlags[] = {4, 117, 118, 119, 120};
        // Each of the five hangar flags gets two stacks.
        for (int flag : kHangarFlags)
            for (int i = 0; i < 2; ++i)
                office.contents.push_back(stack(flag));
        Asset ship = singleton(1944, 118);
        Asset box = singleton(17368, 5);
        box.contents.push_back(stack(0));
        ship.contents.push_back(box);
        office.contents.push_back(ship);
        list.push_back(office);
        // An office in an outpost (location 67xxxxxx).
        Asset outpostOffice = singleton(27, 0);
        outpostOffice.locationID = StaticOutposts()[0].stationID + 6000000LL;
        outpostOffice.contents.push_back(stack(4));
        list.push_back(outpostOffice);
        // Market deliveries.
        Asset delivery = stack(62);
        delivery.locationID = StaticStations()[0].stationID;
        list.push_back(delivery);
        return list;
    }

    // Lists are pushed in owner order, so characterAssets[c] and corporationAssets[c] line up with
    // characters[c] and corporations[c].
    void makeAssets()
    {
        for (std::size_t c = 0; c < m_world.characters.size(); ++c)
            m_world.characterAssets.push_back(characterAssets());
        for (const auto& corp : m_world.corporations)
            m_world.corporationAssets.push_back(corporationAssets(corp));
    }

    // The world is referenced, not owned, and must outlive the generator.
    World& m_world;
    WorldOptions m_options;
    Random m_rng;
    // Names and ids handed out so far, keeping every party's name and every character, client and
    // corporation id distinct.
    std::set<std::string> m_usedNames;
    std::set<std::int64_t> m_usedIDs;
    // Party indexes: m_clients holds the 300 outside parties, m_charParty is indexed by character
    // index and m_corpParty by corporation index.
    std::vector<std::uint32_t> m_clients;
    std::vector<std::uint32_t> m_charParty;
    std::vector<std::uint32_t> m_corpParty;
    std::uint32_t m_concord = 0;
    std::uint32_t m_scc = 0;
    // Text indexes of the shared reason strings, set by makeHistory.
    std::uint32_t m_bountyReason = 0;
    std::uint32_t m_donationReason = 0;
    std::uint32_t m_withdrawalReason = 0;
    // Starting points of the id counters; each next* call raises its counter by a random step.
    std::int64_t m_refID = 3000000000LL;
    std::int64_t m_transactionID = 1500000000LL;
    std::int64_t m_orderID = 4100000000LL;
    std::int64_t m_itemID = 1015000000000LL;
    // Counts trades made between two of the user's characters.
    std::int64_t m_selfTrades = 0;
};

} // namespace

// Builds a fresh World on each call; when options.now is 0 the clock's current hour is used, so
// two such calls may differ.
World World::Generate(const WorldOptions& options)
{
    World world;
    Generator(world, options).run();
    return world;
}

// Linear search; the key id and the verification code must both match, otherwise null.
const ApiKey* World::findKey(std::int64_t keyID, const std::string& vCode) const
{
    for (const auto& key : keys)
        if (key.keyID == keyID && key.vCode == vCode)
            return &key;
    return nullptr;
}

// Linear search by character id; returns -1 when no character has it.
int World::characterIndex(std::int64_t characterID) const
{
    for (std::size_t i = 0; i < characters.size(); ++i)
        if (characters[i].characterID == characterID)
            return static_cast<int>(i);
    return -1;
}

const Character* World::findCharacter(std::int64_t characterID) const
{
    const int index = characterIndex(characterID);
    return index < 0 ? nullptr : &characters[index];
}

// Counts each asset and everything nested in it at any depth: a ship holding two items and a
// container of three counts 7.
std::int64_t CountAssetRows(const std::vector<Asset>& assets)
{
    std::int64_t count = 0;
    for (const auto& a : assets)
        count += 1 + CountAssetRows(a.contents);
    return count;
}

// Counts rows per owner. Self trades are found again from the wallets: a transaction id present
// both as a sale and as a buy among characters' own rows counts once.
WorldSummary World::summary() const
{
    WorldSummary s;
    // Rows made on a corporation's behalf are left out, so only trades between the user's
    // characters can land in both sets.
    std::set<std::int64_t> sold, bought;
    for (std::size_t c = 0; c < characters.size(); ++c) {
        const Wallet& w = characterWallet(static_cast<int>(c));
        OwnerCounts& counts = s.characters[characters[c].characterID];
        counts.transactions = static_cast<std::int64_t>(w.transactions.size());
        counts.journal = static_cast<std::int64_t>(w.journal.size());
        counts.orders = static_cast<std::int64_t>(characterOrders[c].size());
        counts.assets = CountAssetRows(characterAssets[c]);
        s.totalTransactions += counts.transactions;
        s.totalJournal += counts.journal;
        for (const auto& t : w.transactions)
            if (!t.forCorporation)
                (t.buy ? bought : sold).insert(t.transactionID);
    }
    for (auto id : sold)
        if (bought.count(id))
            ++s.selfTrades;
    for (std::size_t c = 0; c < corporations.size(); ++c) {
        OwnerCounts& total = s.corporations[corporations[c].corporationID];
        // Sums all seven division wallets, keys 1000 to 1006, into the corporation's totals while
        // keeping each division's own counts.
        for (int key = 1000; key <= 1006; ++key) {
            const Wallet& w = corporationWallet(static_cast<int>(c), key);
            OwnerCounts& counts = s.divisions[{corporations[c].corporationID, key}];
            counts.transactions = static_cast<std::int64_t>(w.transactions.size());
            counts.journal = static_cast<std::int64_t>(w.journal.size());
            total.transactions += counts.transactions;
            total.journal += counts.journal;
        }
        total.orders = static_cast<std::int64_t>(corporationOrders[c].size());
        total.assets = CountAssetRows(corporationAssets[c]);
        s.totalTransactions += total.transactions;
        s.totalJournal += total.journal;
    }
    return s;
}

// Writes characters, then corporations, then divisions, then the totals, one line each, in each
// collection's iteration order.
std::string WorldSummary::text() const
{
    std::string out;
    // Each line is formatted into 256 bytes; snprintf truncates anything longer.
    char line[256];
    for (const auto& [id, c] : characters) {
        std::snprintf(line, sizeof line, "character %lld: transactions %lld, journal %lld, orders %lld, assets %lld\n",
                      static_cast<long long>(id), static_cast<long long>(c.transactions),
                      static_cast<long long>(c.journal), static_cast<long long>(c.orders),
                      static_cast<long long>(c.assets));
        out += line;
    }
    for (const auto& [id, c] : corporations) {
        std::snprintf(line, sizeof line, "corporation %lld: transactions %lld, journal %lld, orders %lld, assets %lld\n",
                      static_cast<long long>(id), static_cast<long long>(c.transactions),
                      static_cast<long long>(c.journal), static_cast<long long>(c.orders),
                      static_cast<long long>(c.assets));
        out += line;
    }
    for (const auto& [key, c] : divisions) {
        std::snprintf(line, sizeof line, "corporation %lld wallet %d: transactions %lld, journal %lld\n",
                      static_cast<long long>(key.first), key.second, static_cast<long long>(c.transactions),
                      static_cast<long long>(c.journal));
        out += line;
    }
    std::snprintf(line, sizeof line, "total: transactions %lld, journal %lld, self trades %lld\n",
                  static_cast<long long>(totalTransactions), static_cast<long long>(totalJournal),
                  static_cast<long long>(selfTrades));
    out += line;
    return out;
}

// Formats seconds since 1970 as "YYYY-MM-DD hh:mm:ss" in UTC.
std::string FormatEveTime(std::int64_t t)
{
    // Civil date from days since 1970 (proleptic Gregorian), without the C library's locale or
    // time-zone state.
    std::int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    std::int64_t secs = t - days * 86400;
    // Shifts the count to start on 1 March of year 0, so each 400-year era has 146,097 days and
    // the leap day ends a March-based year.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    // Example for t = 0: days 719,468, era 4, doe 135,080, yoe 369, doy 306, mp 10, giving day 1,
    // month 1 and year 1969, raised to 1970 below, so "1970-01-01 00:00:00".
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so 10 and 11 are January and February, which belong to the next
    // calendar year.
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", static_cast<long long>(y),
                  static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(secs / 3600),
                  static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
    return buf;
}

// Prints hundredths with two decimals: -12,345 gives "-123.45" and 5 gives "0.05".
std::string FormatMoney(std::int64_t hundredths)
{
    const bool negative = hundredths < 0;
    // Negating in unsigned arithmetic also handles the most negative int64 value, whose negation
    // doesn't fit in a signed one.
    const unsigned long long abs = negative ? 0ULL - static_cast<unsigned long long>(hundredths)
                                            : static_cast<unsigned long long>(hundredths);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%llu.%02llu", negative ? "-" : "", abs / 100, abs % 100);
    return buf;
}

} // namespace tv::sim
