// The price pages read into exact figures: the real EVE Central page, EVE Marketdata orders
// (per side and both sides, also with one side missing) and faction prices; pages that
// cannot be used are told apart from pages that merely lack a type.
#include "model/EVECentral.h"
#include "model/EVEItemValue.h"
#include "model/EVEMetrics.h"
#include "model/FactionItemValues.h"
#include "model/PriceFigures.h"
#include "support/TestSupport.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

Money isk(const char* t)
{
    return *Money::parse(QString::fromLatin1(t));
}

TEST(PricePages, RealEVECentralPageGivesItsFigures)
{
    tv::test::TestDatabase db;
    const QString page = tv::test::ReadTextFile(QStringLiteral(TV_PRICE_PAGE_SAMPLE));
    ASSERT_FALSE(page.isEmpty());
    for (int typeID : {34, -1}) {
        cEVECentral ec;
        ASSERT_TRUE(ec.ParseXML(page, typeID));
        EXPECT_TRUE(ec.TypeFound());
        struct Row {
            const cECFigures& f;
            const char *volume, *avg, *max, *min, *stddev, *median, *percentile;
        } rows[] = {
            {ec.Buy, "22770318895", "5.78", "6.14", "2.46", "0.99", "6.00", "6.14"},
            {ec.Sell, "22944882136", "7.43", "20.00", "5.79", "1.69", "6.64", "6.15"},
            {ec.All, "46077525904", "6.56", "14.00", "0.18", "1.41", "6.14", "4.18"},
        };
        for (const Row& r : rows) {
            EXPECT_EQ(r.f.volume, isk(r.volume));
            EXPECT_EQ(r.f.avg, isk(r.avg));
            EXPECT_EQ(r.f.max, isk(r.max));
            EXPECT_EQ(r.f.min, isk(r.min));
            EXPECT_EQ(r.f.stddev, isk(r.stddev));
            EXPECT_EQ(r.f.median, isk(r.median));
            EXPECT_EQ(r.f.percentile, isk(r.percentile));
        }
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(page.toStdString().c_str()));
        EXPECT_TRUE(cEVECentral::CheckPage(doc).isEmpty());
    }
}

TEST(PricePages, EVECentralMissingTypesSectionsAndBadPages)
{
    tv::test::TestDatabase db;
    const QString page = tv::test::ReadTextFile(QStringLiteral(TV_PRICE_PAGE_SAMPLE));
    cEVECentral ec;
    ASSERT_TRUE(ec.ParseXML(page, 34));
    // A type the page does not name: no failure, zeros, and the caller can tell.
    EXPECT_TRUE(ec.ParseXML(page, 35));
    EXPECT_FALSE(ec.TypeFound());
    EXPECT_EQ(ec.Buy.avg, Money());
    EXPECT_EQ(ec.All.median, Money());

    const QString onlySell = QStringLiteral("<evec_api><marketstat><type id=\"7\"><sell><avg>1.5</avg><median>2</median>"
                                            "</sell></type></marketstat></evec_api>");
    ASSERT_TRUE(ec.ParseXML(onlySell, 7));
    EXPECT_EQ(ec.Sell.avg, isk("1.5"));
    EXPECT_EQ(ec.Sell.volume, Money()); // a missing value reads 0
    EXPECT_EQ(ec.Buy.avg, Money());     // a missing section reads 0

    // A bad type fails on its own (the page is kept for the other types); a page that is not
    // a market statistics page fails as a whole.
    struct Bad {
        const char* name;
        const char* xml;
        bool wellFormed;
        bool pageFails;
    } bad[] = {
        {"empty section", "<evec_api><marketstat><type id=\"7\"><buy/><sell><avg>1</avg></sell></type></marketstat></evec_api>", true, false},
        {"section of text only", "<evec_api><marketstat><type id=\"7\"><all>5</all></type></marketstat></evec_api>", true, false},
        {"not XML", "<evec_api><marketstat><type id=\"7\">", false, true},
        {"HTML", "<html><body><h1>503 Service Unavailable</h1></body></html>", true, true},
    };
    for (const Bad& b : bad) {
        const QString xml = QString::fromLatin1(b.xml);
        pugi::xml_document doc;
        EXPECT_EQ(doc.load_string(b.xml), b.wellFormed) << b.name;
        if (b.wellFormed) {
            EXPECT_EQ(cEVECentral::CheckPage(doc).isEmpty(), !b.pageFails) << b.name;
        }
        if (QString(b.name) != "HTML") { // an HTML page has no type: no figures, no failure of the type
            EXPECT_FALSE(ec.ParseXML(xml, 7)) << b.name;
        }
    }
}

