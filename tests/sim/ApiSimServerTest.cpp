// The simulator over HTTP: paging walks, key checks, fault injection, request log, replay and
// update files.

#include "SimTestUtil.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <zlib.h>

namespace tv::sim::test {
namespace {

// Each test gets a fresh Server on the world built once for the suite, so faults and request-log
// entries from one test never reach another. Read-only tests can still share the world.
class SimServerTest : public ::testing::Test
{
protected:
    // The world is generated once per suite and handed to each Server as a shared_ptr.
    // TearDownTestSuite drops the suite's reference after the last test.
    static void SetUpTestSuite() { s_world = std::make_shared<World>(World::Generate(SmallWorld())); }
    static void TearDownTestSuite() { s_world.reset(); }

    void SetUp() override
    {
        ServerOptions options;
        // Pins fixedNow to 60 seconds after kAnchor, so every test of this fixture runs against
        // the same instant. That is what lets two answers to the same request be compared byte for
        // byte.
        options.fixedNow = kAnchor + 60;
        m_server = std::make_unique<Server>(s_world, options);
        // start() must succeed before port() is read; a port above zero shows the server is
        // listening somewhere the helpers can reach.
        ASSERT_TRUE(m_server->start());
        ASSERT_GT(m_server->port(), 0);
    }

    const World& world() const { return *s_world; }
    Server& server() { return *m_server; }

