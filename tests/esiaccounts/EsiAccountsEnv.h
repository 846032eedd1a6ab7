#pragma once
// An application on a fresh database beside the simulator (in-process, loopback): the world's
// XML accounts installed, the ESI settings pointing at the simulator, the token store in a
// temporary data folder, and sign-ins played without a browser.
#include "model/DemoAccounts.h"
#include "model/EsiAccount.h"
#include "model/WalletOwner.h"
#include "support/AppTestEnv.h"

#include "Server.h"
#include "World.h"

#include <httplib.h>

#include <QUrl>
#include <thread>

namespace tv::test {

class EsiAccountsEnv
{
public:
    EsiAccountsEnv()
    {
        tv::sim::WorldOptions o;
        o.seed = 11;
        o.accounts = 2;
        o.charactersPerAccount = 2;
        o.transactionsPerCharacter = 20;
        o.corpTransactionsPerCorporation = 10;
        o.ordersPerCharacter = 3;
        o.ordersPerCorporation = 3;
        world = std::make_shared<tv::sim::World>(tv::sim::World::Generate(o));
        server = std::make_unique<tv::sim::Server>(world);
        EXPECT_TRUE(server->start());
        const QString base = QString::fromStdString(server->baseUrl());
        env.app->AppDataPath = data.path() + u'/';
        env.app->EVEApiBaseURL = base;
        env.app->SsoBaseURL = base;
        env.app->EsiBaseURL = base;
        env.app->EsiClientID = QStringLiteral("tallyvane-test");
    }
    ~EsiAccountsEnv() { server->stop(); }
    EsiAccountsEnv(const EsiAccountsEnv&) = delete;
    EsiAccountsEnv& operator=(const EsiAccountsEnv&) = delete;

    QString base() const { return QString::fromStdString(server->baseUrl()); }
    const tv::sim::Character& character(int account, int i) const
    {
        return world->characters[size_t(world->accounts[size_t(account)].characters[size_t(i)])];
    }

    void installXmlAccounts()
    {
        QList<cDemoAccount> demo;
        for (size_t a = 0; a < world->accounts.size(); ++a) {
            const auto& ck = world->keys[size_t(world->accounts[a].characterKey)];
            const auto& corp = world->keys[size_t(world->accounts[a].corporationKey)];
            demo.append(cDemoAccount{QStringLiteral("Sim account %1").arg(a + 1), ck.keyID, QString::fromStdString(ck.vCode),
                                     corp.keyID, QString::fromStdString(corp.vCode)});
        }
        InstallDemoAccounts(demo);
    }

    // Plays the browser: opens the login page and follows its redirect to the listener.
    static void Browse(const QUrl& login)
    {
        httplib::Client sso("127.0.0.1", login.port());
        auto res = sso.Get((login.path() + u'?' + login.query(QUrl::FullyEncoded)).toStdString().c_str());
        if (!res || res->status != 302)
            return;
        const QUrl target(QString::fromStdString(res->get_header_value("Location")));
        httplib::Client listener("127.0.0.1", target.port());
        listener.Get((target.path() + u'?' + target.query(QUrl::FullyEncoded)).toStdString().c_str());
    }

    // A browser hook that fetches the page on a thread of its own (the listener answers only
    // while the sign-in waits); join() after the sign-in.
    struct Browser {
        std::thread thread;
        std::function<bool(const QUrl&)> hook()
        {
            return [this](const QUrl& url) {
                thread = std::thread([url] { Browse(url); });
                return true;
            };
        }
        void join()
        {
            if (thread.joinable())
                thread.join();
        }
        ~Browser() { join(); }
    };

    // Signs the character in through the loopback listener, as the program does.
    tv::model::cEsiSignInResult signIn(const tv::sim::Character& who)
    {
        server->sso()->setCharacter(who.characterID, who.name);
        Browser browser;
        tv::model::cEsiSignInHooks hooks;
        hooks.openBrowser = browser.hook();
        hooks.timeoutMs = 20000;
        const auto r = tv::model::EsiSignIn(*env.app, hooks);
        browser.join();
        return r;
    }

    std::optional<cWalletOwner> owner(qint64 characterID)
    {
        const auto owners = LoadWalletOwners(env.con(), -1, characterID);
        if (!owners || owners->isEmpty())
            return std::nullopt;
        return owners->first();
    }

    // The paths the simulator was asked for since the last clear.
    QStringList requested() const
    {
        QStringList out;
        for (const auto& r : server->requestLog())
            out.append(QString::fromStdString(r.path));
        return out;
    }

    AppEnv env;
    TempDir data;
    std::shared_ptr<tv::sim::World> world;
    std::unique_ptr<tv::sim::Server> server;
};

} // namespace tv::test
