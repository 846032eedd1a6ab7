// The simulated world and its pages without HTTP: determinism, internal consistency, and the
// shape of every page compared with real pages of the live service.

#include "SimTestUtil.h"
#include "StaticData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace tv::sim::test {
namespace {

std::string ReadFixture(const std::string& name)
{
    // Reads the whole sample in binary mode; a missing file gives an empty string, which callers
    // assert against.
    std::ifstream in(std::string(TV_SIM_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

PageResult Render(const World& w, const std::string& path, const std::string& form)
{
    // Renders a page straight from the world, with no HTTP, at the fixed time kAnchor + 120.
    PageRequest r;
    r.path = path;
    r.now = kAnchor + 120;
    std::stringstream in(form);
    std::string pair;
    // Splits the form on '&' and then on the first '='. Values are kept verbatim, with no
    // percent-decoding, and a pair without '=' is dropped.
    while (std::getline(in, pair, '&')) {
        auto eq = pair.find('=');
        if (eq != std::string::npos)
            r.params.emplace(pair.substr(0, eq), pair.substr(eq + 1));
    }
    return RenderPage(w, r);
}

std::string WithoutBlanks(std::string s)
{
    // The unsigned char parameter keeps std::isspace away from negative char values.
    s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }), s.end());
    return s;
}

// The shape of a page: every element path in first-seen order; a rowset with its name, key and
// column list; the rows of a rowset with the union of their attribute names, in first-seen order.
std::vector<std::string> Shape(const pugi::xml_node& node, const std::string& path,
                               std::map<std::string, std::vector<std::string>>& rowAttributes,
                               std::vector<std::string>& order)
{
    // Only element children count; text and comment nodes are skipped.
    for (auto child : node.children()) {
        if (child.type() != pugi::node_element)
            continue;
        std::string name = child.name();
        std::string here = path + "/" + name;
        if (name == "rowset") {
            // A rowset is identified by its name attribute, so two rowsets under one parent stay
            // distinct. Whitespace is stripped from columns so spacing differences don't matter.
            // For example, <rowset name="entries" key="refID" columns="a, b"> gives
            // "/eveapi/result/rowset[entries] key=refID columns=a,b".
            here = path + "/rowset[" + child.attribute("name").value() + "]";
            const std::string line = here + " key=" + child.attribute("key").value() +
                                     " columns=" + WithoutBlanks(child.attribute("columns").value());
            if (std::find(order.begin(), order.end(), line) == order.end())
                order.push_back(line);
        } else if (name == "row") {
            // Rows of one rowset share a path, for example "/eveapi/result/rowset[entries]/row".
            // The path is listed once, and the union of their attribute names is collected under
            // it.
            auto& attrs = rowAttributes[here];
            if (std::find(order.begin(), order.end(), here) == order.end())
                order.push_back(here);
            for (auto a : child.attributes())
                if (std::find(attrs.begin(), attrs.end(), a.name()) == attrs.end())
                    attrs.push_back(a.name());
        } else if (std::find(order.begin(), order.end(), here) == order.end()) {
            order.push_back(here);
        }
        // Recursing into rows too captures nested rowsets, such as the contents of an asset.
        Shape(child, here, rowAttributes, order);
    }
    return order;
}

std::vector<std::string> ShapeOf(const std::string& xml)
{
    pugi::xml_document doc;
    // A parse failure is reported, but the shape of whatever was parsed is still returned.
    auto ok = doc.load_string(xml.c_str());
    EXPECT_TRUE(ok) << ok.description();
    std::map<std::string, std::vector<std::string>> rows;
    std::vector<std::string> order;
    Shape(doc, "", rows, order);
    // Appends each row path's attribute list, for example " @refID,date,amount,". Attribute order
    // therefore matters in the comparison.
    for (auto& line : order) {
        auto it = rows.find(line);
        if (it == rows.end())
            continue;
        line += " @";
        for (const auto& a : it->second)
            line += a + ",";
    }
    return order;
}

class SimWorldTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_world = std::make_shared<World>(World::Generate(SmallWorld())); }
    static void TearDownTestSuite() { s_world.reset(); }
    const World& world() const { return *s_world; }
    // c picks which character of the world to ask about; the default is the first.
    std::string charForm(int c = 0) const
    {
        return KeyForm(CharacterKey(world())) + "&characterID=" + std::to_string(world().characters[c].characterID);
    }
    std::string corpForm() const { return KeyForm(CorporationKey(world())); }
    static std::shared_ptr<World> s_world;
};