    static std::shared_ptr<World> s_world;
    std::unique_ptr<Server> m_server;
};

// Out-of-class definition of the suite's static world pointer.
std::shared_ptr<World> SimServerTest::s_world;

// One paging walk: the page path, which key kind to use, the wallet division, the page size sent
// as rowCount, and whether rows are identified by refID (journal) or transactionID.
struct WalkCase
{
    const char* name;
    const char* path;
    bool corporation;
    int accountKey;
    int rowCount;
    bool journal;
};

// Walks a wallet back in time as the importers do: start at fromID 0, continue from the lowest id
// of each full page, stop at a short page.
TEST_F(SimServerTest, PagingWalkReturnsEveryRowOnceNewestFirst)
{
    // Each rowCount is smaller than the wallet it walks, so the walk must span several pages
    // (checked below). The accountKey of the personal cases is never sent, because only
    // corporation requests add it.
    const WalkCase cases[] = {
        {"personal transactions", "/char/WalletTransactions.xml.aspx", false, 1000, 256, false},
        {"personal journal", "/char/WalletJournal.xml.aspx", false, 1000, 500, true},
        {"corporation transactions 1000", "/corp/WalletTransactions.xml.aspx", true, 1000, 100, false},
        {"corporation journal 1001", "/corp/WalletJournal.xml.aspx", true, 1001, 50, true},
    };
    const int character = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ApiKey& key = c.corporation ? CorporationKey(world()) : CharacterKey(world());
        const Wallet& wallet = c.corporation ? world().corporationWallet(0, c.accountKey)
                                             : world().characterWallet(character);
        std::string base = KeyForm(key);
        // characterID goes with every character page and with the corporation journal, but not
        // with corporation transactions.
        if (!c.corporation || c.journal)
            base += "&characterID=" + std::to_string(world().characters[character].characterID);
        if (c.corporation)
            base += "&accountKey=" + std::to_string(c.accountKey);
        base += "&rowCount=" + std::to_string(c.rowCount);

        std::vector<std::int64_t> seen;
        // fromID 0 asks for the newest page; later requests carry the lowest id of the page
        // before.
        std::int64_t fromID = 0;
        int pages = 0;
        for (;;) {
            Answer a = Post(server(), c.path, base + "&fromID=" + std::to_string(fromID));
            ASSERT_EQ(a.status, 200);
            pugi::xml_document doc;
            ASSERT_TRUE(doc.load_string(a.body.c_str()));
            auto rows = doc.select_nodes("/eveapi/result/rowset/row");
            ++pages;
            // lowest stays 0 when a page has no rows, which ends the walk through the lowest <= 0
            // test.
            std::int64_t lowest = 0;
            for (auto& r : rows) {
                const std::int64_t id = r.node().attribute(c.journal ? "refID" : "transactionID").as_llong();
                if (!seen.empty()) {
                    // Ids must fall strictly across all pages, not just within one. So the page
                    // asked for with fromID=N must not contain row N again, or the boundary row
                    // would repeat and fail here.
                    ASSERT_LT(id, seen.back()) << "rows must come newest first and never repeat";
                }
                seen.push_back(id);
                lowest = id;
            }
            ASSERT_LE(static_cast<int>(rows.size()), c.rowCount);
            // A short page ends the walk. For example, with rowCount 500 and a journal of 1234
            // entries the pages hold 500, 500 and 234 rows, and the third one stops the loop.
            if (static_cast<int>(rows.size()) < c.rowCount || lowest <= 0)
                break;
            // The next page continues from the oldest row just seen.
            fromID = lowest;
        }
        // Equal counts together with strictly falling ids mean every wallet row came back exactly
        // once.
        const std::size_t expected = c.journal ? wallet.journal.size() : wallet.transactions.size();
        EXPECT_EQ(seen.size(), expected);
        EXPECT_GT(pages, 1) << "the case must span several pages";
        if (!seen.empty()) {
            // Wallet vectors are stored oldest first: back() is the newest row and must arrive
            // first, front() the oldest and must arrive last.
            EXPECT_EQ(seen.front(), c.journal ? wallet.journal.back().refID : wallet.transactions.back().transactionID);
            EXPECT_EQ(seen.back(), c.journal ? wallet.journal.front().refID : wallet.transactions.front().transactionID);
        }
    }
}

// The whole gzip stream unpacked, empty when it is not one.
std::string Gunzip(const std::string& packed)
{
    // Zero-initialising the z_stream leaves zalloc, zfree and opaque null, so zlib uses its own
    // allocator.
    z_stream z{};
    // A window of 15 plus 16 makes zlib accept only a gzip header and trailer; a zlib-wrapped or
    // raw deflate body fails here and yields an empty string.
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        return {};
    // A single 1 MiB output buffer: a page that inflates to more than that never reaches
    // Z_STREAM_END and comes back empty.
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // Z_FINISH in one call: the whole stream must inflate in this single step.
    const int rc = inflate(&z, Z_FINISH);
    // Trims the buffer to the bytes inflate actually wrote.
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    // Requiring Z_STREAM_END with no input left over rejects a truncated stream and any bytes
    // after the first gzip member, such as a second member.
    return rc == Z_STREAM_END && z.avail_in == 0 ? out : std::string();
}

// Answers are gzip-compressed when the client offers gzip, never Brotli (slow to make, and not
// what the game's servers sent), and plain when nothing is offered.
TEST_F(SimServerTest, AnswersWithGzipOrUncompressedNeverBrotli)
{
    // offer is the Accept-Encoding header sent (null sends none). encoding is the Content-Encoding
    // expected back, where an empty string stands for no header, since get_header_value returns an
    // empty string when the header is absent.
    const struct {
        const char* offer;
        const char* encoding;
    } cases[] = {
        {"gzip, deflate, br", "gzip"},
        {"br;q=1.0, gzip;q=0.8", "gzip"},
        {"BR, gzip", "gzip"},
        {"br", ""},
        {nullptr, ""},
    };
    // The cases show gzip is chosen whenever it is offered, whatever q-values or letter case the
    // Brotli token carries. An offer of Brotli alone gets an uncompressed answer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offer ? c.offer : "no offer");
        // A new client per case keeps one case's headers from reaching the next.
        httplib::Client client("127.0.0.1", server().port());
        client.set_read_timeout(10, 0);
        // Turns off the client's transparent decompression, so the test sees the bytes exactly as
        // sent.
        client.set_decompress(false);
        httplib::Headers headers;
        if (c.offer)
            headers.emplace("Accept-Encoding", c.offer);
        const auto res = client.Get("/server/ServerStatus.xml.aspx", headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Encoding"), c.encoding);
        if (std::string(c.encoding) == "gzip") {
            // Checks for the two gzip magic bytes at the start of the body.
            EXPECT_EQ(res->body.substr(0, 2), "\x1f\x8b");
            // Packed once, as one complete stream.
            const std::string page = Gunzip(res->body);
            // rfind with position 0 is a starts-with test; the first 40 characters are printed on
            // failure.
            EXPECT_EQ(page.rfind("<?xml", 0), 0u) << page.substr(0, 40);
            EXPECT_NE(page.find("</eveapi>"), std::string::npos);
        } else {
            // Without compression the body is readable XML as it stands.
            EXPECT_NE(res->body.find("<eveapi"), std::string::npos);
        }
    }
}

// Builds its own world with 3000 transactions for one character, because the shared world may hold
// too few rows for a cap of 2560 to show.
TEST_F(SimServerTest, RowCountIsCappedAt2560)
{
    WorldOptions o = SmallWorld();
    o.accounts = 1;
    o.charactersPerAccount = 1;
    o.transactionsPerCharacter = 3000;
    auto big = std::make_shared<World>(World::Generate(o));
    // This server gets default options, with no fixedNow, which this test does not need.
    Server s(big);
    ASSERT_TRUE(s.start());
    const std::string form = KeyForm(CharacterKey(*big)) + "&characterID=" +
                             std::to_string(big->characters[0].characterID) + "&rowCount=5000&fromID=0";
    Answer a = Post(s, "/char/WalletTransactions.xml.aspx", form);
    ASSERT_EQ(a.status, 200);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(a.body.c_str()));
    EXPECT_EQ(doc.select_nodes("/eveapi/result/rowset/row").size(), 2560u);
    // Confirms the wallet really holds more than 2560 rows, so the 2560 above comes from the cap
    // and not from running out of rows.
    EXPECT_GT(big->characterWallet(0).transactions.size(), 2560u);
}

