#include "api/EVEAPICore.h"

#include "api/ApiSettings.h"
#include "api/PageCheck.h"
#include "api/QueryType.h"
#include "api/XMLCacheFile.h"
#include "api/XMLUtil.h"
#include "core/AppLog.h"
#include "core/Packing.h"
#include "core/Settings.h"
#include "core/Version.h"
#include "core/UserInterface.h"
#include "api/EVEAPIUtil.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QHash>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr const char* GetXMLTag = "cEVEAPICore:GetXML->";

// One POST in flight with the request-level time-outs: name resolution until the socket
// starts connecting, connecting and sending until the request is out, then the answer,
// where every arrival of data restarts the receive time-out. A zero time-out is unlimited.
class PendingPost final
{
public:
    enum class Phase { Resolve, Connect, Receive, Done };

    PendingPost(QNetworkAccessManager& nam, const QNetworkRequest& req, const QByteArray& body, const cWebTimeOuts& to,
                qint64 maxBytes)
        : m_to(to), m_emptyBody(body.isEmpty()), m_maxBytes(maxBytes)
    {
        m_watchdog.setSingleShot(true);
        QObject::connect(&m_watchdog, &QTimer::timeout, [this] { onTimeOut(); });
        m_reply = nam.post(req, body);
        QNetworkReply* r = m_reply;
        QObject::connect(r, &QNetworkReply::socketStartedConnecting, r, [this] { enter(Phase::Connect); });
        QObject::connect(r, &QNetworkReply::requestSent, r, [this] { markSent(); });
        QObject::connect(r, &QNetworkReply::uploadProgress, r, [this](qint64 sent, qint64 total) {
            if (total >= 0 && sent >= total)
                markSent();
        });
        QObject::connect(r, &QNetworkReply::metaDataChanged, r, [this] {
            markSent();
            progress();
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > m_maxBytes)
                refuseTooLarge();
        });
        QObject::connect(r, &QNetworkReply::readyRead, r, [this] {
            markSent();
            progress();
            if (m_reply->bytesAvailable() > m_maxBytes)
                refuseTooLarge();
        });
        QObject::connect(r, &QNetworkReply::finished, r, [this] {
            m_sent = true;
            m_finished = true;
            m_phase = Phase::Done;
            m_watchdog.stop();
            changed();
        });
        enter(Phase::Resolve);
    }

    ~PendingPost()
    {
        if (m_reply) {
            m_reply->disconnect();
            if (!m_finished)
                m_reply->abort();
            delete m_reply;
        }
    }

    QNetworkReply* reply() const { return m_reply; }
    bool sent() const { return m_sent; }
    bool finished() const { return m_finished; }
    // The phase whose time-out ended the request, empty when none did.
    const QString& timedOut() const { return m_timedOut; }
    // Whether the answer was cut off for growing beyond the page size limit.
    bool tooLarge() const { return m_tooLarge; }

    // Lets events run for up to ms, returning early when done() holds.
    template <typename Pred>
    void waitFor(int ms, Pred done)
    {
        if (done())
            return;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        m_onChange = [&] {
            if (done())
                loop.quit();
        };
        timer.start(std::max(ms, 0));
        loop.exec();
        m_onChange = nullptr;
    }

    void abort()
    {
        if (m_reply && !m_finished)
            m_reply->abort();
    }

    // Starts the time-out of the current phase anew: a request sent ahead of its turn was not
    // watched while the caller was busy elsewhere.
    void resume()
    {
        if (!m_finished)
            enter(m_phase);
    }