std::shared_ptr<World> SimWorldTest::s_world;

TEST_F(SimWorldTest, PagesHaveTheShapeOfTheRealPages)
{
    struct Case
    {
        const char* fixture;
        const char* path;
        bool corp;
        const char* rowsetRename; // a rowset name the sample spells differently: "from=to"
    } cases[] = {
        {"account_Characters.xml", "/account/Characters.xml.aspx", false, nullptr},
        {"account_AccountStatus.xml", "/account/AccountStatus.xml.aspx", false, nullptr},
        {"char_AccountBalance.xml", "/char/AccountBalance.xml.aspx", false, nullptr},
        {"corporation_AccountBalance.xml", "/corp/AccountBalance.xml.aspx", true, nullptr},
        {"character_WalletTransactions.xml", "/char/WalletTransactions.xml.aspx", false, nullptr},
        {"corporation_WalletTransactions.xml", "/corp/WalletTransactions.xml.aspx", true, nullptr},
        // This sample names the journal rowset "transactions"; older pages and the corporation
        // journal call it "entries", which is what we send.
        {"character_WalletJournal.xml", "/char/WalletJournal.xml.aspx", false, "transactions=entries"},
        {"corporation_WalletJournal.xml", "/corp/WalletJournal.xml.aspx", true, nullptr},
        {"character_MarketOrders.xml", "/char/MarketOrders.xml.aspx", false, nullptr},
        {"char_AssetList.xml", "/char/AssetList.xml.aspx", false, nullptr},
        {"corporation_CorporationSheet.xml", "/corp/CorporationSheet.xml.aspx", true, nullptr},
        {"corporation_MemberTracking.xml", "/corp/MemberTracking.xml.aspx", true, nullptr},
        {"eve_RefTypes.xml", "/eve/RefTypes.xml.aspx", false, nullptr},
        {"server_ServerStatus.xml", "/server/ServerStatus.xml.aspx", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        // Only structure is compared: element paths, rowset names, keys and columns, and row
        // attribute names. Values are ignored.
        std::string real = ReadFixture(c.fixture);
        ASSERT_FALSE(real.empty());
        if (c.rowsetRename) {
            std::string rename = c.rowsetRename;
            const auto eq = rename.find('=');
            const std::string from = "rowset name=\"" + rename.substr(0, eq) + "\"";
            // Renames the first matching rowset in the sample, so its spelling matches the name
            // the page sends.
            real.replace(real.find(from), from.size(), "rowset name=\"" + rename.substr(eq + 1) + "\"");
        }
        PageResult ours = Render(world(), c.path, c.corp ? corpForm() : charForm());
        ASSERT_EQ(ours.status, 200) << ours.body;
        EXPECT_EQ(ShapeOf(ours.body), ShapeOf(real)) << ours.body.substr(0, 1500);
    }

    // The market statistics page is compared with a third-party sample the same way.
    PageResult stat = Render(world(), kMarketStatPath, "typeid=34");
    EXPECT_EQ(ShapeOf(stat.body), ShapeOf(ReadFixture("thirdparty_eve_central_market_stats.xml")));
}

TEST_F(SimWorldTest, NumbersAndDatesAreWrittenAsTheLiveServiceDid)
{
    const std::regex date(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    const std::regex money(R"(-?\d+\.\d\d)");
    PageResult page = Render(world(), "/char/WalletJournal.xml.aspx", charForm() + "&rowCount=200");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(page.body.c_str()));
    EXPECT_TRUE(std::regex_match(doc.select_node("/eveapi/currentTime").node().text().get(), date));
    // currentTime is the render time, and cachedUntil falls 1800 seconds after it.
    EXPECT_EQ(std::string(doc.select_node("/eveapi/currentTime").node().text().get()), FormatEveTime(kAnchor + 120));
    EXPECT_EQ(std::string(doc.select_node("/eveapi/cachedUntil").node().text().get()),
              FormatEveTime(kAnchor + 120 + 1800));
    for (auto& r : doc.select_nodes("/eveapi/result/rowset/row")) {
        EXPECT_TRUE(std::regex_match(r.node().attribute("date").value(), date));
        EXPECT_TRUE(std::regex_match(r.node().attribute("amount").value(), money));
        EXPECT_TRUE(std::regex_match(r.node().attribute("balance").value(), money));
    }
    const struct
    {
        std::int64_t hundredths;
        const char* text;
    } amounts[] = {{0, "0.00"}, {5, "0.05"}, {-50, "-0.50"}, {123456789, "1234567.89"}, {-100, "-1.00"},
                   {9500000000000LL, "95000000000.00"}};
    for (const auto& a : amounts)
        EXPECT_EQ(FormatMoney(a.hundredths), a.text);
    EXPECT_EQ(FormatEveTime(0), "1970-01-01 00:00:00");
    EXPECT_EQ(FormatEveTime(kAnchor), "2023-11-14 22:13:20");
    // 951782400 checks that the leap day of 2000 is handled.
    EXPECT_EQ(FormatEveTime(951782400), "2000-02-29 00:00:00");
}

TEST_F(SimWorldTest, SameSeedGivesTheSameBytes)
{
    // Generated again from identical options, the world must give identical bytes.
    const World again = World::Generate(SmallWorld());
    WorldOptions otherOptions = SmallWorld();
    otherOptions.seed = 8;
    const World other = World::Generate(otherOptions);
    const struct
    {
        const char* path;
        bool corp;
    } pages[] = {{"/account/Characters.xml.aspx", false}, {"/char/WalletTransactions.xml.aspx", false},
                 {"/char/WalletJournal.xml.aspx", false},  {"/char/MarketOrders.xml.aspx", false},
                 {"/char/AssetList.xml.aspx", false},      {"/corp/WalletJournal.xml.aspx", true},
                 {"/corp/AssetList.xml.aspx", true},       {"/corp/MemberTracking.xml.aspx", true}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.path);
        // rowCount=2560 takes each list in as few pages as possible.
        const std::string form = (p.corp ? corpForm() : charForm()) + "&rowCount=2560";
        const PageResult a = Render(world(), p.path, form);
        ASSERT_EQ(a.status, 200);
        EXPECT_EQ(a.body, Render(again, p.path, form).body);
        // Keys differ with the seed too, so ask the other world with its own key.
        const ApiKey& key = p.corp ? CorporationKey(other) : CharacterKey(other);
        const std::string otherForm =
            KeyForm(key) + "&characterID=" + std::to_string(other.characters[0].characterID) + "&rowCount=2560";
        EXPECT_NE(a.body, Render(other, p.path, otherForm).body);
    }
    // The summaries must agree as well.
    EXPECT_EQ(world().summary().text(), again.summary().text());
}

