// The EVE API client against a scripted server on 127.0.0.1: request form, answers, errors.
#include "ApiTestSupport.h"

#include "api/EVEAPICore.h"
#include "api/XMLUtil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <gtest/gtest.h>

using namespace tv::test;

namespace {

// The verification code sent with every request in this file; each case ends by checking that this
// exact text appears in no application log entry, no object log and no status text.
const QString VCode = QStringLiteral("SecretVerificationCode1234XyZw");

// One scripted answer together with what the client should make of it. answerByPath serves it at
// "/" + name. ok and errorCode are the expected GetXML result and ErrorCode, and status is also
// the expected ResponseStatus.
struct AnswerCase {
    const char* name;
    int status;
    std::string body;
    std::string contentType;
    bool ok;
    int errorCode;
    QString statusText;    // the last status text shown (empty: any)
    bool httpErrorLogged;  // event 201 "HTTP Error: ..."
    QString failure = {};  // how FailureText begins (empty: no failure)
};

// Lets events run for ms.
void runEventsFor(int ms)
{
    // processEvents is limited to 20 ms per call, so the loop ends close to the requested time
    // even when no events are pending.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Lets events run until done() holds, three seconds at most.
void runEventsUntil(const std::function<bool()>& done)
{
    // The three-second cap keeps a condition that never holds from hanging the test; the caller's
    // later expectations then fail instead.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The first case whose name matches the request path gives the answer. For example, "/auth" yields
// status 403 with the error page for code 203.
void answerByPath(const std::vector<AnswerCase>& cases, const httplib::Request& req, httplib::Response& res)
{
    for (const AnswerCase& c : cases) {
        // An exact comparison, so each case name must be unique and must not be a prefix of
        // another that is meant to match separately.
        if (req.path == std::string("/") + c.name) {
            res.status = c.status;
            res.set_content(c.body, c.contentType.c_str());
            return;
        }
    }
    // A path that no case matches gets 404 with no body, so a misspelt case name shows up as a
    // status mismatch rather than a silent pass.
    res.status = 404;
}

} // namespace

TEST(EVEAPICore, AnswersAndErrors)
{
    // Status and success are independent here. err500 is a 500 that carries a readable page and
    // still counts as success, though the HTTP error is logged. The html, xhtml, empty, truncated,
    // fragment and zero cases are 200 answers that fail because of what the page holds, each with
    // its own failure text.
    const std::vector<AnswerCase> cases = {
        {"ok", 200, ApiPage("2016-06-07 12:00:00"), "text/xml", true, 0, "", false},
        {"auth", 403, ApiErrorPage(203, "Authentication failure."), "text/xml", false, 203, "EVE API Error: 203, Authentication failure.", true,
         "API error 203: Authentication failure."},
        {"illegal", 200, ApiErrorPage(221, "Illegal page request!"), "text/xml", false, 221, "EVE API Error: 221, Illegal page request!", false,
         "API error 221: Illegal page request!"},
        {"err500", 500, ApiPage("2016-06-07 12:00:00"), "text/xml", true, 0, "HTTP Error: 500, Internal Server Error", true},
        // Not XML, cut off or no EVE API page: the fault is named, "empty page" only for no body.
        {"html", 200, "<html><body><h1>Bad gateway</h1><br></body></html>", "text/html", false, 0,
         "EVE API Error: the page is not well-formed XML: ", false, "the page is not well-formed XML: "},
        {"html502", 502, "<html><body>Bad gateway<br></body></html>", "text/html", false, 0,
         "EVE API Error: HTTP error 502 (Bad Gateway), the page is not well-formed XML: ", true,
         "HTTP error 502 (Bad Gateway), the page is not well-formed XML: "},
        {"xhtml", 200, "<html><body><p>Service moved</p></body></html>", "text/html", false, 0,
         "EVE API Error: the page has no <eveapi> root element", false, "the page has no <eveapi> root element (it begins with <html>)"},
        {"empty", 200, "", "text/xml", false, 0, "EVE API Error: Server returned empty page", false, "the server returned an empty page"},
        {"truncated", 200, ApiPage("2016-06-07 12:00:00").substr(0, 90), "text/xml", false, 0,
         "EVE API Error: the page is not well-formed XML: ", false, "the page is not well-formed XML: "},
        {"fragment", 200, "<result><rowset name=\"accounts\"><row accountID=\"1\" accountKey=\"1000\" balance=\"5.00\"/></rowset></result>",
         "text/xml", false, 0, "EVE API Error: the page has no <eveapi> root element", false,
         "the page has no <eveapi> root element (it begins with <result>)"},
        // An error element of code 0 is no API error, but the page holds no result either.
        {"zero", 200, ApiErrorPage(0, "no error"), "text/xml", false, 0, "EVE API Error: the page has no <result> element", false,
         "the page has no <result> element"},
    };
    // The handler reads cases by reference. cases is declared before the server, so it is
    // destroyed after the server and outlives every request.
    ScriptServer server([&](const httplib::Request& req, httplib::Response& res) { answerByPath(cases, req, res); });

    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh environment per case keeps statusTexts and the log lists empty at the start; the
        // checks on last() and first() below depend on that.
        ApiEnv env;
        cAppLog objectLog;
        cEVEAPICore api;
        // Pointing Log at a local object separates the per-request message (LogMsg) from the
        // application log that env collects.
        api.Log = &objectLog;
        QString xml;
        const QString url = server.base() + "/" + c.name;
        // This gives "keyID=42&vCode=<code>&characterID=9001", the form the expected HTTP error
        // line below spells out with the code masked.
        const QString params = EVEApiParamText(42, VCode, 9001);
        EXPECT_EQ(api.GetXML(url, params, xml), c.ok);
        EXPECT_EQ(api.ErrorCode, c.errorCode);
        EXPECT_EQ(api.ResponseStatus, c.status);
        // An empty statusText in the table means any status text is accepted, so nothing is
        // checked.
        if (!c.statusText.isEmpty()) {
            ASSERT_FALSE(env.ui.statusTexts.isEmpty());
            EXPECT_TRUE(env.ui.statusTexts.last().startsWith(c.statusText)) << env.ui.statusTexts.last().toStdString();
        }

        const QStringList xmlErrors = env.logOf(cAppLog::XMLError);
        // Only the first XMLError entry is inspected. In this table, auth (403), err500 and
        // html502 expect it to be an "HTTP Error: " line; the 200 cases must not produce one.
        const bool logged = !xmlErrors.isEmpty() && xmlErrors.first().startsWith("HTTP Error: ");
        EXPECT_EQ(logged, c.httpErrorLogged);
        if (c.httpErrorLogged) {
            // The whole entry is fixed, with the params' verification code replaced by MaskSecret.
            // For err500 it reads "HTTP Error: 500, <ResponseStatusText>" followed by the URL line
            // and "Params: keyID=42&vCode=<masked>&characterID=9001".
            EXPECT_EQ(xmlErrors.first(), QStringLiteral("HTTP Error: %1, %2\nURL: %3\nParams: keyID=42&vCode=%4&characterID=9001")
                                             .arg(c.status).arg(api.ResponseStatusText, url, cAppLog::MaskSecret(VCode)));
        }
        // There are four outcomes. A page returned leaves LogMsg empty. An API error code above 0
        // yields the coded message with the server response. An empty body yields its own message.
        // Any other failure only has the "Error: <status>, " prefix.
        if (c.ok) {
            EXPECT_EQ(GetXMLNodeText("//eveapi/cachedUntil", xml), "2016-06-07 12:00:00");
            EXPECT_TRUE(objectLog.LogMsg.isEmpty());
        } else if (c.errorCode > 0) {
            // For auth this prefix is "Error: 403, EVE API Error: 203, "; for illegal it is
            // "Error: 200, EVE API Error: 221, ".
            EXPECT_TRUE(objectLog.LogMsg.startsWith(QStringLiteral("Error: %1, EVE API Error: %2, ").arg(c.status).arg(c.errorCode)))
                << objectLog.LogMsg.toStdString();
            EXPECT_FALSE(api.ErrorDesc.isEmpty());
            EXPECT_TRUE(objectLog.LogMsg.contains("Server response: "));
        } else if (std::string(c.name) == "empty") {
            EXPECT_TRUE(xml.isEmpty());
            EXPECT_TRUE(objectLog.LogMsg.startsWith(QStringLiteral("Error: %1, EVE API returned empty page.").arg(c.status)))
                << objectLog.LogMsg.toStdString();
        } else {
            EXPECT_TRUE(objectLog.LogMsg.startsWith(QStringLiteral("Error: %1, ").arg(c.status))) << objectLog.LogMsg.toStdString();
        }
        // startsWith of an empty string always holds, so for successful cases it is the next line
        // that catches an unexpected FailureText, for example if err500 reported one.
        EXPECT_TRUE(api.FailureText.startsWith(c.failure)) << api.FailureText.toStdString();
        EXPECT_EQ(api.FailureText.isEmpty(), c.failure.isEmpty()) << api.FailureText.toStdString();
        // Only the cut-off page is expected to carry the parser's position in its failure text.
        if (c.name == std::string("truncated")) { // the parser's finding, with where it stopped
            EXPECT_TRUE(api.FailureText.contains(QStringLiteral(" at offset "))) << api.FailureText.toStdString();
        }
        // The verification code never reaches a log entry, the object's log or the status bar.
        EXPECT_FALSE(env.allLogText().contains(VCode));
        EXPECT_FALSE(objectLog.LogMsg.contains(VCode));
        EXPECT_FALSE(env.ui.statusTexts.join(u'\n').contains(VCode));
    }
}

TEST(EVEAPICore, RequestFormAndHeaders)
{
    ApiEnv env;
    // A raw socket server sees the headers in the order they were sent.
    QTcpServer tcp;
    // The port is chosen by the system on the loopback address; the URL below reads it back with
    // serverPort().
    ASSERT_TRUE(tcp.listen(QHostAddress::LocalHost));
    QByteArray request;
    QObject::connect(&tcp, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = tcp.nextPendingConnection();
        // A request may arrive over several readyRead signals, so the bytes accumulate until the
        // header terminator and at least 33 more bytes are present; until then the slot returns
        // without answering.
        QObject::connect(s, &QTcpSocket::readyRead, s, [&, s] {
            // The socket is the connection's context object, so this slot goes away with the
            // socket while request remains owned by the test.
            request += s->readAll();
            const qsizetype end = request.indexOf("\r\n\r\n");
            if (end < 0 || request.size() < end + 4 + 33)
                return;
            const QByteArray body = QByteArray::fromStdString(ApiPage("2016-06-07 12:00:00"));
            // Content-Length together with Connection: close tells the client exactly where the
            // page ends before the socket is closed.
            s->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: "
                     + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            s->disconnectFromHost();
        });
    });
    cEVEAPICore api;
    QString xml;
    // The six-argument form appends accountKey, rowCount and fromID after the three basic fields,
    // in the order the assertion spells out.
    const QString params = EVEApiParamText(7, "ABCDEFGH12345678", 90, 1000, 2560, 0);
    ASSERT_EQ(params, "keyID=7&vCode=ABCDEFGH12345678&characterID=90&accountKey=1000&rowCount=2560&fromID=0");
    const QString url = QStringLiteral("http://127.0.0.1:%1/char/WalletTransactions.xml.aspx").arg(tcp.serverPort());
    EXPECT_TRUE(api.GetXML(url, params, xml));

