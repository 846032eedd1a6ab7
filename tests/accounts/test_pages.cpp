// Parsing the real API pages: characters, balances, corporation sheets, member tracking.
#include "AccountsTestEnv.h"

#include "model/EVEChar.h"
#include "model/EVECorpInfo.h"
#include "model/EVEMembers.h"

#include <gtest/gtest.h>

using namespace tv::test;

// Reads the characters page into Items and checks the count and the fields of each character, with
// lookups both by a text key and by position.
TEST(Pages, CharactersPage)
{
    // Created first and kept alive for the whole test, as in every test of this file.
    AccountsEnv env;
    cEVEChars chars;
    // The return value is the number of rows read, which for this fixture is also the number of
    // characters kept.
    EXPECT_EQ(chars.GetCharCount(AcctFixture(QStringLiteral("account_Characters.xml"))), 2);
    ASSERT_EQ(chars.Items.Count(), 2);
    const cEVEChar* first = chars.Items.Item(QStringLiteral("CHAR46135126"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->EVECharName, QStringLiteral("Test Character 1"));
    EXPECT_EQ(first->EVECorpName, QStringLiteral("Emipre Alt corp"));
    EXPECT_EQ(first->EVECorpID, 71643215);
    // The lookup by position must return this ID for the second entry, so the test relies on Items
    // keeping its order.
    EXPECT_EQ(chars.Items.Item(1)->EVECharID, 416541356);

    // A row without corporationID is counted but adds no character; a duplicate row is
    // counted and ignored; malformed text gives 0.
    cEVEChars odd;
    const QString page = QStringLiteral(
        "<eveapi version=\"2\"><result><rowset name=\"characters\">"
        "<row name=\"NoCorp\" characterID=\"1\" corporationName=\"X\"/>"
        "<row name=\"Ok\" characterID=\"2\" corporationName=\"Y\" corporationID=\"20\"/>"
        "<row name=\"Again\" characterID=\"2\" corporationName=\"Y\" corporationID=\"20\"/>"
        "</rowset></result></eveapi>");
    // Three rows are counted but only one character is kept, so the return value counts rows seen,
    // not characters added.
    EXPECT_EQ(odd.GetCharCount(page), 3);
    ASSERT_EQ(odd.Items.Count(), 1);
    // The row named Ok is the first one with both a corporationID and a new characterID; the later
    // row named Again, with the same characterID, does not replace it.
    EXPECT_EQ(odd.Items.Item(0)->EVECharName, QStringLiteral("Ok"));
    // For unterminated markup the result is 0, not a count of the rows read before the break.
    EXPECT_EQ(odd.GetCharCount(QStringLiteral("<eveapi><result><row name=\"x\"")), 0);
}

// Balances are compared as integer units of 1/10000 ISK, so each decimal balance text must convert
// exactly.
TEST(Pages, BalancesAreExact)
{
    AccountsEnv env;
    struct Case {
        const char* file;
        int accountKey;
        qint64 units; // 1/10000 ISK
        bool found;
    };
    const Case cases[] = {
        {"char_AccountBalance.xml", 1000, 466348448400LL, true},
        {"eveseat_character_AccountBalance.xml", 1000, 21045131340800LL, true},
        {"corp_AccountBalance.xml", 1000, 741719570800LL, true},
        {"corp_AccountBalance.xml", 1001, 60500LL, true},
        {"corp_AccountBalance.xml", 1003, 173491110000LL, true},
        {"corp_AccountBalance.xml", 1006, 0, true},
        {"corp_AccountBalance.xml", 1007, 0, false},
        {"char_AccountBalance.xml", 1001, 0, false},
    };
    cEVEChars chars;
    for (const Case& c : cases) {
        // found starts at the opposite of the expected value, so the check fails unless ParseXML
        // actually writes it.
        bool found = !c.found;
        // An account key missing from its page (1007 on the corporation page, 1001 on the
        // character page) must give zero units and found false.
        const Money m = chars.ParseXML(AcctFixture(QString::fromLatin1(c.file)), c.accountKey, &found);
        EXPECT_EQ(m.units(), c.units) << c.file << " " << c.accountKey;
        EXPECT_EQ(found, c.found) << c.file << " " << c.accountKey;
    }
    // 1234567.89 ISK times 10000 is 12345678900 units: the two decimals of the text become four
    // decimal places.
    EXPECT_EQ(chars.ParseXML(QStringLiteral("<eveapi><result><rowset><row accountKey=\"1000\" balance=\"1234567.89\"/>"
                                            "</rowset></result></eveapi>"), 1000),
              Money::fromUnits(12345678900LL));
    // Text that is not XML and a rowset without rows both give a default-constructed Money.
    EXPECT_EQ(chars.ParseXML(QStringLiteral("not xml"), 1000), Money());
    EXPECT_EQ(chars.ParseXML(QStringLiteral("<eveapi><result><rowset/></result></eveapi>"), 1000), Money());
}

// Checks the parsed corporation sheets and the wallet division names, including the numbered
// fallback names when a sheet lists no wallet divisions.
TEST(Pages, CorporationSheets)
{
    AccountsEnv env;
    cEVECorpInfo seven;
    ASSERT_TRUE(seven.ParseXML(AcctFixture(QStringLiteral("corp_CorporationSheet.xml"))));
    EXPECT_EQ(seven.CorporationID, 150212025);
    EXPECT_EQ(seven.CorporationName, QStringLiteral("Banana Republic"));
    EXPECT_EQ(seven.Ticker, QStringLiteral("BR"));
    // The wallet divisions, not the hangar divisions listed before them.
    EXPECT_EQ(seven.WalletDivisionName(1000), QStringLiteral("Master Wallet"));
    EXPECT_EQ(seven.WalletDivisionName(1003), QStringLiteral("AYE WALLET?"));
    EXPECT_EQ(seven.WalletDivisionName(1006), QStringLiteral("7th Wallet Division"));
    // The expected name is key minus 999, here 1010 gives Wallet 11.
    EXPECT_EQ(seven.WalletDivisionName(1010), QStringLiteral("Wallet 11"));

    cEVECorpInfo eight;
    ASSERT_TRUE(eight.ParseXML(AcctFixture(QStringLiteral("eveseat_corporation_CorporationSheet.xml"))));
    EXPECT_EQ(eight.CorporationID, 123);
    EXPECT_EQ(eight.WalletDivisionName(1006), QStringLiteral("7th Wallet Division"));
    // The same numbering holds far above the usual keys: 10000 minus 999 gives Wallet 9001.
    EXPECT_EQ(eight.WalletDivisionName(10000), QStringLiteral("Wallet 9001"));

    // Without wallet divisions: numbered names.
    cEVECorpInfo plain;
    ASSERT_TRUE(plain.ParseXML(QStringLiteral("<eveapi><result><corporationID>5</corporationID><corporationName>N</corporationName>"
                                              "<ticker>T</ticker></result></eveapi>")));
    // Keys 1000 to 1006 give Wallet 1 to Wallet 7, because the number is key minus 999.
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(plain.WalletDivisionName(1000 + k), QStringLiteral("Wallet %1").arg(k + 1));

    // A sheet without ticker, or no XML at all, fails and changes nothing.
    EXPECT_FALSE(plain.ParseXML(QStringLiteral("<eveapi><result><corporationID>6</corporationID><corporationName>M</corporationName>"
                                               "</result></eveapi>")));
    // Truncated XML is rejected as well.
    EXPECT_FALSE(plain.ParseXML(QStringLiteral("<eveapi><result>")));
    // The ID 6 of the sheet without a ticker was not taken over, so the fields keep what the
    // earlier successful parse stored.
    EXPECT_EQ(plain.CorporationID, 5);
    EXPECT_EQ(plain.WalletDivisionName(1000), QStringLiteral("Wallet 1"));
}

// Imports the basic and then the extended member tracking page for one importing character, then
// reads a stored member back.
TEST(Pages, MemberTrackingBasicAndExtended)
{
    AccountsEnv env;
    cEVEChar who;
    who.EVEUserID = 2;
    who.EVECharID = 150336922;
    who.EVECorpID = 150212025;
    who.EVECorpName = QStringLiteral("Banana Republic");
    cEVEMembers members;
    // Char is a raw pointer to the local who, so who must outlive every ParseXML call on members.
    members.Char = &who;
    // The return value is the number of member rows handled on the page.
    EXPECT_EQ(members.ParseXML(AcctFixture(QStringLiteral("corp_MemberTracking.xml"))), 2);
    // The extended page (64-bit roles) updates the same two members in place.
    EXPECT_EQ(members.ParseXML(AcctFixture(QStringLiteral("corp_MemberTrackingExtended.xml"))), 2);
    // Two pages of two members each leave two rows in the table.
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tCorpMemberList;")), 2);

    cEVEMember m;
    ASSERT_TRUE(m.Load(150337897));
    EXPECT_EQ(m.characterName, QStringLiteral("corpslave"));
    EXPECT_EQ(m.corpID, 150212025);
    EXPECT_EQ(m.corpName, QStringLiteral("Banana Republic"));
    // EVEUserID and EVECharacterID match the importing character set on who, not values from the
    // page.
    EXPECT_EQ(m.EVEUserID, 2);
    EXPECT_EQ(m.EVECharacterID, 150336922);
    EXPECT_EQ(m.roles, 0);
    EXPECT_EQ(m.grantableRoles, 0);
    // DateImported is set at import; a window of one minute keeps the check independent of how
    // fast the test runs.
    EXPECT_LE(qAbs(m.DateImported.secsTo(QDateTime::currentDateTime())), 60);
    // An ID that was never imported fails to load.
    EXPECT_FALSE(m.Load(1));
    // The import reports its progress for each member through the UI status texts.
    EXPECT_TRUE(env.ui.statusTexts.contains(QStringLiteral("Processed member #2")));

    // An unterminated page returns 0 and leaves the stored rows as they were.
    EXPECT_EQ(members.ParseXML(QStringLiteral("<eveapi><result><rowset>")), 0);
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tCorpMemberList;")), 2);
}
