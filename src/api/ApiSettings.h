#pragma once
// The settings the web clients read, from the application object when there is one and
// from the built-in defaults otherwise (tools and tests that run without it).

#include "app/Application.h"

#include <QNetworkProxy>
#include <QString>

namespace tv::api {

QString EVEApiBaseURL();
cWebTimeOuts EVEApiTimeOuts();
bool UseAltMD5();
// The price services: base addresses (no trailing slash), the faction page's full address,
// their time-outs, and the region EVE Central prices are limited to (-1: none).
QString ECBaseURL();
QString EMBaseURL();
QString FactionPriceURL();
cWebTimeOuts EVECentralTimeOuts();
cWebTimeOuts EVEMarketdataTimeOuts();
int ItemValueRegionLimit();
// The explicitly configured proxy (ProxyUse), with credentials when ProxyAuthUse is on;
// nullopt when no proxy is configured.
std::optional<QNetworkProxy> ConfiguredProxy();

} // namespace tv::api
