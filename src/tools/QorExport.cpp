/*
 * Writes a character's wallet transactions and journal entries into an SQLite export file and
 * checks such files before an import. DBIEExportData attaches the file to the program's connection
 * under ExportSchema and checks or creates the catalogue. Inside one transaction it calls
 * exportSet for each chosen set, which makes sure the data table fits, copies the rows with INSERT
 * ... SELECT and adds the set's catalogue row. Set numbers continue after the highest one the file
 * holds. DBIEImportFileCheck opens a file on its own read-only connection to classify it and read
 * its catalogue.
 */
#include "tools/QorExport.h"

#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "db/DBLog.h"
#include "db/Database.h"
#include "model/EVEChar.h"
#include "tools/AttachedFile.h"
#include "tools/QorFile.h"

#include <QFile>
#include <QFileInfo>

namespace tv::tools {

using tv::db::Connection;
using tv::db::Statement;
using namespace tv::tools::qor;

namespace {
constexpr char TagValidate[] = "frmDBImportExportHelper:DBIEValidateInput->";
constexpr char TagExport[] = "frmDBImportExportHelper:DBIEExportData->";
constexpr char TagFileCheck[] = "frmDBImportExportHelper:DBIEImportFileCheck->";
} // namespace


QString GroupedCount(qint64 n)
{
    // Works on the magnitude and puts the sign back afterwards. Commas go in from the right every
    // three digits: for 1234567 the insert positions are 4 and then 1, giving "1,234,567". 999
    // gets none because the loop starts at 0.
    QString digits = QString::number(n < 0 ? -n : n);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return n < 0 ? QStringLiteral("-") + digits : digits;
}

QString cQorExportSet::DataSourceText() const
{
    // Any value other than 1 reads as corporation data.
    return CharOrCorp == 1 ? QStringLiteral("Personal") : QStringLiteral("Corporation");
}

QString cQorExportSet::ContentsText() const
{
    // Any type other than 0 reads as journal.
    return IDExportType == 0 ? QStringLiteral("Wallet transactions") : QStringLiteral("Wallet journal");
}

QString cQorExportSet::Name() const
{
    // Uses the text form of the set number, so a row whose number is not an integer is still named
    // as the file holds it.
    return QStringLiteral("Set %1 (%2, %3 - %4 %5)")
        .arg(IDExportTableText, EVECharName.trimmed(), EVECorpName.trimmed(), DataSourceText(), ContentsText());
}

// ---- validation ----------------------------------------------------------------------

cIECheck DBIEValidateExport(const cEVEChar& character, bool transactions, bool journal, const QString& file)
{
    Trace(TagValidate, true);
    if (character.IsVirtualChar())
        return {QStringLiteral("Unable to export data from a virtual character."), cIECheck::Focus::Datasets};
    if (!transactions && !journal)
        return {QStringLiteral("Select at least one dataset."), cIECheck::Focus::Datasets};
    // Fewer than four characters after trimming counts as no file name.
    if (file.trimmed().size() < 4)
        return {QStringLiteral("No export file specified."), cIECheck::Focus::File};
    return {};
}

cIECheck DBIEValidateImport(const cEVEChar& character, const QString& file, int checkedCount)
{
    Trace(TagValidate, false);
    if (character.IsVirtualChar())
        return {QStringLiteral("Unable to import data into a virtual character."), cIECheck::Focus::None};
    if (!isExistingFile(file))
        return {QStringLiteral("File %1 not found.").arg(file), cIECheck::Focus::File};
    // The file is opened and its catalogue read here, with no set list wanted.
    if (DBIEImportFileCheck(file, nullptr) != QorFileIsExport)
        return {QStringLiteral("File %1 is not a valid Qor export.").arg(file), cIECheck::Focus::File};
    if (checkedCount <= 0)
        return {QStringLiteral("Select at least one dataset."), cIECheck::Focus::List};
    return {};
}

// ---- export --------------------------------------------------------------------------

namespace {

// What the user is told when the rows could not be written (the run then writes nothing).
void showWriteFailed()
{
    ShowStatusText(QStringLiteral("An error occured while exporting the data; nothing was written. "
                                  "Please check the application log for details."));
}

// Copies one set into the attached export file; the number of rows, -1 on failure.
qint64 exportSet(Connection& con, const cEVEChar& ch, int walletType, QorContents kind, qint64 setNumber,
                 const std::function<void(const QString&)>& label)
{
    // The table definition for the contents; its columns drive both the create statement and the
    // copy.
    const DataTable& t = dataTable(kind);
    const QString schema = QLatin1String(ExportSchema);
    const TableShape shape = tableShape(con, schema, t.table);
    // A table that does not exist yet is created. An existing one must be a plain table holding
    // every known column.
    if (!shape.exists) {
        if (!con.exec(dataCreateSql(schema, t))) {
            logFailure(TagExport, con, QStringLiteral("Can't create export table ") + QLatin1String(TagExport) + t.table);
            ShowStatusText(QStringLiteral("An error occured while creating the export table."));
            return -1;
        }
    } else if (!shape.plain || !firstMissing(shape, dataColumnNames(t)).isEmpty()) {
        // A table of that name that cannot take the rows: the file was not written by this program.
        LogError(TagExport, 0, QStringLiteral("Tallyvane"), QStringLiteral("Can't create export table ") + QLatin1String(TagExport) + t.table);
        ShowStatusText(QStringLiteral("An error occured while creating the export table."));
        return -1;
    }

    // Personal data: the character's own rows; corporation data: the account's corporation rows.
    QString condition;
    qint64 owner = 0;
    // walletType 0 selects the character's own rows; any other value selects the account's
    // corporation rows. ?1 is bound to the matching owner id in both the count and the copy.
    if (walletType == 0) {
        condition = (kind == QorContents::Transactions ? QStringLiteral("CharacterID") : QStringLiteral("characterID"))
                    + QStringLiteral(" = ?1 AND CharOrCorp = 1");
        owner = ch.EVECharID;
    } else {
        condition = QStringLiteral("EVEUserID = ?1 AND CharOrCorp = 2");
        owner = ch.EVEUserID;
    }
    // Transactions the user marked as ignored stay behind.
    if (kind == QorContents::Transactions)
        condition += QStringLiteral(" AND WTIgnore = 0");

    // The count only feeds the label text; the catalogue gets the number of rows the copy actually
    // wrote.
    Statement count = con.prepare(QStringLiteral("SELECT COUNT(ID) FROM main.%1 WHERE %2;").arg(t.table, condition));
    count.bind(1, owner);
    if (!count.step()) {
        showWriteFailed();
        return -1;
    }
    const qint64 rows = count.int64(0);
    if (label)
        label(GroupedCount(rows) + QLatin1String(t.kindText));

    QStringList names;
    for (const DataColumn& c : t.columns)
        names << c.sql;
    const QString list = names.join(QStringLiteral(", "));
    // Both sides name the columns from the table definition. The set number is appended as
    // IDExportTable, and rows are read from main, the program's own database.
    Statement copy = con.prepare(QStringLiteral("INSERT INTO %1.%2 (%3, IDExportTable) SELECT %3, ?2 FROM main.%2 WHERE %4;")
                                     .arg(schema, t.table, list, condition));
    // Binds ?1 to the owner and ?2 to the set number.
    copy.bindAll(owner, setNumber);
    if (!copy.exec()) {
        showWriteFailed();
        return -1;
    }
    const qint64 written = con.changes();

    Statement cat = con.prepare(QStringLiteral("INSERT INTO %1.%2 (IDExportTable, EVEUserID, EVECharName, EVECharID, EVECorpName, "
                                               "EVECorpID, CharOrCorp, IDExportType, RecordCount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);")
                                    .arg(schema, QLatin1String(QorCatalogueTable)));
    // CharOrCorp is walletType + 1 (0 gives 1 personal, 1 gives 2 corporation), and IDExportType
    // is the contents value (0 transactions, 1 journal).
    cat.bindAll(setNumber, ch.EVEUserID, ch.EVECharName.trimmed(), ch.EVECharID, ch.EVECorpName.trimmed(), ch.EVECorpID,
                walletType + 1, int(kind), written);
    if (!cat.exec()) {
        showWriteFailed();
        return -1;
    }
    return written;
}

} // namespace

bool DBIEExportData(Connection& con, const cEVEChar& character, int walletType, bool transactions, bool journal,
                    const QString& file, const std::function<void(const QString&)>& label)
{
    Trace(TagExport, file, walletType, transactions, journal);
    if (character.IsVirtualChar()) {
        ShowStatusText(QStringLiteral("Unable to export data from a virtual character."));
        return false;
    }
    // Decides both the attach mode and whether a failed run deletes the file.
    const bool existed = QFileInfo::exists(file);
    cAttachedFile attached(con, QLatin1String(ExportSchema));
    if (!attached.Attach(file, existed ? cAttachedFile::Mode::ReadWrite : cAttachedFile::Mode::Create)) {
        if (existed) {
            logFailure(TagExport, con, QStringLiteral("Can't open export file ") + QLatin1String(TagExport) + file);
            ShowStatusText(QStringLiteral("File %1 is not a valid Qor export.").arg(file));
        } else {
            logFailure(TagExport, con, QStringLiteral("Can't create export file ") + QLatin1String(TagExport) + file);
            ShowStatusText(QStringLiteral("An error occured while creating the export file."));
        }
        return false;
    }

    bool ok = false;
    {
        // Spans the catalogue check, every set and the commit, so a failing set leaves none of the
        // run's sets in the file.
        tv::db::Transaction tx(con);
        const QString schema = QLatin1String(ExportSchema);
        qint64 n = 0;
        bool ready = tx.isActive();
        if (ready && existed) {
            // An existing target must be an export file; anything else is left untouched.
            const TableShape cat = tableShape(con, schema, QLatin1String(QorCatalogueTable));
            ready = cat.exists && cat.plain && firstMissing(cat, catalogueColumnNames()).isEmpty();
            if (ready) {
                // typeof guards the number read: an empty catalogue gives NULL and numbering
                // starts at 0, while a stored maximum that is not an integer marks the file as not
                // an export.
                Statement max = con.prepare(QStringLiteral("SELECT MAX(IDExportTable), typeof(MAX(IDExportTable)) FROM %1.%2;")
                                                .arg(schema, QLatin1String(QorCatalogueTable)));
                ready = max.step() && (max.isNull(0) || max.text(1) == QLatin1String("integer"));
                // Example: a file whose highest set is 3 gets sets 4 and 5 when both kinds are
                // chosen; a new file gets 1 and 2.
                n = ready && !max.isNull(0) ? max.int64(0) : 0;
            }
            if (!ready) {
                LogError(TagExport, 0, QStringLiteral("Tallyvane"), QStringLiteral("Not an export file: ") + file);
                ShowStatusText(QStringLiteral("File %1 is not a valid Qor export.").arg(file));
            }
        } else if (ready) {
            ready = con.exec(catalogueCreateSql(schema));
            if (!ready) {
                logFailure(TagExport, con, QStringLiteral("Can't create export file ") + QLatin1String(TagExport) + file);
                ShowStatusText(QStringLiteral("An error occured while creating the export file."));
            }
        }
        if (ready) {
            ok = true;
            if (transactions)
                ok = exportSet(con, character, walletType, QorContents::Transactions, ++n, label) >= 0;
            // The journal is written only when the transactions succeeded.
            if (ok && journal)
                ok = exportSet(con, character, walletType, QorContents::Journal, ++n, label) >= 0;
            if (ok && !tx.commit()) {
                ok = false;
                showWriteFailed();
            }
            if (!ok)
                logFailure(TagExport, con, QStringLiteral("Export to ") + file + QStringLiteral(" failed; nothing was written"));
        }
        if (!ok)
            tx.rollback();
    }
    attached.Detach();
    // Runs after Detach so the file is released before it is removed.
    if (!existed && !ok)
        QFile::remove(file); // a file this run created holds nothing
    if (!ok)
        return false;
    ShowStatusText(QStringLiteral("Export finished."));
    Ui().MsgBox(QStringLiteral("Export complete."), IUserInterface::Icon::Information, IUserInterface::Buttons::Ok,
                QStringLiteral("Qor data export"));
    return true;
}


// ---- import file check ---------------------------------------------------------------


int DBIEImportFileCheck(const QString& file, QList<cQorExportSet>* sets)
{
    Trace(TagFileCheck, file);
    if (!isExistingFile(file))
        return QorFileMissing;
    Connection con;
    // A separate read-only connection, so the check never touches the program's database.
    if (!con.open(file, Connection::OpenMode::ReadOnly)) {
        // Not a database at all: not an export file.
        LogError(TagFileCheck, con.lastErrorCode(), QStringLiteral("SQLite"), con.errors().join(QStringLiteral("; ")));
        // Files SQLite reports as not a database or corrupt are classed as not an export; any
        // other open error counts as an error.
        return con.lastErrorCode() == tv::db::SqliteNotADatabase || con.lastErrorCode() == tv::db::SqliteCorrupt
                   ? QorFileNotExport
                   : QorFileError;
    }
    con.exec(QStringLiteral("PRAGMA trusted_schema=OFF;"));
    const bool isExport = readCatalogue(con, QStringLiteral("main"), sets);
    // Any error while reading outweighs the catalogue result.
    if (con.hasErrors()) {
        logFailure(TagFileCheck, con, file);
        return QorFileError;
    }
    return isExport ? QorFileIsExport : QorFileNotExport;
}

} // namespace tv::tools
