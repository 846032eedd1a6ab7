#pragma once
// Another database file attached to a connection under a schema name for the length of an
// operation (copies between files in one statement). The file's name is handed to SQLite as a
// bound URI, so no part of it becomes SQL; a read-only attachment is verified to be one.

#include <QString>

namespace tv::db { class Connection; }

namespace tv::tools {

class cAttachedFile final
{
public:
    // Create: a new file (owner-only) that must not exist yet.
    enum class Mode { ReadOnly, ReadWrite, Create };

    cAttachedFile(tv::db::Connection& con, QString schema);
    ~cAttachedFile();
    cAttachedFile(const cAttachedFile&) = delete;
    cAttachedFile& operator=(const cAttachedFile&) = delete;

    // Attaches the file; false (with the connection's errors) when it cannot be, also when
    // read-only was asked for and SQLite could not guarantee it. Not inside a transaction.
    bool Attach(const QString& file, Mode mode);
    void Detach();
    bool IsAttached() const { return m_attached; }

private:
    tv::db::Connection& m_con;
    QString m_schema;
    bool m_attached = false;
};

// The "file:" URI of a local path with the access mode ("ro", "rw", "rwc").
QString SqliteFileUri(const QString& path, const QString& mode);

} // namespace tv::tools
