#include "tools/AttachedFile.h"

#include "core/FileUtil.h"
#include "db/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <sqlite3.h>

namespace tv::tools {

QString SqliteFileUri(const QString& path, const QString& mode)
{
    // Every character that has a meaning in a URI ('?', '#', '%') is percent-encoded.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=")
           + mode;
}

cAttachedFile::cAttachedFile(tv::db::Connection& con, QString schema)
    : m_con(con)
    , m_schema(std::move(schema))
{
}

cAttachedFile::~cAttachedFile()
{
    Detach();
}

bool cAttachedFile::Attach(const QString& file, Mode mode)
{
    Detach();
    if (m_con.inTransaction()) {
        m_con.addError(QStringLiteral("A file cannot be attached inside a transaction."));
        return false;
    }
    if (mode == Mode::Create) {
        // The connection may not create files; SQLite takes an empty file for a new database.
        QFile f(file);
        if (f.exists() || !f.open(QIODevice::NewOnly | QIODevice::WriteOnly)) {
            m_con.addError(QStringLiteral("The file could not be created: %1").arg(file));
            return false;
        }
        f.close();
        tv::MakeOwnerOnly(file);
    }
    const QString access = mode == Mode::ReadOnly ? QStringLiteral("ro") : QStringLiteral("rw");
    // The schema name is a constant of the caller; the file goes in as a value.
    tv::db::Statement s = m_con.prepare(QStringLiteral("ATTACH DATABASE ?1 AS %1;").arg(m_schema));
    s.bind(1, SqliteFileUri(file, access));
    if (!s.exec())
        return false;
    m_attached = true;
    const QByteArray name = m_schema.toUtf8();
    if (mode == Mode::ReadOnly && sqlite3_db_readonly(m_con.handle(), name.constData()) != 1) {
        m_con.addError(QStringLiteral("The file could not be opened read-only: %1").arg(file));
        Detach();
        return false;
    }
    // Reading the schema proves that the file is a database.
    if (!m_con.exec(QStringLiteral("SELECT count(*) FROM %1.sqlite_master;").arg(m_schema))) {
        Detach();
        return false;
    }
    // A file to hand around is one file: no write-ahead log beside it.
    if (mode != Mode::ReadOnly && !m_con.exec(QStringLiteral("PRAGMA %1.journal_mode=DELETE;").arg(m_schema))) {
        Detach();
        return false;
    }
    return true;
}

void cAttachedFile::Detach()
{
    if (!m_attached)
        return;
    m_attached = false;
    m_con.exec(QStringLiteral("DETACH DATABASE %1;").arg(m_schema));
}

} // namespace tv::tools
