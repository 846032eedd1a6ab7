// The wallet retrieval over ESI against the XML retrieval of the same simulated world, measured
// in the same run: one character with 100,000 transactions (and their journal), each
// retrieval into a fresh database through the simulator on the loopback. The ratio ESI / XML
// is printed at the end (goal: at most 2x). Creating the databases is never timed.

#include "api/EVEAPICore.h"
#include "api/EsiAuth.h"
#include "api/EsiClient.h"
#include "api/EsiSession.h"
#include "core/Settings.h"
#include "db/Database.h"
#include "model/DataRetrieval.h"
#include "model/EsiRetrieval.h"
#include "model/WalletOwner.h"

#include "Server.h"
#include "World.h"
#include "common/Data.h"
#include "common/Runs.h"
#include "support/SimSignIn.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr int kTransactions = 100000;

// A function-local static, so these settings outlive both benchmarks and the settings-source
// lambda can keep returning its address; it is built on first call.
cSettings& settings()
{
    static cSettings s;
    return s;
}

using Db = tv::bench::TempDatabase;

// The world, its server and a signed-in ESI session, made once.
struct Fixture {
    std::shared_ptr<const tv::sim::World> world;
    std::unique_ptr<tv::sim::Server> server;
    QTemporaryDir tokens;
    std::unique_ptr<tv::api::cSsoClient> sso;
    std::unique_ptr<tv::api::cEsiTokenStore> store;
    std::unique_ptr<tv::api::cEsiSession> session;
    std::unique_ptr<tv::api::cEsiClient> client;
    cWalletOwner owner;

    // Order matters here: the server is started before its base URL goes into the settings and the
    // SSO client, and the ESI client is built only after the session has taken the sign-in.
    Fixture()
    {
        tv::sim::WorldOptions o;
        o.seed = 5;
        o.accounts = 1;
        o.charactersPerAccount = 1;
        o.transactionsPerCharacter = kTransactions;
        o.corpTransactionsPerCorporation = 10;
        world = std::make_shared<const tv::sim::World>(tv::sim::World::Generate(o));
        server = std::make_unique<tv::sim::Server>(world, tv::sim::ServerOptions{});
        // A failed start is only reported to stderr; construction goes on.
        if (!server->start())
            std::fprintf(stderr, "esi_wallet: the simulator did not start\n");
        const QString base = QString::fromStdString(server->baseUrl());
        settings().EVEApiBaseURL = base;
        settings().TimeOutsEVEApi = cWebTimeOuts{0, 10000, 20000, 120000};
        tv::core::SetSettingsSource([]() -> const cSettings* { return &settings(); });
        // For the rest of the run, the market order retrieval callback returns false for every
        // owner; main clears it again at the end.
        SetMarketOrderRetrieval([](const cWalletOwner&, RetrievalKind, QString*) { return false; }, {});

        const tv::sim::Character& c = world->characters[0];
        // The account's characterKey indexes world->keys, and that key supplies the key ID and
        // verification code the XML retrieval uses.
        const tv::sim::ApiKey& key = world->keys[size_t(world->accounts[0].characterKey)];
        owner.EVEUserID = 1;
        owner.KeyIDChar = key.keyID;
        owner.VCodeChar = QString::fromStdString(key.vCode);
        owner.EVECharID = c.characterID;
        owner.EVECharName = QString::fromStdString(c.name);

        // The sign-in, with the browser's part played by an HTTP client (the page answers at once).
        const QString clientID = QStringLiteral("tallyvane-bench");
        sso = std::make_unique<tv::api::cSsoClient>(base, clientID);
        store = std::make_unique<tv::api::cEsiTokenStore>(tokens.path());
        server->sso()->setCharacter(c.characterID, c.name);
        session = std::make_unique<tv::api::cEsiSession>(*sso, *store, c.characterID);
        QString error;
        if (!session->Accept(tv::test::SignInAtSimulator(*sso, {QStringLiteral("esi-wallet.read_character_wallet.v1")}), error))
            std::fprintf(stderr, "esi_wallet: the sign-in failed: %s\n", qPrintable(error));
        client = std::make_unique<tv::api::cEsiClient>(base, *session);
    }
};

