#pragma once
// Export of wallet transactions and journal entries into an export file and their import
// back into the program's database for the character selected at import time.
//
// The export file is an SQLite database: a catalogue table mvnav_tQorExport with one row per
// exported set, and the data tables mvnav_tWalletTransactions / mvnav_tWalletJournal with the
// program's columns (without the row id) plus IDExportTable, the set a row belongs to.
//
// An export file may come from anywhere, so the import trusts nothing in it: the file is
// attached read-only, only the tables and columns the program knows are read (names come
// from the record classes' column lists, never from the file), every value travels through
// SQL as a value and is type-checked first, and a set whose catalogue row or rows do not
// check out is refused as a whole.

#include <QList>
#include <QString>
#include <functional>

class cEVEChar;
namespace tv::db { class Connection; }

namespace tv::tools {

// The catalogue of an export file.
inline constexpr char QorCatalogueTable[] = "mvnav_tQorExport";

// What one catalogue row describes.
enum class QorContents { Transactions = 0, Journal = 1 };

// One catalogue row of an export file (one exported set).
struct cQorExportSet {
    qint64 IDExportTable = 0;
    QString IDExportTableText; // as the file holds it, for messages about a row that is not valid
    qint64 EVEUserID = 0;
    QString EVECharName;
    qint64 EVECharID = 0;
    QString EVECorpName;
    qint64 EVECorpID = 0;
    int CharOrCorp = 0;   // 1 personal data, 2 corporation data
    int IDExportType = 0; // 0 wallet transactions, 1 wallet journal
    qint64 RecordCount = 0;
    // Why the row cannot be imported; empty for a valid row.
    QString Problem;

    bool IsValid() const { return Problem.isEmpty(); }
    // "Personal" / "Corporation".
    QString DataSourceText() const;
    // "Wallet transactions" / "Wallet journal".
    QString ContentsText() const;
    // How messages name the set: "Set 3 (Pilot, Corp - Personal Wallet journal)".
    QString Name() const;
};

// The checks of the export tab, in their order. message is empty when the input is fine;
// focus names the control that should get the focus.
struct cIECheck {
    enum class Focus { None, Datasets, File, List };
    QString message;
    Focus focus = Focus::None;
    bool ok() const { return message.isEmpty(); }
};
cIECheck DBIEValidateExport(const cEVEChar& character, bool transactions, bool journal, const QString& file);
// The checks of the import tab (the file and the catalogue are tested again). A virtual
// character owns no rows: nothing can be imported for it.
cIECheck DBIEValidateImport(const cEVEChar& character, const QString& file, int checkedCount);

// Writes the chosen sets of the character's personal (walletType 0) or corporation
// (walletType 1) data into the file, creating it when it does not exist. All sets of one run
// are written in one transaction of the export file: a failure leaves no set behind (and a
// file created by the run is removed again). label receives the "... records to export."
// texts. True when the export ran to its end.
bool DBIEExportData(tv::db::Connection& con, const cEVEChar& character, int walletType, bool transactions,
                    bool journal, const QString& file, const std::function<void(const QString&)>& label = {});

// Result codes of DBIEImportFileCheck.
enum QorFileCheck : int { QorFileMissing = 0, QorFileNotExport = 1, QorFileIsExport = -1, QorFileError = 255 };
// Tests the file and reads its catalogue into sets (ordered by corporation, character and
// contents).
int DBIEImportFileCheck(const QString& file, QList<cQorExportSet>* sets);

// The result of an import run.
struct cQorImportResult {
    bool ok = false;          // the run got to its end (refused sets do not count against it)
    qint64 imported = 0;      // rows written over all sets
    QStringList refused;      // one message per set that was refused, naming it
};
// Imports the sets into the program's database for the character: each set in one
// transaction, rows that the duplicate tests find stored are skipped. keepTransactionNames /
// keepJournalNames keep the names of the export instead of the character's.
cQorImportResult DBIEImportData(tv::db::Connection& con, const cEVEChar& character, const QString& file,
                                const QList<cQorExportSet>& sets, bool keepTransactionNames, bool keepJournalNames);

// Thousands separators: "#,##0".
QString GroupedCount(qint64 n);

} // namespace tv::tools
