#pragma once
// One simulated world served over XML and ESI, a database for each source, a character
// signed in through the simulated single sign-on (its authorise page answers at once) and
// the two retrievals of the wallets, for the tests and the benchmark.

#include "api/EVEAPICore.h"
#include "api/EsiAuth.h"
#include "api/EsiClient.h"
#include "api/EsiSession.h"
#include "api/XMLCacheFile.h"
#include "model/DataRetrieval.h"
#include "model/EsiRetrieval.h"
#include "model/WalletOwner.h"
#include "support/AppTestEnv.h"
#include "support/SimSignIn.h"

#include "Server.h"
#include "World.h"

#include <QUrl>
#include <httplib.h>
#include <algorithm>
#include <memory>
#include <thread>

namespace tv::test {

inline const QString kCharWalletScope = QStringLiteral("esi-wallet.read_character_wallet.v1");
inline const QString kCorpWalletScope = QStringLiteral("esi-wallet.read_corporation_wallets.v1");

class EsiWalletEnv
{
public:
    explicit EsiWalletEnv(std::shared_ptr<const tv::sim::World> w) : world(std::move(w))
    {
        server = std::make_unique<tv::sim::Server>(world, tv::sim::ServerOptions{});
        EXPECT_TRUE(server->start());
        const QString base = QString::fromStdString(server->baseUrl());
        env.app->EVEApiBaseURL = base;
        // Large pages on a busy machine; a time-out is not what is tested.
        env.app->TimeOutsEVEApi = cWebTimeOuts{0, 10000, 20000, 60000};
        sso = std::make_unique<tv::api::cSsoClient>(base, QStringLiteral("tallyvane-test"));
        store = std::make_unique<tv::api::cEsiTokenStore>(tokens.path());
        // The market orders have their own tests; these runs look at the wallets only.
        SetMarketOrderRetrieval([](const cWalletOwner&, RetrievalKind, QString*) { return false; }, {});
    }
    ~EsiWalletEnv()
    {
        server->stop();
        SetMarketOrderRetrieval({}, {});
        cXMLCacheFile::SetClock(nullptr);
        cEVEAPICore::ForgetStopAsking();
    }

    // The user's character i with its account's keys and its corporation.
    cWalletOwner owner(int i = 0) const
    {
        const tv::sim::Character& c = world->characters[size_t(i)];
        const tv::sim::Account& a = world->accounts[size_t(c.account)];
        const tv::sim::ApiKey& ck = world->keys[size_t(a.characterKey)];
        const tv::sim::Corporation& corp = world->corporations[size_t(c.corporation)];
        cWalletOwner o;
        o.EVEUserID = c.account + 1;
        o.AccountName = QStringLiteral("Sim account");
        o.KeyIDChar = ck.keyID;
        o.VCodeChar = QString::fromStdString(ck.vCode);
        if (a.corporationKey >= 0) {
            const tv::sim::ApiKey& k = world->keys[size_t(a.corporationKey)];
            o.KeyIDCorp = k.keyID;
            o.VCodeCorp = QString::fromStdString(k.vCode);
        }
        o.CharRecordID = i + 1;
        o.EVECharID = c.characterID;
        o.EVECharName = QString::fromStdString(c.name);
        o.EVECorpID = corp.corporationID;
        o.EVECorpName = QString::fromStdString(corp.name);
        return o;
    }

    // Signs character i in with the scopes; the session then belongs to it.
    tv::api::cEsiSession& signIn(int i, const QStringList& scopes)
    {
        const tv::sim::Character& c = world->characters[size_t(i)];
        server->sso()->setCharacter(c.characterID, c.name);
        session = std::make_unique<tv::api::cEsiSession>(*sso, *store, c.characterID);
        QString error;
        EXPECT_TRUE(session->Accept(tv::test::SignInAtSimulator(*sso, scopes), error)) << error.toStdString();
        client = std::make_unique<tv::api::cEsiClient>(QString::fromStdString(server->baseUrl()), *session);
        // Pauses are recorded, not waited.
        client->BackOffMs = 1;
        client->Pause = [this](int ms) { pauses.push_back(ms); };
        return *session;
    }

    // The XML retrieval of the owner into the application's database.
    cRetrievalResult retrieveXml(const cWalletOwner& o, RetrievalKind kind) { return RetrieveCharacterData(o, kind); }

    // The ESI wallet steps of the owner into the ESI database (after signIn).
    cRetrievalResult retrieveEsi(const cWalletOwner& o, RetrievalKind kind, const cRetrievalCallbacks& callbacks = {})
    {
        cRetrievalResult result;
        cWalletOwner esiOwner = o;
        esiOwner.Esi = true;
        tv::model::cEsiRun run{esiDb.con(), *client, esiOwner, kind, callbacks, result};
        tv::model::EsiRetrieveWallets(run);
        return result;
    }

    // The ESI requests the server saw for paths containing part, as (path?params, status).
    std::vector<std::pair<std::string, int>> esiRequests(const std::string& part = "/latest/") const
    {
        std::vector<std::pair<std::string, int>> r;
        for (const auto& rec : server->requestLog())
            if (rec.path.rfind("/latest/", 0) == 0 && rec.path.find(part) != std::string::npos)
                r.emplace_back(rec.path + (rec.params.empty() ? "" : "?" + rec.params), rec.status);
        return r;
    }

    std::shared_ptr<const tv::sim::World> world;
    AppEnv env;          // the XML retrieval's database (the application's)
    TestDatabase esiDb;  // the ESI retrieval's database
    TempDir tokens;
    std::unique_ptr<tv::sim::Server> server;
    std::unique_ptr<tv::api::cSsoClient> sso;
    std::unique_ptr<tv::api::cEsiTokenStore> store;
    std::unique_ptr<tv::api::cEsiSession> session;
    std::unique_ptr<tv::api::cEsiClient> client;
    std::vector<int> pauses;
};

} // namespace tv::test