TEST_F(SimServerTest, KeysAndParametersAreChecked)
{
    const ApiKey& charKey = CharacterKey(world());
    const ApiKey& corpKey = CorporationKey(world());
    // ownChar names the first character in the world; otherChar names the first character of the
    // second account, which the character key must not reach.
    const std::string ownChar = "&characterID=" + std::to_string(world().characters[0].characterID);
    const std::string otherChar =
        "&characterID=" + std::to_string(world().characters[world().accounts[1].characters[0]].characterID);
    // Each case gives the expected HTTP status and the API error code found by ErrorCode, where 0
    // means the page carries none. The error codes are grouped by the case names: 203 for key or
    // code problems, 221 for the wrong key kind, and 105, 201, 108 and 111 for the parameter
    // cases.
    struct Case
    {
        const char* name;
        const char* path;
        std::string form;
        int status;
        int code;
    } cases[] = {
        {"no key at all", "/account/Characters.xml.aspx", "", 403, 203},
        {"key without code", "/account/Characters.xml.aspx", "keyID=" + std::to_string(charKey.keyID), 403, 203},
        {"wrong code", "/char/WalletJournal.xml.aspx", "keyID=" + std::to_string(charKey.keyID) + "&vCode=x" + ownChar, 403, 203},
        {"unknown key", "/char/AccountBalance.xml.aspx", "keyID=1&vCode=" + charKey.vCode + ownChar, 403, 203},
        {"code of another key", "/char/AccountBalance.xml.aspx",
         "keyID=" + std::to_string(charKey.keyID) + "&vCode=" + corpKey.vCode + ownChar, 403, 203},
        {"character key on a corporation page", "/corp/WalletTransactions.xml.aspx", KeyForm(charKey), 403, 221},
        {"corporation key on a character page", "/char/MarketOrders.xml.aspx", KeyForm(corpKey) + ownChar, 403, 221},
        {"character page without characterID", "/char/WalletTransactions.xml.aspx", KeyForm(charKey), 400, 105},
        {"character of another account", "/char/AssetList.xml.aspx", KeyForm(charKey) + otherChar, 403, 201},
        {"division out of range", "/corp/WalletJournal.xml.aspx", KeyForm(corpKey) + "&accountKey=1007", 400, 108},
        {"rowCount not a number", "/char/WalletJournal.xml.aspx", KeyForm(charKey) + ownChar + "&rowCount=abc", 400, 111},
        {"valid character page", "/char/AccountBalance.xml.aspx", KeyForm(charKey) + ownChar, 200, 0},
        {"valid corporation page", "/corp/AccountBalance.xml.aspx", KeyForm(corpKey), 200, 0},
        {"public page needs no key", "/eve/RefTypes.xml.aspx", "", 200, 0},
    };
    // The "unknown key" case sends a real vCode with keyID 1, so only the key id is wrong. The
    // division case uses 1007 because the divisions run from 1000 to 1006.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answer a = Post(server(), c.path, c.form);
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(ErrorCode(a.body), c.code);
        // Every error answer must still be a parseable eveapi page with cachedUntil but without a
        // result element.
        if (c.code != 0) {
            pugi::xml_document doc;
            ASSERT_TRUE(doc.load_string(a.body.c_str()));
            EXPECT_FALSE(doc.select_node("/eveapi/result")) << "an error page has no result";
            EXPECT_TRUE(doc.select_node("/eveapi/cachedUntil"));
        }
    }
}

