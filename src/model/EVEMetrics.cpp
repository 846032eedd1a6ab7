/*
 * Fetches an EVE Marketdata orders page, takes the order rows of one item type (or all rows),
 * splits them into buy and sell lists and reduces each list to price figures. GetXML passes the
 * fetch to the shared price-page fetcher with CheckPage as its test of the page's shape. Both
 * ParseXML overloads reset the order lists, the side figures and the failure text before filling
 * them again, and the document overload then runs CalculateFigures once per side. The accessors in
 * the header read those stored figures, merging the two sides through combined.
 */
#include "model/EVEMetrics.h"

#include "api/ApiSettings.h"
#include "api/PriceRequest.h"
#include "api/XMLUtil.h"
#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "model/PriceFigures.h"
#include "model/WalletStatistics.h"

#include <exception>

namespace {

// A volume attribute as a whole number of units (missing: 0).
qint64 volumeOf(const pugi::xml_node& row, const char* name)
{
    // An integer is tried first; text such as "1500.75" fails that and goes through the price
    // parser, where dividing the units by the scale drops the fraction, giving 1500.
    const QString text = GetNodeAttribute(row, name, QStringLiteral("0")).trimmed();
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (ok)
        return v;
    return tv::model::PriceNumber(text).units() / Money::Scale;
}

} // namespace

cEVEMetrics::cEVEMetrics()
    : BaseURL(tv::api::EMBaseURL())
    , TimeOuts(tv::api::EVEMarketdataTimeOuts())
{
}

Money cEVEMetrics::combined(Money cEMSide::*figure) const
{
    // A side without orders says nothing about the price: it is left out, not taken as 0.
    const bool buy = !m_buyPrices.empty(), sell = !m_sellPrices.empty();
    if (buy && sell)
        return Money::fromUnits(tv::model::MedianUnits((Buy.*figure).units(), (Sell.*figure).units()));
    if (buy)
        return Buy.*figure;
    if (sell)
        return Sell.*figure;
    return Money();
}

QString cEVEMetrics::CheckPage(const pugi::xml_document& doc)
{
    // Only the emd/result element is checked, so a result without rows passes here and ParseXML
    // then returns false. An empty return means the page is accepted.
    if (!doc.child("emd").child("result"))
        return QStringLiteral("the page is not an EVE Marketdata orders page");
    return QString();
}

bool cEVEMetrics::GetXML(const QString& url, const QString& params, QString& xml)
{
    constexpr const char* tag = "cEVEMetrics:GetXML->";
    Trace(tag, url, params);
    try {
        // An exception from the fetcher does not leave this method: its text becomes the failure
        // reason and is logged.
        return tv::api::FetchPricePage(false, url, params, TimeOuts, QStringLiteral("EVE Marketdata"),
                                       QStringLiteral("Server returned an empty page"), &CheckPage, xml, m_failure);
    } catch (const std::exception& e) {
        m_failure = QString::fromUtf8(e.what());
        WriteLog(cAppLog::XMLError, QLatin1String(tag) + QStringLiteral("0, cEVEMetrics, ") + m_failure);
        return false;
    }
}

bool cEVEMetrics::ParseXML(const QString& xml, int typeID)
{
    Trace("cEVEMetrics:ParseXML->", typeID);
    pugi::xml_document doc;
    // The document overload is never reached on bad text, so the state is cleared here; otherwise
    // figures of an earlier type would remain.
    if (!LoadXMLDocument(xml, doc)) {
        m_buyPrices.clear();
        m_sellPrices.clear();
        Buy = Sell = cEMSide{};
        m_failure = QStringLiteral("the page is not well-formed XML");
        return false;
    }
    return ParseXML(doc, typeID);
}

bool cEVEMetrics::ParseXML(const pugi::xml_document& doc, int typeID)
{
    m_failure.clear();
    m_buyPrices.clear();
    m_sellPrices.clear();
    Buy = Sell = cEMSide{};
    // With -1 the orders of every type on the page are mixed together; typeID 34 gives the filter
    // row[@typeID='34'].
    const std::string path = typeID == -1 ? std::string("//emd/result/rowset/row")
                                          : "//emd/result/rowset/row[@typeID='" + std::to_string(typeID) + "']";
    for (const pugi::xpath_node& x : doc.select_nodes(path.c_str())) {
        const pugi::xml_node row = x.node();
        Order o;
        o.price = tv::model::PriceNumber(GetNodeAttribute(row, "price", QStringLiteral("0")));
        o.volEntered = volumeOf(row, "volEntered");
        o.volRemaining = volumeOf(row, "volRemaining");
        (GetNodeAttribute(row, "buysell", QString()) == QLatin1String("b") ? m_buyPrices : m_sellPrices).push_back(o);
    }
    if (m_buyPrices.empty() && m_sellPrices.empty())
        return false;
    CalculateFigures(true);
    CalculateFigures(false);
    return true;
}

void cEVEMetrics::CalculateFigures(bool buySide)
{
    Trace("cEVEMetrics:CalculateFigures->", buySide);
    const std::vector<Order>& orders = buySide ? m_buyPrices : m_sellPrices;
    cEMSide& side = buySide ? Buy : Sell;
    side = cEMSide{};
    if (orders.empty())
        return;
    // Price units times volume can pass the 64-bit range, so the weighted sum is kept in 128 bits.
    __int128 weighted = 0;
    qint64 entered = 0;
    std::vector<Money> prices;
    prices.reserve(orders.size());
    for (const Order& o : orders) {
        weighted += __int128(o.price.units()) * o.volEntered;
        entered += o.volEntered;
        prices.push_back(o.price);
    }
    // With zero entered volume the average stays 0, while minimum, maximum and median are still
    // set. Rounding example: weighted 7 over entered 2 gives q 3 and remainder 1, and 1*2 >= 2
    // makes it 4; -7 over 2 gives -4.
    if (entered != 0) {
        // Rounded half away from zero to the unit.
        const bool neg = (weighted < 0) != (entered < 0);
        const __int128 a = weighted < 0 ? -weighted : weighted, b = entered < 0 ? -__int128(entered) : __int128(entered);
        __int128 q = a / b;
        if ((a % b) * 2 >= b)
            ++q;
        side.average = Money::fromUnits(qint64(neg ? -q : q));
    }
    // The early return guarantees at least one price, so front and back are the lowest and
    // highest.
    tv::model::SortCur(prices);
    side.minimum = prices.front();
    side.maximum = prices.back();
    side.median = tv::model::MedianCur(prices);
    side.volume = Money::fromIsk(entered);
}
