#pragma once
// GET of one ESI page for a signed-in character: the bearer token from the session (refreshed
// once when ESI calls it expired), If-None-Match with the ETag of the stored copy, the
// error-limit headers respected (a pause before the limit is reached), 420/429/5xx and broken
// answers retried with growing pauses, and a 403 reported as a missing permission. A page
// is handed on only when it is complete JSON.

#include "api/EsiSession.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

namespace tv::api {

struct cEsiPage {
    int status = 0;
    QByteArray body;     // the JSON text (empty for 304)
    QByteArray etag;
    QDateTime expires;   // UTC; invalid without an Expires header
    int pages = 1;       // X-Pages
    bool notModified = false;
};

class cEsiClient final
{
public:
    cEsiClient(QString esiBaseURL, cEsiSession& session);

    int MaxTries = 4;
    int BackOffMs = 1000;        // first pause after a failed try; doubled each time
    int ErrorLimitFloor = 10;    // pause until the reset when no more errors than this remain
    int MaxPauseMs = 65000;      // no single pause is longer
    // How pauses are waited (the event loop runs); tests replace it.
    std::function<void(int ms)> Pause = [](int ms) { WaitPause(ms); };

    // path below the base address ("/latest/characters/1/wallet/journal/?page=2").
    bool Get(const QString& path, const QByteArray& etag, cEsiPage& page);
    // POST of a JSON body (the name look-up), with the same retries.
    bool PostJson(const QString& path, const QByteArray& json, cEsiPage& page);
    QString Failure() const { return m_failure; }
    // The base address the paths are asked below (no trailing slash).
    QString BaseURL() const { return m_base; }
    // The last failure was a 403: the sign-in lacks the permission or the character.
    bool Forbidden() const { return m_forbidden; }
    int Tries() const { return m_tries; }

    static void WaitPause(int ms);
    // The time of an HTTP date header (UTC); invalid when it cannot be read.
    static QDateTime HttpDate(const QByteArray& text);

private:
    bool exchange(const QString& path, const QByteArray& etag, const QByteArray* json, cEsiPage& page);
    QString m_base;
    cEsiSession& m_session;
    QString m_failure;
    bool m_forbidden = false;
    int m_tries = 0;
    qint64 m_pauseBeforeNextMs = 0;
};

} // namespace tv::api
