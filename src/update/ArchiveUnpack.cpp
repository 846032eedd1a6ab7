/*
 * Extracts one named file from a downloaded archive into a fresh temporary folder, using
 * libarchive and reading the archive once from start to end. Every entry passes refusal first. A
 * refused entry, a second match, an encrypted match, or a match over the size or expansion limits
 * ends the walk with an error result. On any error the fail lambda clears the paths, and the
 * QTemporaryDir deletes the folder when it goes out of scope. On success the folder is kept, and
 * the caller removes it later with RemoveUnpackFolder.
 */
#include "update/ArchiveUnpack.h"

#include "core/AppLog.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace tv::update {

namespace {

// Deleter for the unique_ptr below, so the libarchive reader is freed on every return, including
// each early fail.
struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};

// Why an entry may not be unpacked at all; empty when it is harmless.
QString refusal(archive_entry* entry, const QString& name)
{
    const QString tail = QStringLiteral("; the archive was not unpacked.");
    if (name.isEmpty())
        return QStringLiteral("The archive holds an entry without a name") + tail;
    QString path = name;
    // Backslashes count as separators, so "..\x" splits into ".." and "x", and "C:\x" is caught as
    // a drive path.
    path.replace(u'\\', u'/');
    if (path.startsWith(u'/') || (path.size() >= 2 && path[1] == u':'))
        return QStringLiteral("The archive holds an entry with an absolute path (%1)").arg(name) + tail;
    // Only a whole ".." step counts: "a..b" passes, while "a/../b" is refused.
    if (path.split(u'/').contains(QStringLiteral("..")))
        return QStringLiteral("The archive holds an entry that leads out of its folder (%1)").arg(name) + tail;
    const mode_t type = archive_entry_filetype(entry);
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || type == AE_IFLNK)
        return QStringLiteral("The archive holds a link (%1)").arg(name) + tail;
    if (type != AE_IFREG && type != AE_IFDIR)
        return QStringLiteral("The archive holds a device or other special file (%1)").arg(name) + tail;
    return QString();
}

// The entry's name as a plain name when it lies at the top of the archive ("./" ignored).
QString topLevelName(const QString& name)
{
    QString path = name;
    path.replace(u'\\', u'/');
    // Every leading "./" is removed, so "././db" becomes "db". "sub/db" keeps its slash and yields
    // an empty name, which matches no non-empty expected name.
    while (path.startsWith(QLatin1String("./")))
        path.remove(0, 2);
    return path.contains(u'/') ? QString() : path;
}

} // namespace

