#pragma once
// The settings the web clients read, from the application object when there is one and
// from the built-in defaults otherwise (tools and tests that run without it).

#include "model/Application.h"

#include <QNetworkProxy>
#include <QString>

namespace tv::api {

QString EVEApiBaseURL();
cWebTimeOuts EVEApiTimeOuts();
bool UseAltMD5();
// The explicitly configured proxy (ProxyUse), with credentials when ProxyAuthUse is on;
// nullopt when no proxy is configured.
std::optional<QNetworkProxy> ConfiguredProxy();

} // namespace tv::api