TEST_F(SimWorldTest, JournalMatchesTheTransactions)
{
    std::int64_t sales = 0, taxed = 0;
    for (const auto& wallet : world().wallets) {
        std::map<std::int64_t, const Transaction*> byID;
        for (const auto& t : wallet.transactions)
            byID[t.transactionID] = &t;
        for (std::size_t i = 0; i < wallet.journal.size(); ++i) {
            const JournalEntry& e = wallet.journal[i];
            if (i > 0) {
                // Journal entries are stored oldest first. Each balance is the previous one plus
                // this amount, refIDs strictly rise, and times never fall.
                ASSERT_EQ(e.balance, wallet.journal[i - 1].balance + e.amount) << "balances run on";
                ASSERT_GT(e.refID, wallet.journal[i - 1].refID);
                ASSERT_GE(e.time, wallet.journal[i - 1].time);
            }
            // Only refTypeID 2 entries are checked against transactions.
            if (e.refTypeID != 2)
                continue;
            auto it = byID.find(e.argNumber);
            ASSERT_NE(it, byID.end()) << "a market entry names its transaction in argName1";
            const Transaction& t = *it->second;
            EXPECT_EQ(e.time, t.time);
            // A sale of quantity 4 at price 150 must book +600, and the same purchase -600, all in
            // hundredths.
            EXPECT_EQ(e.amount, (t.buy ? -1 : 1) * t.price * t.quantity);
            if (!t.buy) {
                ++sales;
                // The sales tax follows at the same second with the next reference id.
                auto tax = std::find_if(wallet.journal.begin(), wallet.journal.end(),
                                        [&](const JournalEntry& j) { return j.refID == e.refID + 1; });
                if (tax != wallet.journal.end()) {
                    ++taxed;
                    EXPECT_EQ(tax->refTypeID, 54);
                    EXPECT_EQ(tax->time, e.time);
                    EXPECT_LT(tax->amount, 0);
                }
            }
        }
    }
    EXPECT_GT(sales, 100);
    // Integer arithmetic: with 150 sales the bound is 135, so at least 136 sales must have their
    // tax entry.
    EXPECT_GT(taxed, sales * 9 / 10);
}

