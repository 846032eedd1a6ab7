#pragma once
// The simulator's HTTP server: answers the EVE API, price-service and update pages for a World
// (or replays recorded page files), records every request with the verification code masked,
// and injects faults on request. It listens on 127.0.0.1 unless told otherwise.

#include "Esi.h"
#include "Pages.h"
#include "Sso.h"
#include "World.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace tv::sim {

enum class FaultKind {
    HttpStatus,      // answer with this HTTP status and a short HTML body
    ApiError,        // an EVE API error page with this code (HTTP status as given, default 200)
    Delay,           // wait this many milliseconds, then answer normally
    EmptyBody,       // status 200 and no body
    HtmlBody,        // status 200 and an HTML page instead of XML
    TruncatedXml,    // the normal page cut off in the middle
    ConnectionReset, // headers sent, then the connection is closed in the middle of the body
    DeepNesting,     // a well-formed page whose result nests this many elements (default 100000)
    RepeatPage,      // the first page of a walk, whatever fromID asks for (a walk that never ends)
    FarFutureCache,  // the normal page with cachedUntil in the year 9999
};

struct FaultRule
{
    std::string path = "*"; // exact page path ("PATH?page=N": that page only), or "*" for every request
    FaultKind kind = FaultKind::HttpStatus;
    int httpStatus = 500;
    int apiErrorCode = 0;
    int delayMs = 0;
    int depth = 100000; // levels of DeepNesting
    double rate = 1.0; // share of matching requests that fail, drawn from the fault seed
    int times = -1;    // how many requests it applies to; -1 for all
    int after = 0;     // matching requests answered normally before it applies (a fault deeper in a walk)
};

// Parses "PATH=KIND[:ARG][@RATE]" as the command line gives it, e.g. "*=http:503",
// "/char/WalletJournal.xml.aspx=api:221@0.5", "*=delay:3000", "*=empty", "*=html",
// "*=truncate", "*=reset", "*=deep:100000", "*=repeat", "*=future". Returns false on a malformed text.
bool ParseFaultRule(const std::string& text, FaultRule& rule, std::string* error = nullptr);

struct ServerOptions
{
    std::string host = "127.0.0.1";
    int port = 0; // 0: any free port
    // Server clock for currentTime/cachedUntil, seconds since 1970; 0 = the real clock.
    std::int64_t fixedNow = 0;
    int cacheSeconds = -1; // -1: each page's own cache time
    // Replay: serve recorded files from this folder instead of the world.
    std::string pagesDir;
    // Update server: files of this folder under updatePrefix (GET).
    std::string updateDir;
    std::string updatePrefix = "/download/Tallyvane";
    std::uint64_t faultSeed = 1;
};

struct RequestRecord
{
    std::string method;
    std::string path;
    std::string params; // form-encoded, vCode masked as "****" + its last 4 characters
    int status = 0;
    int apiErrorCode = 0;
    std::string fault; // name of the injected fault, empty when none
};

class Server final
{
public:
    // world may be null in replay mode.
    explicit Server(std::shared_ptr<const World> world, ServerOptions options = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and starts serving on a background thread; false when the address cannot be bound.
    bool start();
    void stop();
    bool running() const;
    int port() const { return m_port; }
    // "http://127.0.0.1:PORT" — the base address for the API and the price services alike.
    std::string baseUrl() const;

    void addFault(const FaultRule& rule);
    void clearFaults();

    std::vector<RequestRecord> requestLog() const;
    void clearRequestLog();

    void setFixedNow(std::int64_t now);
    const World* world() const { return m_world.get(); }

    // The single sign-on (issuer = the base address); null before start().
    Sso* sso() { return m_sso.get(); }
    // Errors the ESI routes accept per window before answering 420 (the live service: 100).
    void setEsiErrorLimit(int errors, int windowSeconds = 60);

private:
    void handle(const httplib::Request& request, httplib::Response& response);
    bool handleEsi(const httplib::Request& request, httplib::Response& response, const FaultRule* fault);
    void esiErrorHeaders(httplib::Response& response, bool error);
    const FaultRule* pickFault(const std::string& path, FaultRule& picked, const std::string& page = {});
    std::int64_t now() const;

    std::shared_ptr<const World> m_world;
    ServerOptions m_options;
    std::unique_ptr<httplib::Server> m_http;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<FaultRule> m_faults;
    std::vector<RequestRecord> m_log;
    std::uint64_t m_faultState = 0;
    std::unique_ptr<Sso> m_sso;
    int m_esiErrorLimit = 100;
    int m_esiErrorWindow = 60;
    int m_esiErrors = 0;
    std::int64_t m_esiWindowStart = 0;
};

// "keyID=1&vCode=****abcd": the verification code masked for logs.
std::string MaskedParams(const Params& params);

} // namespace tv::sim
