#include "app/IniFile.h"
#include "support/TestSupport.h"

#include <QFile>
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
    for (const Case& c : cases)
        EXPECT_EQ(ParseProfileInt(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(IniFile, ReadsLikeTheProfileFunctions)
{
    tv::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("t.ini"));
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
    EXPECT_EQ(ini.GetString(QStringLiteral("Database"), QStringLiteral("Long")).size(), 259);
}

TEST(IniFile, WritingKeepsUnknownLinesAndUpdatesInPlace)
{
    tv::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("t.ini"));
    tv::test::WriteTextFile(path, QStringLiteral("; my notes\n[General]\nTraceLevel=2\nUnknownKey=keep me\n\n[Other]\nx=1\n"));
    cIniFile ini;
    ini.Load(path);
    ini.WriteInt(QStringLiteral("general"), QStringLiteral("TraceLevel"), 0);
    ini.WriteString(QStringLiteral("General"), QStringLiteral("NewKey"), QStringLiteral("v"));
    ini.WriteString(QStringLiteral("Proxy"), QStringLiteral("ProxyServer"), QStringLiteral("line\nbreak"));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(tv::test::ReadTextFile(path),
              QStringLiteral("; my notes\r\n[General]\r\nTraceLevel=0\r\nUnknownKey=keep me\r\nNewKey=v\r\n\r\n[Other]\r\nx=1\r\n\r\n"
                             "[Proxy]\r\nProxyServer=line break\r\n"));
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}

TEST(IniFile, MissingFileReadsAsDefaults)
{
    cIniFile ini;
    EXPECT_FALSE(ini.Load(QStringLiteral("/nonexistent/Tallyvane.ini")));
    EXPECT_FALSE(ini.Exists());
    EXPECT_EQ(ini.GetInt(QStringLiteral("General"), QStringLiteral("TraceLevel"), 5), 5);
}

} // namespace
