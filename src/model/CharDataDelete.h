#pragma once
// The per-table deletions of one character's stored data, used when a character is deleted
// together with its data. Each importer may install its own operation; until it does, the
// table's personal rows of the character are removed by a direct statement.

#include <functional>

namespace tv::db { class Connection; }

namespace tv::model {

enum class CharDataTable { WalletJournal, WalletTransactions, Assets };

// Deletes the character's personal rows (account number, EVE character id) from one table;
// true on success (also when there was nothing to delete). Runs inside the caller's
// transaction.
using CharDataDeleteFn = std::function<bool(tv::db::Connection& con, int eveUserID, int eveCharID)>;

// Replaces the deletion for one table; an empty function restores the direct statement.
void SetCharDataDelete(CharDataTable table, CharDataDeleteFn fn);
// The deletion in use for one table.
CharDataDeleteFn CharDataDelete(CharDataTable table);
// The direct statement: rows of the table with this account number, character id and
// CharOrCorp = 1 (corporation rows that the character entered stay: they are the account's).
bool DeleteCharRowsDirect(tv::db::Connection& con, CharDataTable table, int eveUserID, int eveCharID);

} // namespace tv::model
