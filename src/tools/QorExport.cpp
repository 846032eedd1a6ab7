#include "tools/QorExport.h"

#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "db/Columns.h"
#include "db/DBLog.h"
#include "db/Database.h"
#include "model/EVEChar.h"
#include "model/EVEWalletJournal.h"
#include "model/EVEWalletTransaction.h"
#include "tools/AttachedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <sqlite3.h>

namespace tv::tools {

using tv::db::ColumnInfo;
using tv::db::ColumnRole;
using tv::db::Connection;
using tv::db::SqlType;
using tv::db::Statement;

namespace {

constexpr char TagValidate[] = "frmDBImportExportHelper:DBIEValidateInput->";
constexpr char TagExport[] = "frmDBImportExportHelper:DBIEExportData->";
constexpr char TagFileCheck[] = "frmDBImportExportHelper:DBIEImportFileCheck->";
constexpr char TagFill[] = "frmDBImportExportHelper:DBIOLVWFill->";
constexpr char TagImport[] = "frmDBImportExportHelper:DBIEImportData->";

// Names under which the export file is attached to the program's connection.
constexpr char ExportSchema[] = "qorexport";
constexpr char ImportSchema[] = "qorimport";

// A column of a data table: its name as SQL writes it, the bare name the catalogue lists,
// and its type.
struct DataColumn {
    QString sql;
    QString bare;
    SqlType type;
};

// A data table as the program declares it: every column of the record class but the row id.
struct DataTable {
    QString table;
    std::vector<DataColumn> columns;
    const char* kindText; // " wallet transaction records to export." ...
};

QString bareName(const QString& name)
{
    if (name.size() > 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        return name.mid(1, name.size() - 2);
    return name;
}

DataTable makeTable(const QString& table, const std::vector<ColumnInfo>& info, const char* kindText)
{
    DataTable t{table, {}, kindText};
    for (const ColumnInfo& c : info)
        if (c.role != ColumnRole::Key)
            t.columns.push_back({c.name, bareName(c.name), c.type});
    return t;
}

const DataTable& dataTable(QorContents kind)
{
    static const DataTable transactions = makeTable(cEVEWalletTransaction::Columns().table(),
                                                    cEVEWalletTransaction::Columns().info(), " wallet transaction records to export.");
    static const DataTable journal = makeTable(cEVEWalletJournal::Columns().table(), cEVEWalletJournal::Columns().info(),
                                               " wallet journal records to export.");
    return kind == QorContents::Transactions ? transactions : journal;
}

// The catalogue's columns in their order, with their types.
struct CatalogueColumn {
    const char* name;
    SqlType type;
};
constexpr CatalogueColumn CatalogueColumns[] = {
    {"IDExportTable", SqlType::Integer}, {"EVEUserID", SqlType::Integer}, {"EVECharName", SqlType::Text},
    {"EVECharID", SqlType::Integer},     {"EVECorpName", SqlType::Text},  {"EVECorpID", SqlType::Integer},
    {"CharOrCorp", SqlType::Integer},    {"IDExportType", SqlType::Integer}, {"RecordCount", SqlType::Integer},
};

QString catalogueCreateSql(const QString& schema)
{
    QStringList cols;
    for (const CatalogueColumn& c : CatalogueColumns)
        cols << QStringLiteral("%1 %2").arg(QLatin1String(c.name), tv::db::SqlTypeName(c.type));
    return QStringLiteral("CREATE TABLE %1.%2 (%3);").arg(schema, QLatin1String(QorCatalogueTable), cols.join(QStringLiteral(", ")));
}

QString dataCreateSql(const QString& schema, const DataTable& t)
{
    QStringList cols;
    for (const DataColumn& c : t.columns)
        cols << QStringLiteral("%1 %2").arg(c.sql, tv::db::SqlTypeName(c.type));
    cols << QStringLiteral("IDExportTable INTEGER");
    return QStringLiteral("CREATE TABLE %1.%2 (%3);").arg(schema, t.table, cols.join(QStringLiteral(", ")));
}

// The storage classes a column of the type may hold.
QString allowedTypes(SqlType type)
{
    switch (type) {
    case SqlType::Integer:
    case SqlType::Currency:
        return QStringLiteral("('integer','null')");
    case SqlType::Text:
    case SqlType::DateTime:
        return QStringLiteral("('text','null')");
    }
    return QStringLiteral("('null')");
}

// How a file's table looks, from its catalogue: missing, not a plain table (a view, a table
// without row ids, generated columns: all of them would run or hide SQL that the file
// chose), or a plain table with these (lower-case) column names.
struct TableShape {
    bool exists = false;
    bool plain = false;
    QSet<QString> columns;
};

TableShape tableShape(Connection& con, const QString& schema, const QString& table)
{
    TableShape shape;
    Statement list = con.prepare(QStringLiteral("SELECT type, wr FROM pragma_table_list WHERE schema = ?1 AND name = ?2;"));
    list.bindAll(schema, table);
    if (!list.step())
        return shape;
    shape.exists = true;
    if (list.text(0) != QLatin1String("table") || list.int64(1) != 0)
        return shape;
    // The catalogue's name must match exactly; SQLite itself would also take another case.
    Statement exact = con.prepare(QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type = 'table' AND name = ?1;").arg(schema));
    exact.bind(1, table);
    if (!exact.step() || exact.int64(0) != 1) {
        shape.exists = false;
        return shape;
    }
    Statement cols = con.prepare(QStringLiteral("SELECT name, hidden FROM pragma_table_xinfo(?1, ?2);"));
    cols.bindAll(table, schema);
    shape.plain = true;
    while (cols.step()) {
        if (cols.int64(1) != 0)
            shape.plain = false;
        shape.columns.insert(cols.text(0).toLower());
    }
    return shape;
}

// The first required column the table lacks; empty when it has all.
QString firstMissing(const TableShape& shape, const QStringList& required)
{
    for (const QString& c : required)
        if (!shape.columns.contains(c.toLower()))
            return c;
    return QString();
}

QStringList catalogueColumnNames()
{
    QStringList out;
    for (const CatalogueColumn& c : CatalogueColumns)
        out << QLatin1String(c.name);
    return out;
}

QStringList dataColumnNames(const DataTable& t)
{
    QStringList out;
    for (const DataColumn& c : t.columns)
        out << c.bare;
    out << QStringLiteral("IDExportTable");
    return out;
}

void logFailure(const char* tag, Connection& con, const QString& what)
{
    QString detail = con.errors().join(QStringLiteral("; "));
    tv::db::LogDBErrors(con, tag);
    LogError(tag, 0, QStringLiteral("Tallyvane"), detail.isEmpty() ? what : what + QStringLiteral(": ") + detail);
}

bool isExistingFile(const QString& file)
{
    return !file.trimmed().isEmpty() && QFileInfo(file).isFile();
}

} // namespace

QString GroupedCount(qint64 n)
{
    QString digits = QString::number(n < 0 ? -n : n);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return n < 0 ? QStringLiteral("-") + digits : digits;
}

QString cQorExportSet::DataSourceText() const
{
    return CharOrCorp == 1 ? QStringLiteral("Personal") : QStringLiteral("Corporation");
}

QString cQorExportSet::ContentsText() const
{
    return IDExportType == 0 ? QStringLiteral("Wallet transactions") : QStringLiteral("Wallet journal");
}

QString cQorExportSet::Name() const
{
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
    if (file.trimmed().size() < 4)
        return {QStringLiteral("No export file specified."), cIECheck::Focus::File};
    return {};
}

cIECheck DBIEValidateImport(const QString& file, int checkedCount)
{
    Trace(TagValidate, false);
    if (!isExistingFile(file))
        return {QStringLiteral("File %1 not found.").arg(file), cIECheck::Focus::File};
    if (DBIEImportFileCheck(file, nullptr) != QorFileIsExport)
        return {QStringLiteral("File %1 is not a valid Qor export.").arg(file), cIECheck::Focus::File};
    if (checkedCount <= 0)
        return {QStringLiteral("Select at least one dataset."), cIECheck::Focus::List};
    return {};
}

// ---- export --------------------------------------------------------------------------

namespace {

// Copies one set into the attached export file; the number of rows, -1 on failure.
qint64 exportSet(Connection& con, const cEVEChar& ch, int walletType, QorContents kind, qint64 setNumber,
                 const std::function<void(const QString&)>& label)
{
    const DataTable& t = dataTable(kind);
    const QString schema = QLatin1String(ExportSchema);
    const TableShape shape = tableShape(con, schema, t.table);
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

    Statement count = con.prepare(QStringLiteral("SELECT COUNT(ID) FROM main.%1 WHERE %2;").arg(t.table, condition));
    count.bind(1, owner);
    if (!count.step())
        return -1;
    const qint64 rows = count.int64(0);
    if (label)
        label(GroupedCount(rows) + QLatin1String(t.kindText));

    QStringList names;
    for (const DataColumn& c : t.columns)
        names << c.sql;
    const QString list = names.join(QStringLiteral(", "));
    Statement copy = con.prepare(QStringLiteral("INSERT INTO %1.%2 (%3, IDExportTable) SELECT %3, ?2 FROM main.%2 WHERE %4;")
                                     .arg(schema, t.table, list, condition));
    copy.bindAll(owner, setNumber);
    if (!copy.exec())
        return -1;
    const qint64 written = con.changes();

    Statement cat = con.prepare(QStringLiteral("INSERT INTO %1.%2 (IDExportTable, EVEUserID, EVECharName, EVECharID, EVECorpName, "
                                               "EVECorpID, CharOrCorp, IDExportType, RecordCount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);")
                                    .arg(schema, QLatin1String(QorCatalogueTable)));
    cat.bindAll(setNumber, ch.EVEUserID, ch.EVECharName.trimmed(), ch.EVECharID, ch.EVECorpName.trimmed(), ch.EVECorpID,
                walletType + 1, int(kind), written);
    if (!cat.exec())
        return -1;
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
        tv::db::Transaction tx(con);
        const QString schema = QLatin1String(ExportSchema);
        qint64 n = 0;
        bool ready = tx.isActive();
        if (ready && existed) {
            // An existing target must be an export file; anything else is left untouched.
            const TableShape cat = tableShape(con, schema, QLatin1String(QorCatalogueTable));
            ready = cat.exists && cat.plain && firstMissing(cat, catalogueColumnNames()).isEmpty();
            if (ready) {
                Statement max = con.prepare(QStringLiteral("SELECT MAX(IDExportTable), typeof(MAX(IDExportTable)) FROM %1.%2;")
                                                .arg(schema, QLatin1String(QorCatalogueTable)));
                ready = max.step() && (max.isNull(0) || max.text(1) == QLatin1String("integer"));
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
            if (ok && journal)
                ok = exportSet(con, character, walletType, QorContents::Journal, ++n, label) >= 0;
            ok = ok && tx.commit();
            if (!ok)
                logFailure(TagExport, con, QStringLiteral("Export to ") + file + QStringLiteral(" failed; nothing was written"));
        }
        if (!ok)
            tx.rollback();
    }
    attached.Detach();
    if (!existed && !ok)
        QFile::remove(file); // a file this run created holds nothing
    if (!ok)
        return false;
    ShowStatusText(QStringLiteral("Export finished."));
    Ui().MsgBox(QStringLiteral("Export complete."), IUserInterface::Icon::Information, IUserInterface::Buttons::Ok,
                QStringLiteral("Qor data export"));
    return true;
}

// ---- import file check and catalogue -------------------------------------------------

namespace {

// Reads the catalogue of the attached file; false when it is not an export file's catalogue.
bool readCatalogue(Connection& con, const QString& schema, QList<cQorExportSet>* sets)
{
    const TableShape cat = tableShape(con, schema, QLatin1String(QorCatalogueTable));
    if (!cat.exists || !cat.plain || !firstMissing(cat, catalogueColumnNames()).isEmpty())
        return false;
    if (!sets)
        return true;
    Trace(TagFill, schema);
    QStringList cols;
    for (const CatalogueColumn& c : CatalogueColumns)
        cols << QLatin1String(c.name) << QStringLiteral("typeof(%1)").arg(QLatin1String(c.name));
    // The file's own collations are not used for the order.
    Statement s = con.prepare(QStringLiteral("SELECT %1 FROM %2.%3 ORDER BY EVECorpName COLLATE BINARY, "
                                             "EVECharName COLLATE BINARY, IDExportType;")
                                  .arg(cols.join(QStringLiteral(", ")), schema, QLatin1String(QorCatalogueTable)));
    sets->clear();
    while (s.step()) {
        cQorExportSet set;
        QStringList wrong;
        for (int i = 0; i < int(std::size(CatalogueColumns)); ++i) {
            const QString type = s.text(2 * i + 1);
            const bool number = CatalogueColumns[i].type == SqlType::Integer;
            if (number ? type != QLatin1String("integer") : (type != QLatin1String("text") && type != QLatin1String("null")))
                wrong << QLatin1String(CatalogueColumns[i].name);
        }
        set.IDExportTableText = s.text(0);
        set.IDExportTable = s.int64(0);
        set.EVEUserID = s.int64(2);
        set.EVECharName = s.text(4);
        set.EVECharID = s.int64(6);
        set.EVECorpName = s.text(8);
        set.EVECorpID = s.int64(10);
        set.CharOrCorp = int(s.int64(12));
        set.IDExportType = int(s.int64(14));
        set.RecordCount = s.int64(16);
        if (!wrong.isEmpty())
            set.Problem = QStringLiteral("its catalogue row holds values of the wrong type in %1").arg(wrong.join(QStringLiteral(", ")));
        else if (set.CharOrCorp != 1 && set.CharOrCorp != 2)
            set.Problem = QStringLiteral("its catalogue row names no known data source");
        else if (set.IDExportType != 0 && set.IDExportType != 1)
            set.Problem = QStringLiteral("its catalogue row names no known contents");
        sets->append(set);
    }
    if (s.failed())
        return false;
    // A set number listed twice cannot say which rows are whose.
    QHash<qint64, int> seen;
    for (const cQorExportSet& set : std::as_const(*sets))
        if (set.IsValid())
            ++seen[set.IDExportTable];
    for (cQorExportSet& set : *sets)
        if (set.IsValid() && seen.value(set.IDExportTable) > 1)
            set.Problem = QStringLiteral("its set number is listed more than once in the catalogue");
    return true;
}

} // namespace

int DBIEImportFileCheck(const QString& file, QList<cQorExportSet>* sets)
{
    Trace(TagFileCheck, file);
    if (!isExistingFile(file))
        return QorFileMissing;
    Connection con;
    if (!con.open(file, Connection::OpenMode::ReadOnly)) {
        // Not a database at all: not an export file.
        LogError(TagFileCheck, con.lastErrorCode(), QStringLiteral("SQLite"), con.errors().join(QStringLiteral("; ")));
        return con.lastErrorCode() == tv::db::SqliteNotADatabase || con.lastErrorCode() == tv::db::SqliteCorrupt
                   ? QorFileNotExport
                   : QorFileError;
    }
    con.exec(QStringLiteral("PRAGMA trusted_schema=OFF;"));
    const bool isExport = readCatalogue(con, QStringLiteral("main"), sets);
    if (con.hasErrors()) {
        logFailure(TagFileCheck, con, file);
        return QorFileError;
    }
    return isExport ? QorFileIsExport : QorFileNotExport;
}

// ---- import --------------------------------------------------------------------------

namespace {

// Parameters of the import statement.
enum Param { PSet = 1, PUser, PHex, PChar, PCharName, PCorp, PCorpName, POwner };

struct ImportTarget {
    qint64 user = 0;
    QString hex;
    qint64 charID = 0;
    QString charName;
    qint64 corpID = 0;
    QString corpName;
};

QString p(Param n)
{
    return QStringLiteral("?%1").arg(int(n));
}

// The value of each target column for one set: the exported value unless the set's kind
// reassigns it to the importing character.
QHash<QString, QString> reassignments(QorContents kind, bool corporation, bool keepNames)
{
    QHash<QString, QString> e; // lower-case column -> expression over the source row x
    e.insert(QStringLiteral("eveuserid"), p(PUser));
    e.insert(QStringLiteral("hexid"), p(PHex));
    auto name = [&](const char* column, Param value) {
        if (!keepNames)
            e.insert(QString::fromLatin1(column).toLower(), p(value));
    };
    if (kind == QorContents::Transactions) {
        if (!corporation) {
            e.insert(QStringLiteral("characterid"), p(PChar));
            name("CharacterName", PCharName);
        } else {
            e.insert(QStringLiteral("corpid"), p(PCorp));
            name("corpName", PCorpName);
        }
    } else if (!corporation) {
        e.insert(QStringLiteral("characterid"), p(PChar));
        name("characterName", PCharName);
        for (const char* n : {"1", "2"}) {
            const QString id = QStringLiteral("ownerID") + QLatin1String(n);
            const QString owner = QStringLiteral("ownerName") + QLatin1String(n);
            e.insert(id.toLower(), QStringLiteral("CASE WHEN x.%1 = %2 THEN %3 ELSE x.%1 END").arg(id, p(POwner), p(PChar)));
            if (!keepNames)
                e.insert(owner.toLower(), QStringLiteral("CASE WHEN x.%1 = %2 THEN %3 ELSE x.%4 END").arg(id, p(POwner), p(PCharName), owner));
        }
    } else {
        e.insert(QStringLiteral("corpid"), p(PCorp));
        name("corpName", PCorpName);
        e.insert(QStringLiteral("characterid"), p(PCorp));
        name("characterName", PCorpName);
    }
    return e;
}

// "INSERT INTO main.T (...) SELECT ... FROM the file's T x WHERE <the set> AND <first of its
// key in the set> AND NOT EXISTS (<the duplicate test on the values as they will be stored>)".
QString importSql(QorContents kind, bool corporation, bool keepNames)
{
    const DataTable& t = dataTable(kind);
    const QHash<QString, QString> e = reassignments(kind, corporation, keepNames);
    QStringList names;
    QStringList values;
    for (const DataColumn& c : t.columns) {
        names << c.sql;
        values << e.value(c.bare.toLower(), QStringLiteral("x.") + c.sql);
    }
    QString key;
    QString duplicate;
    if (kind == QorContents::Transactions) {
        key = QStringLiteral("TransactionID, CharOrCorp, TransactionType");
        duplicate = QStringLiteral("t.TransactionID = x.TransactionID AND t.CharOrCorp = x.CharOrCorp AND t.TransactionType = x.TransactionType");
    } else {
        key = QStringLiteral("refIDUnique, CharOrCorp, WalletID");
        duplicate = QStringLiteral("t.refIDUnique = x.refIDUnique AND t.CharOrCorp = x.CharOrCorp AND t.WalletID = x.WalletID "
                                   "AND t.characterID = ")
                    + e.value(QStringLiteral("characterid"));
    }
    const QString src = QStringLiteral("%1.%2").arg(QLatin1String(ImportSchema), t.table);
    return QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM %4 AS x WHERE x.IDExportTable = %5 "
                          "AND x.rowid IN (SELECT MIN(rowid) FROM %4 WHERE IDExportTable = %5 GROUP BY %6) "
                          "AND NOT EXISTS (SELECT 1 FROM main.%1 AS t WHERE %7);")
        .arg(t.table, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), src, p(PSet), key, duplicate);
}

// Why the set's rows cannot be imported; empty when they can.
QString checkSetRows(Connection& con, const cQorExportSet& set)
{
    const DataTable& t = dataTable(QorContents(set.IDExportType));
    const TableShape shape = tableShape(con, QLatin1String(ImportSchema), t.table);
    if (!shape.exists)
        return QStringLiteral("the file has no table %1").arg(t.table);
    if (!shape.plain)
        return QStringLiteral("the table %1 of the file is not a plain table").arg(t.table);
    if (const QString missing = firstMissing(shape, dataColumnNames(t)); !missing.isEmpty())
        return QStringLiteral("the table %1 of the file has no column %2").arg(t.table, missing);

    // One pass over the set's rows: their number and, per column, the values of a wrong type.
    QStringList sums{QStringLiteral("COUNT(*)")};
    for (const DataColumn& c : t.columns)
        sums << QStringLiteral("TOTAL(typeof(%1) NOT IN %2)").arg(c.sql, allowedTypes(c.type));
    Statement s = con.prepare(QStringLiteral("SELECT %1 FROM %2.%3 WHERE IDExportTable = ?1;")
                                  .arg(sums.join(QStringLiteral(", ")), QLatin1String(ImportSchema), t.table));
    s.bind(1, set.IDExportTable);
    if (!s.step())
        return QStringLiteral("its rows cannot be read");
    QStringList wrong;
    for (int i = 0; i < int(t.columns.size()); ++i)
        if (s.real(i + 1) > 0)
            wrong << t.columns[size_t(i)].bare;
    if (!wrong.isEmpty())
        return QStringLiteral("its rows hold values of the wrong type in %1").arg(wrong.join(QStringLiteral(", ")));
    if (s.int64(0) != set.RecordCount)
        return QStringLiteral("it holds %1 rows where its catalogue row says %2").arg(s.int64(0)).arg(set.RecordCount);
    return QString();
}

// Imports one checked set in one transaction; the rows written, -1 when it failed.
qint64 importSet(Connection& con, const ImportTarget& to, const cQorExportSet& set, bool keepNames)
{
    const QorContents kind = QorContents(set.IDExportType);
    const bool corporation = set.CharOrCorp == 2;
    tv::db::Transaction tx(con);
    if (!tx.isActive())
        return -1;
    Statement s = con.prepare(importSql(kind, corporation, keepNames));
    const int params = s.isValid() ? sqlite3_bind_parameter_count(s.handle()) : 0;
    auto bind = [&](Param n, const auto& value) {
        if (int(n) <= params)
            s.bind(int(n), value);
    };
    bind(PSet, set.IDExportTable);
    bind(PUser, to.user);
    bind(PHex, to.hex);
    bind(PChar, to.charID);
    bind(PCharName, to.charName);
    bind(PCorp, to.corpID);
    bind(PCorpName, to.corpName);
    bind(POwner, set.EVECharID);
    if (!s.exec())
        return -1;
    const qint64 written = con.changes();
    if (!tx.commit())
        return -1;
    WriteLog(cAppLog::InfoMsg, QStringLiteral("%1%2: %3 records imported.").arg(QLatin1String(TagImport), set.Name()).arg(written));
    return written;
}

} // namespace

cQorImportResult DBIEImportData(Connection& con, const cEVEChar& character, const QString& file,
                                const QList<cQorExportSet>& sets, bool keepTransactionNames, bool keepJournalNames)
{
    Trace(TagImport, file, keepTransactionNames, keepJournalNames);
    cQorImportResult result;
    // A virtual character owns no rows: what is imported for it would belong to nobody.
    if (character.IsVirtualChar()) {
        ShowStatusText(QStringLiteral("Unable to import data into a virtual character."));
        return result;
    }
    cAttachedFile attached(con, QLatin1String(ImportSchema));
    if (!attached.Attach(file, cAttachedFile::Mode::ReadOnly)) {
        logFailure(TagImport, con, QStringLiteral("Can't open import file ") + file);
        ShowStatusText(QStringLiteral("An unknown error occured. Please check the application log for details."));
        return result;
    }
    // The file's schema may not call functions with side effects (its columns are checked as
    // well; this holds should a check ever miss something).
    const qint64 trusted = con.scalarInt(QStringLiteral("PRAGMA trusted_schema;")).value_or(1);
    con.exec(QStringLiteral("PRAGMA trusted_schema=OFF;"));

    // The catalogue is read again from the file itself: the list only says which sets to take.
    QList<cQorExportSet> catalogue;
    if (!readCatalogue(con, QLatin1String(ImportSchema), &catalogue)) {
        tv::db::LogDBErrors(con, TagImport);
        con.exec(QStringLiteral("PRAGMA trusted_schema=%1;").arg(trusted ? 1 : 0));
        ShowStatusText(QStringLiteral("File %1 is not a valid Qor export.").arg(file));
        return result;
    }
    QHash<qint64, const cQorExportSet*> byNumber;
    for (const cQorExportSet& c : std::as_const(catalogue))
        if (c.IsValid())
            byNumber.insert(c.IDExportTable, &c);

    const ImportTarget to{character.EVEUserID, character.HexID(), character.EVECharID, character.EVECharName.trimmed(),
                          character.EVECorpID, character.EVECorpName.trimmed()};
    result.ok = true;
    qint64 imported = 0;
    for (const cQorExportSet& chosen : sets) {
        const cQorExportSet* set = byNumber.value(chosen.IDExportTable);
        QString problem;
        if (!chosen.IsValid())
            problem = chosen.Problem;
        else if (!set || set->CharOrCorp != chosen.CharOrCorp || set->IDExportType != chosen.IDExportType
                 || set->EVECharID != chosen.EVECharID)
            problem = QStringLiteral("its catalogue row is not valid");
        else
            problem = checkSetRows(con, *set);
        if (!problem.isEmpty()) {
            tv::db::LogDBErrors(con, TagImport);
            const QString text = chosen.Name() + QStringLiteral(" was not imported: ") + problem + u'.';
            LogError(TagImport, 0, file, text);
            result.refused << text;
            continue;
        }
        const qint64 n = importSet(con, to, *set, set->IDExportType == 0 ? keepTransactionNames : keepJournalNames);
        if (n < 0) {
            logFailure(TagImport, con, set->Name());
            result.ok = false;
            break;
        }
        imported += n;
        ShowStatusText(QStringLiteral("Records imported: ") + GroupedCount(imported));
    }
    con.exec(QStringLiteral("PRAGMA trusted_schema=%1;").arg(trusted ? 1 : 0));
    attached.Detach();
    result.imported = imported;
    if (!result.refused.isEmpty())
        Ui().MsgBox(result.refused.join(QStringLiteral("\r\n")), IUserInterface::Icon::Warning, IUserInterface::Buttons::Ok,
                    QStringLiteral("Qor data import"));
    if (result.ok)
        Ui().MsgBox(QStringLiteral("Import complete."), IUserInterface::Icon::Information, IUserInterface::Buttons::Ok,
                    QStringLiteral("Qor data import"));
    return result;
}

} // namespace tv::tools
