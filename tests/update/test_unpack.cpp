// Unpacking a downloaded database archive: only the expected file, only inside a new
// temporary folder, and hostile archives refused as a whole.

#include "UpdateTestEnv.h"
#include "update/ArchiveUnpack.h"

#include <QDirIterator>
#include <QRandomGenerator>

using namespace tv::test;
using tv::update::UnpackExpectedFile;

namespace {

// The archive must hold this name at its top level; a "./" prefix counts, a subfolder does not.
const QString Expected = QStringLiteral("TallyvaneDB.sqlite");

// Lists every entry below folder, including folders, hidden and system files, as sorted relative
// paths. Anything left behind shows up in comparisons that do not depend on directory order.
QStringList allFiles(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(folder).relativeFilePath(it.next()));
    out.sort();
    return out;
}

// Random content hardly compresses, so the archive's stored size stays close to the real size.
QByteArray randomBytes(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(QRandomGenerator::global()->bounded(256));
    return b;
}

} // namespace

TEST(UpdateUnpack, HostileArchivesAreRefusedAndWriteNothing)
{
    TempDir outside; // where hostile entries aim
    const QString canary = outside.file(QStringLiteral("canary.txt"));
    ASSERT_TRUE(WriteTextFile(canary, QStringLiteral("keep me")));
    // An absolute path that points into the outside folder.
    const std::string outsideAbs = (outside.path() + QStringLiteral("/TallyvaneDB.sqlite")).toStdString();

    struct Case {
        const char* what;
        ArchiveFormat format;
        std::vector<ArchiveEntry> entries;
        const char* message;
    };
    const QByteArray good = "good database";
    std::vector<Case> cases;
    // Each message is a fragment that the error text must contain.
    cases.push_back({"path traversal", ArchiveFormat::Zip, {Entry("../TallyvaneDB.sqlite", "evil")}, "leads out of its folder"});
    cases.push_back({"traversal beside the file", ArchiveFormat::Zip,
                     {Entry("TallyvaneDB.sqlite", good), Entry("sub/../../../canary.txt", "evil")}, "leads out of its folder"});
    cases.push_back({"absolute path", ArchiveFormat::Tar, {Entry(outsideAbs, "evil")}, "absolute path"});
    cases.push_back({"drive path", ArchiveFormat::Zip, {Entry("C:\\Windows\\TallyvaneDB.sqlite", "evil")}, "absolute path"});
    cases.push_back({"symbolic link", ArchiveFormat::Tar,
                     {SymlinkEntry("TallyvaneDB.sqlite", canary.toStdString()), Entry("TallyvaneDB.sqlite", "evil")}, "a link"});
    cases.push_back({"hard link", ArchiveFormat::Tar, {HardlinkEntry("TallyvaneDB.sqlite", canary.toStdString())}, "a link"});
    cases.push_back({"device", ArchiveFormat::Tar, {Entry("TallyvaneDB.sqlite", {}, AE_IFCHR)}, "device"});
    // The FIFO comes before a good file and still makes the whole archive fail.
    cases.push_back({"fifo", ArchiveFormat::Tar, {Entry("pipe", {}, AE_IFIFO), Entry("TallyvaneDB.sqlite", good)}, "device"});
    // The entry claims 2 GB (2 << 30 bytes) while only 4096 bytes are stored.
    cases.push_back({"2 GB sparse entry", ArchiveFormat::Tar,
                     {SparseEntry("TallyvaneDB.sqlite", QByteArray(4096, 'x'), qint64(2) << 30)}, "larger than"});
    // 64 MB of zeros (64 << 20) that compress to a few kilobytes.
    cases.push_back({"zip bomb", ArchiveFormat::Zip, {ZerosEntry("TallyvaneDB.sqlite", qint64(64) << 20)},
                     "expands far beyond"});
    // "./TallyvaneDB.sqlite" names the same file as the first entry.
    cases.push_back({"the file twice", ArchiveFormat::Zip, {Entry("TallyvaneDB.sqlite", good), Entry("./TallyvaneDB.sqlite", "evil")}, "more than once"});
    // The expected name only occurs inside a subfolder, which does not count.
    cases.push_back({"no database in it", ArchiveFormat::Zip, {Entry("readme.txt", "hello"), Entry("sub/TallyvaneDB.sqlite", good)}, "does not hold"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir src;
        // The temporary folder for unpacking would be created inside this folder.
        TempDir target; // the database folder the temporary folder goes into
        const QString archivePath = src.file(QStringLiteral("update.bin"));
        ASSERT_TRUE(WriteArchive(archivePath, c.format, c.entries));
        const auto r = UnpackExpectedFile(archivePath, Expected, target.path());
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QLatin1String(c.message))) << r.error.toStdString();
        // On failure, neither a folder nor a file path is returned.
        EXPECT_TRUE(r.folder.isEmpty());
        EXPECT_TRUE(r.file.isEmpty());
        // Nothing left in the target folder, nothing new beside the canary.
        EXPECT_EQ(allFiles(target.path()), QStringList());
        EXPECT_EQ(allFiles(outside.path()), QStringList{QStringLiteral("canary.txt")});
        EXPECT_EQ(ReadTextFile(canary), QStringLiteral("keep me"));
        // The parent of the target folder is where a traversal would have landed.
        EXPECT_FALSE(QFileInfo::exists(QDir(target.path()).filePath(QStringLiteral("../TallyvaneDB.sqlite"))));
    }
}

