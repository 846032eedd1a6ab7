#pragma once
// The EVE Marketdata client: the open orders of up to 100 item types per page
// ("item_orders2"), asked for with a GET. It serves the XML cache as its price-service
// client and turns one type's orders into figures per side (buy, sell): the volume-weighted
// average, highest, lowest and median price and the entered volume, and the figures of both
// sides together.

#include "api/XMLCacheFile.h"
#include "model/Application.h"
#include "db/Money.h"

#include <QString>
#include <pugixml.hpp>
#include <vector>

// The figures of one side's orders.
struct cEMSide {
    Money average, maximum, minimum, median, volume;
    Money deviation; // not computed: always 0
};

class cEVEMetrics final : public IPriceServiceClient
{
public:
    static constexpr const char* ItemOrdersPath = "/api/item_orders2.xml";

    // Base address and time-outs from the settings.
    cEVEMetrics();

    QString BaseURL;
    cWebTimeOuts TimeOuts;

    cEMSide Buy, Sell;
    // Both sides together: each figure the mean of the two sides' figures (rounded half away
    // from zero), or the one side's figure when only that side has orders; the volume is the
    // sum.
    Money Average() const { return combined(&cEMSide::average); }
    Money Maximum() const { return combined(&cEMSide::maximum); }
    Money Minimum() const { return combined(&cEMSide::minimum); }
    Money Median() const { return combined(&cEMSide::median); }
    Money Deviation() const { return Money(); }
    Money Volume() const { return Buy.volume + Sell.volume; }
    int BuyOrders() const { return int(m_buyPrices.size()); }
    int SellOrders() const { return int(m_sellPrices.size()); }
    QString Failure() const { return m_failure; }

    // GETs url with params; true and the page in xml when the server answered with a usable
    // orders page. A failure is shown in the status bar and logged (event 201).
    bool GetXML(const QString& url, const QString& params, QString& xml) override;
    // The orders of typeID (-1: every row); false when the text is not XML or the type has no
    // orders (every figure 0).
    bool ParseXML(const QString& xml, int typeID);
    bool ParseXML(const pugi::xml_document& doc, int typeID);
    // The figures of one side from its collected orders (a side without orders keeps zeros).
    void CalculateFigures(bool buySide);
    static QString CheckPage(const pugi::xml_document& doc);

private:
    Money combined(Money cEMSide::*figure) const;
    struct Order {
        Money price;
        qint64 volEntered = 0;
        qint64 volRemaining = 0;
    };
    std::vector<Order> m_buyPrices, m_sellPrices;
    QString m_failure;
};