    const QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0].trimmed(), "POST /char/WalletTransactions.xml.aspx HTTP/1.1");
    QList<QByteArray> names;
    QMap<QByteArray, QByteArray> values;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        // Names are upper-cased so the comparison does not depend on the capitalisation the client
        // library sends.
        const QByteArray name = line.left(colon).trimmed().toUpper();
        names.append(name);
        values[name] = line.mid(colon + 1).trimmed();
    }
    // Each header must come after the one before it and occur exactly once. A missing header gives
    // indexOf -1, which fails EXPECT_GT even against the starting last of -1.
    const QList<QByteArray> ordered = {"USER-AGENT", "CONTENT-TYPE", "CONTENT-LENGTH", "X-DEVELOPER-CONTACT", "X-APPLICATION-INFO"};
    qsizetype last = -1;
    for (const QByteArray& h : ordered) {
        const qsizetype at = names.indexOf(h);
        EXPECT_GT(at, last) << h.constData();
        last = at;
        EXPECT_EQ(names.count(h), 1) << h.constData();
    }
    EXPECT_EQ(values["USER-AGENT"], cApplication::UserAgent().toUtf8());
    EXPECT_EQ(values["X-APPLICATION-INFO"], cApplication::UserAgent().toUtf8());
    EXPECT_EQ(values["CONTENT-TYPE"], "application/x-www-form-urlencoded");
    // params is plain ASCII here, so its character count equals the byte count that Content-Length
    // states (84 for this text).
    EXPECT_EQ(values["CONTENT-LENGTH"], QByteArray::number(params.size()));
    EXPECT_EQ(values["X-DEVELOPER-CONTACT"], cEVEAPICore::DeveloperContact);
    // The form body is sent exactly as the params string, with nothing re-encoded and nothing
    // after it.
    EXPECT_TRUE(request.endsWith(params.toUtf8()));
    // Traced with the code masked.
    const QString log = env.allLogText();
    EXPECT_TRUE(log.contains("cEVEAPICore:GetXML->"));
    EXPECT_TRUE(log.contains(cAppLog::MaskSecret("ABCDEFGH12345678")));
    EXPECT_FALSE(log.contains("ABCDEFGH12345678"));
}

