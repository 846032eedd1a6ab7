#pragma once
// The EVE Central client: market statistics ("marketstat") of up to 100 item types per page,
// asked for with a form-encoded POST. It serves the XML cache as its price-service client
// (the cache decides whether the page is downloaded at all) and reads one type's figures
// out of a page: for all orders, buy orders and sell orders, the average, highest, median,
// lowest, percentile, standard deviation and volume.

#include "api/XMLCacheFile.h"
#include "model/Application.h"
#include "db/Money.h"

#include <QString>
#include <pugixml.hpp>
#include <unordered_map>

// The seven figures of one section ("all", "buy", "sell") of a type.
struct cECFigures {
    Money avg, max, median, min, percentile, stddev, volume;
};

class cEVECentral final : public IPriceServiceClient
{
public:
    static constexpr const char* MarketStatPath = "/api/marketstat";

    // Base address and time-outs from the settings.
    cEVECentral();

    QString BaseURL;
    cWebTimeOuts TimeOuts;

    // The 21 figures read by the last ParseXML.
    cECFigures All, Buy, Sell;
    // Whether the last ParseXML found the type on the page.
    bool TypeFound() const { return m_found; }
    // Why the last GetXML or ParseXML failed (empty after a success).
    QString Failure() const { return m_failure; }

    // POSTs params to url; true and the page in xml when the server answered with a usable
    // market statistics page. A failure is shown in the status bar and logged (event 201).
    bool GetXML(const QString& url, const QString& params, QString& xml) override;
    // The figures of typeID (-1: the first type on the page). A missing section gives zeros,
    // a missing type zeros everywhere (TypeFound() false). False when the text is not
    // well-formed XML or a section that is present has no values.
    bool ParseXML(const QString& xml, int typeID);
    bool ParseXML(const pugi::xml_document& doc, int typeID);
    // The type nodes of a page by their id, each id's first one: the node ParseXML(doc, id)
    // reads, found for a whole page at once.
    using TypeIndex = std::unordered_map<double, pugi::xml_node>;
    static TypeIndex IndexTypes(const pugi::xml_document& doc);
    // ParseXML(doc, typeID) with the type's node taken from the page's index.
    bool ParseXML(const TypeIndex& index, int typeID);
    // Checks a whole page: an EVE Central market statistics page (a type's own sections are
    // checked when it is parsed); the reason when not (empty when usable).
    static QString CheckPage(const pugi::xml_document& doc);

private:
    bool parseType(const pugi::xml_node& type, int typeID);
    bool m_found = false;
    QString m_failure;
};