private:
    void enter(Phase p)
    {
        if (m_finished || int(p) < int(m_phase))
            return;
        m_phase = p;
        int limit = 0;
        switch (p) {
        case Phase::Resolve: limit = m_to.XMLResolveTO; break;
        case Phase::Connect: limit = m_to.XMLConnectTO > 0 ? m_to.XMLConnectTO + std::max(m_to.XMLSendTO, 0) : 0; break;
        case Phase::Receive: limit = m_to.XMLReceiveTO; break;
        case Phase::Done: break;
        }
        if (limit > 0)
            m_watchdog.start(limit);
        else
            m_watchdog.stop();
    }
    void markSent()
    {
        if (!m_sent) {
            m_sent = true;
            enter(Phase::Receive);
        }
        changed();
    }
    void progress()
    {
        if (m_phase == Phase::Receive && m_to.XMLReceiveTO > 0)
            m_watchdog.start(m_to.XMLReceiveTO);
    }
    void changed()
    {
        if (m_onChange)
            m_onChange();
    }
    void refuseTooLarge()
    {
        if (m_finished || m_tooLarge)
            return;
        m_tooLarge = true;
        m_watchdog.stop();
        m_reply->abort();
    }
    void onTimeOut()
    {
        if (m_finished)
            return;
        if (m_phase == Phase::Connect && m_emptyBody && !m_sent) {
            // A request without a body reports no send: from here on it waits for the answer.
            markSent();
            return;
        }
        m_timedOut = m_phase == Phase::Receive ? QStringLiteral("Receive timed out")
                     : m_phase == Phase::Connect ? QStringLiteral("Connect timed out")
                                                 : QStringLiteral("Name resolution timed out");
        m_reply->abort();
    }

    cWebTimeOuts m_to;
    bool m_emptyBody = false;
    qint64 m_maxBytes = 0;
    bool m_tooLarge = false;
    QTimer m_watchdog;
    QPointer<QNetworkReply> m_reply;
    Phase m_phase = Phase::Resolve;
    bool m_sent = false;
    bool m_finished = false;
    QString m_timedOut;
    std::function<void()> m_onChange;
};

// What a server said when it asked to stop sending requests, per host and port.
struct StopAsking {
    QDateTime untilUtc;
    int code = 0;
    QString text;
};

QHash<QString, StopAsking>& stopAskingServers()
{
    static QHash<QString, StopAsking> servers;
    return servers;
}

// One POST, with the manager that carries it when it is not the shared one.
struct StartedPost {
    std::unique_ptr<QNetworkAccessManager> ownNam;
    std::unique_ptr<PendingPost> post;
};

// The manager of the application's thread, kept between requests so a walk over many pages
// reuses its connection instead of opening one (and a network thread) per page; made anew
// when the proxy settings change. Requests on other threads get a manager of their own.
struct SharedManager {
    QPointer<QNetworkAccessManager> nam;
    std::optional<QNetworkProxy> proxy;
    bool proxyAsked = false; // the proxy's credentials were offered for the current request
};

SharedManager& sharedManager()
{
    static SharedManager shared;
    return shared;
}

void useProxy(QNetworkAccessManager& nam, const std::optional<QNetworkProxy>& proxy, bool& asked)
{
    if (!proxy)
        return;
    nam.setProxy(*proxy);
    // Some proxies ask although the credentials were offered; answer once per request.
    QObject::connect(&nam, &QNetworkAccessManager::proxyAuthenticationRequired, &nam,
                     [p = *proxy, &asked](const QNetworkProxy&, QAuthenticator* auth) {
                         if (asked || p.user().isEmpty())
                             return;
                         asked = true;
                         auth->setUser(p.user());
                         auth->setPassword(p.password());
                     });
}

// Requests sent ahead of their turn: the next page of a walk, the first pages of the steps
// that follow it. Only the application's thread sends them.
struct Prefetched {
    QString url;
    QString params;
    StartedPost started;
};

// A few at most (each holds its answer in memory, and every one takes a connection of the
// six a manager opens to a server); the oldest gives way to a new one.
constexpr std::size_t MaxRequestsAhead = 5;

std::vector<Prefetched>& prefetched()
{
    static std::vector<Prefetched> held;
    return held;
}

// Requests to send once the next answer has come (url, parameters).
std::vector<std::pair<QString, QString>>& waitingForAnswer()
{
    static std::vector<std::pair<QString, QString>> waiting;
    return waiting;
}

bool onApplicationThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

int& keptConnectionScopes()
{
    static int scopes = 0;
    return scopes;
}

// Requests being sent or waited for; a request's wait lets events run, and with them another
// request (the main window's refresh), so one may start while another is on its way.
int& requestsInFlight()
{
    static int requests = 0;
    return requests;
}

// Whether the shared manager carries a request now (closing its connections or replacing it
// would end that request).
bool sharedManagerBusy()
{
    return requestsInFlight() > 0 || !prefetched().empty();
}

// Closes the shared manager's connections unless a scope keeps them or a request is on its way.
void closeIdleConnections()
{
    SharedManager& shared = sharedManager();
    if (keptConnectionScopes() == 0 && shared.nam && !sharedManagerBusy())
        shared.nam->clearConnectionCache();
}