TEST(EVEAPICore, NoServerAndSlowServer)
{
    {
        SCOPED_TRACE("refused");
        ApiEnv env;
        cEVEAPICore api;
        QString xml;
        // Nothing listens on this port, so the connection is refused and no HTTP status arrives,
        // which leaves ResponseStatus at 0 while ResponseStatusText still names the reason.
        const QString url = QStringLiteral("http://127.0.0.1:%1/account/Characters.xml.aspx").arg(UnusedPort());
        EXPECT_FALSE(api.GetXML(url, EVEApiParamText(1, VCode), xml));
        EXPECT_EQ(api.ResponseStatus, 0);
        EXPECT_FALSE(api.ResponseStatusText.isEmpty());
        EXPECT_TRUE(xml.isEmpty());
        // Without a Log object the failure still reaches the application log.
        const QStringList errors = env.logOf(cAppLog::XMLError);
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_TRUE(errors.last().startsWith("Error: ")) << errors.last().toStdString();
        EXPECT_TRUE(env.ui.statusTexts.last().startsWith("EVE API Error: "));
    }
    {
        SCOPED_TRACE("slow");
        ScriptServer slow([](const httplib::Request&, httplib::Response& res) {
            // The handler holds its answer for 1.5 s; the short timeouts set below must make the
            // client give up first.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content(ApiPage("2016-06-07 12:00:00"), "text/xml");
        });
        ApiEnv env;
        // Short timeouts for this test only; env is rebuilt per block, so the refused case above
        // keeps the defaults.
        env.app->TimeOutsEVEApi = cWebTimeOuts{0, 20, 50, 60};
        cEVEAPICore api;
        cAppLog objectLog;
        api.Log = &objectLog;
        QString xml;
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(api.GetXML(slow.base() + "/server/ServerStatus.xml.aspx", QString(), xml));
        // 1400 ms stays below the server's 1500 ms delay, so passing proves the client stopped
        // waiting instead of receiving the page late.
        EXPECT_LT(timer.elapsed(), 1400); // gave up before the answer came
        EXPECT_TRUE(xml.isEmpty());
        EXPECT_TRUE(objectLog.LogMsg.contains("timed out")) << objectLog.LogMsg.toStdString();
        EXPECT_EQ(api.ResponseStatusText, "Receive timed out");
        // The status bar must report a retry, so the client tries again at least once before it
        // settles on the timeout.
        EXPECT_TRUE(env.ui.statusTexts.contains("Waiting for answer from " + slow.base() + "/server/ServerStatus.xml.aspx, retry 1"));
    }
}

