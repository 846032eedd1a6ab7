/*
 * Sends one GET or form POST to a price service and waits for it in a local event loop, returning
 * the status, the reason text and the body. FetchPricePage then accepts the body only when it is
 * not blank, is well-formed XML and passes the optional check. The request bypasses Qt's cache,
 * does not use HTTP/2, and is aborted once more than MaxPricePageBytes wait unread. Every failure
 * FetchPricePage sees is written to the log with its URL and parameters and shown as status text.
 */
#include "api/PriceRequest.h"

#include "api/ApiSettings.h"
#include "api/XMLUtil.h"
#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "core/Version.h"

#include <pugixml.hpp>

#include <QAuthenticator>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace tv::api {

cPriceReply PriceServiceRequest(bool post, const QString& url, const QString& params, const cWebTimeOuts& to)
{
    cPriceReply out;
    QNetworkAccessManager nam;
    if (const auto proxy = ConfiguredProxy()) {
        nam.setProxy(*proxy);
        QObject::connect(&nam, &QNetworkAccessManager::proxyAuthenticationRequired, &nam,
                         [p = *proxy, asked = false](const QNetworkProxy&, QAuthenticator* auth) mutable {
                             if (asked || p.user().isEmpty())
                                 return;
                             asked = true;
                             auth->setUser(p.user());
                             auth->setPassword(p.password());
                         });
    }
    // For a GET the parameters go into the query string, so url ".../q" with params "a=1" becomes
    // ".../q?a=1"; for a POST they stay for the body.
    const QString target = post || params.isEmpty() ? url : url + u'?' + params;
    QNetworkRequest req{QUrl(target)};
    req.setRawHeader("USER-AGENT", tv::core::UserAgent().toUtf8());
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // The request gives up when nothing moves for the sum of its time-outs (0: never).
    const int stall = std::max(to.XMLResolveTO, 0) + std::max(to.XMLConnectTO, 0) + std::max(to.XMLSendTO, 0)
                      + std::max(to.XMLReceiveTO, 0);
    req.setTransferTimeout(stall);
    const QByteArray body = params.toUtf8();
    QNetworkReply* reply = nullptr;
    if (post) {
        req.setRawHeader("CONTENT-TYPE", "application/x-www-form-urlencoded");
        // The length is that of the UTF-8 body that is actually sent.
        req.setRawHeader("CONTENT-LENGTH", QByteArray::number(body.size()));
        reply = nam.post(req, body);
    } else {
        reply = nam.get(req);
    }
    bool tooLarge = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        // Only the unread bytes are measured at each readyRead. Nothing reads the reply before it
        // finishes, so they grow with the whole page.
        if (reply->bytesAvailable() > MaxPricePageBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // tooLarge is tested first because the abort also leaves no status, and its cancelled error
    // would otherwise be reported as a time-out.
    if (tooLarge) {
        out.statusText = QStringLiteral("The page is larger than %1 MB; it was refused").arg(MaxPricePageBytes / (1024 * 1024));
    } else if (!status.isValid()) {
        // A transfer time-out ends the reply as cancelled, so that code is reported as a time-out;
        // other errors keep Qt's text.
        out.statusText = reply->error() == QNetworkReply::OperationCanceledError ? QStringLiteral("The request timed out")
                                                                                  : reply->errorString();
    } else {
        out.status = status.toInt();
        out.statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        // Other statuses keep their body even when Qt flags an error, a 404 page for example; only
        // a 200 cut short becomes a failure.
        if (reply->error() != QNetworkReply::NoError && out.status == 200) {
            // Cut off in the middle: the page is not whole.
            out.status = 0;
            out.statusText = reply->errorString();
        } else {
            out.body = QString::fromUtf8(reply->readAll());
        }
    }
    reply->deleteLater();
    return out;
}

bool FetchPricePage(bool post, const QString& url, const QString& params, const cWebTimeOuts& timeOuts,
                    const QString& service, const QString& emptyPageText,
                    const std::function<QString(const pugi::xml_document&)>& check, QString& xml, QString& failure)
{
    xml.clear();
    failure.clear();
    const QString where = QStringLiteral("\nURL: ") + url + (params.isEmpty() ? QString() : QStringLiteral("\nParams: ") + params);
    const cPriceReply reply = PriceServiceRequest(post, url, params, timeOuts);
    // Status 0 means there was no usable answer, giving for example "HTTP Error: 0, The request
    // timed out".
    if (reply.status != 200) {
        failure = QStringLiteral("HTTP Error: %1, %2").arg(reply.status).arg(reply.statusText);
    } else {
        QString fault;
        pugi::xml_document doc;
        // A body of only whitespace is reported with the caller's emptyPageText rather than as
        // broken XML.
        if (reply.body.trimmed().isEmpty())
            fault = emptyPageText;
        else if (!LoadXMLDocument(reply.body, doc))
            fault = QStringLiteral("the page is not well-formed XML");
        else if (check)
            fault = check(doc);
        if (fault.isEmpty()) {
            xml = reply.body;
            return true;
        }
        // Not handed on: the cache keeps no page that cannot be read.
        failure = service + QStringLiteral(" API Error: ") + fault;
    }
    // The URL and parameters go only to the log; the status line shows just the failure.
    WriteLog(cAppLog::XMLError, failure + where);
    ShowStatusText(failure);
    return false;
}

} // namespace tv::api
