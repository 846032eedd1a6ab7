// The version file of the update server: reading it, comparing versions, and the file names
// taken from the server's addresses.

#include "support/AppTestEnv.h"
#include "update/UpdateCheck.h"

#include <gtest/gtest.h>

using tv::update::cVersionNumber;

// ParseVersion accepts two or three dot-separated non-negative numbers, with surrounding blanks
// trimmed. IsNewerVersion is false for any text it cannot read.
TEST(UpdateVersion, ComparesOfferedWithInstalledVersions)
{
    const cVersionNumber installed{2, 1, 33};
    struct Case {
        const char* offered;
        bool newer;
        bool readable;
    };
    // Parts compare in order: major, then minor, then revision. So "1.9.99" is older than 2.1.33
    // despite its larger later parts, and "2.1" counts as 2.1.0.
    const Case cases[] = {
        {"2.1.33", false, true},  // equal
        {"3.0.0", true, true},    // newer major
        {"2.2.0", true, true},    // newer minor
        {"2.1.34", true, true},   // newer revision
        {"1.9.99", false, true},  // older major, newer rest
        {"2.0.99", false, true},  // older minor, newer revision
        {"2.1.32", false, true},  // older revision
        {"2.1", false, true},     // revision missing: 0
        {"2.2", true, true},      // revision missing, newer minor
        {"3", false, false},      // one part only
        {"", false, false},
        {"2.x.1", false, false},  // garbage
        {"abc", false, false},
        {"2.1.33.1", false, false}, // too many parts
        {"2..1", false, false},
        {"2.1.-5", false, false},
        {" 2.2.0 ", true, true},  // blanks around
    };
    // SCOPED_TRACE puts the offered text into any failure message of this pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered);
        EXPECT_EQ(tv::update::ParseVersion(QString::fromLatin1(c.offered)).has_value(), c.readable);
        EXPECT_EQ(tv::update::IsNewerVersion(QString::fromLatin1(c.offered), installed), c.newer);
    }
    // A two-part version reads as revision 0: "2.5" gives 2, 5, 0.
    const auto v = tv::update::ParseVersion(QStringLiteral("2.5"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->major, 2);
    EXPECT_EQ(v->minor, 5);
    EXPECT_EQ(v->revision, 0);
}

TEST(UpdateVersion, ReadsEveryKeyOfTheVersionFile)
{
    tv::test::TestDatabase db;
    cUpdateCheck uc;
    // Lines without "=" are skipped, as with "something else". "CanUpdateEXE=1x" is read as 1.
    const QString text = QStringLiteral(
        "VersionSetup=2.2.0\r\nURLSetup=/download/setup.zip\r\nVersionDB=43\r\nURLDB=/download/Tallyvane/TallyvaneDB.zip\r\n"
        "VersionEXE=2.1.40\r\nURLEXE=/download/Tallyvane/Tallyvane\r\nVersionMinRequiredEXE=2.0.0\r\nVersionMinRequiredDB=30\r\n"
        "URLVersionBaseURL=http://127.0.0.1:1\r\nURLVersionFile=/v.txt\r\nCanUpdateEXE=1x\r\nCanUpdateDB=0\r\n"
        "Website=/help.html\r\nUpdateMessage=\r\nUpdateMessage=Read me\r\nsomething else\r\nversiondb=99\r\nVersionDB=44");
    ASSERT_TRUE(uc.Init(text));
    EXPECT_TRUE(uc.IsInit);
    EXPECT_EQ(uc.VersionSetup, QStringLiteral("2.2.0"));
    EXPECT_EQ(uc.URLSetup, QStringLiteral("/download/setup.zip"));
    EXPECT_EQ(uc.VersionDB, QStringLiteral("44")); // the later line wins; keys are case-sensitive
    EXPECT_EQ(uc.URLDB, QStringLiteral("/download/Tallyvane/TallyvaneDB.zip"));
    EXPECT_EQ(uc.VersionEXE, QStringLiteral("2.1.40"));
    EXPECT_EQ(uc.URLEXE, QStringLiteral("/download/Tallyvane/Tallyvane"));
    EXPECT_EQ(uc.VersionMinRequiredEXE, QStringLiteral("2.0.0"));
    EXPECT_EQ(uc.VersionMinRequiredDB, QStringLiteral("30"));
    EXPECT_EQ(uc.URLVersionBaseURL, QStringLiteral("http://127.0.0.1:1"));
    EXPECT_EQ(uc.URLVersionFile, QStringLiteral("/v.txt"));
    EXPECT_EQ(uc.CanUpdateEXE, 1);
    EXPECT_EQ(uc.CanUpdateDB, 0);
    EXPECT_EQ(uc.Website, QStringLiteral("/help.html"));
    EXPECT_EQ(uc.UpdateMessage, QStringLiteral("Read me")); // an empty value does not count
    // The database versions compare as numbers: 42 is below 44, so an update is offered, while 44
    // equals 44, so none is.
    EXPECT_TRUE(uc.NewDBAvailable(42));
    EXPECT_FALSE(uc.NewDBAvailable(44));
}

