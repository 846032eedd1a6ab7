/*
 * Moves wallet transactions, journal entries, market orders and assets from one stored character
 * to another by rewriting rows in place. DBMDMoveData loads both characters and asks
 * MoveOperations for the chosen operations in a fixed order. It runs each one through MoveRows,
 * which prepares the statements built by statements(), binds their values with bindValue and
 * commits them as one transaction per operation. A failed operation rolls back only itself: the
 * later ones still run, and the overall result turns false. DBMDCharList and DBMDValidate serve
 * the dialog that picks the characters and checks the choice before a move.
 */
#include "tools/DataMove.h"

#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "db/DBLog.h"
#include "db/Database.h"
#include "model/EVEChar.h"
#include "tools/QorExport.h"

#include <QVariant>
#include <algorithm>

namespace tv::tools {

using tv::db::Connection;
using tv::db::Statement;

namespace {

// Log tags of the whole move run and of the character list; each operation's own tag comes from
// MoveTag.
constexpr char TagMoveData[] = "frmDBMoveDataHelper:DBMDMoveData->";
constexpr char TagFill[] = "frmDBMoveDataHelper:DBMDFillListbox->";

// One statement of a move with its values: character or account numbers, names.
struct MoveStatement {
    // One ? per value; the placeholders are bound by position, in the order of values.
    QString sql;
    QVariantList values;
};

// The statements of an operation; the count of the last one is the operation's count.
QList<MoveStatement> statements(MoveOperation op, const cEVEChar& s, const cEVEChar& d)
{
    // Trimmed once here so that every statement of the operation writes the same names.
    const QString dName = d.EVECharName.trimmed();
    const QString dCorp = d.EVECorpName.trimmed();
    // A personal row of the source character: selected by character and account.
    auto personal = [&](const char* table) {
        // Personal rows become the destination's. Character, name, account and HexID are replaced,
        // and the corporation is cleared to -1 and an empty name, so a moved row names no
        // corporation. The six values are bound in placeholder order: four new values, then the
        // source character and account.
        return MoveStatement{QStringLiteral("UPDATE %1 SET characterID = ?, characterName = ?, EVEUserID = ?, corpID = -1, corpName = '', "
                                            "HexID = ? WHERE characterID = ? AND EVEUserID = ? AND CharOrCorp = 1;")
                                 .arg(QLatin1String(table)),
                             {d.EVECharID, dName, d.EVEUserID, d.HexID(), s.EVECharID, s.EVEUserID}};
    };
    // Each case returns its statements in the order MoveRows runs them; MoveRows reports the
    // change count of the last one.
    switch (op) {
    case MoveOperation::TransactionsChar:
        return {personal("mvnav_tWalletTransactions")};
    case MoveOperation::TransactionsCorp:
        // Corporation transactions keep their character. Only account, corporation and HexID
        // change, and rows are picked by the source's account and corporation.
        return {{QStringLiteral("UPDATE mvnav_tWalletTransactions SET EVEUserID = ?, corpID = ?, corpName = ?, HexID = ? "
                                "WHERE EVEUserID = ? AND corpID = ? AND CharOrCorp = 2;"),
                 {d.EVEUserID, d.EVECorpID, dCorp, d.HexID(), s.EVEUserID, s.EVECorpID}}};
    // The two party updates must run before the personal update. That update rewrites characterID
    // to the destination, after which their WHERE characterID = source would match nothing.
    case MoveOperation::JournalsChar: {
        QList<MoveStatement> out;
        // The entries that name the source character as a party name the destination afterwards.
        for (const char* n : {"1", "2"})
            out.append({QStringLiteral("UPDATE mvnav_tWalletJournal SET ownerID%1 = ?, ownerName%1 = ? "
                                       "WHERE characterID = ? AND EVEUserID = ? AND CharOrCorp = 1 AND ownerID%1 = ?;")
                            .arg(QLatin1String(n)),
                        {d.EVECharID, dName, s.EVECharID, s.EVEUserID, s.EVECharID}});
        // Last, so its change count is what the operation reports: 5 and 3 party rows followed by
        // 40 own rows gives 40.
        out.append(personal("mvnav_tWalletJournal"));
        return out;
    }
    case MoveOperation::JournalsCorp:
        // Only the source corporation's rows: the account may hold those of other corporations.
        return {{QStringLiteral("UPDATE mvnav_tWalletJournal SET characterID = ?, characterName = ?, EVEUserID = ?, corpID = ?, "
                                "corpName = ?, HexID = ? WHERE EVEUserID = ? AND corpID = ? AND CharOrCorp = 2;"),
                 {d.EVECorpID, dCorp, d.EVEUserID, d.EVECorpID, dCorp, d.HexID(), s.EVEUserID, s.EVECorpID}}};
    case MoveOperation::MarketOrdersChar:
        return {{QStringLiteral("UPDATE mvnav_tMarketOrders SET characterID = ?, characterName = ?, EVEUserID = ?, HexID = ? "
                                "WHERE characterID = ? AND EVEUserID = ? AND CharOrCorp = 1;"),
                 {d.EVECharID, dName, d.EVEUserID, d.HexID(), s.EVECharID, s.EVEUserID}}};
    case MoveOperation::MarketOrdersCorp:
        // Order rows carry no corporation: every corporation order of the source account moves.
        return {{QStringLiteral("UPDATE mvnav_tMarketOrders SET EVEUserID = ?, HexID = ? WHERE EVEUserID = ? AND CharOrCorp = 2;"),
                 {d.EVEUserID, d.HexID(), s.EVEUserID}}};
    case MoveOperation::AssetsChar:
        return {personal("mvnav_tAssets")};
    case MoveOperation::AssetsCorp:
        // Asset rows carry the corporation like transaction rows, and are chosen the same way.
        return {{QStringLiteral("UPDATE mvnav_tAssets SET EVEUserID = ?, corpID = ?, corpName = ?, HexID = ? "
                                "WHERE EVEUserID = ? AND corpID = ? AND CharOrCorp = 2;"),
                 {d.EVEUserID, d.EVECorpID, dCorp, d.HexID(), s.EVEUserID, s.EVECorpID}}};
    }
    // Not reached for a listed operation; an empty list makes MoveRows commit nothing and report
    // 0.
    return {};
}

// Strings are bound as text. Every other value, the ids included, goes through toLongLong and is
// bound as an integer, so a value of another type must convert to a number.
void bindValue(Statement& st, int index, const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        st.bind(index, v.toString());
    else
        st.bind(index, v.toLongLong());
}

// Used only to build the log tag in MoveTag.
const char* opName(MoveOperation op)
{
    switch (op) {
    case MoveOperation::TransactionsChar: return "MoveTransactionsChar";
    case MoveOperation::TransactionsCorp: return "MoveTransactionsCorp";
    case MoveOperation::JournalsChar: return "MoveJournalsChar";
    case MoveOperation::JournalsCorp: return "MoveJournalsCorp";
    case MoveOperation::MarketOrdersChar: return "MoveMarketOrdersChar";
    case MoveOperation::MarketOrdersCorp: return "MoveMarketOrdersCorp";
    case MoveOperation::AssetsChar: return "MoveAssetsChar";
    case MoveOperation::AssetsCorp: return "MoveAssetsCorp";
    }
    return "";
}

} // namespace

QString MoveTag(MoveOperation op)
{
    return QStringLiteral("frmDBMoveDataHelper:%1->").arg(QLatin1String(opName(op)));
}

// Example: JournalsCorp with 1234 gives "1,234 corporation journal(s) moved."; a failed move's -1
// shows as "-1 ...".
QString MoveStatusText(MoveOperation op, int count)
{
    const char* what = "";
    switch (op) {
    case MoveOperation::TransactionsChar: what = " personal transaction(s) moved."; break;
    case MoveOperation::TransactionsCorp: what = " corporation transaction(s) moved."; break;
    case MoveOperation::JournalsChar: what = " personal journal(s) moved."; break;
    case MoveOperation::JournalsCorp: what = " corporation journal(s) moved."; break;
    case MoveOperation::MarketOrdersChar: what = " personal market order(s) moved."; break;
    case MoveOperation::MarketOrdersCorp: what = " corporation market order(s) moved."; break;
    case MoveOperation::AssetsChar: what = " personal asset(s) moved."; break;
    case MoveOperation::AssetsCorp: what = " corporation asset(s) moved."; break;
    }
    return GroupedCount(count) + QLatin1String(what);
}

// Returns -1 in three cases: no transaction could start, a statement failed, or the commit failed.
int MoveRows(Connection& con, MoveOperation op, const cEVEChar& source, const cEVEChar& destination)
{
    const QByteArray tag = MoveTag(op).toUtf8();
    Trace(tag.constData(), source.ID, destination.ID);
    // All statements of the operation share this transaction, so a failure halfway undoes the
    // statements already run.
    tv::db::Transaction tx(con);
    if (!tx.isActive()) {
        tv::db::LogDBErrors(con, tag.constData());
        LogError(tag.constData(), 0, QStringLiteral("SQLite"), QStringLiteral("No transaction could be started."));
        return -1;
    }
    int count = 0;
    // statements() is evaluated once; the range-for keeps its temporary list alive for the whole
    // loop.
    for (const MoveStatement& m : statements(op, source, destination)) {
        Statement st = con.prepare(m.sql);
        // Placeholders are 1-based, the value list 0-based.
        for (int i = 0; i < m.values.size(); ++i)
            bindValue(st, i + 1, m.values.at(i));
        // Logged with its bound values when the statement prepared, otherwise as plain text.
        WriteLog(cAppLog::InfoMsg, st.isValid() ? st.expandedSql() : m.sql);
        if (!st.exec()) {
            // Read before the rollback, which acts on the same connection, so the logged detail
            // belongs to the failing statement.
            const QString detail = con.errors().join(QStringLiteral("; "));
            tv::db::LogDBErrors(con, tag.constData());
            tx.rollback();
            LogError(tag.constData(), 0, QStringLiteral("SQLite"), detail);
            return -1;
        }
        // Overwritten by each statement, so only the last one's count is kept.
        count = con.changes();
    }
    if (!tx.commit()) {
        tv::db::LogDBErrors(con, tag.constData());
        LogError(tag.constData(), 0, QStringLiteral("SQLite"), QStringLiteral("The move could not be committed."));
        return -1;
    }
    WriteLog(cAppLog::InfoMsg, QString::fromUtf8(tag) + QString::number(count) + QStringLiteral(" records moved."));
    return count;
}

// Example: categories MoveJournals | MoveAssets (10) with Both gives JournalsChar, JournalsCorp,
// AssetsChar, AssetsCorp. MoveOption::None and bits outside the table add nothing, so they yield
// an empty list.
QList<MoveOperation> MoveOperations(unsigned categories, MoveOption option)
{
    // This table fixes the run order, whatever order the bits were set in.
    static const std::pair<MoveCategory, std::pair<MoveOperation, MoveOperation>> order[] = {
        {MoveTransactions, {MoveOperation::TransactionsChar, MoveOperation::TransactionsCorp}},
        {MoveJournals, {MoveOperation::JournalsChar, MoveOperation::JournalsCorp}},
        {MoveMarketOrders, {MoveOperation::MarketOrdersChar, MoveOperation::MarketOrdersCorp}},
        {MoveAssets, {MoveOperation::AssetsChar, MoveOperation::AssetsCorp}},
    };
    QList<MoveOperation> out;
    for (const auto& [category, ops] : order) {
        if (!(categories & category))
            continue;
        if (option == MoveOption::Personal || option == MoveOption::Both)
            out << ops.first;
        if (option == MoveOption::Corporation || option == MoveOption::Both)
            out << ops.second;
    }
    return out;
}

QList<cMoveCharEntry> DBMDCharList(Connection& con)
{
    Trace(TagFill);
    QList<cMoveCharEntry> out;
    cEVEChars chars(&con);
    chars.GetEVEChars();
    for (const auto& c : chars.Items) {
        // Virtual characters are left out because they own no rows; DBMDMoveData refuses them as
        // well.
        if (c->IsVirtualChar())
            continue;
        out.append({c->ID, c->EVECharName.trimmed() + QStringLiteral(" (") + c->EVECorpName.trimmed() + u')'});
    }
    // Case-insensitive order; stable_sort keeps entries with equal text in the order GetEVEChars
    // loaded them.
    std::stable_sort(out.begin(), out.end(), [](const cMoveCharEntry& a, const cMoveCharEntry& b) {
        return QString::compare(a.Text, b.Text, Qt::CaseInsensitive) < 0;
    });
    return out;
}

// Returns the first failing check's message. Bits outside the four categories are ignored:
// categories 16 fails as if nothing were chosen.
QString DBMDValidate(int sourceID, int destinationID, unsigned categories, MoveOption option)
{
    if (sourceID <= 0 || destinationID <= 0)
        return QStringLiteral("No source or destination character selected.");
    if (sourceID == destinationID)
        return QStringLiteral("Can't copy data onto itself. Please select two different characters.");
    if ((categories & (MoveTransactions | MoveJournals | MoveMarketOrders | MoveAssets)) == 0)
        return QStringLiteral("Please select at least one category to be moved.");
    if (option == MoveOption::None)
        return QStringLiteral("No option selected.");
    return QString();
}

bool DBMDMoveData(Connection& con, int sourceID, int destinationID, unsigned categories, MoveOption option)
{
    Trace(TagMoveData, sourceID, destinationID, int(categories), int(option));
    cEVEChar source(&con);
    cEVEChar destination(&con);
    // Both characters must load before anything is changed.
    if (!source.Load(sourceID) || !destination.Load(destinationID)) {
        tv::db::LogDBErrors(con, TagMoveData);
        LogError(TagMoveData, 0, QStringLiteral("Tallyvane"),
                 QStringLiteral("The characters %1 and %2 could not be loaded.").arg(sourceID).arg(destinationID));
        return false;
    }
    if (source.IsVirtualChar() || destination.IsVirtualChar()) {
        LogError(TagMoveData, 0, QStringLiteral("Tallyvane"), QStringLiteral("Virtual characters own no data to move."));
        return false;
    }
    bool ok = true;
    // Each operation commits on its own, so a false result can follow moves that did go through.
    for (MoveOperation op : MoveOperations(categories, option)) {
        const int count = MoveRows(con, op, source, destination);
        ShowStatusText(MoveStatusText(op, count));
        if (count < 0)
            ok = false; // the remaining moves still run: each stands on its own
    }
    return ok;
}

} // namespace tv::tools
