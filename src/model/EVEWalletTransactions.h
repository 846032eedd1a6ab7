#pragma once
// Operations on the stored wallet transactions as a whole.

namespace tv::db { class Connection; }

class cEVEWalletTransactions final
{
public:
    // Sets (1) or clears (0) the "ignored" mark of every stored transaction.
    static bool SetIgnoreAll(tv::db::Connection& con, int ignore);
};
