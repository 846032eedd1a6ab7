#pragma once
// A sign-in at the simulator's single sign-on as a browser would make it: the authorise page
// answers at once with the redirect to the program's one-shot loopback listener, which is
// followed. Gives the tokens of the exchanged code, ready for cEsiSession::Accept.
//
//     QString error;
//     EXPECT_TRUE(session.Accept(tv::test::SignInAtSimulator(sso, scopes), error));

#include "api/EsiAuth.h"

#include <QUrl>
#include <httplib.h>
#include <thread>

namespace tv::test {

inline tv::api::cTokenAnswer SignInAtSimulator(const tv::api::cSsoClient& sso, const QStringList& scopes)
{
    const tv::api::cPkcePair pkce = tv::api::MakePkcePair();
    const QByteArray state = tv::api::RandomState();
    tv::api::cLoopbackReceiver receiver;
    tv::api::cTokenAnswer failed;
    if (!receiver.Listen()) {
        failed.error = QStringLiteral("the loopback listener could not be started");
        return failed;
    }
    const QUrl url = sso.AuthorizeUrl(receiver.RedirectUri(), state, pkce.challenge, scopes);
    std::thread browser([url] {
        httplib::Client page("127.0.0.1", url.port());
        auto res = page.Get((url.path() + "?" + url.query(QUrl::FullyEncoded)).toStdString().c_str());
        if (!res || res->status != 302)
            return;
        const QUrl target(QString::fromStdString(res->get_header_value("Location")));
        httplib::Client listener("127.0.0.1", target.port());
        listener.Get((target.path() + "?" + target.query(QUrl::FullyEncoded)).toStdString().c_str());
    });
    const auto got = receiver.Wait(state, 10000);
    browser.join();
    if (got.code.isEmpty()) {
        failed.error = QStringLiteral("no code reached the listener: ") + got.error;
        return failed;
    }
    return sso.ExchangeCode(got.code, pkce.verifier);
}

} // namespace tv::test