TEST(EVEAPICore, ServerStatusBypassesTheCache)
{
    ScriptServer server([](const httplib::Request& req, httplib::Response& res) {
        res.set_content(ApiPage("2016-06-07 12:00:00", "<result><serverOpen>True</serverOpen><onlinePlayers>38102</onlinePlayers></result>"), "text/xml");
    });
    ApiEnv env;
    // GetServerStatusAsXML builds its URL from this base, which sends it to the scripted server.
    env.app->EVEApiBaseURL = server.base();
    cEVEAPICore api;
    EXPECT_TRUE(api.GetServerStatusAsXML());
    EXPECT_TRUE(api.GetServerStatusAsXML());
    EXPECT_EQ(GetXMLNodeText("//result/onlinePlayers", api.ServerStatusXML), "38102");
    // Two calls make two requests and leave no cache row, so the status page is fetched fresh each
    // time and never stored.
    EXPECT_EQ(server.count(), 2u);
    EXPECT_EQ(server.seen()[0].path, "/server/ServerStatus.xml.aspx");
    EXPECT_EQ(env.cacheRows(), 0);
}

TEST(EVEAPICore, ProxyWithCredentials)
{
    // A proxy that insists on credentials, then relays a canned page.
    std::atomic<int> unauthorised{0};
    ScriptServer proxy([&](const httplib::Request& req, httplib::Response& res) {
        // The expected header is "Basic " plus the Base64 of "user:password", built the same way
        // the HTTP Basic scheme builds it.
        const std::string expected = "Basic " + QByteArray("puser:ProxyPassw0rd!").toBase64().toStdString();
        // Without that header the proxy answers 407 with a challenge, so the client must send the
        // credentials before it gets the page.
        if (req.get_header_value("Proxy-Authorization") != expected) {
            ++unauthorised;
            res.status = 407;
            res.set_header("Proxy-Authenticate", "Basic realm=\"p\"");
            return;
        }
        res.set_content(ApiPage("2016-06-07 12:00:00"), "text/xml");
    });
    ApiEnv env;
    env.app->ProxyUse = true;
    env.app->ProxyServer = QStringLiteral("127.0.0.1:%1").arg(proxy.port());
    env.app->ProxyAuthUse = true;
    env.app->ProxyUser = "puser";
    env.app->ProxyPW = "ProxyPassw0rd!";
    cEVEAPICore api;
    QString xml;
    // The .invalid host can never resolve, so success shows the request went through the proxy
    // rather than directly.
    EXPECT_TRUE(api.GetXML("http://api.invalid/account/Characters.xml.aspx", EVEApiParamText(1, VCode), xml));
    ASSERT_FALSE(proxy.seen().empty());
    // The request line of a proxied request carries the absolute URL, which is why the proxy sees
    // it as the path.
    EXPECT_EQ(proxy.seen().back().path, "http://api.invalid/account/Characters.xml.aspx");
    EXPECT_FALSE(env.allLogText().contains("ProxyPassw0rd!"));
}

