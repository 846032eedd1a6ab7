// XML readers, text and time helpers, request hashes; the real API pages.
#include "api/EVEAPIUtil.h"
#include "api/HashMD5.h"
#include "api/XMLUtil.h"
#include "db/DateTime.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <ctime>
#include <string>

using tv::test::SampleApiPage;

namespace {

QString readRaw(const QString& path)
{
    QFile f(path);
    // A failed open is recorded as a non-fatal failure naming the path; the unopened file then
    // reads as empty, so the caller's parse checks fail instead of the test stopping here.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll()); // keeps a byte-order mark as U+FEFF
}

// Fixture page with one case for each reader: an escaped ampersand in an attribute, a second row
// with no name, a value split between text and a CDATA section, and an element whose text
// surrounds a child element.
const char* Page = R"(<?xml version="1.0"?>
<eveapi version="2"><currentTime>2016-06-07 11:00:00</currentTime>
<result><rowset name="r" key="id" columns="id,name"><row id="7" name="A&amp;B"/><row id="8"/></rowset>
<total>12<![CDATA[.5]]></total><nested>a<b>b</b>c</nested></result>
<cachedUntil>2016-06-07 12:00:00</cachedUntil></eveapi>)";

} // namespace

TEST(XMLUtil, NodeTextAndAttributeFallbacks)
{
    const QString page = QString::fromUtf8(Page);
    EXPECT_EQ(GetXMLNodeText("//eveapi/cachedUntil", page, "x"), "2016-06-07 12:00:00");
    // Text split by CDATA comes back joined, 12 and .5 giving 12.5, and the next check shows that
    // a child's text is included in document order, a then b then c.
    EXPECT_EQ(GetXMLNodeText("//result/total", page), "12.5");
    EXPECT_EQ(GetXMLNodeText("//result/nested", page), "abc");
    EXPECT_EQ(GetXMLNodeText("//row/@name", page), "A&B");
    // A missing node gives the caller's default, and so does text that is not XML at all or is
    // empty.
    EXPECT_EQ(GetXMLNodeText("//eveapi/error", page, "none"), "none");
    EXPECT_EQ(GetXMLNodeText("//eveapi/cachedUntil", "<html><body>Bad gateway", "dflt"), "dflt");
    EXPECT_EQ(GetXMLNodeText("//eveapi/cachedUntil", "", "dflt"), "dflt");
    // An invalid XPath expression is expected to give an empty string, not the default, so a
    // caller cannot tell it from an element with empty text.
    EXPECT_EQ(GetXMLNodeText("//eveapi[", page, "dflt"), ""); // a bad path is an error

    // GetXMLAttribute takes no default here: a missing element or attribute, a path selecting an
    // attribute instead of an element, non-XML text and a bad path all give an empty string.
    EXPECT_EQ(GetXMLAttribute("//rowset", "columns", page), "id,name");
    EXPECT_EQ(GetXMLAttribute("//eveapi/error", "code", page), "");
    EXPECT_EQ(GetXMLAttribute("//rowset", "missing", page), "");
    EXPECT_EQ(GetXMLAttribute("//rowset/@key", "key", page), ""); // not an element
    EXPECT_EQ(GetXMLAttribute("//rowset", "columns", "not xml"), "");
    EXPECT_EQ(GetXMLAttribute("//rowset[", "columns", page), "");
}

TEST(XMLUtil, NodeReadersFallbacks)
{
    pugi::xml_document doc;
    // The caller owns the document that the later select calls walk, so parsing must succeed first
    // or every row lookup below would be empty.
    ASSERT_TRUE(LoadXMLDocument(QString::fromUtf8(Page), doc));
    const pugi::xpath_node_set rows = doc.select_nodes("//rowset/row");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(GetNodeAttribute(rows[0].node(), "name", "d"), "A&B");
    // Row 8 has no name, so the default comes back, and the QStringLiteral overload finds id by a
    // QString name the same way.
    EXPECT_EQ(GetNodeAttribute(rows[1].node(), "name", "d"), "d");
    EXPECT_EQ(GetNodeAttribute(rows[1].node(), QStringLiteral("id"), "d"), "8");
    // A default-constructed node is null and yields the default instead of failing.
    EXPECT_EQ(GetNodeAttribute(pugi::xml_node(), "id", "d"), "d");

    const pugi::xml_node result = doc.select_node("//result").node();
    // The path is evaluated relative to the given node, so total is found under result, and a path
    // ending in an attribute returns its value: row[2] is the second row, id 8.
    EXPECT_EQ(GetNodeValue(result, "total", "0"), "12.5");
    EXPECT_EQ(GetNodeValue(result, "rowset/row[2]/@id", "0"), "8");
    EXPECT_EQ(GetNodeValue(result, "missing", "0"), "0");
    // A missing node and a malformed path both give the default here, unlike GetXMLNodeText, which
    // gives an empty string for a bad path.
    EXPECT_EQ(GetNodeValue(result, "bad[", "0"), "0");
    // With a null context node the result is empty, not the default.
    EXPECT_EQ(GetNodeValue(pugi::xml_node(), "total", "0"), "");
}

