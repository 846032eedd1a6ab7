#pragma once
// One HTTP exchange with the single sign-on or ESI, waited for in a local event loop so the
// user interface keeps running: the status, the headers the callers read and the body. The
// configured proxy is used; the time-outs are those of the EVE API.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace tv::api {

struct cHttpAnswer {
    int status = 0;      // 0: no answer (connection failed, timed out or dropped)
    QString networkError; // why there was no (complete) answer
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray header(const char* name) const;
};

// GET (empty form) or POST of a form (of another body when the headers give its Content-Type);
// headers as name/value pairs.
cHttpAnswer HttpExchange(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers,
                         const QByteArray& form = QByteArray(), bool post = false);

// Waits ms milliseconds with the event loop running.
void WaitWithEvents(int ms);

} // namespace tv::api
