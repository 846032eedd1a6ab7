#pragma once
// The codes the imported rows store, as types: whose data a row is, the kind and party of a
// transaction, the states of a market order, the event of an exhausted order, and the wallet
// account keys. Each enumerator has the number stored in the tables; Stored() gives it.

#include <type_traits>

namespace tv::model {

// Column CharOrCorp.
enum class Owner : int { Character = 1, Corporation = 2 };

// Column TransactionType (the API's "sell" / "buy").
enum class TransactionKind : int { Sell = 1, Buy = 2 };

// Column TransactionFor (the API's "personal" / "corporation").
enum class TransactionFor : int { Personal = 1, Corporation = 2 };

// Column orderState: the API's states; those from NotStored on are never stored.
enum class OrderState : int { Active = 0, Closed = 1, Expired = 2, Cancelled = 3, NotStored = 4 };

// The flag of cEVEMarketOrder::OrderChanged and the old value the import passes with it.
enum class OrderEvent : int { Changed = 1 };
inline constexpr int ImportedOrderOldValue = 100;

// Journal reference types the program treats specially (column refTypeID).
enum class RefType : int { MarketTransaction = 2 };

// The WTImportFilter setting: which transactions an import stores.
enum class TransactionFilter : int { All = 1, PersonalOnly = 2, CorporationOnly = 3 };

// Wallet account keys: the character's wallet and the corporation's seven divisions.
inline constexpr int CharWalletKey = 1000;
inline constexpr int FirstCorpWalletKey = 1000;
inline constexpr int LastCorpWalletKey = 1006;

// The stored number of a code.
template <typename E>
    requires std::is_enum_v<E>
constexpr int Stored(E code)
{
    return static_cast<int>(code);
}

// The owner stored as CharOrCorp (1 character, 2 corporation); anything else reads as the character.
constexpr Owner OwnerOf(int charOrCorp)
{
    return charOrCorp == Stored(Owner::Corporation) ? Owner::Corporation : Owner::Character;
}

} // namespace tv::model
