// tallyvane-apisim: serves a simulated EVE API, the two price services and the update pages on a
// local port, for tests, benchmarks and demonstrations.

#include "Server.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace {

// Written by the signal handler and polled by the wait loop at the end of main. It is atomic so
// that the handler's write is seen by the main thread.
std::atomic<bool> g_stop{false};

// Only raises the flag. The server is stopped later by main, on its own thread.
void OnSignal(int) { g_stop = true; }

// Printed to standard output by --help. It is also printed to standard error after an unknown
// option.
const char* kUsage =
    "Usage: tallyvane-apisim [options]\n"
    "\n"
    "Serves a deterministic simulated EVE Online XML API, EVE Central marketstat, EVE Marketdata\n"
    "item_orders2, faction prices and update files on 127.0.0.1.\n"
    "\n"
    "  --port N          port to listen on (default 0: any free port, printed at start)\n"
    "  --host ADDR       address to bind (default 127.0.0.1)\n"
    "  --seed N          world seed (default 1)\n"
    "  --scale N         multiplies the history of every owner (default 1)\n"
    "  --now SECONDS     time anchor of the world, seconds since 1970 UTC (default: this hour)\n"
    "  --accounts N      number of accounts (default 2)\n"
    "  --characters N    characters per account (default 3)\n"
    "  --fixed-clock     answer with the world's anchor time instead of the real clock\n"
    "  --cache-seconds N cache time of every page (default: each page's own)\n"
    "  --demo            print the accounts, keys and base addresses to enter in the program\n"
    "  --summary         print the world summary and exit\n"
    "  --pages DIR       replay recorded pages from DIR (file = page path + \".xml\",\n"
    "                    a later page of a walk as page path + \".fromID=<id>.xml\",\n"
    "                    a corporation division as page path + \".accountKey=<key>.xml\"\n"
    "                    or \".accountKey=<key>.fromID=<id>.xml\"; the most specific file wins)\n"
    "  --update-dir DIR  serve the files of DIR under /download/Tallyvane/ (version file, archives)\n"
    "  --fault SPEC      inject a fault: PATH=KIND[:ARG][@RATE], PATH a page path or *\n"
    "                    (an ESI path + \"?page=N\": that page only);\n"
    "                    KIND http:STATUS, api:CODE, delay:MS, empty, html, truncate, reset,\n"
    "                    deep[:LEVELS] (nested page), repeat (first page whatever fromID asks),\n"
    "                    future (cachedUntil in the year 9999)\n"
    "  --fault-seed N    seed of the failure draws for rates below 1 (default 1)\n"
    "  --help            show this text\n";

// Consumes the argument after argv[i] and advances i, so the option loop does not treat the value
// as an option. When the option is the last argument, it reports the problem, and the caller exits
// with status 2.
bool NextValue(int& i, int argc, char** argv, std::string& out)
{
    if (i + 1 >= argc) {
        std::cerr << "tallyvane-apisim: " << argv[i] << " needs a value\n";
        return false;
    }
    out = argv[++i];
    return true;
}

