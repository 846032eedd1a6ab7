#pragma once
// The settings the web clients read (the program's settings, or the built-in defaults
// in tools and tests that run without an application object).

#include "core/Settings.h"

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
