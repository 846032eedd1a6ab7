#pragma once
// The database update: the user's own tables are carried from the current database into a
// new static-data database (a copy of the shipped template with empty user tables), which
// then takes the current file's place. The current file is never changed before the new one
// is complete; it is kept as a backup, and it is put back when the new one cannot be
// installed or opened.

#include <QString>
#include <QStringList>
#include <functional>

namespace tv::update {

// The name of the template file a database update archive holds.
QString TemplateFileName();

// File operations of the swap, replaceable so that tests can make one fail.
struct cFileOps {
    // Copies source to a new file target (which must not exist).
    std::function<bool(const QString& source, const QString& target)> copy;
    // Renames source to target, replacing target when it exists.
    std::function<bool(const QString& source, const QString& target)> rename;
};
cFileOps& FileOps();
void ResetFileOps();

// "file.0", "file.1" … : the first of them that does not exist.
QString NextNumberedName(const QString& file);
// "folder/name.NNNN.ext" with the first four-digit number whose file does not exist (".sqlite"
// when the name has no extension); empty after 10000 tries.
QString NumberedName(const QString& destination);
// Copies (copy true) or moves source to destination. With number set and the destination
// present, the target is "folder/name.NNNN.ext" with the first free four-digit number (at
// most 10000 tries). False when the source is missing or the operation fails; *newName is
// the name written.
bool BackupFile(const QString& source, const QString& destination, bool copy, bool number, QString* newName,
                QString* error = nullptr);

// Replaces the open database with newFile (in the database folder): the current file is
// closed, copied to backupName and replaced by renaming newFile over it; the database is
// then opened again; status is shown while the backup is made. When a step fails the current file stays (or is put back from the
// backup) and is opened again; the backup is kept either way. False with *error then.
bool InstallNewDatabase(const QString& newFile, const QString& backupName, const QString& status, QString* error);

} // namespace tv::update

// Copies the user's tables of the open database into newFile (empty: the template file in
// the database folder); true when every step succeeded. The open database is not changed.
bool MDIMainDBUpdateCopy(const QString& newFile);

// The whole update from a new database file named by the user: the file itself is left as
// it is (a working copy takes the user's data). unloadOtherWindows closes the windows that
// read the database. True on success.
bool AppDBUpdateFromFile(const QString& file, const std::function<void()>& unloadOtherWindows = {});