TEST(UpdateUnpack, UnreadableArchivesFailWithAMessage)
{
    TempDir src;
    TempDir target;
    const QString garbage = src.file(QStringLiteral("update.zip"));
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 5000 random bytes that are no archive format.
    f.write(randomBytes(5000));
    f.close();
    auto r = UnpackExpectedFile(garbage, Expected, target.path());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QLatin1String("cannot be read"))) << r.error.toStdString();

    // A zip cut off in the middle of its entry.
    const QString whole = src.file(QStringLiteral("whole.zip"));
    // 200000 random bytes, so cutting the archive in half falls inside the entry's data.
    ASSERT_TRUE(WriteArchive(whole, ArchiveFormat::Zip, {Entry("TallyvaneDB.sqlite", randomBytes(200000))}));
    QByteArray bytes = ReadBytes(whole);
    bytes.truncate(bytes.size() / 2);
    const QString cut = src.file(QStringLiteral("cut.zip"));
    QFile c(cut);
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    c.write(bytes);
    c.close();
    r = UnpackExpectedFile(cut, Expected, target.path());
    EXPECT_FALSE(r.ok);
    // The entry's header was readable, but no partial file is left behind.
    EXPECT_EQ(allFiles(target.path()), QStringList());

    // A missing archive fails in the same way and writes nothing.
    EXPECT_FALSE(UnpackExpectedFile(src.file(QStringLiteral("missing.zip")), Expected, target.path()).ok);
    EXPECT_EQ(allFiles(target.path()), QStringList());
}

TEST(UpdateUnpack, ALargerFileThanAllowedIsRefused)
{
    TempDir src;
    TempDir target;
    const QString path = src.file(QStringLiteral("big.zip"));
    ASSERT_TRUE(WriteArchive(path, ArchiveFormat::Zip, {Entry("TallyvaneDB.sqlite", randomBytes(300000))}));
    tv::update::cUnpackLimits limits;
    // The archive holds 300000 bytes, three times this limit.
    limits.maxEntryBytes = 100000;
    const auto r = UnpackExpectedFile(path, Expected, target.path(), limits);
    EXPECT_FALSE(r.ok);
    // The error states the limit in use.
    EXPECT_TRUE(r.error.contains(QLatin1String("larger than 100000 bytes"))) << r.error.toStdString();
    EXPECT_EQ(allFiles(target.path()), QStringList());
}

TEST(UpdateUnpack, OnlyTheExpectedFileIsUnpackedIntoANewFolder)
{
    for (ArchiveFormat format : {ArchiveFormat::Zip, ArchiveFormat::Tar}) {
        TempDir src;
        TempDir target;
        // 3 * 65536 + 17 = 196625 bytes, several 64 KiB spans plus a 17-byte tail, so a short or
        // missing last piece would change the bytes compared below.
        const QByteArray data = randomBytes(3 * 65536 + 17);
        const QString path = src.file(QStringLiteral("update.arc"));
        ASSERT_TRUE(WriteArchive(path, format,
                                 {Entry("readme.txt", "read me"), Entry("docs/", {}, AE_IFDIR), Entry("docs/TallyvaneDB.sqlite", "not this"),
                                  Entry("./TallyvaneDB.sqlite", data)}));
        // A file of the same name in the target folder stays as it is.
        ASSERT_TRUE(WriteTextFile(target.file(Expected), QStringLiteral("live")));
        const auto r = UnpackExpectedFile(path, Expected, target.path());
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // The new folder sits directly inside the target folder.
        EXPECT_EQ(QFileInfo(r.folder).absolutePath(), QFileInfo(target.path()).absoluteFilePath());
        EXPECT_EQ(r.file, QDir(r.folder).filePath(Expected));
        EXPECT_EQ(ReadBytes(r.file), data);
        // Only the expected file is in the new folder: no readme, and no docs folder or its decoy.
        EXPECT_EQ(allFiles(r.folder), QStringList{Expected});
        // The file of the same name in the target folder was not overwritten.
        EXPECT_EQ(ReadTextFile(target.file(Expected)), QStringLiteral("live"));
        tv::update::RemoveUnpackFolder(r.folder);
        // Removing the unpack folder leaves only the file that was there before.
        EXPECT_EQ(allFiles(target.path()), QStringList{Expected});
    }
}
