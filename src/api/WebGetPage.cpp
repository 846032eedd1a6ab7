/*
 * Downloads one page by GET through a local QNetworkAccessManager, waiting in a nested event loop
 * so the interface keeps running. The QByteArray overload does the work and the QString overload
 * only decodes its bytes as UTF-8. It checks the URL, takes the first system proxy offered for the
 * target, bypasses the HTTP cache both ways, then reads the reply in BlockSize blocks while
 * readyRead fires and the remainder once finished. Progress reports go through DataReceived; the
 * result ranks an HTTP error status above the network error.
 */
#include "api/WebGetPage.h"

#include "core/AppLog.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

int cWebGetPage::OpenURL(const QString& url, QString& page)
{
    QByteArray bytes;
    const int result = OpenURL(url, bytes);
    page = QString::fromUtf8(bytes);
    return result;
}

int cWebGetPage::OpenURL(const QString& url, QByteArray& page)
{
    Trace("cWebGetPage:OpenURL->", url);
    page.clear();
    const QUrl target(url);
    // A URL without a scheme never reaches the network: "example/page" parses, but its scheme is
    // empty, so ProtocolUnknownError comes back.
    if (!target.isValid() || target.scheme().isEmpty())
        return int(QNetworkReply::ProtocolUnknownError);

    QNetworkAccessManager nam;
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(target));
    if (!proxies.isEmpty())
        nam.setProxy(proxies.first());
    QNetworkRequest req(target);
    if (!UserAgent.isEmpty())
        req.setHeader(QNetworkRequest::UserAgentHeader, UserAgent);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setTransferTimeout(StallTimeOut);

    if (DataReceived)
        DataReceived(0, 0);
    QNetworkReply* reply = nam.get(req);
    QEventLoop loop;
    int blocks = 0;
    QByteArray body;
    // Reading at most BlockSize per pass keeps the progress count in whole blocks; the ten-block
    // report passes ten times the size of the block just read.
    auto drain = [&](bool all) {
        // Whole blocks while the answer arrives, the rest at the end.
        while (reply->bytesAvailable() >= BlockSize || (all && reply->bytesAvailable() > 0)) {
            const QByteArray block = reply->read(BlockSize);
            if (block.isEmpty())
                break;
            body += block;
            if (++blocks % 10 == 0 && DataReceived)
                DataReceived(qint64(block.size()) * 10, 1);
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] { drain(false); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The reply may already be finished when get returns; exec would then wait for a finished
    // signal that has already been sent.
    if (!reply->isFinished())
        loop.exec();
    drain(true);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    reply->deleteLater();
    // Qt also sets a network error for an HTTP error, so the status is tested first: a 404 returns
    // 404 with the server's page rather than Qt's error code.
    if (status.isValid() && status.toInt() >= 400) {
        page = body;
        return status.toInt();
    }
    if (error != QNetworkReply::NoError)
        return int(error);
    if (!status.isValid())
        return -1;
    if (DataReceived)
        DataReceived(0, 2);
    page = body;
    return 0;
}