Fixture& fixture()
{
    // Static, so the world, the server and the sign-in are made once, on the first call; each
    // benchmark makes that call before its timed loop.
    static Fixture f;
    return f;
}

qint64 rows(tv::db::Connection& con, const char* table)
{
    // The count is -1 when the query gives no value, so a failed count shows as -1 in the
    // counters.
    return con.scalarInt(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(QLatin1String(table))).value_or(-1);
}

void report(benchmark::State& state, tv::db::Connection& con, const cRetrievalResult& r)
{
    state.counters["transactions"] = double(rows(con, "mvnav_tWalletTransactions"));
    state.counters["journal"] = double(rows(con, "mvnav_tWalletJournal"));
    // Kept static so the text behind c_str() stays alive after report returns.
    static std::string failure;
    if (r.failed()) {
        // Only the first failure is passed on as the skip message.
        failure = r.failures.first().toStdString();
        state.SkipWithError(failure.c_str());
    }
}

void BM_XmlRetrieval(benchmark::State& state)
{
    Fixture& f = fixture();
    // The database is held in an optional so each iteration can destroy the previous one and
    // create a fresh one while timing is paused; the last one stays for report.
    std::optional<Db> db;
    cRetrievalResult r;
    for (auto _ : state) {
        state.PauseTiming();
        db.reset();
        db.emplace();
        state.ResumeTiming();
        // This call is the only timed step; creating the database falls inside the paused
        // interval.
        r = RetrieveCharacterData(f.owner, RetrievalKind::Personal, {}, &db->con);
    }
    report(state, db->con, r);
    db.reset();
}
// Each repetition is a single retrieval, and there are three; real time is used because the work
// spans the server on the loopback.
BENCHMARK(BM_XmlRetrieval)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

void BM_EsiRetrieval(benchmark::State& state)
{
    Fixture& f = fixture();
    std::optional<Db> db;
    cRetrievalResult r;
    for (auto _ : state) {
        state.PauseTiming();
        db.reset();
        db.emplace();
        // r is handed to the run rather than assigned from a return value, so it is emptied here,
        // outside the timed part.
        r = cRetrievalResult();
        state.ResumeTiming();
        // A copy with Esi set leaves the fixture's owner unchanged for the XML benchmark.
        cWalletOwner owner = f.owner;
        owner.Esi = true;
        tv::model::cEsiRun run{db->con, *f.client, owner, RetrievalKind::Personal, {}, r};
        tv::model::EsiRetrieveWallets(run);
    }
    report(state, db->con, r);
    db.reset();
}
BENCHMARK(BM_EsiRetrieval)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The mean of every benchmark's repetitions, for the ratio at the end.
    tv::bench::RunKeeper reporter(tv::bench::RunKeeper::Keep::Means);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto* xml = reporter.find("BM_XmlRetrieval");
    const auto* esi = reporter.find("BM_EsiRetrieval");
    // Either result is missing when a filter runs only one benchmark, and then no ratio is
    // printed; for example, an XML mean of 400 ms and an ESI mean of 700 ms print 1.75x.
    if (xml && esi)
        std::printf("ESI / XML retrieval of %d transactions and their journal: %.2fx elapsed, %.2fx processor time (goal: at most 2x)\n",
                    kTransactions, esi->GetAdjustedRealTime() / xml->GetAdjustedRealTime(),
                    esi->GetAdjustedCPUTime() / xml->GetAdjustedCPUTime());
    // The simulator is stopped before the benchmark library shuts down, and the market order
    // callback set in the fixture is cleared.
    fixture().server->stop();
    SetMarketOrderRetrieval({}, {});
    benchmark::Shutdown();
    return 0;
}
