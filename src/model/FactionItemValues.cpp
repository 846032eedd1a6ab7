/*
 * Fetches and reads the faction price page. GetXML sends the GET through the shared price page
 * fetcher, with a check that the page has an eveapi result element, and keeps any failure text in
 * m_failure. ParseXML then fills the four price figures from one row of that page. The figures are
 * members, so they hold the last parsed row until the next ParseXML call.
 */
#include "model/FactionItemValues.h"

#include "api/ApiSettings.h"
#include "api/PriceRequest.h"
#include "api/XMLUtil.h"
#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "model/PriceFigures.h"

#include <QUrl>
#include <exception>

cFactionItemValues::cFactionItemValues()
    : TimeOuts(tv::api::EVEApiTimeOuts())
{
}

// An exception from the fetch becomes a false result: its text is the failure, and an XML error
// line is written to the log.
bool cFactionItemValues::GetXML(const QString& url, QString& xml)
{
    constexpr const char* tag = "cFactionItemValues:GetXML->";
    Trace(tag, url);
    try {
        // Its messages name the server it asked.
        return tv::api::FetchPricePage(false, url, QString(), TimeOuts, QUrl(url).host(), QStringLiteral("Server returned empty page"),
                                       [](const pugi::xml_document& doc) {
                                           return doc.child("eveapi").child("result")
                                                      ? QString()
                                                      : QStringLiteral("the page is not a faction price page");
                                       },
                                       xml, m_failure);
    } catch (const std::exception& e) {
        m_failure = QString::fromUtf8(e.what());
        WriteLog(cAppLog::XMLError, QLatin1String(tag) + QStringLiteral("0, cFactionItemValues, ") + m_failure);
        return false;
    }
}

int cFactionItemValues::ParseXML(const QString& xml, int typeID)
{
    Trace("cFactionItemValues:ParseXML->", typeID);
    // The figures are cleared first so that every return of 0 below leaves all four at 0.
    Average = High = Median = Low = Money();
    pugi::xml_document doc;
    if (!LoadXMLDocument(xml, doc))
        return 0;
    // The service spells the attribute "typID".
    const std::string path = typeID == -1 ? std::string("//eveapi/result/rowset/row")
                                          : "//eveapi/result/rowset/row[@typID='" + std::to_string(typeID) + "']";
    const pugi::xml_node row = doc.select_node(path.c_str()).node();
    // A row with no element children counts as not found, the same as a missing row.
    if (!row || !row.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; }))
        return 0;
    auto value = [&](const char* name) { return tv::model::PriceNumber(XMLNodeText(row.child(name))); };
    Average = value("avg");
    High = value("hi");
    Median = value("median");
    Low = value("lo");
    return 1;
}
