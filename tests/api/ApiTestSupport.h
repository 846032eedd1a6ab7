#pragma once
// Helpers of the EVE API tests: a scripted HTTP server on 127.0.0.1, an application object
// with the few settings the clients read, and readers for the log table.

#include "support/AppTestEnv.h"

#include <httplib.h>

#include <QString>
#include <QTcpServer>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>
#include <zlib.h>

namespace tv::test {

// An HTTP server answering every POST/GET through one handler, in a background thread.
class ScriptServer
{
public:
    struct Seen {
        std::string method;
        std::string path;
        std::string body;
        httplib::Headers headers;
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    explicit ScriptServer(Handler handler)
        : m_handler(std::move(handler))
    {
        auto h = [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_seen.push_back({req.method, req.path, req.body, req.headers});
            }
            m_handler(req, res);
        };
        m_server.Post(".*", h);
        m_server.Get(".*", h);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Bound and listening already: connections wait in the backlog until accepted.
    }
    ~ScriptServer()
    {
        m_server.stop();
        m_thread.join();
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    int port() const { return m_port; }
    std::vector<Seen> seen() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }
    size_t count() const { return seen().size(); }
    // How many requests for path the server has seen.
    int countOf(const std::string& path) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const Seen& s : m_seen)
            n += s.path == path ? 1 : 0;
        return n;
    }

private:
    Handler m_handler;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
};

// A free loopback port with nothing listening on it.
inline int UnusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// The shared application environment with the global log at trace level 2 (so trace entries
// are checked too), writing through the test database's own connection.
class ApiEnv : public AppEnv
{
public:
    ApiEnv()
        : AppEnv(LogConnection::TestDatabase)
    {
        db.log().SetTraceLevel(2);
    }

    // (event, message) of every log entry, oldest first.
    std::vector<std::pair<int, QString>> logEntries()
    {
        std::vector<std::pair<int, QString>> out;
        tv::db::Statement s = db.con().prepare(QStringLiteral("SELECT LogEvent, LogMsg FROM tApplicationLog ORDER BY ID;"));
        while (s.step())
            out.emplace_back(s.integer(0), s.text(1));
        return out;
    }
    QStringList logOf(int event)
    {
        QStringList out;
        for (const auto& [e, m] : logEntries())
            if (e == event)
                out.append(m);
        return out;
    }
    QString allLogText()
    {
        QStringList out;
        for (const auto& [e, m] : logEntries())
            out.append(m);
        return out.join(u'\n');
    }
    qint64 cacheRows()
    {
        return db.con().scalarInt(QStringLiteral("SELECT COUNT(*) FROM mvnav_tXMLCache;")).value_or(-1);
    }
};

// A minimal EVE API page.
inline std::string ApiPage(const std::string& cachedUntil, const std::string& result = "<result><x>1</x></result>")
{
    return "<?xml version='1.0' encoding='UTF-8'?>\n<eveapi version=\"2\">\n  <currentTime>2016-06-07 11:00:00</currentTime>\n  "
           + result + "\n  <cachedUntil>" + cachedUntil + "</cachedUntil>\n</eveapi>\n";
}
// The bytes packed as a server packs an answer: gzip (windowBits 31) or zlib (15).
inline std::string Packed(const std::string& bytes, int windowBits = 31)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}
inline std::string ApiErrorPage(int code, const std::string& text)
{
    return "<?xml version='1.0' encoding='UTF-8'?>\n<eveapi version=\"2\">\n  <currentTime>2016-06-07 11:00:00</currentTime>\n  <error code=\""
           + std::to_string(code) + "\">" + text + "</error>\n  <cachedUntil>2016-06-07 12:00:00</cachedUntil>\n</eveapi>\n";
}

} // namespace tv::test
