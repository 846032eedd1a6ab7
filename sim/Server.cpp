/*
 * Serves the simulated world over HTTP, with each request passing through WithdrawBrotliOffer,
 * handle and PackAnswer in that order. handle takes at most one matching fault rule from
 * pickFault, lets handleEsi answer SSO and ESI paths, and otherwise answers from the update
 * directory, from recorded replay pages, or from RenderPage on the world. It then applies the
 * fault to the answer and appends a RequestRecord to the log. Fault rules, the log, the fixed
 * clock and the ESI error window are shared with the owner's calls and are guarded by m_mutex.
 * start binds the port and runs httplib on its own thread, and stop or the destructor joins that
 * thread.
 */
#include "Server.h"

#include "Random.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <zlib.h>

namespace tv::sim {
namespace {

// Percent-encodes every byte except ASCII letters, digits and - _ . ~ , so that log lines stay on
// one line; for example a space becomes %20 and a byte 0xC3 becomes %C3.
std::string UrlEncodeValue(const std::string& value)
{
    std::string out;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == ',') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Status and title go into the page unescaped; HtmlPage(503, "Service Unavailable") gives the
// title "503 Service Unavailable".
std::string HtmlPage(int status, const std::string& title)
{
    // Plain HTML as web servers send it (unclosed tags): not an XML document.
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + std::to_string(status) + " " + title +
           "</title></head>\n<body><h1>" + title + "</h1><p>The server could not answer this request.<br>Try again later.</body></html>\n";
}

// Codes not listed here, such as ESI's 420, get the generic "Error".
const char* StatusTitle(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Error";
    }
}

// These are the same words ParseFaultRule accepts as kinds, and they are stored as
// RequestRecord::fault.
const char* FaultName(FaultKind kind)
{
    switch (kind) {
    case FaultKind::HttpStatus: return "http";
    case FaultKind::ApiError: return "api";
    case FaultKind::Delay: return "delay";
    case FaultKind::EmptyBody: return "empty";
    case FaultKind::HtmlBody: return "html";
    case FaultKind::TruncatedXml: return "truncate";
    case FaultKind::ConnectionReset: return "reset";
    case FaultKind::DeepNesting: return "deep";
    case FaultKind::RepeatPage: return "repeat";
    case FaultKind::FarFutureCache: return "future";
    }
    return "";
}

// httplib compresses an answer with the best coding the client offers, Brotli where offered,
// which costs about a hundred times the processor time of gzip on a full wallet page. The
// game's servers answered with gzip: take Brotli out of the offer, leaving gzip or nothing.
// httplib reads the offer after the handler and hands handlers a const view of the request
// it owns, hence the cast.
void WithdrawBrotliOffer(const httplib::Request& req)
{
    auto& headers = const_cast<httplib::Request&>(req).headers;
    // Each Accept-Encoding header is rewritten in place, for example "gzip, br;q=1.0, deflate"
    // becomes "gzip, deflate", and an offer of only "br" becomes an empty header.
    auto [first, last] = headers.equal_range("Accept-Encoding");
    for (auto it = first; it != last; ++it) {
        std::string kept;
        std::istringstream offer(it->second);
        for (std::string item; std::getline(offer, item, ',');) {
            // The coding name is the text before any ';' parameter, trimmed and lowercased, so
            // "BR;q=0.5" is dropped too; empty items from doubled commas are dropped as well.
            std::string name = item.substr(0, item.find(';'));
            name.erase(0, name.find_first_not_of(" \t"));
            name.erase(name.find_last_not_of(" \t") + 1);
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (name == "br" || name.empty())
                continue;
            if (!kept.empty())
                kept += ", ";
            // The kept item keeps its parameters, and only its leading blanks are cut; the name is
            // non-empty here, so a non-blank character exists.
            kept += item.substr(item.find_first_not_of(" \t"));
        }
        it->second = kept;
    }
}

// httplib packs an answer with zlib's default level; a full wallet page then costs the
// simulator about as much processor time as the client's whole import of it, on a machine the
// two share. Answers are packed here at the fastest level instead (a few times quicker, about
// a fifth more bytes), still as gzip, and the offer is withdrawn so that httplib leaves them.
void PackAnswer(const httplib::Request& req, httplib::Response& res)
{
    auto [first, last] = req.headers.equal_range("Accept-Encoding");
    // Any Accept-Encoding header containing "gzip" counts as an offer.
    const bool offered = std::any_of(first, last, [](const auto& h) { return h.second.find("gzip") != std::string::npos; });
    if (!offered)
        return;
    const std::string type = res.get_header_value("Content-Type");
    const bool text = type.rfind("text/", 0) == 0 || type.find("xml") != std::string::npos || type.find("json") != std::string::npos;
    // Reset answers use a content provider and leave res.body empty, so they pass through
    // unpacked, as do 304s and answers already carrying a Content-Encoding.
    if (!text || res.body.empty() || res.status == 304 || res.has_header("Content-Encoding"))
        return;
    z_stream z{};
    // A window of 15 + 16 asks zlib for a gzip wrapper rather than a raw zlib stream.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    // deflateBound gives the worst-case size for the whole input in one call, so a single deflate
    // with Z_FINISH has room to end the stream; the 32 extra bytes are spare.
    std::string packed(deflateBound(&z, uLong(res.body.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(res.body.data());
    z.avail_in = uInt(res.body.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = uInt(packed.size());
    const int rc = deflate(&z, Z_FINISH);
    // The buffer is cut to what deflate actually wrote.
    packed.resize(packed.size() - z.avail_out);
    deflateEnd(&z);
    // res.body is only replaced after success, so a failed pack leaves the original body intact.
    if (rc != Z_STREAM_END)
        return; // left to httplib
    res.body = std::move(packed);
    res.set_header("Content-Encoding", "gzip");
    // Setting the offer to identity makes httplib leave the packed body alone instead of
    // compressing it again.
    auto& headers = const_cast<httplib::Request&>(req).headers;
    auto [from, to] = headers.equal_range("Accept-Encoding");
    for (auto it = from; it != to; ++it)
        it->second = "identity";
}

// Returns false for missing files, directories and files that cannot be opened; out is only
// written on success.
bool ReadFile(const std::filesystem::path& file, std::string& out)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    out = buf.str();
    return true;
}

// A path below root, or nothing when the request tries to leave it.
std::optional<std::filesystem::path> Below(const std::string& root, const std::string& relative)
{
    // Rejects any ".." component, any component containing a backslash, and absolute paths; for
    // example "a/../b" gives nothing, while "a/b.xml" gives root/a/b.xml.
    std::filesystem::path rel(relative);
    for (const auto& part : rel)
        if (part == ".." || part.string().find('\\') != std::string::npos)
            return std::nullopt;
    if (rel.is_absolute())
        return std::nullopt;
    return std::filesystem::path(root) / rel;
}

// A well-formed API page whose result holds `depth` nested elements.
std::string DeepPage(int depth, std::int64_t now)
{
    // With depth 3, the result is <n><n><n></n></n></n>; the reserve allows 7 bytes per level for
    // the open and close tags.
    std::string body = "<?xml version='1.0' encoding='UTF-8'?>\n<eveapi version=\"2\"><currentTime>" + FormatEveTime(now) +
                       "</currentTime><result>";
    body.reserve(body.size() + std::size_t(depth) * 7 + 128);
    for (int i = 0; i < depth; ++i)
        body += "<n>";
    for (int i = 0; i < depth; ++i)
        body += "</n>";
    body += "</result><cachedUntil>" + FormatEveTime(now + 3600) + "</cachedUntil></eveapi>";
    return body;
}

// The page with every cachedUntil moved to the end of the year 9999.
void CacheUntilFarFuture(std::string& body)
{
    static const std::string open = "<cachedUntil>", close = "</cachedUntil>";
    // The search resumes one past each opening tag, and it stops at the first tag with no closing
    // tag.
    for (std::size_t at = body.find(open); at != std::string::npos; at = body.find(open, at + 1)) {
        const std::size_t from = at + open.size();
        const std::size_t to = body.find(close, from);
        if (to == std::string::npos)
            break;
        body.replace(from, to - from, "9999-12-31 23:59:59");
    }
}

} // namespace

bool ParseFaultRule(const std::string& text, FaultRule& rule, std::string* error)
{
    // The message ends with the whole rule text, and error may be null when the caller wants only
    // the result.
    const auto fail = [&](const std::string& why) {
        if (error)
            *error = why + ": " + text;
        return false;
    };
    const auto eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0)
        return fail("expected PATH=KIND");
    FaultRule r;
    r.path = text.substr(0, eq);
    std::string spec = text.substr(eq + 1);
    if (auto at = spec.find('@'); at != std::string::npos) {
        try {
            r.rate = std::stod(spec.substr(at + 1));
        } catch (...) {
            return fail("bad rate");
        }
        if (r.rate < 0 || r.rate > 1)
            return fail("rate must lie between 0 and 1");
        spec.resize(at);
    }
    std::string kind = spec, arg;
    if (auto colon = spec.find(':'); colon != std::string::npos) {
        kind = spec.substr(0, colon);
        arg = spec.substr(colon + 1);
    }
    int number = 0;
    // An argument is parsed even for kinds that ignore it, so "empty:abc" fails with "bad number".
    if (!arg.empty()) {
        try {
            number = std::stoi(arg);
        } catch (...) {
            return fail("bad number");
        }
    }
    if (kind == "http") {
        r.kind = FaultKind::HttpStatus;
        r.httpStatus = arg.empty() ? 500 : number;
    } else if (kind == "api") {
        r.kind = FaultKind::ApiError;
        r.apiErrorCode = arg.empty() ? 901 : number;
        r.httpStatus = 200;
    } else if (kind == "delay") {
        r.kind = FaultKind::Delay;
        r.delayMs = arg.empty() ? 5000 : number;
    } else if (kind == "empty") {
        r.kind = FaultKind::EmptyBody;
    } else if (kind == "html") {
        r.kind = FaultKind::HtmlBody;
    } else if (kind == "truncate") {
        r.kind = FaultKind::TruncatedXml;
    } else if (kind == "reset") {
        r.kind = FaultKind::ConnectionReset;
    } else if (kind == "deep") {
        r.kind = FaultKind::DeepNesting;
        if (!arg.empty() && (number < 1 || number > 10000000))
            return fail("depth must lie between 1 and 10000000");
        r.depth = arg.empty() ? 100000 : number;
    } else if (kind == "repeat") {
        r.kind = FaultKind::RepeatPage;
    } else if (kind == "future") {
        r.kind = FaultKind::FarFutureCache;
    } else {
        return fail("unknown fault kind");
    }
    rule = r;
    return true;
}

// Joins name=value pairs with '&'. A vCode keeps only its last four characters, so "abcdefgh" is
// logged as "****efgh" and a vCode of four or fewer characters as "****". Other values are
// percent-encoded, but names are not.
std::string MaskedParams(const Params& params)
{
    std::string out;
    for (const auto& [name, value] : params) {
        if (!out.empty())
            out += '&';
        out += name;
        out += '=';
        if (name == "vCode")
            out += "****" + (value.size() > 4 ? value.substr(value.size() - 4) : std::string());
        else
            out += UrlEncodeValue(value);
    }
    return out;
}

// m_faultState starts from faultSeed, so the same seed replays the same sequence of rate draws.
Server::Server(std::shared_ptr<const World> world, ServerOptions options)
    : m_world(std::move(world)), m_options(std::move(options)), m_faultState(m_options.faultSeed)
{
}

Server::~Server() { stop(); }

// A second call does not bind again; it only reports whether the server is running.
bool Server::start()
{
    if (m_http)
        return running();
    m_http = std::make_unique<httplib::Server>();
    // Brotli must be withdrawn before handle runs, and PackAnswer must run after the body exists.
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        WithdrawBrotliOffer(req);
        handle(req, res);
        PackAnswer(req, res);
    };
    // Every path is routed to handle for both GET and POST, and handle decides what exists.
    m_http->Get(".*", handler);
    m_http->Post(".*", handler);
    m_http->set_keep_alive_max_count(100);
    // An answer goes out in several writes; on a kept-open connection Nagle's algorithm would
    // hold each one back until the client's delayed acknowledgement (about 40 ms per page).
    m_http->set_tcp_nodelay(true);
    // Port 0 lets the system choose a free port, and m_port records it for baseUrl.
    if (m_options.port == 0) {
        m_port = m_http->bind_to_any_port(m_options.host);
        if (m_port <= 0) {
            m_http.reset();
            return false;
        }
    } else {
        if (!m_http->bind_to_port(m_options.host.c_str(), m_options.port)) {
            m_http.reset();
            return false;
        }
        m_port = m_options.port;
    }
    // The SSO needs the final base URL, so it can only be made once the port is known; the world's
    // first character becomes the one it signs in.
    m_sso = std::make_unique<Sso>(baseUrl());
    if (m_world && !m_world->characters.empty())
        m_sso->setCharacter(m_world->characters[0].characterID, m_world->characters[0].name);
    m_thread = std::thread([this] { m_http->listen_after_bind(); });
    // Waits up to 400 × 5 ms = 2 s for the listening thread to come up.
    for (int i = 0; i < 400 && !m_http->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return m_http->is_running();
}

void Server::stop()
{
    if (!m_http)
        return;
    // The listener is stopped before joining, since listen_after_bind only returns once the server
    // stops; resetting m_http lets start run again.
    m_http->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_http.reset();
}

bool Server::running() const { return m_http && m_http->is_running(); }

std::string Server::baseUrl() const { return "http://" + m_options.host + ":" + std::to_string(m_port); }

void Server::addFault(const FaultRule& rule)
{
    std::lock_guard lock(m_mutex);
    m_faults.push_back(rule);
}

void Server::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

std::vector<RequestRecord> Server::requestLog() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

void Server::clearRequestLog()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

void Server::setFixedNow(std::int64_t now)
{
    std::lock_guard lock(m_mutex);
    m_options.fixedNow = now;
}

// The window is at least one second, and clearing the start time makes the next ESI answer open a
// fresh window.
void Server::setEsiErrorLimit(int errors, int windowSeconds)
{
    std::lock_guard lock(m_mutex);
    m_esiErrorLimit = errors;
    m_esiErrorWindow = std::max(1, windowSeconds);
    m_esiErrors = 0;
    m_esiWindowStart = 0;
}

// Counts errors in a fixed window that opens at the first ESI answer after a reset or after the
// old window ends. With a limit of 100, a window of 60 and 3 errors since t=990, an answer at
// t=1000 reports Remain 97 and Reset 50. now() takes m_mutex itself, so the time is read before
// the lock here.
void Server::esiErrorHeaders(httplib::Response& res, bool error)
{
    const std::int64_t t = now();
    std::lock_guard lock(m_mutex);
    if (m_esiWindowStart == 0 || t >= m_esiWindowStart + m_esiErrorWindow) {
        m_esiWindowStart = t;
        m_esiErrors = 0;
    }
    if (error)
        ++m_esiErrors;
    res.set_header("X-ESI-Error-Limit-Remain", std::to_string(std::max(0, m_esiErrorLimit - m_esiErrors)));
    res.set_header("X-ESI-Error-Limit-Reset", std::to_string(std::max<std::int64_t>(1, m_esiWindowStart + m_esiErrorWindow - t)));
}

// Returns false for paths that are neither SSO nor ESI, leaving them to the XML pages in handle;
// true means the answer is set and logged.
bool Server::handleEsi(const httplib::Request& req, httplib::Response& res, const FaultRule* fault)
{
    const bool sso = req.path == kSsoAuthorizePath || req.path == kSsoTokenPath || req.path == kSsoJwksPath;
    const bool esi = req.path.rfind(kEsiPrefix, 0) == 0;
    if (!sso && !esi)
        return false;
    Params params;
    for (const auto& [name, value] : req.params)
        params.emplace(name, value);

    if (fault && fault->kind == FaultKind::Delay) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(fault->delayMs);
        // Sleeps in 10 ms steps and ends early once the server stops, so stop is not held up by a
        // long delay.
        while (std::chrono::steady_clock::now() < until && m_http->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fault && fault->kind == FaultKind::RepeatPage) {
        // Without its paging parameters, a walk is given the first page again.
        params.erase("page");
        params.erase("from_id");
    }

    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=UTF-8";
    if (sso) {
        SsoAnswer a;
        if (req.path == kSsoJwksPath)
            a.body = m_sso->jwks();
        else if (req.path == kSsoAuthorizePath)
            a = m_sso->authorize(params, now());
        else
            a = req.method == "POST" ? m_sso->token(params, now()) : SsoAnswer{405, a.contentType, "{\"error\":\"POST only\"}", {}};
        status = a.status;
        body = a.body;
        contentType = a.contentType;
        if (!a.location.empty())
            res.set_header("Location", a.location);
    } else {
        bool limited = false;
        const std::int64_t t = now();
        {
            std::lock_guard lock(m_mutex);
            // While the window holds at least the limit of errors, every ESI call gets 420, and
            // that 420 counts as one more error through esiErrorHeaders.
            limited = m_esiWindowStart != 0 && m_esiErrors >= m_esiErrorLimit && t < m_esiWindowStart + m_esiErrorWindow;
        }
        if (limited) {
            status = 420;
            body = "{\"error\":\"This software has exceeded the error limit for ESI. If you are a user, please contact the "
                   "maintainer of this software. If you are a developer/maintainer, please make a greater effort in the "
                   "future to receive valid responses.\"}";
        } else if (!m_world) {
            status = 404;
            body = "{\"error\":\"Not found\"}";
        } else {
            EsiRequest r;
            r.path = req.path;
            r.params = params;
            r.authorization = req.get_header_value("Authorization");
            r.ifNoneMatch = req.get_header_value("If-None-Match");
            r.now = now();
            r.method = req.method;
            r.body = req.body;
            const EsiAnswer a = RenderEsi(*m_world, *m_sso, r);
            status = a.status;
            body = a.body;
            if (!a.etag.empty())
                res.set_header("ETag", a.etag);
            if (a.expires > 0) {
                const bool far = fault && fault->kind == FaultKind::FarFutureCache;
                res.set_header("Expires", far ? std::string("Fri, 31 Dec 9999 23:59:59 GMT") : HttpDate(a.expires));
            }
            if (a.pages > 0)
                res.set_header("X-Pages", std::to_string(a.pages));
        }
    }

    bool reset = false;
    if (fault) {
        switch (fault->kind) {
        case FaultKind::HttpStatus:
        case FaultKind::ApiError:
            // ESI has no error envelope inside a 200 answer: an error is its HTTP status.
            status = fault->httpStatus >= 400 ? fault->httpStatus : 500;
            body = "{\"error\":\"" + std::string(StatusTitle(status)) + "\"}";
            break;
        case FaultKind::EmptyBody:
            status = 200;
            body.clear();
            break;
        case FaultKind::HtmlBody:
            status = 200;
            contentType = "text/html";
            body = HtmlPage(503, "Service Unavailable");
            break;
        case FaultKind::TruncatedXml:
            body.resize(body.size() / 2);
            break;
        case FaultKind::ConnectionReset:
            reset = true;
            break;
        case FaultKind::DeepNesting:
            status = 200;
            // The JSON counterpart of DeepPage: for example, depth 2 gives "[[]]".
            body = std::string(static_cast<std::size_t>(fault->depth), '[') + std::string(static_cast<std::size_t>(fault->depth), ']');
            break;
        case FaultKind::Delay:
        case FaultKind::RepeatPage:
        case FaultKind::FarFutureCache:
            break;
        }
    }
    // Only ESI answers count toward the error limit, not SSO answers.
    if (esi)
        esiErrorHeaders(res, status >= 400);
    res.status = status;
    if (reset) {
        auto shared = std::make_shared<std::string>(std::move(body));
        // The declared length is one more than the body, but only half is written on the first
        // call, and false on the next call drops the connection before that length is reached; an
        // empty body ends at once.
        res.set_content_provider(shared->size() + 1, contentType, [shared](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0 && !shared->empty()) {
                sink.write(shared->data(), shared->size() / 2);
                return true;
            }
            return false;
        });
    } else if (status != 304) {
        res.set_content(body, contentType);
    }

    RequestRecord record;
    record.method = req.method;
    record.path = req.path;
    // Codes, verifiers and tokens never reach the log.
    for (const auto& [name, value] : params) {
        const bool secret = name == "code" || name == "code_verifier" || name == "refresh_token" || name == "client_secret";
        record.params += (record.params.empty() ? "" : "&") + name + "=" + (secret ? std::string("****") : UrlEncodeValue(value));
    }
    record.status = status;
    if (fault)
        record.fault = FaultName(fault->kind);
    std::lock_guard lock(m_mutex);
    m_log.push_back(std::move(record));
    return true;
}

// A fixed time of 0 means the wall clock is used, so time zero itself cannot be fixed.
std::int64_t Server::now() const
{
    {
        std::lock_guard lock(m_mutex);
        if (m_options.fixedNow != 0)
            return m_options.fixedNow;
    }
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Takes the first matching rule in insertion order. A rule matches on "*", the exact path, or
// path?page=N for the request's page parameter. A times of 0 means the rule is used up, and a
// negative times is never counted down. after skips that many matching requests before any rate
// draw. A rule that loses its draw falls through to later rules.
const FaultRule* Server::pickFault(const std::string& path, FaultRule& picked, const std::string& page)
{
    std::lock_guard lock(m_mutex);
    for (auto& rule : m_faults) {
        const bool pageMatch = !page.empty() && rule.path == path + "?page=" + page;
        if (rule.times == 0 || (rule.path != "*" && rule.path != path && !pageMatch))
            continue;
        if (rule.after > 0) {
            --rule.after;
            continue;
        }
        if (rule.rate < 1.0) {
            // The failure draws come from their own seed, so a failure pattern can be repeated.
            Random rng(m_faultState);
            m_faultState = rng.next();
            if (!rng.chance(rule.rate))
                continue;
        }
        if (rule.times > 0)
            --rule.times;
        // A copy is returned, so the caller can read the rule outside the lock while other threads
        // change m_faults.
        picked = rule;
        return &picked;
    }
    return nullptr;
}

void Server::handle(const httplib::Request& req, httplib::Response& res)
{
    PageRequest request;
    request.method = req.method;
    request.path = req.path;
    request.now = now();
    request.cacheSeconds = m_options.cacheSeconds;
    for (const auto& [name, value] : req.params)
        request.params.emplace(name, value);

    FaultRule faultStorage;
    const FaultRule* fault = pickFault(req.path, faultStorage, req.get_param_value("page"));
    // m_sso exists once start has run; ESI and SSO paths are answered and logged there and end
    // here.
    if (m_sso && handleEsi(req, res, fault))
        return;
    if (fault && fault->kind == FaultKind::RepeatPage)
        request.params.erase("fromID");
    if (fault && fault->kind == FaultKind::Delay) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(fault->delayMs);
        while (std::chrono::steady_clock::now() < until && m_http->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    PageResult page;
    const std::string& prefix = m_options.updatePrefix;
    // The path must start with prefix + "/" and name something after it; the rest is resolved
    // below updateDir.
    if (!m_options.updateDir.empty() && req.path.size() > prefix.size() && req.path.rfind(prefix + "/", 0) == 0) {
        auto file = Below(m_options.updateDir, req.path.substr(prefix.size() + 1));
        if (file && ReadFile(*file, page.body)) {
            page.contentType = file->extension() == ".txt" ? "text/plain" : "application/octet-stream";
        } else {
            page.status = 404;
            page.found = false;
            page.contentType = "text/html";
            page.body = HtmlPage(404, StatusTitle(404));
        }
    } else if (!m_options.pagesDir.empty()) {
        // Replay: the most specific recorded file of "<path>[.accountKey=<key>][.fromID=<id>].xml"
        // (a corporation division, a later page of a walk), else "<path>".
        const std::string relative = req.path.size() > 1 ? req.path.substr(1) : std::string();
        const auto value = [&](const char* name) {
            auto it = request.params.find(name);
            return it == request.params.end() ? std::string() : it->second;
        };
        // Only non-empty runs of digits and '-' may go into a file name, which keeps a parameter
        // from steering the lookup elsewhere.
        const auto safe = [](const std::string& v) {
            return !v.empty() && std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isdigit(c) || c == '-'; });
        };
        const std::string accountKey = value("accountKey");
        const std::string fromID = value("fromID");
        const bool byKey = safe(accountKey);
        // A fromID of 0 asks for the first page, which is stored without the suffix.
        const bool byFromID = safe(fromID) && fromID != "0";
        std::vector<std::string> candidates;
        if (byKey && byFromID)
            candidates.push_back(relative + ".accountKey=" + accountKey + ".fromID=" + fromID + ".xml");
        if (byKey)
            candidates.push_back(relative + ".accountKey=" + accountKey + ".xml");
        if (byFromID)
            candidates.push_back(relative + ".fromID=" + fromID + ".xml");
        // For accountKey=1000&fromID=123 on /corp/WalletJournal.xml.aspx, the files tried are
        // those names with .accountKey=1000.fromID=123.xml, .accountKey=1000.xml, .fromID=123.xml
        // and .xml, then the bare path.
        candidates.push_back(relative + ".xml");
        candidates.push_back(relative);
        bool found = false;
        for (const auto& name : candidates) {
            auto file = Below(m_options.pagesDir, name);
            if (file && ReadFile(*file, page.body)) {
                found = true;
                break;
            }
        }
        if (!found) {
            page.status = 404;
            page.found = false;
            page.contentType = "text/html";
            page.body = HtmlPage(404, StatusTitle(404));
        }
    } else if (m_world) {
        page = RenderPage(*m_world, request);
    } else {
        page.status = 404;
        page.found = false;
        page.contentType = "text/html";
        page.body = HtmlPage(404, StatusTitle(404));
    }

    bool reset = false;
    if (fault) {
        switch (fault->kind) {
        case FaultKind::HttpStatus:
            // apiErrorCode is cleared so the log does not report the replaced page's API error.
            page.status = fault->httpStatus;
            page.contentType = "text/html";
            page.body = HtmlPage(fault->httpStatus, StatusTitle(fault->httpStatus));
            page.apiErrorCode = 0;
            break;
        case FaultKind::ApiError:
            // The whole page is replaced by the EVE error page, sent with the status the rule
            // carries (200 unless the rule says otherwise).
            page = RenderApiError(fault->apiErrorCode, request.now, fault->httpStatus);
            break;
        case FaultKind::Delay:
            break;
        case FaultKind::EmptyBody:
            page.status = 200;
            page.body.clear();
            break;
        case FaultKind::HtmlBody:
            page.status = 200;
            page.contentType = "text/html";
            page.body = HtmlPage(503, "Service Unavailable");
            break;
        case FaultKind::TruncatedXml:
            // Cutting the body in half leaves an XML document with its closing tags missing.
            page.body.resize(page.body.size() / 2);
            break;
        case FaultKind::ConnectionReset:
            reset = true;
            break;
        case FaultKind::DeepNesting:
            page.status = 200;
            page.contentType = "text/xml; charset=utf-8";
            page.body = DeepPage(fault->depth, request.now);
            page.apiErrorCode = 0;
            break;
        case FaultKind::RepeatPage:
            break;
        case FaultKind::FarFutureCache:
            // This applies to replayed files as well as to rendered pages.
            CacheUntilFarFuture(page.body);
            break;
        }
    }

    res.status = page.status;
    if (reset) {
        auto body = std::make_shared<std::string>(std::move(page.body));
        // The reset works as in handleEsi: half the body is sent against a longer declared length,
        // and then the connection drops.
        res.set_content_provider(body->size() + 1, page.contentType,
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset == 0 && !body->empty()) {
                                         sink.write(body->data(), body->size() / 2);
                                         return true;
                                     }
                                     return false; // drops the connection mid-answer
                                 });
    } else {
        res.set_content(page.body, page.contentType);
    }

    RequestRecord record;
    record.method = req.method;
    record.path = req.path;
    // The log masks vCode and shows the params after a repeat fault has removed fromID.
    record.params = MaskedParams(request.params);
    record.status = page.status;
    record.apiErrorCode = page.apiErrorCode;
    if (fault)
        record.fault = FaultName(fault->kind);
    std::lock_guard lock(m_mutex);
    m_log.push_back(std::move(record));
}

} // namespace tv::sim