TEST(PricePages, EVECentralPageIndexFindsWhatTheTypeQueryFinds)
{
    // Ids written oddly, a repeated id (the first counts), an id that is no number, a type
    // with an empty section, and the real page.
    const QString odd = QStringLiteral(
        "<evec_api><marketstat>"
        "<type id=\" 7 \"><sell><avg>1.5</avg></sell></type>"
        "<type id=\"7\"><sell><avg>9</avg></sell></type>"
        "<type id=\"008\"><buy><median>2</median></buy></type>"
        "<type id=\"x9\"><all><avg>3</avg></all></type>"
        "<type id=\"10\"><all/></type>"
        "</marketstat><marketstat><type id=\"11\"><all><avg>4</avg></all></type></marketstat></evec_api>");
    const struct {
        QString xml;
        std::vector<int> ids;
    } pages[] = {{odd, {7, 8, 9, 10, 11, 12, 0}},
                 {tv::test::ReadTextFile(QStringLiteral(TV_PRICE_PAGE_SAMPLE)), {34, 35}}};
    for (const auto& page : pages) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(page.xml.toStdString().c_str()));
        const cEVECentral::TypeIndex index = cEVECentral::IndexTypes(doc);
        for (int id : page.ids) {
            cEVECentral byQuery, byIndex;
            EXPECT_EQ(byIndex.ParseXML(index, id), byQuery.ParseXML(doc, id)) << id;
            EXPECT_EQ(byIndex.TypeFound(), byQuery.TypeFound()) << id;
            EXPECT_EQ(byIndex.Failure(), byQuery.Failure()) << id;
            const cEVECentral* both[] = {&byQuery, &byIndex};
            std::vector<Money> figures[2];
            for (int i = 0; i < 2; ++i)
                for (const cECFigures* f : {&both[i]->All, &both[i]->Buy, &both[i]->Sell})
                    figures[i].insert(figures[i].end(), {f->avg, f->max, f->median, f->min, f->percentile, f->stddev, f->volume});
            EXPECT_EQ(figures[0], figures[1]) << id;
        }
    }
    cEVECentral ec;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(odd.toStdString().c_str()));
    ASSERT_TRUE(ec.ParseXML(cEVECentral::IndexTypes(doc), 7));
    EXPECT_EQ(ec.Sell.avg, isk("1.5"));
    EXPECT_FALSE(ec.ParseXML(cEVECentral::IndexTypes(doc), 10));
}

// An EVE Marketdata page of the given rows (buysell, price, volEntered).
QString emdPage(std::initializer_list<std::tuple<const char*, const char*, const char*>> rows, int typeID = 34)
{
    QString x = QStringLiteral("<emd version=\"2\"><result><rowset name=\"orders\">");
    for (const auto& [side, price, vol] : rows) {
        x += QStringLiteral("<row buysell=\"%1\" typeID=\"%2\" price=\"%3\"").arg(QLatin1String(side)).arg(typeID).arg(QLatin1String(price));
        if (*vol)
            x += QStringLiteral(" volEntered=\"%1\" volRemaining=\"1\"").arg(QLatin1String(vol));
        x += QStringLiteral("/>");
    }
    return x + QStringLiteral("</rowset></result></emd>");
}

TEST(PricePages, EVEMarketdataFiguresPerSideAndTogether)
{
    tv::test::TestDatabase db;
    cEVEMetrics em;
    // Buy: 10 x 100 and 30 x 200 -> weighted 175; prices 100, 200 -> median 150.
    // Sell: 1 x 0.0001, 1 x 0.0002, 1 x 9 -> weighted 3.0001; median 0.0002.
    ASSERT_TRUE(em.ParseXML(emdPage({{"b", "200.00", "30"}, {"s", "9", "1"}, {"b", "100", "10"}, {"s", "0.0002", "1"},
                                     {"s", "0.0001", "1"}}),
                            34));
    EXPECT_EQ(em.Buy.average, isk("175"));
    EXPECT_EQ(em.Buy.median, isk("150"));
    EXPECT_EQ(em.Buy.minimum, isk("100"));
    EXPECT_EQ(em.Buy.maximum, isk("200"));
    EXPECT_EQ(em.Buy.volume, isk("40"));
    EXPECT_EQ(em.Sell.average, isk("3.0001"));
    EXPECT_EQ(em.Sell.median, isk("0.0002"));
    EXPECT_EQ(em.Average(), isk("89.0001")); // (175 + 3.0001) / 2 = 89.00005, half away from zero
    EXPECT_EQ(em.Median(), isk("75.0001"));
    EXPECT_EQ(em.Volume(), isk("43"));
    EXPECT_EQ(em.Deviation(), Money());

    // Only sell orders: the buy figures stay 0 and both-sides figures are the sell figures,
    // not their half.
    ASSERT_TRUE(em.ParseXML(emdPage({{"s", "10", "1"}, {"s", "20", "3"}}), 34));
    EXPECT_EQ(em.Buy.average, Money());
    EXPECT_EQ(em.Buy.median, Money());
    EXPECT_EQ(em.Sell.average, isk("17.5"));
    EXPECT_EQ(em.Average(), isk("17.5"));
    EXPECT_EQ(em.Median(), isk("15"));
    ASSERT_TRUE(em.ParseXML(emdPage({{"b", "8", "2"}}), 34));
    EXPECT_EQ(em.Average(), isk("8"));

    // Missing volumes read 0: the average stays 0, the prices still count.
    ASSERT_TRUE(em.ParseXML(emdPage({{"b", "8", ""}, {"b", "10", ""}}), 34));
    EXPECT_EQ(em.Buy.average, Money());
    EXPECT_EQ(em.Buy.median, isk("9"));

    // No orders of the type, or no XML: false and zeros.
    EXPECT_FALSE(em.ParseXML(emdPage({{"b", "8", "2"}}, 35), 34));
    EXPECT_EQ(em.Buy.median, Money());
    EXPECT_FALSE(em.ParseXML(QStringLiteral("<emd><result>"), 34));
    EXPECT_EQ(em.ParseXML(emdPage({{"b", "8", "2"}}, 35), -1), true);
}