TEST_F(SimServerTest, BalancesCoverEveryWalletDivision)
{
    // The corporation key alone is enough here; neither characterID nor accountKey is sent.
    Answer a = Post(server(), "/corp/AccountBalance.xml.aspx", KeyForm(CorporationKey(world())));
    ASSERT_EQ(a.status, 200);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(a.body.c_str()));
    auto rows = doc.select_nodes("/eveapi/result/rowset/row");
    // Seven divisions, 1000 through 1006, in ascending order.
    ASSERT_EQ(rows.size(), 7u);
    int key = 1000;
    for (auto& r : rows) {
        EXPECT_EQ(r.node().attribute("accountKey").as_int(), key);
        // Balances are stored in hundredths; the row's text must match FormatMoney of that number
        // exactly.
        EXPECT_EQ(r.node().attribute("balance").value(), FormatMoney(world().corporationWallet(0, key).balance));
        ++key;
    }
}

TEST_F(SimServerTest, FaultsChangeTheAnswer)
{
    const std::string path = "/char/WalletJournal.xml.aspx";
    const std::string form =
        KeyForm(CharacterKey(world())) + "&characterID=" + std::to_string(world().characters[0].characterID);
    // Each case gives the fault spec, then the expected status, API error code, whether the body
    // still parses as an eveapi page, and whether it is empty. For "reset" the test expects status
    // -1 and no body from Post.
    struct Case
    {
        const char* spec;
        int status;
        int code;
        bool parses;
        bool bodyEmpty;
    } cases[] = {
        {"*=http:503", 503, 0, false, false},
        {"/char/WalletJournal.xml.aspx=http:500", 500, 0, false, false},
        {"*=api:904", 200, 904, true, false},
        {"*=empty", 200, 0, false, true},
        {"*=html", 200, 0, false, false},
        {"*=truncate", 200, 0, false, false},
        {"*=reset", -1, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        FaultRule rule;
        ASSERT_TRUE(ParseFaultRule(c.spec, rule));
        // Clearing first leaves exactly one rule active for each case.
        server().clearFaults();
        server().addFault(rule);
        Answer a = Post(server(), path, form);
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(ErrorCode(a.body), c.code);
        pugi::xml_document doc;
        const bool isApiPage = doc.load_string(a.body.c_str()) && doc.child("eveapi");
        EXPECT_EQ(isApiPage, c.parses);
        EXPECT_EQ(a.body.empty(), c.bodyEmpty);
        // Each faulted request must leave a log entry whose fault field names what was done.
        const auto log = server().requestLog();
        ASSERT_FALSE(log.empty());
        EXPECT_FALSE(log.back().fault.empty());
    }
    // A fault for another page leaves this one alone.
    server().clearFaults();
    // A rule bound to another path must not affect this one.
    FaultRule other;
    ASSERT_TRUE(ParseFaultRule("/char/AssetList.xml.aspx=http:500", other));
    server().addFault(other);
    Answer ok = Post(server(), path, form);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ErrorCode(ok.body), 0);
}

