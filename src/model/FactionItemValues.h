#pragma once
// The faction price client: a page of average, highest, median and lowest prices of faction
// items, fetched with a plain GET from a full address (the FactionPriceURL setting). Not
// cached: it is asked for only on demand.

#include "model/Application.h"
#include "db/Money.h"

#include <QString>

class cFactionItemValues final
{
public:
    // Time-outs: the EVE API set.
    cFactionItemValues();

    cWebTimeOuts TimeOuts;
    Money Average, High, Median, Low;
    QString Failure() const { return m_failure; }

    // GETs url; true and the page in xml when the server answered with a usable page. A
    // failure is shown in the status bar and logged (event 201).
    bool GetXML(const QString& url, QString& xml);
    // The figures of typeID (-1: the first row): 1 when found with its values, 0 when not
    // (every figure 0) or when the text is not XML.
    int ParseXML(const QString& xml, int typeID);

private:
    QString m_failure;
};
