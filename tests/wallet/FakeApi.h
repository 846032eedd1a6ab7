#pragma once
// A small wallet API on 127.0.0.1 for the walk tests: one personal wallet's transactions and
// journal, paged newest first by fromID/rowCount like the live service, with faults that a
// test switches on per request number.

#include <httplib.h>

#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tv::test {

struct FakeTransaction {
    qint64 id;
    QString time;
    bool buy;
};

class FakeApi
{
public:
    enum class Fault { None, Http500, ApiError, Truncated };

    FakeApi()
    {
        m_server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~FakeApi()
    {
        m_server.stop();
        m_thread.join();
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    // count transactions, ids 1000 + i, one minute apart, ending an hour ago.
    void setTransactions(int count)
    {
        std::lock_guard g(m_mutex);
        m_rows.clear();
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600 - 60 * qint64(count));
        for (int i = 0; i < count; ++i)
            m_rows.push_back({1000 + i, start.addSecs(60 * i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), i % 2 == 0});
    }
    // Fault for the request with this number (1-based, counted over all requests).
    void setFault(int requestNumber, Fault f)
    {
        std::lock_guard g(m_mutex);
        m_faults.push_back({requestNumber, f});
    }
    void clearFaults()
    {
        std::lock_guard g(m_mutex);
        m_faults.clear();
    }
    int requests() const { return m_requests.load(); }
    std::vector<std::string> fromIDs() const
    {
        std::lock_guard g(m_mutex);
        return m_fromIDs;
    }
    int delayMs = 0;
    // Every request gets the first page, whatever fromID asks for (a server repeating itself).
    std::atomic<bool> repeatFirstPage{false};

private:
    void handle(const httplib::Request& req, httplib::Response& res)
    {
        const int n = ++m_requests;
        if (delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        std::lock_guard g(m_mutex);
        Fault fault = Fault::None;
        for (const auto& f : m_faults)
            if (f.first == n)
                fault = f.second;
        const qint64 fromID = req.has_param("fromID") && !repeatFirstPage ? std::stoll(req.get_param_value("fromID")) : 0;
        const int rowCount = req.has_param("rowCount") ? std::stoi(req.get_param_value("rowCount")) : 1000;
        m_fromIDs.push_back(std::to_string(fromID));
        const QString now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString until = QDateTime::currentDateTimeUtc().addSecs(3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (fault == Fault::Http500) {
            res.status = 500;
            res.set_content("<html><body>Internal error</body></html>", "text/html");
            return;
        }
        if (fault == Fault::ApiError) {
            res.set_content(QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n<eveapi version=\"2\"><currentTime>%1</currentTime>"
                                           "<error code=\"221\">Illegal page request! Please verify the access granted by the key you are using!</error>"
                                           "<cachedUntil>%2</cachedUntil></eveapi>").arg(now, until).toStdString(), "text/xml");
            return;
        }
        if (req.path.find("MarketOrders") != std::string::npos) {
            res.set_content(QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n<eveapi version=\"2\"><currentTime>%1</currentTime>"
                                           "<result><rowset name=\"orders\" key=\"orderID\" columns=\"\"/></result>"
                                           "<cachedUntil>%2</cachedUntil></eveapi>").arg(now, until).toStdString(), "text/xml");
            return;
        }
        QString body;
        const bool journal = req.path.find("Journal") != std::string::npos;
        body += QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n<eveapi version=\"2\">\n  <currentTime>%1</currentTime>\n  <result>\n"
                               "    <rowset name=\"%2\" key=\"id\" columns=\"\">\n").arg(now, journal ? QStringLiteral("entries") : QStringLiteral("transactions"));
        int emitted = 0;
        for (auto it = m_rows.rbegin(); it != m_rows.rend() && emitted < rowCount; ++it) {
            if (fromID > 0 && it->id >= fromID)
                continue;
            ++emitted;
            if (journal)
                body += QStringLiteral("      <row date=\"%1\" refID=\"%2\" refTypeID=\"10\" ownerName1=\"A\" ownerID1=\"1\" ownerName2=\"B\" ownerID2=\"2\" argName1=\"\" argID1=\"0\" amount=\"-%2.25\" balance=\"100.00\" reason=\"\" />\n")
                            .arg(it->time).arg(it->id);
            else
                body += QStringLiteral("      <row transactionDateTime=\"%1\" transactionID=\"%2\" quantity=\"3\" typeName=\"Tritanium\" typeID=\"34\" price=\"%2.07\" clientID=\"77\" clientName=\"Client\" stationID=\"60003760\" stationName=\"Jita\" transactionType=\"%3\" transactionFor=\"personal\" />\n")
                            .arg(it->time).arg(it->id).arg(it->buy ? QStringLiteral("buy") : QStringLiteral("sell"));
        }
        body += QStringLiteral("    </rowset>\n  </result>\n  <cachedUntil>%1</cachedUntil>\n</eveapi>\n").arg(until);
        std::string text = body.toStdString();
        if (fault == Fault::Truncated)
            text = text.substr(0, text.size() / 2);
        res.set_content(text, "text/xml");
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<int> m_requests{0};
    mutable std::mutex m_mutex;
    std::vector<FakeTransaction> m_rows;
    std::vector<std::pair<int, Fault>> m_faults;
    std::vector<std::string> m_fromIDs;
};

} // namespace tv::test
