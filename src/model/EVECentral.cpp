#include "model/EVECentral.h"

#include "api/ApiSettings.h"
#include "api/PriceRequest.h"
#include "api/XMLUtil.h"
#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "model/PriceFigures.h"

#include <exception>

namespace {

constexpr const char* Sections[] = {"all", "buy", "sell"};

// The section's seven values; false when it is present without any child element.
bool readSection(const pugi::xml_node& type, const char* name, cECFigures& out)
{
    out = cECFigures{};
    const pugi::xml_node section = type.child(name);
    if (!section)
        return true;
    if (!section.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; }))
        return false;
    auto value = [&](const char* child) { return tv::model::PriceNumber(XMLNodeText(section.child(child))); };
    out.avg = value("avg");
    out.max = value("max");
    out.median = value("median");
    out.min = value("min");
    out.percentile = value("percentile");
    out.stddev = value("stddev");
    out.volume = value("volume");
    return true;
}

} // namespace

cEVECentral::cEVECentral()
    : BaseURL(tv::api::ECBaseURL())
    , TimeOuts(tv::api::EVECentralTimeOuts())
{
}

QString cEVECentral::CheckPage(const pugi::xml_document& doc)
{
    // Only the page as a whole: a type whose figures cannot be read fails on its own when it
    // is parsed, and the other types of the page are still taken.
    if (!doc.child("evec_api").child("marketstat"))
        return QStringLiteral("the page is not an EVE Central market statistics page");
    return QString();
}

bool cEVECentral::GetXML(const QString& url, const QString& params, QString& xml)
{
    constexpr const char* tag = "cEVECentral:GetXML->";
    Trace(tag, url, params);
    try {
        return tv::api::FetchPricePage(true, url, params, TimeOuts, QStringLiteral("EVE Central"),
                                       QStringLiteral("Server returned an empty page"), &CheckPage, xml, m_failure);
    } catch (const std::exception& e) {
        m_failure = QString::fromUtf8(e.what());
        WriteLog(cAppLog::XMLError, QLatin1String(tag) + QStringLiteral("0, cEVECentral, ") + m_failure);
        return false;
    }
}

bool cEVECentral::ParseXML(const QString& xml, int typeID)
{
    Trace("cEVECentral:ParseXML->", typeID);
    pugi::xml_document doc;
    if (!LoadXMLDocument(xml, doc)) {
        All = Buy = Sell = cECFigures{};
        m_found = false;
        m_failure = QStringLiteral("the page is not well-formed XML");
        return false;
    }
    return ParseXML(doc, typeID);
}

bool cEVECentral::ParseXML(const pugi::xml_document& doc, int typeID)
{
    const std::string path = typeID == -1 ? std::string("//evec_api/marketstat/type")
                                          : "//evec_api/marketstat/type[@id=" + std::to_string(typeID) + "]";
    return parseType(doc.select_node(path.c_str()).node(), typeID);
}

cEVECentral::TypeIndex cEVECentral::IndexTypes(const pugi::xml_document& doc)
{
    // The id as the XPath comparison reads it (a number), so the index finds what the
    // per-type query finds; emplace keeps the first node of an id in document order.
    TypeIndex index;
    static const pugi::xpath_query id("number(@id)");
    for (const pugi::xpath_node& n : doc.select_nodes("//evec_api/marketstat/type"))
        index.emplace(id.evaluate_number(n.node()), n.node());
    return index;
}

bool cEVECentral::ParseXML(const TypeIndex& index, int typeID)
{
    const auto it = index.find(double(typeID));
    return parseType(it == index.end() ? pugi::xml_node() : it->second, typeID);
}

bool cEVECentral::parseType(const pugi::xml_node& type, int typeID)
{
    m_failure.clear();
    All = Buy = Sell = cECFigures{};
    m_found = bool(type);
    if (!type)
        return true;
    cECFigures* targets[] = {&All, &Buy, &Sell};
    for (int i = 0; i < 3; ++i) {
        if (!readSection(type, Sections[i], *targets[i])) {
            All = Buy = Sell = cECFigures{};
            m_failure = QStringLiteral("the section \"%1\" of type %2 holds no values").arg(QLatin1String(Sections[i])).arg(typeID);
            return false;
        }
    }
    return true;
}