TEST(XMLUtil, DoctypeAndEntitiesAreNotExpanded)
{
    const QString page = QStringLiteral(R"(<?xml version="1.0"?>
<!DOCTYPE eveapi [<!ENTITY x SYSTEM "file:///etc/passwd">]>
<eveapi><result><v>&x;</v></result></eveapi>)");
    // The external entity is never read: the page either fails to parse or keeps no file text.
    const QString v = GetXMLNodeText("//result/v", page, "dflt");
    // The named system file would contain this word if it were read in, and its absence is the
    // only condition, so a default or empty value also passes.
    EXPECT_FALSE(v.contains("root"));
}

TEST(XMLUtil, RealPagesParseAndShowTheirEnvelope)
{
    // Counts only pages that pass every envelope check, so the bound at the end catches an empty
    // or misnamed sample folder that would otherwise pass silently.
    int checked = 0;
    for (const QString& folder : {QStringLiteral("ZyorTaelon-eveapi"), QStringLiteral("eveseat-eveapi")}) {
        const QDir dir(SampleApiPage(folder));
        for (const QString& name : dir.entryList({"*.xml"}, QDir::Files)) {
            SCOPED_TRACE(name.toStdString());
            const QString text = readRaw(dir.filePath(name));
            pugi::xml_document doc;
            const bool parsed = LoadXMLDocument(text, doc);
            // This one sample is expected not to parse; its text lookup must fall back to the
            // default, and it is skipped before counting.
            if (name == "corporation_AssetList.xml") {
                EXPECT_FALSE(parsed);
                EXPECT_EQ(GetXMLNodeText("//eveapi/cachedUntil", text, "dflt"), "dflt");
                continue;
            }
            ASSERT_TRUE(parsed);
            // A cachedUntil stamp is yyyy-MM-dd HH:mm:ss, 19 characters, as in 2016-06-07
            // 12:00:00, and converting it must give a non-zero date.
            EXPECT_EQ(GetXMLNodeText("//eveapi/cachedUntil", text).size(), 19);
            const QDateTime until = TQTime2SystemTime(GetXMLNodeText("//eveapi/cachedUntil", text));
            EXPECT_FALSE(tv::IsZeroDate(until));
            // This error page carries its code as an attribute and its message as element text;
            // pages with ErrorList in their name are left out of the check that no error code is
            // present.
            if (name == "ApiError115.xml") {
                EXPECT_EQ(GetXMLAttribute("//eveapi/error", "code", text), "115");
                EXPECT_TRUE(GetXMLNodeText("//eveapi/error", text).startsWith("Assets already downloaded"));
            } else if (!name.contains("ErrorList")) {
                EXPECT_EQ(GetXMLAttribute("//eveapi/error", "code", text), "");
            }
            // Writing the parsed page out and reading it again keeps the values.
            const QString again = XMLDocumentText(doc);
            // XMLDocumentText writes the parsed document back to text, and cachedUntil read from
            // that text must equal the value read from the page.
            EXPECT_EQ(GetXMLNodeText("//eveapi/cachedUntil", again), GetXMLNodeText("//eveapi/cachedUntil", text));
            ++checked;
        }
    }
    EXPECT_GT(checked, 30);
}

