// Plain page downloads with progress reports.
#include "ApiTestSupport.h"

#include "api/WebGetPage.h"

#include <gtest/gtest.h>

using namespace tv::test;

TEST(WebGetPage, PagesBinaryAndErrors)
{
    // 25 full blocks plus 17 bytes force several progress reports and a short final block. The
    // i*7%251 pattern includes zero bytes, so a download cut at the first NUL would show as a
    // mismatch.
    std::string big(cWebGetPage::BlockSize * 25 + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 % 251);
    ScriptServer server([&](const httplib::Request& req, httplib::Response& res) {
        if (req.path == "/version.txt")
            res.set_content("2.1.40\r\n", "text/plain");
        else if (req.path == "/db.rar")
            res.set_content(big, "application/octet-stream");
        else
            res.status = 404, res.set_content("<html>Not found</html>", "text/html");
    });
    ApiEnv env;
    cWebGetPage web;
    web.UserAgent = cApplication::UserAgent();
    QList<std::pair<qint64, int>> events;
    // The test treats state 0 as the start, 1 as progress and 2 as the end of a download.
    web.DataReceived = [&](qint64 bytes, int state) { events.append({bytes, state}); };

    QString page;
    EXPECT_EQ(web.OpenURL(server.base() + "/version.txt", page), 0);
    EXPECT_EQ(page, "2.1.40\r\n");
    EXPECT_EQ(events.first(), std::make_pair(qint64(0), 0));
    EXPECT_EQ(events.last(), std::make_pair(qint64(0), 2));
    EXPECT_EQ(server.seen().back().headers.find("User-Agent")->second, cApplication::UserAgent().toStdString());

    events.clear();
    QByteArray data;
    EXPECT_EQ(web.OpenURL(server.base() + "/db.rar", data), 0);
    EXPECT_EQ(data, QByteArray::fromStdString(big));
    int progress = 0;
    for (const auto& e : events)
        progress += e.second == 1;
    EXPECT_GE(progress, 1);

    EXPECT_EQ(web.OpenURL(server.base() + "/missing", page), 404);
    EXPECT_TRUE(page.contains("Not found"));
    // A refused connection returns a nonzero result and leaves the page text empty.
    EXPECT_NE(web.OpenURL(QStringLiteral("http://127.0.0.1:%1/").arg(UnusedPort()), page), 0);
    EXPECT_TRUE(page.isEmpty());
}
