/*
 * Tests the INI reader and writer: integer parsing, case-insensitive lookups, in-place updates
 * that keep unknown lines and their bytes, skipping the write when nothing changed, and keeping
 * the old file when a write fails. A cIniFile is loaded from a path and read or changed through
 * its Get and Write calls. Save then writes it back to the loaded path.
 */
#include "core/IniFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <sys/resource.h>
#include <gtest/gtest.h>

namespace {

TEST(IniFile, ProfileIntegerParsing)
{
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42}, {"  42  ", 42}, {"-7", -7}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"0x1F", 31}, {"4294967295", -1},
    };
    // Spaces around the number are skipped, and digits stop at the first other character. 0x marks
    // hex (0x1F is 31), text without a number gives 0, and 4294967295 wraps to -1.
    for (const Case& c : cases)
        EXPECT_EQ(ParseProfileInt(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(IniFile, ReadsLikeTheProfileFunctions)
{
    tv::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("t.ini"));
    // The line without = comes before any section and is ignored. Values are trimmed and lose
    // their enclosing quotes. The later [general] section differs only in case and does not
    // override the first one.
    tv::test::WriteTextFile(path, QStringLiteral("garbage line without equals\r\n"
                                                 "[General]\r\n"
                                                 "TraceLevel = 2 \r\n"
                                                 "; a comment=1\r\n"
                                                 "flag=-3\r\n"
                                                 "big=256\r\n"
                                                 "[general]\r\n"
                                                 "TraceLevel=9\r\n"
                                                 "[Database]\r\n"
                                                 "Connection=\"Provider=SQLite;Data Source=/x/y.sqlite;\"\r\n"
                                                 "Long=") + QString(400, u'a') + QStringLiteral("\r\n"));
    cIniFile ini;
    ASSERT_TRUE(ini.Load(path));
    EXPECT_EQ(ini.GetInt(QStringLiteral("general"), QStringLiteral("tracelevel"), 0), 2) << "names are case-insensitive, first section wins";
    EXPECT_EQ(ini.GetInt(QStringLiteral("General"), QStringLiteral("missing"), 17), 17);
    EXPECT_FALSE(ini.HasKey(QStringLiteral("General"), QStringLiteral("; a comment")));
    EXPECT_TRUE(ini.GetFlag(QStringLiteral("General"), QStringLiteral("flag"), false)) << "absolute value counts";
    EXPECT_FALSE(ini.GetFlag(QStringLiteral("General"), QStringLiteral("big"), true)) << "a flag is held as a byte: 256 is 0";
    EXPECT_EQ(ini.GetString(QStringLiteral("Database"), QStringLiteral("Connection")), QStringLiteral("Provider=SQLite;Data Source=/x/y.sqlite;"));
    EXPECT_EQ(ini.GetString(QStringLiteral("Database"), QStringLiteral("Long")), QString(400, u'a')) << "values are not cut";
}

TEST(IniFile, WritingKeepsUnknownLinesAndUpdatesInPlace)
{
    tv::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("t.ini"));
    tv::test::WriteTextFile(path, QStringLiteral("; my notes\n[General]\nTraceLevel=2\nUnknownKey=keep me\n\n[Other]\nx=1\n"));
    cIniFile ini;
    ini.Load(path);
    // The section name differs in case from the file's, and the existing TraceLevel line is
    // updated where it stands.
    ini.WriteInt(QStringLiteral("general"), QStringLiteral("TraceLevel"), 0);
    ini.WriteString(QStringLiteral("General"), QStringLiteral("NewKey"), QStringLiteral("v"));
    // A new section goes at the end after a blank line, and the line break in the value becomes a
    // space so the entry stays on one line.
    ini.WriteString(QStringLiteral("Proxy"), QStringLiteral("ProxyServer"), QStringLiteral("line\nbreak"));
    ASSERT_TRUE(ini.Save());
    // On save, lines end in CRLF, and NewKey follows the last key of [General], ahead of its blank
    // line. The comment and the unknown key are kept.
    EXPECT_EQ(tv::test::ReadTextFile(path),
              QStringLiteral("; my notes\r\n[General]\r\nTraceLevel=0\r\nUnknownKey=keep me\r\nNewKey=v\r\n\r\n[Other]\r\nx=1\r\n\r\n"
                             "[Proxy]\r\nProxyServer=line break\r\n"));
    // The saved file must not be readable by group or others.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}

TEST(IniFile, RewriteKeepsBytesOfUnchangedLinesAndSkipsUnchangedFiles)
{
    tv::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("t.ini"));
    // A Latin-1 comment and value (an ANSI file), LF line ends and a quoted value.
    const QByteArray original = "; caf\xE9 notes\n[General]\nName=Ren\xE9\nTraceLevel=2\n[Database]\nConnection=\"Provider=SQLite;Data Source=/d/x.sqlite;\"\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    auto readBytes = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    cIniFile ini;
    ASSERT_TRUE(ini.Load(path));
    // The Latin-1 byte E9 reads as é.
    EXPECT_EQ(ini.GetString(QStringLiteral("General"), QStringLiteral("Name")), QStringLiteral("Ren\u00E9"));
    // Writing the values it already holds changes nothing, and nothing is written.
    ini.WriteString(QStringLiteral("Database"), QStringLiteral("Connection"), QStringLiteral("Provider=SQLite;Data Source=/d/x.sqlite;"));
    ini.WriteInt(QStringLiteral("General"), QStringLiteral("TraceLevel"), 2);
    EXPECT_FALSE(ini.IsChanged());
    ASSERT_TRUE(ini.Save());
    // The original LF line ends are still there, which shows the file was not rewritten.
    EXPECT_EQ(readBytes(), original) << "an unchanged file is not rewritten";

    ini.WriteInt(QStringLiteral("General"), QStringLiteral("TraceLevel"), 3);
    EXPECT_TRUE(ini.IsChanged());
    ASSERT_TRUE(ini.Save());
    // Once rewritten, every line ends in CRLF and the quotes around Connection stay.
    EXPECT_EQ(readBytes(), QByteArray("; caf\xE9 notes\r\n[General]\r\nName=Ren\xE9\r\nTraceLevel=3\r\n[Database]\r\n"
                                      "Connection=\"Provider=SQLite;Data Source=/d/x.sqlite;\"\r\n"))
        << "bytes that are not UTF-8 stay as they were";
}

TEST(IniFile, FailedWriteKeepsThePreviousFile)
{
    tv::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("t.ini"));
    tv::test::WriteTextFile(path, QStringLiteral("[General]\r\nTraceLevel=2\r\n"));
    const QByteArray before = tv::test::ReadTextFile(path).toUtf8();
    cIniFile ini;
    ASSERT_TRUE(ini.Load(path));
    ini.WriteString(QStringLiteral("Proxy"), QStringLiteral("ProxyServer"), QString(20000, u'p'));
    // The file system refuses writes beyond 4 KB (as a full disk would): the write fails.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = ini.Save();
    // The limit and the handler are restored right after Save so that later writes run normally.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(tv::test::ReadTextFile(path).toUtf8(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("t.ini")}) << "no temporary file is left";
}

TEST(IniFile, MissingFileReadsAsDefaults)
{
    cIniFile ini;
    // Load fails on a missing file, after which lookups return the given defaults.
    EXPECT_FALSE(ini.Load(QStringLiteral("/nonexistent/Tallyvane.ini")));
    EXPECT_FALSE(ini.Exists());
    EXPECT_EQ(ini.GetInt(QStringLiteral("General"), QStringLiteral("TraceLevel"), 5), 5);
}

} // namespace