TEST(PricePages, FactionPricesOfOneType)
{
    tv::test::TestDatabase db;
    const QString page = QStringLiteral(
        "<eveapi version=\"2\"><result><rowset name=\"factionPrices\" key=\"typID\" columns=\"typID,typeName\">"
        "<row typID=\"17938\" typeName=\"Core Probe Launcher I\"><avg>1234.56</avg><hi>2000</hi><median>1200.5</median>"
        "<lo>999.99</lo></row><row typID=\"5\" typeName=\"Empty\"/></rowset></result></eveapi>");
    cFactionItemValues f;
    EXPECT_EQ(f.ParseXML(page, 17938), 1);
    EXPECT_EQ(f.Average, isk("1234.56"));
    EXPECT_EQ(f.High, isk("2000"));
    EXPECT_EQ(f.Median, isk("1200.5"));
    EXPECT_EQ(f.Low, isk("999.99"));
    EXPECT_EQ(f.ParseXML(page, 5), 0);
    EXPECT_EQ(f.Average, Money());
    EXPECT_EQ(f.ParseXML(page, 6), 0);
    EXPECT_EQ(f.ParseXML(QStringLiteral("not xml"), 17938), 0);
}

TEST(PricePages, NumbersAreReadTheSameInEveryLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(tv::model::PriceNumber(QStringLiteral("1234.5")), isk("1234.5"));
    EXPECT_EQ(tv::model::PriceNumber(QStringLiteral("1.5e3")), isk("1500"));
    EXPECT_EQ(tv::model::PriceNumber(QStringLiteral("1,5")), Money());
    EXPECT_EQ(tv::model::PriceNumber(QStringLiteral("")), Money());
    QLocale::setDefault(before);
}

TEST(PricePages, APriceTypedByHandIsReadAsTheUsersLocaleWritesAmounts)
{
    const QLocale before;
    const struct {
        QLocale::Language language;
        QLocale::Territory territory;
        const char* typed;
        const char* price; // null: refused
    } cases[] = {
        {QLocale::German, QLocale::Germany, "1.500", "1500"},
        {QLocale::German, QLocale::Germany, "1.500,25", "1500.25"},
        {QLocale::German, QLocale::Germany, "1,05", "1.05"},
        {QLocale::German, QLocale::Germany, "1500.25", "1500.25"}, // the plain form, too
        {QLocale::German, QLocale::Germany, " 12 ", "12"},
        {QLocale::English, QLocale::UnitedStates, "1,500.25", "1500.25"},
        {QLocale::English, QLocale::UnitedStates, "1.5", "1.5"},
        {QLocale::English, QLocale::UnitedStates, "0.1", "0.1"},
        {QLocale::English, QLocale::UnitedStates, "123456789012.34", "123456789012.34"},
        {QLocale::English, QLocale::UnitedStates, "abc", nullptr},
        {QLocale::English, QLocale::UnitedStates, "", nullptr},
        {QLocale::English, QLocale::UnitedStates, "1e300", nullptr},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(c.language, c.territory));
        const std::optional<Money> read = cEVEItemValues::ReadPriceAnswer(QString::fromLatin1(c.typed));
        if (c.price) {
            ASSERT_TRUE(read.has_value()) << c.typed;
            EXPECT_EQ(*read, isk(c.price)) << c.typed << " in " << QLocale().name().toStdString();
        } else {
            EXPECT_FALSE(read.has_value()) << c.typed;
        }
    }
    QLocale::setDefault(before);
}

} // namespace
