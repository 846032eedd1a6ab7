#include "db/Schema.h"

#include "db/Database.h"
#include "db/FileUtil.h"

#include <QFile>
#include <QFileInfo>

namespace tv::db {

bool CreateSchema(Connection& con)
{
    Transaction tx(con);
    if (!con.exec(QString::fromUtf8(SchemaSql())))
        return false;
    Statement s = con.prepare(QStringLiteral("INSERT OR IGNORE INTO mvnav_tDBInfo (ID, DBVersion) VALUES (1, ?);"));
    s.bind(1, CurrentDBVersion);
    if (!s.exec())
        return false;
    return tx.commit();
}

bool CreateDatabaseFile(const QString& path, QString* error)
{
    if (QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("File exists: %1").arg(path);
        return false;
    }
    bool ok = false;
    {
        Connection con;
        ok = con.open(path, Connection::OpenMode::ReadWriteCreate) && CreateSchema(con);
        if (!ok && error)
            *error = con.errors().join(QLatin1Char('\n'));
        if (ok)
            con.exec(QStringLiteral("PRAGMA journal_mode=DELETE;"));
    }
    if (!ok) {
        QFile::remove(path);
        return false;
    }
    MakeOwnerOnly(path);
    return true;
}

} // namespace tv::db

#include "db/DBUtil.h"

namespace tv::db {

bool UpgradeOldLayout(Connection& con)
{
    Transaction tx(con);
    if (!ColumnExists(con, QStringLiteral("mvnav_tMarketAlert"), QStringLiteral("orderID"))) {
        if (!AddColumn(con, QStringLiteral("mvnav_tMarketAlert"), QStringLiteral("orderID"), QStringLiteral("NUMERIC(18,0) DEFAULT -1"))
            || !con.exec(QStringLiteral("UPDATE mvnav_tMarketAlert SET orderID = -1;")))
            return false;
    }
    if (!ColumnExists(con, QStringLiteral("mvnav_tXMLCache"), QStringLiteral("URLHash"))) {
        if (!AddColumn(con, QStringLiteral("mvnav_tXMLCache"), QStringLiteral("URLHash"), QStringLiteral("TEXT(32) DEFAULT ''"))
            || !con.exec(QStringLiteral("DELETE FROM mvnav_tXMLCache;")))
            return false;
    }
    return tx.commit();
}

} // namespace tv::db

namespace tv::db {

std::optional<int> ReadDBVersion(Connection& con)
{
    Statement s = con.prepare(QStringLiteral("SELECT DBVersion FROM mvnav_tDBInfo WHERE ID = 1;"));
    if (!s.step() || con.hasErrors())
        return std::nullopt;
    return s.integer(0);
}

} // namespace tv::db