TEST(EVEAPICore, PackedAnswersAreUnpackedOrRefusedWithTheReason)
{
    // The page holds a non-ASCII character in UTF-8, so a success also checks that the unpacked
    // bytes are decoded as UTF-8.
    const std::string page = ApiPage("2016-06-07 12:00:00", "<result><x>\xC3\x84rger</x></result>");
    std::string badCheck = Packed(page);
    // A gzip stream ends with the CRC-32 of the content followed by its length; flipping a byte of
    // the CRC leaves the stream complete but fails its check, giving the "damaged" case.
    badCheck[badCheck.size() - 8] ^= 0x55; // the CRC of the content
    const std::string packed = Packed(page);
    struct PackedCase {
        const char* name;
        std::string encoding; // Content-Encoding sent (empty: none)
        std::string body;
        QString failure;      // how FailureText begins (empty: the page is read)
        bool keptPacked;      // ReceivedPacked holds the body as sent
    };
    // Only the gzip answers that unpack keep their raw bytes in ReceivedPacked. members is two
    // gzip members back to back that must be read as one page. bomb unpacks to more than
    // MaxPageBytes and is refused. brotli names an encoding the client does not support.
    const std::vector<PackedCase> cases = {
        {"gzip", "gzip", packed, {}, true},
        {"bom", "gzip", Packed("\xEF\xBB\xBF" + page), {}, true},
        {"members", "gzip", Packed(page.substr(0, 50)) + Packed(page.substr(50)), {}, true},
        {"zlib", "deflate", Packed(page, 15), {}, false},
        {"plain", "", page, {}, false},
        {"damaged", "gzip", badCheck, QStringLiteral("the answer could not be unpacked: the packed stream is damaged"), false},
        {"cut", "gzip", packed.substr(0, packed.size() / 2), QStringLiteral("the answer could not be unpacked: the packed stream is cut off"), false},
        {"trailing", "gzip", packed + "<html>", QStringLiteral("the answer could not be unpacked: data follows the packed stream"), false},
        {"bomb", "gzip", Packed(std::string(size_t(cEVEAPICore::MaxPageBytes) + 1024, ' ')),
         QStringLiteral("The page is larger than 128 MB, far beyond any real EVE API page; it was refused"), false},
        {"brotli", "br", "\x1b\x03\x00", QStringLiteral("the answer is packed as \"br\", which this program cannot unpack"), false},
    };
    // Every case is served as application/octet-stream, and Content-Encoding is set only when the
    // case names one, so "plain" arrives with no encoding header at all.
    ScriptServer server([&](const httplib::Request& req, httplib::Response& res) {
        for (const PackedCase& c : cases) {
            if (req.path == std::string("/") + c.name) {
                if (!c.encoding.empty())
                    res.set_header("Content-Encoding", c.encoding);
                // A type the server library leaves as it is.
                res.set_content(c.body, "application/octet-stream");
            }
        }
    });
    for (const PackedCase& c : cases) {
        SCOPED_TRACE(c.name);
        ApiEnv env;
        cEVEAPICore api;
        QString xml;
        const bool ok = api.GetXML(server.base() + "/" + c.name, EVEApiParamText(42, VCode, 9001), xml);
        EXPECT_EQ(ok, c.failure.isEmpty()) << api.FailureText.toStdString();
        if (ok) {
            EXPECT_EQ(GetXMLNodeText("//result/x", xml), QStringLiteral("\u00C4rger"));
            // A byte-order mark inside the packed stream ("bom") must be gone from the text handed
            // back.
            EXPECT_FALSE(xml.startsWith(QChar(0xFEFF)));
        } else {
            EXPECT_TRUE(api.FailureText.startsWith(c.failure)) << api.FailureText.toStdString();
            ASSERT_FALSE(env.ui.statusTexts.isEmpty());
            EXPECT_TRUE(env.ui.statusTexts.last().contains(c.failure)) << env.ui.statusTexts.last().toStdString();
            EXPECT_TRUE(xml.isEmpty());
        }
        // ReceivedPacked must hold the body byte for byte in the kept cases and be empty in all
        // others, including every failure.
        EXPECT_EQ(api.ReceivedPacked, c.keptPacked ? QByteArray::fromStdString(c.body) : QByteArray());
    }
    // Every request offers gzip, and only gzip.
    for (const ScriptServer::Seen& s : server.seen()) {
        bool offered = false;
        for (const auto& [name, value] : s.headers)
            offered = offered || (QString::fromStdString(name).compare(QLatin1String("Accept-Encoding"), Qt::CaseInsensitive) == 0 && value == "gzip");
        EXPECT_TRUE(offered) << s.path;
    }
}