TEST_F(SimServerTest, FaultCountsDelaysAndRates)
{
    const std::string form = "";
    FaultRule once;
    // Built by hand rather than parsed; with its default path the rule still hits /eve/RefTypes.
    // times = 1 lets it fire on the first matching request only, so the second request succeeds.
    once.kind = FaultKind::HttpStatus;
    once.httpStatus = 502;
    once.times = 1;
    server().addFault(once);
    EXPECT_EQ(Post(server(), "/eve/RefTypes.xml.aspx", form).status, 502);
    EXPECT_EQ(Post(server(), "/eve/RefTypes.xml.aspx", form).status, 200);

    server().clearFaults();
    FaultRule slow;
    // delay:300 holds the answer for at least 300 ms, measured on the monotonic steady_clock.
    ASSERT_TRUE(ParseFaultRule("*=delay:300", slow));
    server().addFault(slow);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Post(server(), "/server/ServerStatus.xml.aspx", form).status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

    // The same fault seed fails the same requests.
    const auto pattern = [&](std::uint64_t seed) {
        ServerOptions options;
        options.faultSeed = seed;
        Server s(std::make_shared<World>(World::Generate(SmallWorld())), options);
        EXPECT_TRUE(s.start());
        FaultRule half;
        EXPECT_TRUE(ParseFaultRule("*=http:503@0.5", half));
        s.addFault(half);
        std::string result;
        for (int i = 0; i < 24; ++i)
            result += Post(s, "/server/ServerStatus.xml.aspx", "").status == 503 ? 'F' : '.';
        return result;
    };
    const std::string first = pattern(11);
    // The same seed must reproduce the same string. Both letters appearing shows the rule neither
    // always fires nor never fires.
    EXPECT_EQ(first, pattern(11));
    EXPECT_NE(first.find('F'), std::string::npos);
    EXPECT_NE(first.find('.'), std::string::npos);
}

TEST_F(SimServerTest, RequestLogMasksTheVerificationCode)
{
    const ApiKey& key = CharacterKey(world());
    // The request log starts empty on this fixture's fresh server, which is why exactly two
    // entries are expected.
    Post(server(), "/account/Characters.xml.aspx", KeyForm(key));
    Post(server(), "/account/Characters.xml.aspx", "keyID=" + std::to_string(key.keyID) + "&vCode=wrong");
    const auto log = server().requestLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].path, "/account/Characters.xml.aspx");
    EXPECT_EQ(log[0].status, 200);
    EXPECT_EQ(log[0].params.find(key.vCode), std::string::npos);
    // The logged vCode is four asterisks followed by the last four characters of the real code;
    // the full code must never appear.
    EXPECT_NE(log[0].params.find("vCode=****" + key.vCode.substr(key.vCode.size() - 4)), std::string::npos);
    EXPECT_NE(log[0].params.find("keyID=" + std::to_string(key.keyID)), std::string::npos);
    EXPECT_EQ(log[1].status, 403);
    EXPECT_EQ(log[1].apiErrorCode, 203);
    // The same masking applies to a wrong code: "wrong" is logged as "****rong".
    EXPECT_NE(log[1].params.find("vCode=****rong"), std::string::npos);
    server().clearRequestLog();
    EXPECT_TRUE(server().requestLog().empty());
}

