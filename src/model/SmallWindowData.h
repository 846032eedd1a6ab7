#pragma once
// The database reads and writes behind the small tool windows: log truncation, the cache
// list, one record of a table by its ID, and the virtual characters with their member rows.
// Each function logs database errors with its tag and returns its failure value.

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace tv::db { class Connection; }

namespace tv::model {

// --- application log ---------------------------------------------------------------------
// Deletes the log entries older than the newest minus minRecords (so IDs from MAX(ID) -
// minRecords on remain); writes the statement as event 103. Returns the number of deleted
// entries, -1 on a database error.
int TruncateAppLog(tv::db::Connection& con, int minRecords);

// --- XML cache ---------------------------------------------------------------------------
struct cXMLCacheListRow {
    QString URLHash; // as stored (the list shows it upper-cased)
    QDateTime DateCachedUntil;
    int XMLQueryType = 0;
    QString QueryTypeText;
};
// Every cached page, earliest expiry first, with the display text of its query type.
QList<cXMLCacheListRow> ReadXMLCacheList(tv::db::Connection& con);
// The XML of one cached page; nullopt when the row is gone.
std::optional<QString> ReadCachedXML(tv::db::Connection& con, const QString& urlHash);

// --- one record --------------------------------------------------------------------------
// Column name and value text of the row with this ID, in the table's column order; nullopt
// when there is no such row or the table name is not a table of the database. Null values
// read as empty text, amounts in ISK.
std::optional<QList<QPair<QString, QString>>> ReadRecordByID(tv::db::Connection& con, const QString& table,
                                                              qint64 id);

// --- virtual characters ------------------------------------------------------------------
struct cVCAccount {
    int EVEUserID = -1;
    QString AccountName;
};
struct cVCCharacter {
    qint64 ID = 0;
    int EVEUserID = 0;
    qint64 EVECharID = 0;
    QString EVECharName;
    QString EVECorpName;
    QString AccountName; // empty when the account row is gone
};
struct cVirtualChar {
    qint64 ID = -1; // -1: not stored yet
    QString EVECharName;
    int EVEUserID = -1;
    int SLAccounting = 0;
    int SLBrokerRelations = 0;
    int SLMarginTrading = 0;
    // tEVEChar IDs of the real characters it stands for (those that still exist).
    QList<qint64> RealCharIDs;
};
// One real character assigned to a virtual one, as the mapping row stores it.
struct cVCMember {
    qint64 EVECharID = 0;
    int EVEUserID = 0;
};

QList<cVCAccount> VCAccounts(tv::db::Connection& con);
// Virtual (isVirtual) or real characters ordered by name.
QList<cVCCharacter> VCCharacters(tv::db::Connection& con, bool isVirtual);
// nullopt when the row is missing, not virtual, or its account was deleted.
std::optional<cVirtualChar> LoadVirtualChar(tv::db::Connection& con, qint64 id);
// Inserts (ID -1) or updates the character and replaces its mapping rows, all in one
// transaction. Returns the character's ID, or -1 when nothing was written.
qint64 SaveVirtualChar(tv::db::Connection& con, const cVirtualChar& vc, const QList<cVCMember>& members);
// Removes the mapping rows and the character row (no data of the real characters).
bool DeleteVirtualChar(tv::db::Connection& con, qint64 id);

} // namespace tv::model
