/*
 * Sends ESI requests for one signed-in character and keeps retrying within the limits ESI imposes.
 * Get and PostJson both go through exchange, which takes an access token from the shared
 * cEsiSession on each try, renews it once on a 401 or an expired 403, and fills a cEsiPage.
 * m_pauseBeforeNextMs carries a wait from one try to the next and, being a member, into the next
 * call; m_failure, m_forbidden and m_tries describe only the last call.
 */
#include "api/EsiClient.h"

#include "api/EsiHttp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTimeZone>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>

namespace tv::api {

void cEsiClient::WaitPause(int ms) { WaitWithEvents(ms); }

QDateTime cEsiClient::HttpDate(const QByteArray& text)
{
    // "Sun, 13 Dec 2026 09:00:00 GMT": always GMT, English names, whatever the user's locale.
    QString t = QString::fromLatin1(text).trimmed();
    const qsizetype comma = t.indexOf(u',');
    if (comma >= 0)
        t = t.mid(comma + 1).trimmed();
    if (t.endsWith(QLatin1String(" GMT")))
        t.chop(4);
    // Date and time apart, then together as UTC: read as a local time first, an hour that the
    // clock skips would not exist.
    const qsizetype space = t.lastIndexOf(u' ');
    if (space < 0)
        return {};
    // QLocale::c() reads English month names whatever the user's locale; the text left after
    // stripping is day, month, year, a space and the time, split at its last space.
    const QDate day = QLocale::c().toDate(t.left(space), QStringLiteral("dd MMM yyyy"));
    const QTime time = QLocale::c().toTime(t.mid(space + 1), QStringLiteral("HH:mm:ss"));
    if (!day.isValid() || !time.isValid())
        return {};
    return QDateTime(day, time, QTimeZone::utc());
}

cEsiClient::cEsiClient(QString esiBaseURL, cEsiSession& session) : m_base(std::move(esiBaseURL)), m_session(session)
{
    while (m_base.endsWith(u'/'))
        m_base.chop(1);
}

bool cEsiClient::Get(const QString& path, const QByteArray& etag, cEsiPage& page)
{
    return exchange(path, etag, nullptr, page);
}

bool cEsiClient::PostJson(const QString& path, const QByteArray& json, cEsiPage& page)
{
    return exchange(path, QByteArray(), &json, page);
}

bool cEsiClient::exchange(const QString& path, const QByteArray& etag, const QByteArray* json, cEsiPage& page)
{
    // m_pauseBeforeNextMs is not cleared, so a wait owed by the previous call still happens before
    // this call's first request.
    m_failure.clear();
    m_forbidden = false;
    m_tries = 0;
    page = cEsiPage();
    const QString url = m_base + path;
    bool refreshed = false;
    QString lastProblem;
    for (int attempt = 0; attempt < MaxTries; ++attempt) {
        if (m_pauseBeforeNextMs > 0) {
            // A pause never exceeds MaxPauseMs, however long a reset or Retry-After asks for.
            Pause(int(std::min<qint64>(m_pauseBeforeNextMs, MaxPauseMs)));
            m_pauseBeforeNextMs = 0;
        }
        QString error;
        // The token is asked for on every try, so after DropAccessToken the next try gets a
        // renewed one; an empty token ends the call with the session's reason.
        const QByteArray token = m_session.AccessToken(error);
        if (token.isEmpty()) {
            m_failure = error;
            return false;
        }
        ++m_tries;
        QList<QPair<QByteArray, QByteArray>> headers{{"Authorization", "Bearer " + token}, {"Accept", "application/json"}};
        if (!etag.isEmpty())
            headers.append({"If-None-Match", etag});
        if (json)
            headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
        const cHttpAnswer a = json ? HttpExchange(QUrl(url), headers, *json, true) : HttpExchange(QUrl(url), headers);

        // Keep well away from the error limit: once it runs low, wait for its window to end.
        bool remainOk = false;
        const int remain = a.header("X-ESI-Error-Limit-Remain").toInt(&remainOk);
        const int reset = a.header("X-ESI-Error-Limit-Reset").toInt();
        // Once the remaining errors reach ErrorLimitFloor the next try waits the reset seconds, at
        // least one: a reset of 0 or an unreadable one still waits 1000 ms.
        if (remainOk && remain <= ErrorLimitFloor)
            m_pauseBeforeNextMs = qint64(std::max(reset, 1)) * 1000;

        const QString esiError = QJsonDocument::fromJson(a.body).object().value(QStringLiteral("error")).toString();
        // The back-off doubles with each attempt up to a shift of 10: attempt 0 waits BackOffMs,
        // attempt 3 eight times that.
        const int backOff = BackOffMs << std::min(attempt, 10);
        if (a.status == 200 || a.status == 304) {
            page.status = a.status;
            page.etag = a.header("ETag");
            page.expires = HttpDate(a.header("Expires"));
            // A missing or zero X-Pages is raised to 1.
            page.pages = std::max(1, a.header("X-Pages").toInt());
            if (a.status == 304) {
                page.notModified = true;
                return true;
            }
            QJsonParseError parse;
            const QJsonDocument doc = QJsonDocument::fromJson(a.body, &parse);
            bool whole = parse.error == QJsonParseError::NoError && (doc.isArray() || doc.isObject());
            if (!whole && !a.body.trimmed().isEmpty()) {
                // Some routes answer with a bare value (a character's wallet: "29500.01").
                QJsonParseError inner;
                // Brackets make a bare value a one-element array; the element must be neither
                // array nor object, so a cut-off object does not slip through.
                const QJsonDocument wrapped = QJsonDocument::fromJson("[" + a.body + "]", &inner);
                whole = inner.error == QJsonParseError::NoError && wrapped.array().size() == 1
                        && !wrapped.array().first().isArray() && !wrapped.array().first().isObject();
            }
            if (whole) {
                page.body = a.body;
                return true;
            }
            // A cut-off or garbled answer: nothing of it is used; ask again.
            lastProblem = QStringLiteral("the answer is not complete JSON (%1)").arg(parse.errorString());
            // The back-off only lengthens a pause already set from the error-limit headers, never
            // shortens it.
            m_pauseBeforeNextMs = std::max<qint64>(m_pauseBeforeNextMs, backOff);
            continue;
        }
        if ((a.status == 401 || (a.status == 403 && esiError.contains(QLatin1String("expired")))) && !refreshed) {
            refreshed = true;
            m_session.DropAccessToken();
            // Renewing the token does not use up one of the MaxTries, but m_tries still counts the
            // request.
            --attempt;
            continue;
        }
        // A 401 or 403 after the one renewal, or any 403 that does not mention expiry, is a
        // lasting refusal flagged in m_forbidden.
        if (a.status == 403 || a.status == 401) {
            m_forbidden = true;
            m_failure = QStringLiteral("ESI refused %1 (HTTP %2: %3). The sign-in of character %4 lacks the permission "
                                       "for it or belongs to another character; sign in again and allow it.")
                            .arg(url)
                            .arg(a.status)
                            .arg(esiError.isEmpty() ? QStringLiteral("forbidden") : esiError)
                            .arg(m_session.CharacterID());
            return false;
        }
        if (a.status == 420) {
            m_pauseBeforeNextMs = qint64(std::max(reset, 1)) * 1000;
            lastProblem = QStringLiteral("HTTP 420: the error limit was reached");
            continue;
        }
        if (a.status == 429) {
            const int after = a.header("Retry-After").toInt();
            // Retry-After in seconds wins; without a positive one the doubling back-off applies.
            m_pauseBeforeNextMs = after > 0 ? qint64(after) * 1000 : backOff;
            lastProblem = QStringLiteral("HTTP 429: too many requests");
            continue;
        }
        // Status 0 is no answer at all; it and server errors are retried.
        if (a.status == 0 || a.status >= 500) {
            m_pauseBeforeNextMs = std::max<qint64>(m_pauseBeforeNextMs, backOff);
            lastProblem = a.status == 0 ? QStringLiteral("no answer (%1)").arg(a.networkError)
                                        : QStringLiteral("HTTP %1%2").arg(a.status).arg(esiError.isEmpty() ? QString() : QStringLiteral(": ") + esiError);
            continue;
        }
        // Any other status, such as 404, is final and not retried.
        m_failure = QStringLiteral("ESI answered %1 with HTTP %2%3.")
                        .arg(url)
                        .arg(a.status)
                        .arg(esiError.isEmpty() ? QString() : QStringLiteral(": ") + esiError);
        return false;
    }
    // Reached only when every try ended in a retryable problem; the message names the last one.
    m_failure = QStringLiteral("ESI did not answer %1 after %2 tries: %3.").arg(url).arg(m_tries).arg(lastProblem);
    return false;
}

} // namespace tv::api