TEST_F(SimServerTest, PriceServicesAnswerInTheirFormats)
{
    // typeid is repeated to ask about two types in one request.
    Answer stat = Post(server(), "/api/marketstat", "typeid=34&typeid=24698&regionlimit=10000002&hours=24");
    ASSERT_EQ(stat.status, 200);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(stat.body.c_str()));
    ASSERT_EQ(doc.select_nodes("/evec_api/marketstat/type").size(), 2u);
    for (const char* section : {"all", "buy", "sell"}) {
        // Each type has all, buy and sell sections, each with the seven figures listed below.
        auto node = doc.select_node((std::string("/evec_api/marketstat/type[@id='24698']/") + section).c_str()).node();
        ASSERT_TRUE(node) << section;
        for (const char* figure : {"avg", "max", "median", "min", "percentile", "stddev", "volume"})
            EXPECT_TRUE(node.child(figure)) << section << " " << figure;
        EXPECT_GT(node.child("avg").text().as_double(), 0.0);
    }
    // A region limit is part of the question: another region gives other figures.
    Answer other = Post(server(), "/api/marketstat", "typeid=34&typeid=24698&regionlimit=10000043&hours=24");
    // The same types in another region must not produce the same body.
    EXPECT_NE(stat.body, other.body);

    // buysell=a asks for both sides; type_ids is a comma-separated list.
    Answer orders = Get(server(), "/api/item_orders2.xml?char_name=Velkarn&buysell=a&type_ids=34,35");
    ASSERT_EQ(orders.status, 200);
    // Reusing doc is fine, since load_string replaces what it held before.
    ASSERT_TRUE(doc.load_string(orders.body.c_str()));
    auto rows = doc.select_nodes("/emd/result/rowset/row");
    ASSERT_GT(rows.size(), 0u);
    std::set<std::string> sides, types;
    for (auto& r : rows) {
        sides.insert(r.node().attribute("buysell").value());
        types.insert(r.node().attribute("typeID").value());
        EXPECT_GT(r.node().attribute("price").as_double(), 0.0);
        EXPECT_TRUE(r.node().attribute("volEntered"));
        EXPECT_TRUE(r.node().attribute("volRemaining"));
    }
    // Both sides and exactly the two requested types must appear among the rows.
    EXPECT_EQ(sides, (std::set<std::string>{"b", "s"}));
    EXPECT_EQ(types, (std::set<std::string>{"34", "35"}));

    Answer faction = Get(server(), std::string(kFactionPricesPath) + "?typeid=34");
    ASSERT_EQ(faction.status, 200);
    ASSERT_TRUE(doc.load_string(faction.body.c_str()));
    // The row is selected by its typID attribute, spelled as the page spells it.
    auto row = doc.select_node("/eveapi/result/rowset/row[@typID='34']").node();
    ASSERT_TRUE(row);
    for (const char* figure : {"avg", "hi", "median", "lo"})
        EXPECT_TRUE(row.child(figure)) << figure;
}

TEST(SimReplayTest, ServesRecordedPagesPerFromID)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path root = dir.path().toStdString();
    std::filesystem::create_directories(root / "char");
    std::ofstream(root / "char/WalletTransactions.xml.aspx.xml") << "<eveapi>first</eveapi>";
    std::ofstream(root / "char/WalletTransactions.xml.aspx.fromID=123.xml") << "<eveapi>second</eveapi>";
    std::ofstream(root / "secret.txt") << "outside";
    ServerOptions options;
    options.pagesDir = (root / "char").parent_path().string();
    // A null world with pagesDir set: the server answers only from recorded files. Here (root /
    // "char").parent_path() is simply root.
    Server s(nullptr, options);
    ASSERT_TRUE(s.start());
    // A request without fromID, or with fromID 0, gets <path>.xml; fromID=123 gets the file named
    // with that fromID.
    EXPECT_EQ(Post(s, "/char/WalletTransactions.xml.aspx", "keyID=1&vCode=x&fromID=0").body, "<eveapi>first</eveapi>");
    EXPECT_EQ(Post(s, "/char/WalletTransactions.xml.aspx", "keyID=1&vCode=x&fromID=123").body, "<eveapi>second</eveapi>");
    // An unrecorded fromID falls back to the base file, and no key is needed to be served.
    EXPECT_EQ(Post(s, "/char/WalletTransactions.xml.aspx", "fromID=999").body, "<eveapi>first</eveapi>");
    // A page with no recorded file at all gives 404.
    EXPECT_EQ(Post(s, "/char/WalletJournal.xml.aspx", "").status, 404);
}