// One request on its way, from before it is sent until it is gone; the connections are
// closed after it unless something keeps them.
struct RequestInFlight {
    RequestInFlight() { ++requestsInFlight(); }
    ~RequestInFlight()
    {
        --requestsInFlight();
        closeIdleConnections();
    }
    RequestInFlight(const RequestInFlight&) = delete;
    RequestInFlight& operator=(const RequestInFlight&) = delete;
};

QNetworkAccessManager& managerFor(StartedPost& started)
{
    const std::optional<QNetworkProxy> proxy = tv::api::ConfiguredProxy();
    SharedManager& shared = sharedManager();
    // Another thread, or proxy settings changed while a request is on its way: a manager of
    // its own for this request.
    if (!onApplicationThread() || (shared.nam && shared.proxy != proxy && sharedManagerBusy())) {
        started.ownNam = std::make_unique<QNetworkAccessManager>();
        static thread_local bool asked = false;
        asked = false;
        useProxy(*started.ownNam, proxy, asked);
        return *started.ownNam;
    }
    if (!shared.nam || shared.proxy != proxy) {
        delete shared.nam.data();
        // Owned by the application, so it ends before the application does.
        shared.nam = new QNetworkAccessManager(QCoreApplication::instance());
        shared.proxy = proxy;
        useProxy(*shared.nam, proxy, shared.proxyAsked);
    }
    shared.proxyAsked = false;
    return *shared.nam;
}

StartedPost startPost(const QString& url, const QString& params)
{
    StartedPost started;
    QNetworkAccessManager& nam = managerFor(started);

    const QByteArray body = params.toUtf8();
    const QByteArray agent = tv::core::UserAgent().toUtf8();
    QNetworkRequest req{QUrl(url)};
    req.setRawHeader("USER-AGENT", agent);
    req.setRawHeader("CONTENT-TYPE", "application/x-www-form-urlencoded");
    // Bytes sent (the same as characters for the plain ASCII parameters).
    req.setRawHeader("CONTENT-LENGTH", QByteArray::number(body.size()));
    req.setRawHeader("X-Developer-Contact", cEVEAPICore::DeveloperContact);
    req.setRawHeader("X-Application-Info", agent);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // HTTP/1.1 keeps the header names as written.
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Unpacked by GetXML, which keeps the packed form for the page cache.
    req.setRawHeader("Accept-Encoding", "gzip");

    started.post = std::make_unique<PendingPost>(nam, req, body, tv::api::EVEApiTimeOuts(), cEVEAPICore::MaxPageBytes);
    return started;
}

QString serverOf(const QString& url)
{
    return QUrl(url).authority().toLower();
}

// How long the server wants to be left alone: its page's cache time (measured from its own
// clock), at least a minute and at most a day; an hour when the page does not say.
qint64 stopAskingSeconds(const pugi::xml_document& doc)
{
    const QDateTime current = ParseEVETime(XMLNodeText(doc.select_node("//eveapi/currentTime").node()), Qt::UTC);
    const QDateTime until = ParseEVETime(XMLNodeText(doc.select_node("//eveapi/cachedUntil").node()), Qt::UTC);
    if (!current.isValid() || !until.isValid())
        return 3600;
    return std::clamp<qint64>(current.secsTo(until), 60, 86400);
}

// The content coding of an answer.
QByteArray answerCoding(const QNetworkReply& reply)
{
    return reply.rawHeader("Content-Encoding").trimmed().toLower();
}

// The bytes of an answer unpacked as its coding says (at most maxBytes come out); nullopt for
// a coding this program cannot unpack. An empty or unpacked answer comes out as it is.
std::optional<tv::core::Unpacked> unpackAnswer(const QByteArray& received, const QByteArray& coding, qint64 maxBytes)
{
    if (received.isEmpty() || coding.isEmpty() || coding == "identity") {
        tv::core::Unpacked asItCame;
        asItCame.bytes = received;
        return asItCame;
    }
    if (coding == "gzip" || coding == "x-gzip" || coding == "deflate")
        return tv::core::Unpack(received, maxBytes);
    return std::nullopt;
}

