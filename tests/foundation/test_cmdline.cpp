/*
 * Checks how cCmdLine splits a command line into slash-led parameters, either from one text with
 * Init or from an argument list with InitFromArguments. It also checks how the result reads back
 * through lookups by index and name, text values, bare switches and boolean flags.
 */
#include "app/CmdLine.h"

#include <gtest/gtest.h>

namespace {

TEST(CmdLine, ParsesTheCommandLineText)
{
    cCmdLine c;
    // Blank runs between parameters and the empty // are skipped, leaving four parameters. A value
    // splits only at the first equals sign, so a=1=2 gives 1=2.
    ASSERT_TRUE(c.Init(QStringLiteral(" /config=  C:\\x y.ini /CurrentUser /UseAltMD5=False //  /a=1=2")));
    ASSERT_EQ(c.ParamCount(), 4);
    // Indexes start at 1 and names match regardless of case. GetText trims the blanks that
    // GetValueByIndex keeps.
    EXPECT_EQ(c.GetParamByIndex(1), QStringLiteral("config"));
    EXPECT_EQ(c.GetValueByIndex(1).toString(), QStringLiteral("  C:\\x y.ini ")) << "the value keeps its blanks";
    EXPECT_EQ(c.GetText(QStringLiteral("CONFIG")), QStringLiteral("C:\\x y.ini"));
    EXPECT_EQ(c.GetParamIndex(QStringLiteral("currentuser")), 2);
    // With true as the second argument, the lowercase name no longer finds CurrentUser.
    EXPECT_EQ(c.GetParamIndex(QStringLiteral("currentuser"), true), -1);
    EXPECT_TRUE(c.IsBareSwitch(QStringLiteral("CurrentUser")));
    EXPECT_FALSE(c.GetFlag(QStringLiteral("UseAltMD5")));
    EXPECT_EQ(c.GetValueByName(QStringLiteral("a")).toString(), QStringLiteral("1=2"));
    EXPECT_FALSE(c.GetValueByName(QStringLiteral("missing")).isValid());
    EXPECT_EQ(c.GetParamIndex(QStringLiteral("missing")), -1);
}

TEST(CmdLine, FlagConversions)
{
    struct Case {
        const char* arg;
        bool flag;
        bool bare;
    } cases[] = {
        {"/WTResetIgnored", true, true},  {"/WTResetIgnored=True", true, false}, {"/WTResetIgnored=false", false, false},
        {"/WTResetIgnored=1", true, false}, {"/WTResetIgnored=0", false, false},   {"/WTResetIgnored=maybe", false, false},
        {"/Other", false, false},
    };
    for (const Case& k : cases) {
        cCmdLine c;
        // A switch with no value is a true flag and the only bare form. True and 1 are true; any
        // other value, or an absent switch, is false.
        c.InitFromArguments({QString::fromLatin1(k.arg)});
        EXPECT_EQ(c.GetFlag(QStringLiteral("wtresetignored")), k.flag) << k.arg;
        EXPECT_EQ(c.IsBareSwitch(QStringLiteral("WTResetIgnored")), k.bare) << k.arg;
    }
}

TEST(CmdLine, ArgumentsKeepFolderPathsWhole)
{
    cCmdLine c;
    // Each argument is taken whole, so the space inside a path stays in its value.
    c.InitFromArguments({QStringLiteral("/Config=/home/me/Tallyvane.ini"), QStringLiteral("/DBUpdateFromFile=/tmp/a b/new.sqlite"),
                         QStringLiteral("/CurrentUser"), QStringLiteral("stray")});
    EXPECT_EQ(c.ParamCount(), 3);
    EXPECT_EQ(c.GetText(QStringLiteral("Config")), QStringLiteral("/home/me/Tallyvane.ini"));
    EXPECT_EQ(c.GetText(QStringLiteral("DBUpdateFromFile")), QStringLiteral("/tmp/a b/new.sqlite"));
    EXPECT_FALSE(c.IsBareSwitch(QStringLiteral("CurrentUser"))) << "a stray word joins the previous parameter";
}

} // namespace