TEST(SimReplayTest, ServesRecordedPagesPerDivision)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path root = dir.path().toStdString();
    std::filesystem::create_directories(root / "corp");
    // Files are named after the page path plus optional accountKey and fromID parts, with the most
    // specific match served first.
    const std::string page = "corp/WalletJournal.xml.aspx";
    std::ofstream(root / (page + ".xml")) << "any division";
    std::ofstream(root / (page + ".fromID=77.xml")) << "any division, later page";
    std::ofstream(root / (page + ".accountKey=1003.xml")) << "division 1003";
    std::ofstream(root / (page + ".accountKey=1003.fromID=77.xml")) << "division 1003, later page";
    ServerOptions options;
    options.pagesDir = root.string();
    Server s(nullptr, options);
    ASSERT_TRUE(s.start());
    struct Case { const char* form; const char* body; } cases[] = {
        {"keyID=1&vCode=x&accountKey=1003&fromID=0", "division 1003"},
        {"keyID=1&vCode=x&accountKey=1003&fromID=77", "division 1003, later page"},
        {"keyID=1&vCode=x&accountKey=1003&fromID=78", "division 1003"},
        {"keyID=1&vCode=x&accountKey=1000&fromID=0", "any division"},
        {"keyID=1&vCode=x&accountKey=1000&fromID=77", "any division, later page"},
        {"keyID=1&vCode=x", "any division"},
        // Parameters never reach a file name other than as digits.
        {"keyID=1&vCode=x&accountKey=..%2F..%2Fsecret&fromID=0", "any division"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Post(s, "/corp/WalletJournal.xml.aspx", c.form).body, c.body) << c.form;
}

TEST_F(SimServerTest, DeepRepeatingAndFarFutureFaults)
{
    const std::string path = "/char/WalletTransactions.xml.aspx";
    const std::string form = KeyForm(CharacterKey(world())) + "&characterID=" +
                             std::to_string(world().characters[1].characterID) + "&rowCount=10";
    // Recorded before any fault is added, so it serves as the normal answer to compare with.
    const std::string normalFirst = Post(server(), path, form + "&fromID=0").body;

    FaultRule deep;
    // deep:5000 asks for a page nested 5000 levels deep.
    ASSERT_TRUE(ParseFaultRule(path + "=deep:5000", deep));
    server().addFault(deep);
    Answer a = Post(server(), path, form);
    EXPECT_EQ(a.status, 200);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(a.body.c_str()));
    int depth = 0;
    // Counts levels by following first children down from result until a node has none.
    for (pugi::xml_node n = doc.child("eveapi").child("result"); n.first_child(); n = n.first_child())
        ++depth;
    EXPECT_EQ(depth, 5000);
    // Even the nested page keeps its cachedUntil element.
    EXPECT_TRUE(doc.child("eveapi").child("cachedUntil"));

    server().clearFaults();
    FaultRule repeat;
    ASSERT_TRUE(ParseFaultRule(path + "=repeat", repeat));
    server().addFault(repeat);
    // Under repeat, a request for fromID 12345 gets the same bytes as the fromID 0 page.
    EXPECT_EQ(Post(server(), path, form + "&fromID=12345").body, normalFirst);

    server().clearFaults();
    FaultRule future;
    ASSERT_TRUE(ParseFaultRule("*=future", future));
    server().addFault(future);
    std::string expected = normalFirst;
    // 13 is the length of "<cachedUntil>" and 19 the length of a "YYYY-MM-DD HH:MM:SS" value.
    // Thanks to the pinned clock, the only difference the future fault may make is that value.
    const auto at = expected.find("<cachedUntil>") + 13;
    expected.replace(at, 19, "9999-12-31 23:59:59");
    EXPECT_EQ(Post(server(), path, form + "&fromID=0").body, expected);
}