// The API error a page reports: its code (0 for none) and text.
std::pair<int, QString> apiErrorOf(const pugi::xml_document& doc)
{
    const pugi::xml_node error = doc.select_node("//eveapi/error").node();
    const int code = QString::fromUtf8(error.attribute("code").value()).toInt();
    return {code, code > 0 ? XMLNodeText(error).trimmed() : QString()};
}

// Remembers the pause a server asked for with an error page.
void recordStopAsking(const QString& url, const pugi::xml_document& doc, int code, const QString& text)
{
    stopAskingServers().insert(serverOf(url), {QDateTime::currentDateTimeUtc().addSecs(stopAskingSeconds(doc)), code, text});
    WriteLog(cAppLog::XMLError, cEVEAPICore::StopAskingMessage(url));
}

// A request sent ahead is dropped without being taken over: when its answer has come and asks
// for a pause, the pause holds all the same (the next request would otherwise go out anyway).
void learnPauseOfDropped(const Prefetched& dropped)
{
    PendingPost* post = dropped.started.post.get();
    QNetworkReply* reply = post ? post->reply() : nullptr;
    // A pause already known is not learned again (nor logged twice).
    if (!reply || cEVEAPICore::StopAskingUntil(dropped.url).isValid())
        return;
    // What the network thread has received reaches the reply now.
    QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
    if (!post->finished() || post->tooLarge() || !post->timedOut().isEmpty() || reply->error() == QNetworkReply::OperationCanceledError
        || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return;
    // An error page is a few hundred bytes: a page of rows is not read for one.
    constexpr qint64 MaxErrorPageBytes = 64 * 1024;
    const QByteArray body = reply->readAll();
    if (body.size() > MaxErrorPageBytes)
        return;
    const std::optional<tv::core::Unpacked> page = unpackAnswer(body, answerCoding(*reply), MaxErrorPageBytes);
    if (!page || !page->ok())
        return;
    pugi::xml_document doc;
    if (!LoadXMLBytes(page->bytes, doc) || !XMLDepthWithin(doc, cEVEAPICore::MaxPageDepth))
        return;
    const auto [code, text] = apiErrorOf(doc);
    if (cEVEAPICore::IsStopAskingError(code))
        recordStopAsking(dropped.url, doc, code, text);
}

} // namespace

bool cEVEAPICore::IsStopAskingError(int code)
{
    return code >= 901 && code <= 904;
}

QDateTime cEVEAPICore::StopAskingUntil(const QString& url)
{
    auto& servers = stopAskingServers();
    const auto it = servers.constFind(serverOf(url));
    if (it == servers.constEnd())
        return QDateTime();
    if (it->untilUtc <= QDateTime::currentDateTimeUtc()) {
        servers.erase(it);
        return QDateTime();
    }
    return it->untilUtc;
}

