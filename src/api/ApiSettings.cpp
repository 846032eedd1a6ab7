#include "api/ApiSettings.h"

#include <QUrl>

namespace tv::api {

QString EVEApiBaseURL()
{
    if (gobjApp)
        return gobjApp->EVEApiBaseURL;
    return QStringLiteral("https://api.eveonline.com");
}

cWebTimeOuts EVEApiTimeOuts()
{
    return gobjApp ? gobjApp->TimeOutsEVEApi : cWebTimeOuts{};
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
    return withoutTrailingSlash(gobjApp ? gobjApp->ECBaseURL : QStringLiteral("https://api.eve-central.com"));
}

QString EMBaseURL()
{
    return withoutTrailingSlash(gobjApp ? gobjApp->EMBaseURL : QStringLiteral("https://api.eve-marketdata.com"));
}

QString FactionPriceURL()
{
    return gobjApp ? gobjApp->FactionPriceURL : QStringLiteral("https://api.eve-marketdata.com/api/factionprices.xml.aspx");
}

cWebTimeOuts EVECentralTimeOuts()
{
    return gobjApp ? gobjApp->TimeOutsEVECentral : cWebTimeOuts{0, 60, 300, 1200};
}

cWebTimeOuts EVEMarketdataTimeOuts()
{
    return gobjApp ? gobjApp->TimeOutsEVEMarketdata : cWebTimeOuts{0, 60, 300, 1200};
}

int ItemValueRegionLimit()
{
    if (!gobjApp || !gobjApp->ItemValueDoLimitRegion)
        return -1;
    return gobjApp->ItemValueLimitRegion;
}

bool UseAltMD5()
{
    return gobjApp && gobjApp->UseAltMD5;
}

std::optional<QNetworkProxy> ConfiguredProxy()
{
    if (!gobjApp || !gobjApp->ProxyUse || gobjApp->ProxyServer.trimmed().isEmpty())
        return std::nullopt;
    QString server = gobjApp->ProxyServer.trimmed();
    // "host:port", optionally with a scheme in front.
    if (!server.contains(QLatin1String("://")))
        server.prepend(QLatin1String("http://"));
    const QUrl url(server);
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, url.host(), quint16(url.port(80)));
    if (gobjApp->ProxyAuthUse) {
        proxy.setUser(gobjApp->ProxyUser);
        proxy.setPassword(gobjApp->ProxyPW);
    }
    return proxy;
}

} // namespace tv::api
