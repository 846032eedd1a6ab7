#pragma once
// The wallet transactions as a whole: the import of the personal wallet and the seven
// corporation divisions from the EVE API, page by page back in time, and the plain queries
// over the stored rows.

#include "db/Database.h"
#include "model/WalletImportCommon.h"

#include <QDateTime>
#include <QString>
#include <functional>

struct cWalletOwner;

class cEVEWalletTransactions final
{
public:
    // con: the database; null uses the application's connection.
    explicit cEVEWalletTransactions(tv::db::Connection* con = nullptr) : m_con(con) {}

    // Progress: Start, Wallet (the account key now downloaded), Page (its number in the
    // walk), Row (its number within the page).
    cProgressHandler WTCount;

    // The personal wallet of the character; false without a character key (or an internal
    // failure). A page that fails ends the walk and is reported (LastWalk).
    bool GetWalletTransactionCharXML(const cWalletOwner& owner);
    // The seven corporation divisions; false without a corporation key.
    bool GetWalletTransactionCorpXML(const cWalletOwner& owner);
    // How the walks of the last download ended (every division for a corporation).
    bool LastDownloadFailed() const { return m_download.Failed(); }
    // The server asked to stop sending requests (LastFailure says until when).
    bool LastDownloadStopped() const { return m_download.Stopped(); }
    int LastDownloadPages() const { return m_download.Pages(); }
    QString LastFailure() const { return m_download.Failure(); }

    // Stores the page's new transactions; the lowest transactionID of the page, -1 for an
    // empty rowset, 0 when the text is not XML or holds no rowset (rowsOut is then left
    // unchanged; otherwise it receives the number of rows). importOk (when given) turns
    // false when a row could not be stored.
    qint64 ParseXML(const cWalletOwner& owner, const QString& xml, int charOrCorp, int accountKey, int& rowsOut,
                    bool* importOk = nullptr);

    // Deletes the account's rows; extraCondition (e.g. "AND characterID = 5") is appended.
    bool DeleteEVEWalletTransactionsForEVEUserID(int eveUserID, const QString& extraCondition = QString());

    // condition: an SQL text such as "WHERE CharacterID = 5" or empty; wtIgnore 0 selects
    // the normal rows, 1 the ignored ones.
    int GetEVEWalletTransactionsCount(const QString& condition, int wtIgnore = 0);
    // The newest transaction time; the zero date when there is none.
    QDateTime GetNewestWTDate(const QString& condition, int wtIgnore = 0, const QString& extraTables = QString());
    // The rows as a statement ready to be stepped; an invalid statement after an error.
    tv::db::Statement GetEVEWalletTransactions(const QString& condition, const QString& orderBy = QString(),
                                               const QString& fields = QString(), const QString& fromClause = QString(),
                                               int wtIgnore = 0);

    // Sets (1) or clears (0) the "ignored" mark of every stored transaction.
    static bool SetIgnoreAll(tv::db::Connection& con, int ignore);

private:
    tv::model::cWalletPages pages(const cWalletOwner& owner);
    tv::db::Connection* m_con;
    std::unique_ptr<tv::model::cStaticLookupCache> m_lookup;
    tv::model::cWalletDownload m_download;
};