QString cEVEAPICore::StopAskingMessage(const QString& url)
{
    if (!StopAskingUntil(url).isValid())
        return QString();
    const StopAsking& s = stopAskingServers()[serverOf(url)];
    return QStringLiteral("The EVE API asked to stop sending requests (API error %1: %2). The retrieval was stopped; "
                          "retry after %3 (local time).")
        .arg(s.code)
        .arg(s.text, s.untilUtc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void cEVEAPICore::ForgetStopAsking()
{
    stopAskingServers().clear();
}

QString EVEApiParamText(qint64 keyID, const QString& vCode, std::optional<qint64> characterID,
                        std::optional<int> accountKey, std::optional<int> rowCount, std::optional<qint64> fromID)
{
    QString s = QStringLiteral("keyID=") + QString::number(keyID) + QStringLiteral("&vCode=") + vCode;
    if (characterID)
        s += QStringLiteral("&characterID=") + QString::number(*characterID);
    if (accountKey)
        s += QStringLiteral("&accountKey=") + QString::number(*accountKey);
    if (rowCount)
        s += QStringLiteral("&rowCount=") + QString::number(*rowCount);
    if (fromID)
        s += QStringLiteral("&fromID=") + QString::number(*fromID);
    return s;
}

QString VCodeOfParams(const QString& params)
{
    for (const QString& part : params.split(u'&')) {
        if (part.startsWith(QLatin1String("vCode="), Qt::CaseInsensitive))
            return part.mid(6);
    }
    return QString();
}

void RegisterRequestSecrets(const QString& params, cAppLog* log)
{
    const QString vCode = VCodeOfParams(params);
    const QString proxyPW = tv::core::Settings().ProxyPW;
    for (cAppLog* target : {gobjLog, log}) {
        if (!target)
            continue;
        if (!vCode.isEmpty())
            target->AddSecret(vCode);
        if (!proxyPW.isEmpty())
            target->AddSecret(proxyPW);
    }
}

cEVEAPICore::cEVEAPICore() = default;

void cEVEAPICore::Prefetch(const QString& url, const QString& params)
{
    if (!onApplicationThread() || StopAskingUntil(url).isValid())
        return;
    std::vector<Prefetched>& held = prefetched();
    for (const Prefetched& p : held)
        if (p.url == url && p.params == params)
            return;
    if (held.size() >= MaxRequestsAhead) {
        learnPauseOfDropped(held.front());
        held.erase(held.begin());
        if (StopAskingUntil(url).isValid())
            return;
    }
    RegisterRequestSecrets(params, nullptr);
    Trace("cEVEAPICore:Prefetch->", url, params);
    const RequestInFlight inFlight; // until it is held below
    Prefetched ahead;
    ahead.url = url;
    ahead.params = params;
    ahead.started = startPost(url, params);
    // The manager hands a request to its network thread through the event queue: deliver that
    // now, so the request goes out while this thread is busy with the current page.
    QCoreApplication::sendPostedEvents(ahead.started.post->reply(), QEvent::MetaCall);
    // The body reaches the network thread through this thread's events as well: wait until
    // it is out (as long as a request may take to connect), then the answer arrives meanwhile.
    PendingPost& post = *ahead.started.post;
    post.waitFor(tv::api::EVEApiTimeOuts().XMLConnectTO, [&post] { return post.sent() || post.finished(); });
    prefetched().push_back(std::move(ahead));
}

void cEVEAPICore::PrefetchAfterAnswer(const QString& url, const QString& params)
{
    if (!onApplicationThread())
        return;
    auto& waiting = waitingForAnswer();
    const std::pair<QString, QString> request{url, params};
    if (std::find(waiting.begin(), waiting.end(), request) != waiting.end())
        return;
    if (waiting.size() >= MaxRequestsAhead)
        waiting.erase(waiting.begin());
    waiting.push_back(request);
}

void cEVEAPICore::DropPrefetch()
{
    waitingForAnswer().clear();
    if (prefetched().empty())
        return;
    {
        const std::vector<Prefetched> dropped = std::exchange(prefetched(), {});
        for (const Prefetched& p : dropped)
            learnPauseOfDropped(p);
    }
    closeIdleConnections();
}

void cEVEAPICore::DropPrefetch(const QString& url, const QString& params)
{
    auto& waiting = waitingForAnswer();
    waiting.erase(std::remove(waiting.begin(), waiting.end(), std::pair<QString, QString>(url, params)), waiting.end());
    std::vector<Prefetched>& held = prefetched();
    // A partition, not remove_if: the dropped requests themselves are read for a pause below.
    const auto gone = std::stable_partition(held.begin(), held.end(), [&](const Prefetched& p) { return p.url != url || p.params != params; });
    if (gone == held.end())
        return;
    {
        const std::vector<Prefetched> dropped(std::make_move_iterator(gone), std::make_move_iterator(held.end()));
        held.erase(gone, held.end());
        for (const Prefetched& p : dropped)
            learnPauseOfDropped(p);
    }
    closeIdleConnections();
}

cEVEAPICore::KeepConnections::KeepConnections()
{
    ++keptConnectionScopes();
}

cEVEAPICore::KeepConnections::~KeepConnections()
{
    // Requests sent ahead for steps that did not come (a failure, a pause) end with the
    // outermost scope.
    if (--keptConnectionScopes() == 0)
        DropPrefetch();
    closeIdleConnections();
}

void cEVEAPICore::fail(int number, const QString& description, const QString& response, bool apiError)
{
    QString text = apiError ? QStringLiteral("Error: %1, EVE API Error: %2, %3").arg(number).arg(ErrorCode).arg(description)
                            : QStringLiteral("Error: %1, %2").arg(number).arg(description);
    if (!response.isEmpty())
        text += QStringLiteral("\nServer response: \n") + response;
    if (Log)
        Log->AppendMsg(Log->Masked(text), cAppLog::XMLError);
    else
        WriteLog(cAppLog::XMLError, text);
}

bool cEVEAPICore::GetXML(const QString& url, const QString& params, QString& xml)
{
    pugi::xml_document doc;
    return GetXML(url, params, xml, doc);
}

bool cEVEAPICore::GetXML(const QString& url, const QString& params, QString& xml, pugi::xml_document& doc)
{
    // Requests sent ahead belong to the application's thread.
    const bool mine = onApplicationThread();
    if (mine) {
        // Asked for now: no longer waiting for its turn.
        auto& waiting = waitingForAnswer();
        waiting.erase(std::remove(waiting.begin(), waiting.end(), std::pair<QString, QString>(url, params)), waiting.end());
    }
    const bool ok = fetch(url, params, xml, doc);
    // An answer has come: the requests waiting for one go out, unless their server asked to
    // stop (Prefetch sends nothing then).
    if (mine && !waitingForAnswer().empty()) {
        const auto waiting = std::exchange(waitingForAnswer(), {});
        for (const auto& [aheadUrl, aheadParams] : waiting)
            Prefetch(aheadUrl, aheadParams);
    }
    return ok;
}

bool cEVEAPICore::fetch(const QString& url, const QString& params, QString& xml, pugi::xml_document& doc)
{
    doc.reset();
    RegisterRequestSecrets(params, Log);
    if (Log)
        Log->Trace(GetXMLTag, url, params);
    else
        Trace(GetXMLTag, url, params);
    ErrorCode = 0;
    ErrorDesc.clear();
    ResponseStatus = 0;
    ResponseStatusText.clear();
    FailureText.clear();
    ReceivedPacked.clear();
    xml.clear();

    if (StopAskingUntil(url).isValid()) {
        // The server asked for a pause: asking anyway would only prolong it.
        const StopAsking& s = stopAskingServers()[serverOf(url)];
        ErrorCode = s.code;
        ErrorDesc = s.text;
        ResponseStatusText = StopAskingMessage(url);
        FailureText = ResponseStatusText;
        WriteLog(cAppLog::XMLError, ResponseStatusText + QStringLiteral("\nURL: ") + url);
        ShowStatusText(ResponseStatusText);
        return false;
    }

    const cWebTimeOuts to = tv::api::EVEApiTimeOuts();
    const RequestInFlight inFlight; // ends after the request below is gone
    StartedPost started;
    std::vector<Prefetched>& held = prefetched();
    const auto ahead = onApplicationThread()
                           ? std::find_if(held.begin(), held.end(), [&](const Prefetched& p) { return p.url == url && p.params == params; })
                           : held.end();
    if (ahead != held.end()) {
        started = std::move(ahead->started);
        held.erase(ahead);
        started.post->resume();
    } else {
        started = startPost(url, params);
    }
    PendingPost& post = *started.post;

    // Connect wait.
    for (int tries = 0; !post.sent() && !post.finished();) {
        Ui().ProcessEvents();
        post.waitFor(to.XMLConnectTO, [&] { return post.sent() || post.finished(); });
        if (++tries >= WaitTries) {
            if (!post.sent() && !post.finished())
                WriteLog(cAppLog::XMLError, QStringLiteral("Connect timed out: ") + url);
            break;
        }
    }
    // Answer wait: the same request is waited for, never sent again.
    for (int tries = 0; !post.finished();) {
        Ui().ProcessEvents();
        ++tries;
        ShowProgress({cProgress::Kind::Retry, tries,
                      QStringLiteral("Waiting for answer from ") + url + QStringLiteral(", retry ") + QString::number(tries)});
        post.waitFor(to.XMLReceiveTO, [&] { return post.finished(); });
        if (tries >= WaitTries) {
            if (!post.finished())
                WriteLog(cAppLog::XMLError, QStringLiteral("Receive timed out: ") + url);
            break;
        }
    }

    if (!post.finished()) {
        post.abort();
        ResponseStatusText = QStringLiteral("Receive timed out");
        FailureText = QStringLiteral("the request did not complete (receive timed out)");
        fail(int(QNetworkReply::TimeoutError), QStringLiteral("The request did not complete: ") + url, QString(), false);
        ShowStatusText(QStringLiteral("EVE API Error: ") + ResponseStatusText);
        return false;
    }

    auto refuseTooLarge = [&] {
        ResponseStatusText = QStringLiteral("The page is larger than %1 MB, far beyond any real EVE API page; it was refused")
                                 .arg(MaxPageBytes / (1024 * 1024));
        FailureText = ResponseStatusText;
        fail(int(QNetworkReply::ContentOperationNotPermittedError), ResponseStatusText + QStringLiteral(": ") + url, QString(), false);
        ShowStatusText(QStringLiteral("EVE API Error: ") + ResponseStatusText);
        return false;
    };
    if (post.tooLarge())
        return refuseTooLarge();

    QNetworkReply* reply = post.reply();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // No answer at all: refused, unknown host, TLS failure, time-out.
        const QString desc = post.timedOut().isEmpty() ? reply->errorString() : post.timedOut() + QStringLiteral(": ") + url;
        ResponseStatusText = post.timedOut().isEmpty() ? reply->errorString() : post.timedOut();
        FailureText = ResponseStatusText;
        fail(post.timedOut().isEmpty() ? int(reply->error()) : int(QNetworkReply::TimeoutError), desc, QString(), false);
        ShowStatusText(QStringLiteral("EVE API Error: ") + ResponseStatusText);
        return false;
    }

    ResponseStatus = status.toInt();
    ResponseStatusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QByteArray received = reply->readAll();
    if (ResponseStatus != 200) {
        WriteLog(cAppLog::XMLError, QStringLiteral("HTTP Error: %1, %2\nURL: %3\nParams: %4")
                                        .arg(ResponseStatus).arg(ResponseStatusText, url, params));
        ShowStatusText(QStringLiteral("HTTP Error: %1, %2").arg(ResponseStatus).arg(ResponseStatusText));
    }
    if (!post.timedOut().isEmpty() || reply->error() == QNetworkReply::OperationCanceledError) {
        // Cut off while the answer was arriving: whatever came is incomplete.
        FailureText = post.timedOut().isEmpty() ? QStringLiteral("the answer was cut off") : post.timedOut();
        fail(int(QNetworkReply::TimeoutError), post.timedOut() + QStringLiteral(": ") + url, QString(), false);
        ShowStatusText(QStringLiteral("EVE API Error: ") + post.timedOut());
        return false;
    }

    // Pages are asked for gzip-packed and unpacked here (not by the network layer), so the
    // page cache can keep the packed form as it came instead of packing the page again.
    const QByteArray coding = answerCoding(*reply);
    std::optional<tv::core::Unpacked> unpacked = unpackAnswer(received, coding, MaxPageBytes);
    if (!unpacked) {
        FailureText = QStringLiteral("the answer is packed as \"%1\", which this program cannot unpack").arg(QString::fromLatin1(coding));
        fail(ResponseStatus, FailureText + QStringLiteral(": ") + url, QString(), false);
        ShowStatusText(QStringLiteral("EVE API Error: ") + FailureText);
        return false;
    }
    if (unpacked->tooLarge)
        return refuseTooLarge();
    if (!unpacked->ok()) {
        FailureText = QStringLiteral("the answer could not be unpacked: ") + unpacked->fault;
        fail(ResponseStatus, QStringLiteral("The answer could not be unpacked: ") + unpacked->fault + QStringLiteral(": ") + url, QString(), false);
        ShowStatusText(QStringLiteral("EVE API Error: ") + FailureText);
        return false;
    }
    const QByteArray raw = std::move(unpacked->bytes);
    // The packed form as it came, for the page cache.
    const bool cameUnpacked = coding.isEmpty() || coding == "identity";
    const QByteArray packed = !cameUnpacked && tv::core::IsGzip(received) ? received : QByteArray();

    QString parseFault;
    pugi::xml_encoding encoding = pugi::encoding_auto;
    const bool parsed = LoadXMLBytes(raw, doc, &parseFault, &encoding);
    if (parsed && !XMLDepthWithin(doc, MaxPageDepth)) {
        // Checked before anything walks or re-indents the page, which would cost far more.
        ResponseStatusText = QStringLiteral("The page is nested more than %1 levels deep, far beyond any real EVE API page; it was refused")
                                 .arg(MaxPageDepth);
        FailureText = ResponseStatusText;
        fail(int(QNetworkReply::ContentOperationNotPermittedError), ResponseStatusText + QStringLiteral(": ") + url, QString(), false);
        ShowStatusText(QStringLiteral("EVE API Error: ") + ResponseStatusText);
        return false;
    }
    // The text when it is wanted or shown (the log of a failure quotes the page).
    const auto pageText = [&]() -> const QString& {
        if (xml.isEmpty() && parsed)
            xml = XMLPageText(raw, encoding, doc);
        return xml;
    };
    const QString httpError = ResponseStatus != 200 ? QStringLiteral("HTTP error %1 (%2), ").arg(ResponseStatus).arg(ResponseStatusText)
                                                    : QString();
    if (raw.trimmed().isEmpty()) {
        FailureText = httpError + QStringLiteral("the server returned an empty page");
        ShowStatusText(QStringLiteral("EVE API Error: Server returned empty page"));
        fail(ResponseStatus, QStringLiteral("EVE API returned empty page."), QString(), false);
        return false;
    }
    if (!parsed || !doc.document_element()) {
        // Cut off, or not XML at all (an HTML page): say so, with the parser's finding.
        FailureText = httpError + QStringLiteral("the page is not well-formed XML: ") + parseFault;
        ShowStatusText(QStringLiteral("EVE API Error: ") + FailureText);
        fail(ResponseStatus, QStringLiteral("The page is not well-formed XML: ") + parseFault,
             QString::fromUtf8(raw.left(2000)), false);
        xml.clear();
        return false;
    }
    const auto [code, text] = apiErrorOf(doc);
    if (code > 0) {
        ErrorCode = code;
        ErrorDesc = text;
        FailureText = QStringLiteral("API error %1: %2").arg(code).arg(ErrorDesc);
        ShowStatusText(QStringLiteral("EVE API Error: %1, %2").arg(code).arg(ErrorDesc));
        fail(ResponseStatus, ErrorDesc, pageText(), true);
        if (IsStopAskingError(code))
            recordStopAsking(url, doc, code, ErrorDesc);
        return false;
    }
    // A page that is XML but no EVE API answer (a bare fragment, an XHTML page) holds no data.
    const QString envelope = CheckEnvelope(doc);
    if (!envelope.isEmpty()) {
        FailureText = httpError + envelope;
        ShowStatusText(QStringLiteral("EVE API Error: ") + FailureText);
        fail(ResponseStatus, envelope, pageText(), false);
        return false;
    }
    // Only a UTF-8 page is the text of its packed form (others are kept re-encoded).
    if (encoding == pugi::encoding_utf8)
        ReceivedPacked = packed;
    if (PageTextWanted || ReceivedPacked.isEmpty())
        pageText();
    return true;
}

bool cEVEAPICore::GetCharsAsXML(qint64 keyID, const QString& vCode)
{
    Trace("cEVEAPICore:GetCharsAsXML->", keyID, vCode.isEmpty() ? QString() : cAppLog::MaskSecret(vCode));
    CharsXML.clear();
    if (keyID <= 0)
        return false;
    cXMLCacheFile cache;
    cache.Log = Log;
    const bool ok = cache.GetXML(tv::api::EVEApiBaseURL() + QStringLiteral("/account/Characters.xml.aspx"),
                                 EVEApiParamText(keyID, vCode), tv::api::Stored(tv::api::QueryType::Characters));
    CharsXML = cache.XMLFile;
    return ok;
}

bool cEVEAPICore::GetServerStatusAsXML()
{
    Trace("cEVEAPICore:GetServerStatusAsXML->");
    static constexpr cPageField statusFields[] = {{"serverOpen", PageValue::Bool}, {"onlinePlayers", PageValue::Id32}};
    static constexpr cPageSchema statusPage{"server status", statusFields, {}};
    const QString url = tv::api::EVEApiBaseURL() + QStringLiteral("/server/ServerStatus.xml.aspx");
    if (!GetXML(url, QString(), ServerStatusXML)) {
        FailureText = QStringLiteral("The server status %1 could not be read: %2.").arg(url, FailureText);
        WriteLog(cAppLog::XMLError, FailureText);
        ShowStatusText(FailureText);
        return false;
    }
    pugi::xml_document doc;
    const QString fault = LoadXMLDocument(ServerStatusXML, doc) ? CheckPage(doc, statusPage) : QStringLiteral("the page could not be read");
    if (fault.isEmpty())
        return true;
    FailureText = QStringLiteral("The server status %1 is not usable: %2.").arg(url, fault);
    WriteLog(cAppLog::XMLError, FailureText);
    ShowStatusText(FailureText);
    return false;
}