TEST(XMLUtil, ByteOrderMarkAndMultiLineColumns)
{
    QFile raw(SampleApiPage("ZyorTaelon-eveapi/eve_RefTypes.xml"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // The test asserts that this sample starts with the three-byte UTF-8 byte-order mark, so it
    // keeps covering the mark.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // Text that still carries the mark as its first character parses too.
    const QString text = QString(QChar(0xFEFF)) + QString::fromUtf8(bytes.mid(3));
    pugi::xml_document doc;
    ASSERT_TRUE(LoadXMLDocument(text, doc));
    const pugi::xpath_node_set rows = doc.select_nodes("//result/rowset/row");
    // More than ten rows shows that the body was read, not just the envelope.
    ASSERT_GT(rows.size(), 10u);
    EXPECT_FALSE(GetNodeAttribute(rows[0].node(), "refTypeName", "").isEmpty());

    // Raw bytes (as received) with the mark parse too.
    QFile f(SampleApiPage("ZyorTaelon-eveapi/eve_ConquerableStationList.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    pugi::xml_document doc2;
    // LoadXMLBytes gets the bytes with the mark still in place, so the encoding is detected from
    // the raw input.
    ASSERT_TRUE(LoadXMLBytes(f.readAll(), doc2));
    EXPECT_TRUE(doc2.select_node("//result/rowset/row/@stationID"));
}

// The text kept of a received page reads back as the same document whatever the page's encoding:
// UTF-8 pages are kept as received (without a byte-order mark), others written out as UTF-8.
TEST(XMLUtil, PageTextReadsBackAsTheReceivedDocument)
{
    // Every letter of the name fits in Latin-1, so the same characters can be written in each of
    // the encodings below.
    const QString name = QStringLiteral("Zo\u00eb \u00c5str\u00f6m");
    const QByteArray utf8 = QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><eveapi><row name=\"") + name.toUtf8() + "\"/></eveapi>";
    // FF FE marks little-endian UTF-16; the text's 16-bit units are then appended as raw bytes,
    // two per character.
    QByteArray utf16("\xFF\xFE");
    const QString utf16Text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\"?><eveapi><row name=\"") + name + QStringLiteral("\"/></eveapi>");
    utf16.append(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    // keptAsReceived says whether the kept text must equal the plain UTF-8 page character for
    // character.
    struct Case { const char* what; QByteArray bytes; bool keptAsReceived; };
    const Case cases[] = {
        {"UTF-8", utf8, true},
        {"UTF-8 with a byte-order mark", QByteArray("\xEF\xBB\xBF") + utf8, true},
        {"Latin-1 by its declaration", QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><eveapi><row name=\"") + name.toLatin1() + "\"/></eveapi>", false},
        {"UTF-16 with a byte-order mark", utf16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pugi::xml_document doc;
        pugi::xml_encoding encoding = pugi::encoding_auto;
        // The detected encoding comes back through the last argument and goes to XMLPageText along
        // with the bytes and the parsed document.
        ASSERT_TRUE(LoadXMLBytes(c.bytes, doc, nullptr, &encoding));
        const QString text = XMLPageText(c.bytes, encoding, doc);
        EXPECT_FALSE(text.startsWith(QChar(0xFEFF)));
        // Both UTF-8 inputs, with or without a mark, must match the plain page exactly, while the
        // Latin-1 and UTF-16 pages must differ from it yet still parse back to the same name.
        EXPECT_EQ(text == QString::fromUtf8(utf8), c.keptAsReceived);
        pugi::xml_document again;
        ASSERT_TRUE(LoadXMLDocument(text, again));
        EXPECT_EQ(QString::fromUtf8(again.select_node("//row/@name").attribute().value()), name);
    }
}

TEST(XMLUtil, DepthCheckCountsElementLevels)
{
    // Each level opens an n element followed by a comment and closes after the text t, and an
    // empty s follows every closing tag but the outermost, so nested(2) gives <n><!-- c --><n><!--
    // c -->t</n><s/>t</n>, with around added at both ends.
    auto nested = [](int levels, const std::string& around = std::string()) {
        std::string xml = around;
        for (int i = 0; i < levels; ++i)
            xml += "<n><!-- c -->";
        // A sibling after every inner element, so the walk also goes sideways and back up.
        for (int i = 0; i < levels; ++i)
            xml += i + 1 < levels ? "t</n><s/>" : "t</n>";
        return xml + around;
    };
    struct DepthCase { const char* name; std::string xml; int limit; bool within; };
    // Only element levels count: flat is one level within a limit of 1, 64 levels fit 64 and 65 do
    // not, d under the last b is level 4 against a limit of 3, and comments outside the root add
    // nothing.
    const DepthCase cases[] = {
        {"flat", "<a/>", 1, true},
        {"at the limit", nested(64), 64, true},
        {"one beyond", nested(65), 64, false},
        {"siblings at the same level", "<a><b/><b/><b><c/></b><b/></a>", 3, true},
        {"deep last sibling", "<a><b/><b/><b><c><d/></c></b></a>", 3, false},
        {"comments around the root", nested(3, "<!-- x -->"), 3, true},
        {"100,000 levels", nested(100000), 64, false},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.xml.c_str()));
        // The 100,000-level tree must load and still be judged beyond the limit.
        EXPECT_EQ(XMLDepthWithin(doc, c.limit), c.within);
    }
}

TEST(EVEAPIUtil, DecodeHexEscapes)
{
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"abc\\x41d", "abcAd"},
        {"no escapes here", "no escapes here"},
        {"", ""},
        {"\\x41\\x42", "AB"},
        {"\\x80 \\xe9", QString(QChar(0x20AC)) + " " + QChar(0xE9)}, // Windows-1252 euro, e acute
        {"end\\x4", "end\\x4"},   // too short: kept
        {"bad\\xZZ!", "bad\\xZZ!"}, // not hex: kept
        {"back\\slash", "back\\slash"},
    };
    // Only a backslash, an x and exactly two hex digits are replaced; bytes above 0x7F map through
    // Windows-1252, so 0x80 becomes the euro sign, and short, non-hex or other escapes are kept as
    // written.
    for (const auto& c : cases)
        EXPECT_EQ(DecodeHexEscapes(c.in), c.out) << c.in.toStdString();
}

