#pragma once
// One request to the EVE Online XML API: a form-encoded POST, waited for in a local event
// loop (the user interface keeps running), answered with the page as XML text or with the
// reason it failed (ErrorCode/ErrorDesc for API errors, ResponseStatus for HTTP errors,
// the status bar and the log). Importers do not call GetXML directly: they ask the XML
// cache (cXMLCacheFile), which calls it only when no valid copy is stored.
//
// Verification codes in the parameters are registered with the logs before anything is
// written, so every entry shows them masked.

#include "core/Settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace pugi {
class xml_document;
}

class cAppLog;

// The request parameters in the order the server expects; pieces left out are not sent.
// Values are inserted as they are (ids, numbers and the hexadecimal verification code need
// no encoding).
QString EVEApiParamText(qint64 keyID, const QString& vCode,
                        std::optional<qint64> characterID = std::nullopt,
                        std::optional<int> accountKey = std::nullopt,
                        std::optional<int> rowCount = std::nullopt,
                        std::optional<qint64> fromID = std::nullopt);
// The value of "vCode=" in a parameter text (empty when there is none).
QString VCodeOfParams(const QString& params);
// Registers the verification code of the parameters (and the proxy password) as secrets
// with the global log and, when given, with log.
void RegisterRequestSecrets(const QString& params, cAppLog* log);

class cEVEAPICore final
{
public:
    // Sent in "X-Developer-Contact" with every request.
    static constexpr const char* DeveloperContact = "tallyvane-dev@users.noreply.github.com";
    static constexpr int WaitTries = 6;
    // Pages beyond these are refused: no real page comes near them, and a page built to be
    // deeper or larger would only exhaust the memory.
    static constexpr int MaxPageDepth = 64;
    static constexpr qint64 MaxPageBytes = 128 * 1024 * 1024;

    // API errors after which the server wants no requests for a while: the service disabled
    // (901, 902), the request rate exceeded (903) or the address blocked (904).
    static bool IsStopAskingError(int code);
    // Until when (UTC) the server of url told this process to stop asking; invalid when it
    // did not or that time has passed. Requests to it fail without being sent until then.
    static QDateTime StopAskingUntil(const QString& url);
    // What the user is told while the server of url is not asked (empty when it is).
    static QString StopAskingMessage(const QString& url);
    // Forgets every such answer (tests; a new start forgets them as well).
    static void ForgetStopAsking();

    // Sends the request for a page about to be asked for (the next page of a walk, the first
    // page of the next step), so the server prepares it while the current one is imported;
    // GetXML with the same url and parameters takes over the answer. A few are held, the
    // oldest dropped first; DropPrefetch drops them unanswered (all, or one), and so does the
    // end of the outermost KeepConnections. Nothing is sent while the server asked to stop,
    // nor from another thread than the application's.
    static void Prefetch(const QString& url, const QString& params);
    // The same, sent only when the next answer has come (from any request) and its server has
    // not asked to stop: the first step of a retrieval alone learns whether a pause is due.
    static void PrefetchAfterAnswer(const QString& url, const QString& params);
    static void DropPrefetch();
    static void DropPrefetch(const QString& url, const QString& params);

    // While one lives, connections to the API server stay open from one request to the next
    // (the pages of a retrieval); otherwise, and when the last one ends, they are closed once
    // a request is answered.
    class KeepConnections final
    {
    public:
        KeepConnections();
        ~KeepConnections();
        KeepConnections(const KeepConnections&) = delete;
        KeepConnections& operator=(const KeepConnections&) = delete;
    };

    cEVEAPICore();
    cEVEAPICore(const cEVEAPICore&) = delete;
    cEVEAPICore& operator=(const cEVEAPICore&) = delete;

    // Optional: trace entries and error texts of the requests go here as well.
    cAppLog* Log = nullptr;
    int ErrorCode = 0;
    QString ErrorDesc;
    int ResponseStatus = 0;
    QString ResponseStatusText;
    // Why the last request failed, for the user: "API error 106: <text>", "the page is not
    // well-formed XML: <parser error> at offset <n>", "the server returned an empty page", ...
    // Empty after a success.
    QString FailureText;
    // The page of the last successful GetXML as the server packed it (gzip), when it came
    // packed and its text is that of XMLFile (UTF-8); empty otherwise.
    QByteArray ReceivedPacked;
    // Whether GetXML returns the page's text when the page came packed in UTF-8. A caller that
    // reads the parsed document and stores ReceivedPacked turns it off: the text of a full page
    // is megabytes made for nothing. Without a packed form the text is always returned.
    bool PageTextWanted = true;
    QString CharsXML;
    QString ServerStatusXML;

    // POSTs params to url. True when the server answered with an EVE API page: an <eveapi>
    // root holding a <result> and no error element of a code above 0; xml receives the
    // answer (empty when not XML).
    bool GetXML(const QString& url, const QString& params, QString& xml);
    // The same, also handing out the parsed page (valid when it returns true), so the caller
    // need not parse the text again.
    bool GetXML(const QString& url, const QString& params, QString& xml, pugi::xml_document& doc);
    // The account's characters, through the XML cache (query type 0); into CharsXML.
    bool GetCharsAsXML(qint64 keyID, const QString& vCode);
    // The server status page, never cached; into ServerStatusXML. False also when the page
    // lacks the status or the player count.
    bool GetServerStatusAsXML();

private:
    bool fetch(const QString& url, const QString& params, QString& xml, pugi::xml_document& doc);
    void fail(int number, const QString& description, const QString& response, bool apiError);
};
