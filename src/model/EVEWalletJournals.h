#pragma once
// The wallet journal as a whole: the import of the personal wallet and the seven
// corporation divisions, the hand-over of sales tax to the transactions, and the queries.

#include "db/Database.h"
#include "db/Money.h"
#include "model/EVEWalletJournal.h"
#include "model/WalletImportCommon.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

struct cWalletOwner;
class cEVEWalletJournals;

// The store step of one page of journal entries, whichever source read them: the reader fills
// Row with an entry's own columns and calls Store() for each. The owner's columns are set
// here. Store() makes the unique key, skips an entry already stored, hands the sales tax over
// between a sale and its tax entry and reports the row to the importer's WJCount. The caller
// holds the page's transaction.
class cWJPageStore final : public tv::model::cWalletPageTally
{
public:
    cWJPageStore(cEVEWalletJournals& importer, tv::db::Connection& con, const cWalletOwner& owner, int charOrCorp,
                 int walletID);
    cEVEWalletJournal Row;
    void Store();

private:
    cEVEWalletJournals& m_importer;
};

class cEVEWalletJournals final
{
public:
    explicit cEVEWalletJournals(tv::db::Connection* con = nullptr) : m_con(con) {}

    // Progress, with the kinds of the transactions' WTCount.
    cProgressHandler WJCount;

    // Where the journal's pages come from.
    static const tv::model::cWalletWalkKind& WalkKind();
    bool GetWalletJournalCharXML(const cWalletOwner& owner);
    bool GetWalletJournalCorpXML(const cWalletOwner& owner);
    bool LastDownloadFailed() const { return m_download.Failed(); }
    // The server asked to stop sending requests (LastFailure says until when).
    bool LastDownloadStopped() const { return m_download.Stopped(); }
    int LastDownloadPages() const { return m_download.Pages(); }
    QString LastFailure() const { return m_download.Failure(); }

    // Stores the page's new entries; the lowest refID, -1 for an empty rowset, 0 when the
    // text is not XML or holds no rowset (rowsOut then unchanged).
    qint64 ParseXML(const cWalletOwner& owner, const QString& xml, int charOrCorp, int walletID, int& rowsOut,
                    bool* importOk = nullptr, const pugi::xml_document* parsed = nullptr);

    // condition: an SQL text such as "WHERE characterID = 5" or empty.
    int GetEVEWalletJournalsCount(const QString& condition = QString());
    QDateTime GetNewestWJDate(const QString& condition = QString());
    Money GetWJTotalByRefType(int refTypeID, const QString& extraCondition = QString());
    tv::db::Statement GetEVEWalletJournals(const QString& condition = QString(), const QString& orderBy = QString(),
                                           const QString& fields = QString(), const QString& fromClause = QString());
    bool DeleteEVEWalletJournalsForEVEUserID(int eveUserID, const QString& extraCondition = QString());

    // Gives the sale its tax when both journal entries of the pair are stored, whichever of
    // them arrives first: called for every stored entry.
    void HandOverSalesTax(const cEVEWalletJournal& stored);
    // The same hand-over for a sale stored after its journal entries: the amount (without
    // sign) of the entry that follows the sale's market-transaction entry (same second,
    // transaction id in argName1) with the next reference id; nothing when the journal does
    // not hold both. saleDateText is the sale's stored date text.
    static std::optional<Money> SalesTaxOfSale(tv::db::Connection& con, const QString& saleDateText, qint64 transactionID);

private:
    tv::model::cWalletPages pages(const cWalletOwner& owner);
    tv::db::Connection* m_con;
    tv::model::cWalletDownload m_download;
};
