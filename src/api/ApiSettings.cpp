/*
 * Reads the web clients' settings from tv::core::Settings() afresh on each call, so a changed
 * setting applies to the next request without any caching here. The two price-service base
 * addresses lose their trailing slashes. The region limit becomes -1 when limiting is switched
 * off. The proxy is built only when it is enabled and names a server.
 */
#include "api/ApiSettings.h"

#include <QUrl>

namespace tv::api {

QString EVEApiBaseURL()
{
    return tv::core::Settings().EVEApiBaseURL;
}

cWebTimeOuts EVEApiTimeOuts()
{
    return tv::core::Settings().TimeOutsEVEApi;
}

namespace {

QString withoutTrailingSlash(QString url)
{
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

} // namespace

QString ECBaseURL()
{
    return withoutTrailingSlash(tv::core::Settings().ECBaseURL);
}

QString EMBaseURL()
{
    return withoutTrailingSlash(tv::core::Settings().EMBaseURL);
}

QString FactionPriceURL()
{
    return tv::core::Settings().FactionPriceURL;
}

cWebTimeOuts EVECentralTimeOuts()
{
    return tv::core::Settings().TimeOutsEVECentral;
}

cWebTimeOuts EVEMarketdataTimeOuts()
{
    return tv::core::Settings().TimeOutsEVEMarketdata;
}

int ItemValueRegionLimit()
{
    const auto& s = tv::core::Settings();
    if (!s.ItemValueDoLimitRegion)
        return -1;
    return s.ItemValueLimitRegion;
}

bool UseAltMD5()
{
    return tv::core::Settings().UseAltMD5;
}

std::optional<QNetworkProxy> ConfiguredProxy()
{
    const cProxySettings& settings = tv::core::Settings().Proxy();
    if (!settings.ProxyUse || settings.ProxyServer.trimmed().isEmpty())
        return std::nullopt;
    QString server = settings.ProxyServer.trimmed();
    // "host:port", optionally with a scheme in front.
    if (!server.contains(QLatin1String("://")))
        server.prepend(QLatin1String("http://"));
    const QUrl url(server);
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, url.host(), quint16(url.port(80)));
    if (settings.ProxyAuthUse) {
        proxy.setUser(settings.ProxyUser);
        proxy.setPassword(settings.ProxyPW);
    }
    return proxy;
}

} // namespace tv::api