TEST(EVEAPICore, ARequestMadeWhileAnotherWaitsLeavesTheOtherOnItsWay)
{
    // The main window's refresh asks for the server status from inside another request's wait.
    ScriptServer server([](const httplib::Request& req, httplib::Response& res) {
        // /slow is held 400 ms, so the 100 ms timer fires while the outer GetXML is still waiting.
        if (req.path == "/slow")
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        // Each answer echoes its path without the leading slash in <x>, so each caller can tell
        // that it got its own page.
        res.set_content(ApiPage("2016-06-07 12:00:00", "<result><x>" + req.path.substr(1) + "</x></result>"), "text/xml");
    });
    ApiEnv env;
    bool innerOk = false;
    QString innerXml;
    // The timer runs on the event loop that the outer GetXML spins while it waits, so the inner
    // request starts and finishes inside the outer one's wait.
    QTimer::singleShot(100, [&] {
        cEVEAPICore inner;
        innerOk = inner.GetXML(server.base() + "/fast", QString(), innerXml);
    });
    cEVEAPICore outer;
    QString xml;
    EXPECT_TRUE(outer.GetXML(server.base() + "/slow", EVEApiParamText(42, VCode, 9001), xml)) << outer.FailureText.toStdString();
    EXPECT_EQ(GetXMLNodeText("//result/x", xml), QStringLiteral("slow"));
    EXPECT_TRUE(innerOk);
    EXPECT_EQ(GetXMLNodeText("//result/x", innerXml), QStringLiteral("fast"));
}

