#pragma once
// Unpacks the one expected file of a downloaded archive (RAR, ZIP, 7z, tar …) into a new
// temporary folder. The archive is data from the network: an entry with an absolute path,
// a ".." step, a link or a device refuses the whole archive, and so does an entry larger
// than the limit or one that expands far beyond the archive's own size (a zip bomb).
// Nothing is written outside the new folder, and on failure the folder is removed.

#include <QString>

namespace tv::update {

struct cUnpackLimits {
    // Largest size of the expected file.
    qint64 maxEntryBytes = qint64(1) << 30;
    // An entry that grows beyond ratioFloor bytes may hold at most this many bytes per byte
    // of archive read so far.
    qint64 maxRatio = 200;
    qint64 ratioFloor = qint64(16) << 20;
};

struct cUnpackResult {
    bool ok = false;
    QString folder; // the new temporary folder (removed again on failure)
    QString file;   // the unpacked file inside it
    QString error;  // why it failed, for the user
};

// Unpacks the entry named expectedName (a plain file name, at the top of the archive) into a
// new folder created under parentFolder.
cUnpackResult UnpackExpectedFile(const QString& archivePath, const QString& expectedName, const QString& parentFolder,
                                 const cUnpackLimits& limits = {});

// Removes a folder made by UnpackExpectedFile with what is left in it.
void RemoveUnpackFolder(const QString& folder);

} // namespace tv::update