TEST(SimUpdateFilesTest, ServesFilesOnlyBelowTheFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path root = dir.path().toStdString();
    std::filesystem::create_directories(root / "files");
    std::ofstream(root / "files/Tallyvane2.txt") << "VersionDB=7\r\nURLDB=/download/Tallyvane/db.zip\r\n";
    // The explicit length of 6 keeps the embedded NUL byte, which a plain C-string constructor
    // would cut off.
    std::ofstream(root / "files/db.zip", std::ios::binary) << std::string("PK\x03\x04\0\1", 6);
    std::ofstream(root / "secret.txt") << "outside";
    ServerOptions options;
    // Files below updateDir are served under /download/Tallyvane/.
    options.updateDir = (root / "files").string();
    Server s(std::make_shared<World>(World::Generate(SmallWorld())), options);
    ASSERT_TRUE(s.start());
    Answer version = Get(s, "/download/Tallyvane/Tallyvane2.txt");
    EXPECT_EQ(version.status, 200);
    // The text comes back unchanged, CRLF line endings included.
    EXPECT_EQ(version.body, "VersionDB=7\r\nURLDB=/download/Tallyvane/db.zip\r\n");
    Answer archive = Get(s, "/download/Tallyvane/db.zip");
    EXPECT_EQ(archive.status, 200);
    EXPECT_EQ(archive.body, std::string("PK\x03\x04\0\1", 6));
    // Going up a level, written plainly or percent-encoded, must give 404 and never the file
    // outside the folder.
    EXPECT_EQ(Get(s, "/download/Tallyvane/../secret.txt").status, 404);
    EXPECT_EQ(Get(s, "/download/Tallyvane/%2E%2E/secret.txt").status, 404);
    EXPECT_EQ(Get(s, "/download/Tallyvane/missing.rar").status, 404);
}

TEST(SimFaultRuleTest, ParsesCommandLineSpecs)
{
    FaultRule r;
    // The spec form is path=kind, optionally followed by :argument and @rate, with * standing for
    // every path.
    ASSERT_TRUE(ParseFaultRule("/char/WalletJournal.xml.aspx=api:221@0.25", r));
    EXPECT_EQ(r.path, "/char/WalletJournal.xml.aspx");
    EXPECT_EQ(r.kind, FaultKind::ApiError);
    EXPECT_EQ(r.apiErrorCode, 221);
    EXPECT_DOUBLE_EQ(r.rate, 0.25);
    ASSERT_TRUE(ParseFaultRule("*=delay:1500", r));
    EXPECT_EQ(r.kind, FaultKind::Delay);
    EXPECT_EQ(r.delayMs, 1500);
    // deep without a number gives a depth of 100000.
    ASSERT_TRUE(ParseFaultRule("*=deep", r));
    EXPECT_EQ(r.kind, FaultKind::DeepNesting);
    EXPECT_EQ(r.depth, 100000);
    ASSERT_TRUE(ParseFaultRule("/char/WalletJournal.xml.aspx=repeat", r));
    EXPECT_EQ(r.kind, FaultKind::RepeatPage);
    ASSERT_TRUE(ParseFaultRule("*=future@0.5", r));
    EXPECT_EQ(r.kind, FaultKind::FarFutureCache);
    // Rejected, in order: no '=', an unknown kind, a non-numeric argument, a rate of 2, an empty
    // path, and a depth of 0.
    for (const char* bad : {"http:500", "*=explode", "*=http:abc", "*=empty@2", "=reset", "*=deep:0"})
        EXPECT_FALSE(ParseFaultRule(bad, r)) << bad;
}

} // namespace
} // namespace tv::sim::test