TEST(EVEAPICore, RequestsSentAheadAreTakenOverAndWaitForAnAnswerWhenAsked)
{
    ScriptServer server([](const httplib::Request& req, httplib::Response& res) {
        if (req.path == "/pause")
            res.set_content(ApiErrorPage(904, "Your IP address has been temporarily blocked"), "text/xml");
        else
            res.set_content(ApiPage("2016-06-07 12:00:00", "<result><x>" + req.path.substr(1) + "</x></result>"), "text/xml");
    });
    ApiEnv env;
    const QString base = server.base();
    // Counts the requests the server has seen for a path; the checks compare this against requests
    // sent ahead.
    auto asked = [&](const std::string& path) { return server.countOf(path); };
    // Events for a while: what was sent has reached the server by then.
    auto quiet = [](int ms) { runEventsFor(ms); };
    // Until the server has seen what was sent, then a while in which nothing more arrives.
    auto settle = [&](const std::function<bool()>& done) {
        runEventsUntil(done);
        quiet(150);
    };
    // Each call uses a new client object and returns either the <x> text or "failed: " followed by
    // FailureText, so a mismatch shows the reason.
    auto get = [&](const char* path) {
        cEVEAPICore api;
        QString xml;
        const bool ok = api.GetXML(base + QLatin1String(path), QString(), xml);
        return ok ? GetXMLNodeText("//result/x", xml) : QStringLiteral("failed: ") + api.FailureText;
    };
    {
        // Answers to requests sent ahead are held while this object lives; the /e case at the end
        // of the block shows them dropped when it goes.
        const cEVEAPICore::KeepConnections keep;
        // Several ahead at once, taken over in any order without asking again.
        cEVEAPICore::Prefetch(base + "/a", QString());
        cEVEAPICore::Prefetch(base + "/b", QString());
        settle([&] { return asked("/a") == 1 && asked("/b") == 1; });
        EXPECT_EQ(get("/b"), QStringLiteral("b"));
        EXPECT_EQ(get("/a"), QStringLiteral("a"));
        // Still two requests in all: both gets were answered from what was sent ahead, even in the
        // reverse order.
        EXPECT_EQ(server.count(), 2u);

        // Waiting for an answer: sent after the next one, taken over; one asked for meanwhile
        // is asked for once.
        cEVEAPICore::PrefetchAfterAnswer(base + "/c", QString());
        cEVEAPICore::PrefetchAfterAnswer(base + "/d", QString());
        quiet(300);
        EXPECT_EQ(asked("/c"), 0);
        EXPECT_EQ(get("/d"), QStringLiteral("d"));
        settle([&] { return asked("/c") == 1; });
        EXPECT_EQ(asked("/c"), 1);
        EXPECT_EQ(asked("/d"), 1);
        EXPECT_EQ(get("/c"), QStringLiteral("c"));
        EXPECT_EQ(asked("/c"), 1);

        // More than a few ahead: the oldest gives way and is asked for again when its turn comes.
        const char* many[] = {"/m1", "/m2", "/m3", "/m4", "/m5", "/m6"};
        for (const char* p : many)
            cEVEAPICore::Prefetch(base + QLatin1String(p), QString());
        settle([&] { return asked("/m6") == 1; });
        EXPECT_EQ(get("/m6"), QStringLiteral("m6"));
        EXPECT_EQ(get("/m1"), QStringLiteral("m1"));
        EXPECT_EQ(asked("/m1"), 2);
        EXPECT_EQ(asked("/m6"), 1);

        // Dropped with the end of the outermost scope.
        cEVEAPICore::Prefetch(base + "/e", QString());
        settle([&] { return asked("/e") == 1; });
    }
    EXPECT_EQ(get("/e"), QStringLiteral("e"));
    // After the scope ended the held answer for /e was dropped, so the get requests it a second
    // time.
    EXPECT_EQ(asked("/e"), 2);

    // An answer asking for a pause: what waited for it is not sent.
    cEVEAPICore::PrefetchAfterAnswer(base + "/f", QString());
    EXPECT_TRUE(get("/pause").startsWith(QStringLiteral("failed: ")));
    quiet(300);
    EXPECT_EQ(asked("/f"), 0);
    // The pause and the requests sent ahead are static state shared across clients; both are
    // cleared so later tests start unpaused and empty.
    cEVEAPICore::ForgetStopAsking();
    cEVEAPICore::DropPrefetch();
}

