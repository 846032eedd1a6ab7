#pragma once
// One request to a market price service (EVE Central, EVE Marketdata, the faction price
// page): a POST with a form-encoded body or a plain GET, with the client's time-outs, the
// configured proxy and the program's user agent, waited for in a local event loop so the
// user interface keeps running. It only fetches: what the answer means is the client's
// business.

#include "core/Settings.h"

#include <QString>
#include <functional>

namespace pugi { class xml_document; }

struct cPriceReply {
    int status = 0;       // HTTP status; 0 when no answer came
    QString statusText;   // the reason phrase, or why no answer came
    QString body;         // the page as text (UTF-8)
};

namespace tv::api {

// Pages beyond this are refused: no price page comes near it.
inline constexpr qint64 MaxPricePageBytes = 64 * 1024 * 1024;

// post: POST params as the body to url; otherwise GET url, followed by "?" and params when
// there are any.
cPriceReply PriceServiceRequest(bool post, const QString& url, const QString& params, const cWebTimeOuts& timeOuts);

// The page of a price service, fetched and checked in one place for every client: an HTTP
// failure ("HTTP Error: status, reason"), an empty page, text that is not well-formed XML, or
// what check finds wrong with the parsed page ("<service> API Error: <fault>") is logged,
// shown as the status text and returned in failure; nothing is handed on then.
// emptyPageText: how the client words an empty answer.
bool FetchPricePage(bool post, const QString& url, const QString& params, const cWebTimeOuts& timeOuts,
                    const QString& service, const QString& emptyPageText,
                    const std::function<QString(const pugi::xml_document&)>& check, QString& xml, QString& failure);

} // namespace tv::api