// Accepts only text that stoll consumes completely. For example, "12x" parses 12 with used 2, not
// 3, and is rejected. Text with no digits, or a number out of range, makes stoll throw, which is
// caught and also rejected.
bool ToInt64(const std::string& text, std::int64_t& out)
{
    try {
        std::size_t used = 0;
        out = std::stoll(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

} // namespace

// Argument errors exit with 2 and a failure to listen exits with 1. Help, the summary and a normal
// shutdown after a signal exit with 0.
int main(int argc, char** argv)
{
    using namespace tv::sim;
    WorldOptions world;
    ServerOptions server;
    std::vector<FaultRule> faults;
    bool demo = false, summaryOnly = false, fixedClock = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        std::int64_t number = 0;
        // Reads the option's value into value and number and enforces only the lower bound. Upper
        // bounds are checked by each branch, so "--port 70000" passes this check and is then
        // refused by the branch.
        const auto numeric = [&](std::int64_t min) {
            if (!NextValue(i, argc, argv, value))
                return false;
            if (!ToInt64(value, number) || number < min) {
                std::cerr << "tallyvane-apisim: bad value for " << arg << ": " << value << "\n";
                return false;
            }
            return true;
        };
        // Exits at once, so options that follow it are never checked.
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--port") {
            if (!numeric(0) || number > 65535)
                return 2;
            server.port = static_cast<int>(number);
        } else if (arg == "--host") {
            if (!NextValue(i, argc, argv, server.host))
                return 2;
        } else if (arg == "--seed") {
            if (!numeric(0))
                return 2;
            // The minimum of 0 keeps the cast to unsigned from wrapping a negative seed.
            world.seed = static_cast<std::uint64_t>(number);
        } else if (arg == "--scale") {
            if (!numeric(1) || number > 100000)
                return 2;
            world.scale = static_cast<int>(number);
        } else if (arg == "--now") {
            // At least 1, because a value of 0 in WorldOptions means the current hour.
            if (!numeric(1))
                return 2;
            world.now = number;
        } else if (arg == "--accounts") {
            if (!numeric(1) || number > 1000)
                return 2;
            world.accounts = static_cast<int>(number);
        } else if (arg == "--characters") {
            if (!numeric(1) || number > 100)
                return 2;
            world.charactersPerAccount = static_cast<int>(number);
        } else if (arg == "--cache-seconds") {
            if (!numeric(0))
                return 2;
            server.cacheSeconds = static_cast<int>(number);
        } else if (arg == "--fixed-clock") {
            fixedClock = true;
        } else if (arg == "--demo") {
            demo = true;
        } else if (arg == "--summary") {
            summaryOnly = true;
        } else if (arg == "--pages") {
            if (!NextValue(i, argc, argv, server.pagesDir))
                return 2;
        } else if (arg == "--update-dir") {
            if (!NextValue(i, argc, argv, server.updateDir))
                return 2;
        } else if (arg == "--fault") {
            // Rules are only collected here and handed to the server once it exists. A malformed
            // rule stops the program with the parser's message.
            if (!NextValue(i, argc, argv, value))
                return 2;
            FaultRule rule;
            std::string error;
            if (!ParseFaultRule(value, rule, &error)) {
                std::cerr << "tallyvane-apisim: " << error << "\n";
                return 2;
            }
            faults.push_back(rule);
        } else if (arg == "--fault-seed") {
            if (!numeric(0))
                return 2;
            server.faultSeed = static_cast<std::uint64_t>(number);
        } else {
            std::cerr << "tallyvane-apisim: unknown option " << arg << "\n" << kUsage;
            return 2;
        }
    }

    // Only the world generation is timed; the result is shown in the first line of output.
    const auto started = std::chrono::steady_clock::now();
    auto generated = std::make_shared<World>(World::Generate(world));
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    // Returns before the server is built, so any port, page or fault options given alongside are
    // parsed but never used.
    if (summaryOnly) {
        std::cout << generated->summary().text();
        return 0;
    }
    // Uses generated->now, the anchor the world was actually built with, and not world.now, which
    // is still 0 when --now was omitted.
    if (fixedClock)
        server.fixedNow = generated->now;

    Server sim(generated, server);
    // Faults are added before start(), so they are in place before the server listens.
    for (const auto& rule : faults)
        sim.addFault(rule);
    // The port is printed as given, so a failure with the default shows port 0.
    if (!sim.start()) {
        std::cerr << "tallyvane-apisim: cannot listen on " << server.host << ":" << server.port << "\n";
        return 1;
    }
    const auto summary = generated->summary();
    std::cout << "world: seed " << world.seed << ", scale " << world.scale << ", " << summary.totalTransactions
              << " transactions, " << summary.totalJournal << " journal entries (generated in " << millis
              << " ms)\n";
    if (!server.pagesDir.empty())
        std::cout << "replaying pages from " << server.pagesDir << "\n";
    if (demo) {
        std::cout << "\nEVEApiBaseURL / ECBaseURL / EMBaseURL: " << sim.baseUrl() << "\n";
        if (!server.updateDir.empty())
            std::cout << "VersionBaseURL: " << sim.baseUrl() << " (files under " << server.updatePrefix << "/)\n";
        for (std::size_t a = 0; a < generated->accounts.size(); ++a) {
            const Account& account = generated->accounts[a];
            // characterKey is used as an index without a check. corporationKey is checked because
            // it is -1 when the account has none.
            const ApiKey& ck = generated->keys[account.characterKey];
            std::cout << "\naccount " << a + 1 << "\n  character key: keyID " << ck.keyID << "  vCode " << ck.vCode
                      << "\n";
            if (account.corporationKey >= 0) {
                const ApiKey& k = generated->keys[account.corporationKey];
                std::cout << "  corporation key: keyID " << k.keyID << "  vCode " << k.vCode << "\n";
            }
            for (int c : account.characters) {
                const Character& ch = generated->characters[c];
                std::cout << "  " << ch.name << " (" << ch.characterID << "), "
                          << generated->corporations[ch.corporation].name << "\n";
            }
        }
    }
    // Guards the back() calls. The option checks only ensure at least one account and one
    // character per account, so both can still be empty in principle.
    if (demo && !generated->accounts.empty() && !generated->accounts.back().characters.empty()) {
        // The demo's ESI sign-in: the last character of the last account.
        const Character& ch = generated->characters[generated->accounts.back().characters.back()];
        sim.sso()->setCharacter(ch.characterID, ch.name);
        std::cout << "\nSsoBaseURL / EsiBaseURL: " << sim.baseUrl() << "\nesi sign-in: " << ch.name << " ("
                  << ch.characterID << ")\n";
    }
    // Last, so that a reader who waits for this line has everything above it.
    std::cout << "tallyvane-apisim listening on " << sim.baseUrl() << std::endl;

    // Handlers are installed only after startup. A signal arriving before this still takes the
    // default action and ends the process at once.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Polls every 100 ms, so a signal is noticed within about that time. The loop also ends if the
    // server stops running by itself. Either way, main then stops the server and exits with 0.
    while (!g_stop && sim.running())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sim.stop();
    return 0;
}