TEST(EVEAPICore, APauseAskedForInAnAnswerSentAheadHoldsWhenTheAnswerIsDropped)
{
    const std::string pause = ApiErrorPage(904, "Your IP address has been temporarily blocked");
    ScriptServer server([&](const httplib::Request& req, httplib::Response& res) {
        // rfind with position 0 is a starts-with test, so /pause-by-name and /pause-giving-way
        // both get the 904 page.
        if (req.path.rfind("/pause", 0) == 0) {
            res.set_content(pause, "text/xml");
        } else if (req.path == "/packedpause") {
            // The same 904 page, gzip-packed, checks that a pause is noticed in a packed answer
            // that no caller ever read.
            res.set_header("Content-Encoding", "gzip");
            // A type the server library leaves as it is.
            res.set_content(Packed(pause), "application/octet-stream");
        } else {
            res.set_content(ApiPage("2016-06-07 12:00:00", "<result><x>" + req.path.substr(1) + "</x></result>"), "text/xml");
        }
    });
    ApiEnv env;
    const QString base = server.base();
    auto asked = [&](const std::string& path) { return server.countOf(path); };
    // Sent ahead and answered: events run until the server has seen it, then a while longer
    // for the answer to arrive.
    auto ahead = [&](const char* path) {
        cEVEAPICore::Prefetch(base + QLatin1String(path), QString());
        runEventsUntil([&] { return asked(path) == 1; });
        runEventsFor(200);
    };
    struct DropCase {
        const char* name;
        const char* pausePath;
        std::function<void()> sendAndDrop; // sends the pause page's request ahead and drops it
        const char* notSent;                // a request that the pause kept back (or nullptr)
    };
    const std::vector<DropCase> cases = {
        {"dropped by name", "/pause-by-name", [&] {
             // Not the newest held: the others stay as they were.
             ahead("/pause-by-name");
             ahead("/after-by-name");
             // Dropping by URL and params removes only that held answer; the pause it carried must
             // still take effect.
             cEVEAPICore::DropPrefetch(base + QStringLiteral("/pause-by-name"), QString());
         }, nullptr},
        {"dropped with the retrieval", "/packedpause", [&] {
             // The scope ends with the lambda, dropping the held /packedpause answer unread.
             const cEVEAPICore::KeepConnections keep;
             ahead("/packedpause");
         }, nullptr},
        {"giving way to newer requests", "/pause-giving-way", [&] {
             const cEVEAPICore::KeepConnections keep;
             ahead("/pause-giving-way");
             for (const char* p : {"/n1", "/n2", "/n3", "/n4"})
                 ahead(p);
             // /n5 pushes out the oldest held answer, the pause, whose pause then keeps /n5 itself
             // from being sent.
             cEVEAPICore::Prefetch(base + QStringLiteral("/n5"), QString());
         }, "/n5"},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.sendAndDrop();
        EXPECT_EQ(asked(c.pausePath), 1);
        // A valid QDateTime means a pause is in force for this URL; GetXML below must refuse it
        // without any request.
        EXPECT_TRUE(cEVEAPICore::StopAskingUntil(base + QStringLiteral("/next")).isValid());
        cEVEAPICore api;
        QString xml;
        EXPECT_FALSE(api.GetXML(base + QStringLiteral("/next"), QString(), xml));
        EXPECT_EQ(api.ErrorCode, 904);
        EXPECT_TRUE(api.FailureText.startsWith(QStringLiteral("The EVE API asked to stop sending requests (API error 904: "))) << api.FailureText.toStdString();
        EXPECT_EQ(asked("/next"), 0);
        if (c.notSent) {
            EXPECT_EQ(asked(c.notSent), 0);
        }
        // Without this reset the next case would start already paused and could not show its own
        // pause.
        cEVEAPICore::ForgetStopAsking();
        cEVEAPICore::DropPrefetch();
    }

    // An ordinary answer dropped unused asks for no pause.
    ahead("/plain");
    cEVEAPICore::DropPrefetch();
    EXPECT_FALSE(cEVEAPICore::StopAskingUntil(base + QStringLiteral("/next")).isValid());
}