TEST_F(SimWorldTest, WorldHoldsTheCasesTheImportersMustHandle)
{
    const auto summary = world().summary();
    EXPECT_GT(summary.selfTrades, 0) << "some sales between two of the user's characters";
    std::set<int> states;
    bool exhausted = false, old = false;
    for (const auto& list : world().characterOrders)
        for (const auto& o : list) {
            states.insert(o.orderState);
            // Needs an order in state 2 with nothing left, and one issued more than 90 days before
            // the world's now.
            exhausted |= o.volRemaining == 0 && o.orderState == 2;
            old |= o.issued < world().now - 90 * 86400;
        }
    EXPECT_TRUE(states.count(0) && states.count(2) && states.count(3));
    EXPECT_TRUE(exhausted);
    EXPECT_TRUE(old);

    int depth = 0;
    bool copy = false, inSpace = false, outpost = false, office = false;
    // Walks asset trees recursively with level 1 at the top, tracking the deepest level and the
    // flags below.
    std::function<void(const std::vector<Asset>&, int)> walk = [&](const std::vector<Asset>& list, int level) {
        for (const auto& a : list) {
            depth = std::max(depth, level);
            copy |= a.rawQuantity == -2;
            if (level == 1) {
                // Location tests apply only at the top level. The test treats ids below 60000000
                // as in space and ids from 66000000 up to 67999999 as offices.
                inSpace |= a.locationID > 0 && a.locationID < 60000000;
                for (const auto& o : StaticOutposts())
                    outpost |= a.locationID == o.stationID;
                office |= a.locationID >= 66000000 && a.locationID < 68000000;
            }
            walk(a.contents, level + 1);
        }
    };
    for (const auto& list : world().characterAssets)
        walk(list, 1);
    for (const auto& list : world().corporationAssets)
        walk(list, 1);
    EXPECT_GE(depth, 3) << "a ship holding a container holding items";
    EXPECT_TRUE(copy && inSpace && outpost && office);

    // Every transaction row names a type and station of the static tables that tests load.
    for (const auto& w : world().wallets)
        for (const auto& t : w.transactions) {
            // type and station are indexes into the static tables, not item or station ids.
            ASSERT_LT(t.type, StaticTypes().size());
            ASSERT_LT(t.station, StaticStations().size());
        }
}

// Tests that import simulated pages load tests/fixtures/static-data.sql; every item, station,
// solar system and region the simulator uses must be there to resolve.
TEST(SimStaticDataTest, EveryStaticRecordIsInTheTestFixture)
{
    std::ifstream in(std::string(TV_FIXTURES_DIR) + "/static-data.sql", std::ios::binary);
    std::ostringstream buf;
    buf << in.rdbuf();
    const std::string sql = buf.str();
    ASSERT_FALSE(sql.empty());
    // has() checks that the table's INSERT appears somewhere in the file and that some VALUES
    // tuple begins with the id followed by ", ".
    const auto has = [&](const char* table, std::int64_t id) {
        return sql.find(std::string("INSERT INTO ") + table) != std::string::npos &&
               sql.find("VALUES (" + std::to_string(id) + ", ") != std::string::npos;
    };
    for (const auto& t : StaticTypes())
        EXPECT_TRUE(has("invTypes", t.typeID)) << t.typeID << " " << t.typeName;
    for (const auto& s : StaticStations())
        EXPECT_TRUE(has("staStations", s.stationID)) << s.stationID << " " << s.stationName;
    for (const auto& s : StaticSolarSystems())
        EXPECT_TRUE(has("mapSolarSystems", s.solarSystemID)) << s.solarSystemName;
    for (const auto& r : StaticRegions())
        EXPECT_TRUE(has("mapRegions", r.regionID)) << r.regionName;
}

TEST_F(SimWorldTest, ReferenceTypesAreTheRealList)
{
    pugi::xml_document real;
    ASSERT_TRUE(real.load_string(ReadFixture("eve_RefTypes.xml").c_str()));
    std::vector<std::pair<int, std::string>> expected;
    for (auto& r : real.select_nodes("/eveapi/result/rowset/row"))
        expected.emplace_back(r.node().attribute("refTypeID").as_int(), r.node().attribute("refTypeName").value());
    std::vector<std::pair<int, std::string>> ours;
    for (const auto& r : StaticRefTypes())
        ours.emplace_back(r.refTypeID, std::string(r.refTypeName));
    // The two lists must match pair for pair, in the sample's order.
    EXPECT_EQ(ours, expected);
}

} // namespace
} // namespace tv::sim::test
