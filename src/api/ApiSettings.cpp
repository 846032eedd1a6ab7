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
