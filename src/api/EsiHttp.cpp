/*
 * Carries out one blocking HTTP exchange and one timed wait, each by running a local QEventLoop
 * until a reply or a timer ends it. Each request gets a new network manager with the configured
 * proxy, the program's user agent and a transfer time-out taken from the EVE API settings.
 */
#include "api/EsiHttp.h"

#include "api/ApiSettings.h"
#include "core/Version.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>

namespace tv::api {

QByteArray cHttpAnswer::header(const char* name) const
{
    // Header names are matched without regard to case, so "etag" finds "ETag". The first matching
    // pair wins, and a missing header gives an empty array.
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

cHttpAnswer HttpExchange(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& form,
                         bool post)
{
    QNetworkAccessManager nam;
    if (const auto proxy = ConfiguredProxy())
        nam.setProxy(*proxy);
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::UserAgentHeader, tv::core::UserAgent());
    // Redirects are the caller's business (the authorise page is opened by the browser).
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const cWebTimeOuts to = EVEApiTimeOuts();
    // Negative settings count as zero. With connect 5000 and receive 10000, the transfer gives up
    // after 15000 ms without progress; with both zero, no time-out is set at all.
    const int limit = std::max(to.XMLConnectTO, 0) + std::max(to.XMLReceiveTO, 0);
    if (limit > 0)
        req.setTransferTimeout(limit);
    for (const auto& [n, v] : headers)
        req.setRawHeader(n, v);
    // A form unless the caller names the body's type (ESI's JSON posts).
    if (post && !req.hasRawHeader("Content-Type"))
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = post ? nam.post(req, form) : nam.get(req);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The reply may already be finished here, and then finished would never fire again, so the
    // loop runs only when it is not.
    if (!reply->isFinished())
        loop.exec();
    cHttpAnswer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Error codes below ContentAccessDenied are the connection-level ones. HTTP errors such as 404
    // or 500 keep their status, body and headers, so the caller can read them.
    if (reply->error() != QNetworkReply::NoError && (a.status == 0 || reply->error() < QNetworkReply::ContentAccessDenied)) {
        // No status, or the connection broke in the middle of the answer: nothing usable.
        a.status = 0;
        a.networkError = reply->errorString();
    } else {
        a.body = reply->readAll();
        a.headers = reply->rawHeaderPairs();
    }
    reply->deleteLater();
    return a;
}

void WaitWithEvents(int ms)
{
    // A zero or negative pause returns at once, without running the event loop.
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace tv::api
