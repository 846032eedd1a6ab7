#pragma once
// Moving stored data from one character to another inside the program's database: wallet
// transactions, journal entries, market orders and assets, as personal data, corporation
// data or both. Rows are changed in place so that they belong to the destination character
// (or its account and corporation) afterwards. Each move runs in one transaction: a move
// that fails changes nothing and reports -1.

#include <QList>
#include <QString>
#include <functional>

class cEVEChar;
namespace tv::db { class Connection; }

namespace tv::tools {

enum class MoveOperation {
    TransactionsChar,
    TransactionsCorp,
    JournalsChar,
    JournalsCorp,
    MarketOrdersChar,
    MarketOrdersCorp,
    AssetsChar,
    AssetsCorp,
};

// The categories of the dialog, in the order the moves run.
enum MoveCategory : unsigned {
    MoveTransactions = 1,
    MoveJournals = 2,
    MoveMarketOrders = 4,
    MoveAssets = 8,
};

// 0 personal data only, 1 corporation data only, 2 both (personal first).
enum class MoveOption { None = -1, Personal = 0, Corporation = 1, Both = 2 };

// The operation's tag in the log ("frmDBMoveDataHelper:MoveTransactionsChar->").
QString MoveTag(MoveOperation op);
// The status text after an operation: the count and what was moved.
QString MoveStatusText(MoveOperation op, int count);

// Runs one move operation in one transaction; the number of rows its last statement changed,
// -1 when it failed (and then nothing was changed).
int MoveRows(tv::db::Connection& con, MoveOperation op, const cEVEChar& source, const cEVEChar& destination);

// The operations a choice runs, in their order.
QList<MoveOperation> MoveOperations(unsigned categories, MoveOption option);

// One entry of the character lists: "name (corporation)" and the character's row id.
struct cMoveCharEntry {
    int ID = 0;
    QString Text;
};
// Every real character, sorted by the entry text; virtual characters own no rows.
QList<cMoveCharEntry> DBMDCharList(tv::db::Connection& con);

// The checks of the move button before the question, in their order; empty when all pass.
// sourceID / destinationID are 0 when no entry is selected.
QString DBMDValidate(int sourceID, int destinationID, unsigned categories, MoveOption option);

// Loads both characters and runs the chosen moves, showing a status text after each. False
// when a character could not be loaded or any move failed.
bool DBMDMoveData(tv::db::Connection& con, int sourceID, int destinationID, unsigned categories, MoveOption option);

} // namespace tv::tools