cUnpackResult UnpackExpectedFile(const QString& archivePath, const QString& expectedName, const QString& parentFolder,
                                 const cUnpackLimits& limits)
{
    Trace("modUpdate:UnpackExpectedFile->", archivePath, expectedName);
    cUnpackResult result;
    QTemporaryDir dir(QDir(parentFolder).filePath(QStringLiteral("tallyvane-unpack-XXXXXX")));
    if (!dir.isValid()) {
        result.error = QStringLiteral("No temporary folder can be made in %1: %2").arg(parentFolder, dir.errorString());
        return result;
    }
    result.folder = dir.path();
    // Returns a copy of result with no paths. dir is still alive at that point, so its destructor
    // deletes the folder and any partly written file after the return.
    auto fail = [&](const QString& why) {
        result.error = why;
        result.file.clear();
        result.folder.clear();
        result.ok = false;
        return result; // the temporary folder goes with `dir`
    };

    std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
    archive_read_support_format_all(a.get());
    archive_read_support_filter_all(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(archivePath).constData(), 65536) != ARCHIVE_OK)
        return fail(QStringLiteral("The archive %1 cannot be read: %2").arg(archivePath, QString::fromUtf8(archive_error_string(a.get()))));

    const QString target = QDir(dir.path()).filePath(expectedName);
    bool found = false;
    archive_entry* entry = nullptr;
    int rc = ARCHIVE_OK;
    // A warning still yields a usable header. The loop ends on the end of the archive or on a hard
    // error, and the check after the loop tells the two apart.
    while ((rc = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
        const char* utf8 = archive_entry_pathname_utf8(entry);
        const char* raw = utf8 ? utf8 : archive_entry_pathname(entry);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        // Every entry is checked, not only the wanted one. A bad entry that comes after the
        // expected file still refuses the archive and discards what was written.
        if (const QString why = refusal(entry, name); !why.isEmpty())
            return fail(why);
        if (archive_entry_filetype(entry) != AE_IFREG || topLevelName(name) != expectedName) {
            archive_read_data_skip(a.get());
            continue;
        }
        // A second regular file with the same top-level name, such as "db" and "./db", refuses the
        // archive rather than choosing one of them.
        if (found)
            return fail(QStringLiteral("The archive holds %1 more than once; the archive was not unpacked.").arg(expectedName));
        found = true;
        if (archive_entry_is_encrypted(entry))
            return fail(QStringLiteral("The entry %1 is encrypted; the archive was not unpacked.").arg(name));
        // The size is -1 when the header gives none. That value passes the check below, and the
        // block loop enforces the limit instead.
        const qint64 declared = archive_entry_size_is_set(entry) ? qint64(archive_entry_size(entry)) : -1;
        const QString tooLarge = QStringLiteral("The entry %1 is larger than %2 bytes; the archive was not unpacked.")
                                     .arg(name)
                                     .arg(limits.maxEntryBytes);
        if (declared > limits.maxEntryBytes)
            return fail(tooLarge);

        // A new, private folder: the file cannot exist yet, and NewOnly makes sure of it.
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return fail(QStringLiteral("The file %1 cannot be written: %2").arg(target, out.errorString()));
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        qint64 end = 0;
        const void* buffer = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int r = ARCHIVE_OK;
        while ((r = archive_read_data_block(a.get(), &buffer, &size, &offset)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
            const qint64 blockEnd = qint64(offset) + qint64(size);
            // With the default limit of 2^30 bytes, a block ending at byte 2^30 + 1 fails here,
            // whatever size the header declared.
            if (offset < 0 || blockEnd > limits.maxEntryBytes)
                return fail(tooLarge);
            // Counts the raw archive bytes read so far, across all filters. The value is at least
            // 1, so the division below is never by zero.
            const qint64 consumed = std::max<qint64>(archive_filter_bytes(a.get(), -1), 1);
            // Applies only beyond ratioFloor (16 MiB by default). A block end of 32 MiB after 100
            // KiB of archive gives 327, which is over 200 and fails; after 1 MiB of archive it
            // gives 32 and passes.
            if (blockEnd > limits.ratioFloor && blockEnd / consumed > limits.maxRatio)
                return fail(QStringLiteral("The entry %1 expands far beyond the size of the archive; the archive was not unpacked.").arg(name));
            if (qint64(offset) != out.pos() && !out.seek(offset))
                return fail(QStringLiteral("The file %1 cannot be written: %2").arg(target, out.errorString()));
            if (size > 0 && out.write(static_cast<const char*>(buffer), qint64(size)) != qint64(size))
                return fail(QStringLiteral("The file %1 cannot be written: %2").arg(target, out.errorString()));
            end = std::max(end, blockEnd);
        }
        if (r != ARCHIVE_EOF)
            return fail(QStringLiteral("The archive %1 cannot be read: %2").arg(archivePath, QString::fromUtf8(archive_error_string(a.get()))));
        // A declared size beyond the last block (a trailing gap) is restored by growing the file.
        // An unknown size (-1) never triggers this.
        if (declared > end && !out.resize(declared))
            return fail(QStringLiteral("The file %1 cannot be written: %2").arg(target, out.errorString()));
        if (!out.flush())
            return fail(QStringLiteral("The file %1 cannot be written: %2").arg(target, out.errorString()));
        out.close();
    }
    if (rc != ARCHIVE_EOF)
        return fail(QStringLiteral("The archive %1 cannot be read: %2").arg(archivePath, QString::fromUtf8(archive_error_string(a.get()))));
    if (!found)
        return fail(QStringLiteral("The archive %1 does not hold the file %2.").arg(archivePath, expectedName));
    dir.setAutoRemove(false);
    result.ok = true;
    result.file = target;
    return result;
}

// An empty path is skipped, because QDir of an empty string refers to the current directory.
void RemoveUnpackFolder(const QString& folder)
{
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

} // namespace tv::update