namespace {
// Sets TZ for one test and restores the one of the test run afterwards.
class ScopedTZ
{
public:
    explicit ScopedTZ(const char* tz)
        : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        // The old value and whether TZ was set are saved before it is overwritten, and tzset makes
        // the C library's time conversions use the new zone.
        qputenv("TZ", tz);
        tzset();
    }
    ~ScopedTZ()
    {
        // Unsetting rather than setting an empty value restores exactly the environment the run
        // started with.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};
} // namespace

TEST(EVEAPIUtil, EVETimeToLocalTime)
{
    {
        // In POSIX TZ the sign is inverted, so UTC-2 is two hours ahead: 12:00 becomes 14:00, and
        // 23:30 rolls over to 01:30 the next day.
        ScopedTZ tz("UTC-2"); // two hours east of Greenwich, no daylight saving
        EXPECT_EQ(TQTime2SystemTime("2016-06-07 12:00:00").toString("yyyy-MM-dd HH:mm:ss"), "2016-06-07 14:00:00");
        EXPECT_EQ(TQTime2SystemTime("2016-01-07 23:30:00").toString("yyyy-MM-dd HH:mm:ss"), "2016-01-08 01:30:00");
    }
    {
        // Summer time runs from the last Sunday of March to the last Sunday of October, so June
        // gets two hours and January one.
        ScopedTZ tz("CET-1CEST,M3.5.0,M10.5.0/3"); // central Europe with daylight saving
        EXPECT_EQ(TQTime2SystemTime("2016-06-07 12:00:00").toString("yyyy-MM-dd HH:mm:ss"), "2016-06-07 14:00:00");
        EXPECT_EQ(TQTime2SystemTime("2016-01-07 12:00:00").toString("yyyy-MM-dd HH:mm:ss"), "2016-01-07 13:00:00");
        // The night the clocks go forward: 01:00 UTC is 03:00 summer time.
        EXPECT_EQ(TQTime2SystemTime("2016-03-27 01:00:00").toString("yyyy-MM-dd HH:mm:ss"), "2016-03-27 03:00:00");
        const QDateTime utc(QDate(2016, 6, 7), QTime(12, 0), Qt::UTC);
        // QDateTime equality compares instants, so a local result for the same moment equals the
        // UTC value.
        EXPECT_EQ(UTCTime2VBTimeLocal(utc), utc); // the same moment
    }
    // An empty string, a non-date and month 13 all convert to the zero date rather than to a
    // guessed time.
    EXPECT_TRUE(tv::IsZeroDate(TQTime2SystemTime("")));
    EXPECT_TRUE(tv::IsZeroDate(TQTime2SystemTime("yesterday")));
    EXPECT_TRUE(tv::IsZeroDate(TQTime2SystemTime("2016-13-01 00:00:00")));
}

TEST(HashMD5, KnownDigestsAndAlternativeRoutine)
{
    const struct {
        QString text;
        QString digest;
    } vectors[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& v : vectors) {
        // Both routines must give these known digests as 32 uppercase hex digits.
        EXPECT_EQ(HashMD5(v.text), v.digest);
        EXPECT_EQ(mvHashMD5(v.text), v.digest);
    }
    // Typical keys of every length around the block boundaries agree.
    QString key = "https://api.eveonline.com/char/WalletTransactions.xml.aspx?keyID=1&vCode=";
    // The key grows by one letter each pass, cycling a to z, so eighty lengths cross MD5 block
    // edges, and RequestHash must give the same result with either flag.
    for (int i = 0; i < 80; ++i, key += QChar(u'a' + i % 26))
        EXPECT_EQ(RequestHash(key, true), RequestHash(key, false)) << i;
    // One byte per character: Latin-1 text hashes its single bytes.
    EXPECT_EQ(HashMD5(QString(QChar(0xE9))), mvHashMD5(QString(QChar(0xE9))));
    EXPECT_EQ(HashMD5(QString(QChar(0xE9))).size(), 32);
}