TEST(UpdateVersion, BadVersionFilesAreRefusedAndOfferNothing)
{
    tv::test::TestDatabase db;
    {
        cUpdateCheck uc;
        // Empty text is refused and IsInit stays false. A check that was never initialised does
        // not download a database.
        EXPECT_FALSE(uc.Init(QString()));
        EXPECT_FALSE(uc.IsInit);
        EXPECT_FALSE(uc.GetNewVersionDB(QString(), db.path(), QStringLiteral("Tallyvane.sqlite")));
    }
    {
        // The byte of CanUpdateDB must be a number.
        cUpdateCheck uc;
        // Unlike CanUpdateEXE further down, a CanUpdateDB value that is not a number makes Init
        // refuse the whole file.
        EXPECT_FALSE(uc.Init(QStringLiteral("VersionDB=50\r\nCanUpdateDB=yes")));
        EXPECT_FALSE(uc.IsInit);
    }
    {
        // No database version, a single-part program version, a number that is not one.
        cUpdateCheck uc;
        // A CanUpdateEXE value that is not a number falls back to 0, and the rest of the file is
        // still accepted.
        ASSERT_TRUE(uc.Init(QStringLiteral("VersionEXE=9\r\nCanUpdateEXE=maybe")));
        EXPECT_EQ(uc.CanUpdateEXE, 0);
        // With no VersionDB, no database update is offered. "9" has only one part and cannot be
        // read, so no program update is offered either.
        EXPECT_FALSE(uc.NewDBAvailable(0));
        EXPECT_FALSE(uc.NewEXEAvailable({2, 1, 33}));
        // "4x" is not a whole number, so it offers nothing.
        uc.VersionDB = QStringLiteral("4x");
        EXPECT_FALSE(uc.NewDBAvailable(0));
    }
}

// NewEXEAvailable has a side effect: for a newer major version it clears CanUpdateEXE.
// CanUpdateEXE must therefore be read after the call.
TEST(UpdateVersion, ANewMajorVersionIsOnlyOfferedForAManualUpdate)
{
    cUpdateCheck uc;
    uc.VersionEXE = QStringLiteral("3.0");
    // A fresh check starts with CanUpdateEXE at 1.
    ASSERT_EQ(uc.CanUpdateEXE, 1);
    EXPECT_TRUE(uc.NewEXEAvailable({2, 1, 33}));
    EXPECT_EQ(uc.CanUpdateEXE, 0);
    uc.CanUpdateEXE = 1;
    uc.VersionEXE = QStringLiteral("2.1.34");
    EXPECT_TRUE(uc.NewEXEAvailable({2, 1, 33}));
    // A newer revision within the same major version leaves automatic updating allowed.
    EXPECT_EQ(uc.CanUpdateEXE, 1);
}

// SafeDownloadName keeps only the last path part of the address. It decodes percent escapes,
// treats backslashes as separators, drops the query and fragment, removes a leading dot, and
// strips blanks and "$". A trailing ".." or "/" leaves nothing.
TEST(UpdateVersion, DownloadNamesArePlainFileNames)
{
    struct Case {
        const char* address;
        const char* name;
    };
    const Case cases[] = {
        {"http://h/download/Tallyvane/TallyvaneDB.zip", "TallyvaneDB.zip"},
        {"http://h/download/../../etc/passwd", "passwd"},
        {"http://h/a/..", ""},
        {"http://h/a/%2e%2e%2fevil.zip", "evil.zip"},
        {"http://h/a/..%2F..%2Fevil", "evil"},
        {"http://h/a/x\\..\\..\\y.zip", "y.zip"},
        {"http://h/a/.hidden", "hidden"},
        {"http://h/a/db.zip?file=/etc/x#frag", "db.zip"},
        {"http://h/a/", ""},
        {"http://h/a/Tally vane$.zip", "Tallyvane.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(tv::update::SafeDownloadName(QString::fromLatin1(c.address)), QString::fromLatin1(c.name));
    }
    // IsWebAddress accepts the http and https schemes in any letter case. It accepts nothing else,
    // and not an empty text.
    EXPECT_TRUE(tv::update::IsWebAddress(QStringLiteral("https://updates.example.org")));
    EXPECT_TRUE(tv::update::IsWebAddress(QStringLiteral("HTTP://127.0.0.1:8080/x")));
    EXPECT_FALSE(tv::update::IsWebAddress(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(tv::update::IsWebAddress(QStringLiteral("javascript:alert(1)")));
    EXPECT_FALSE(tv::update::IsWebAddress(QString()));
}
