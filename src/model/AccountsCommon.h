#pragma once
// Helpers shared by the account, character and corporation classes: where their log
// entries go, which connection they use, and the common ending of a statement (database
// errors logged as events 104/105 and cleared).

#include "api/QueryType.h"
#include "core/AppLog.h"
#include "db/Database.h"

#include <QString>

class cXMLCacheFile;
struct cPageSchema;

namespace tv::model {

// Entries go to the object's own log when one is set, else to the process-wide log.
class LogTarget final
{
public:
    explicit LogTarget(cAppLog* own) : m_log(own ? own : gobjLog) {}
    cAppLog* get() const { return m_log; }

    template <typename... Args>
    void trace(const char* tag, const Args&... args) const
    {
        if (m_log)
            m_log->Trace(tag, args...);
    }
    void write(int eventId, const QString& text) const
    {
        if (m_log)
            m_log->WriteLog(eventId, text);
    }
    // Event 1001 in the common error form.
    void error(const char* tag, int number, const QString& source, const QString& description) const
    {
        write(cAppLog::ApplicationError, ErrorText(tag, number, source, description));
    }
    // True when the connection held errors: logs the tag (104) and each error (105), clears.
    bool dbErrors(tv::db::Connection& con, const char* tag) const
    {
        if (!con.hasErrors())
            return false;
        write(cAppLog::DBGetError, QString::fromUtf8(tag));
        for (const QString& e : con.errors())
            write(cAppLog::DBError, e);
        con.clearErrors();
        return true;
    }
    // Masks a verification code in every entry of this log and of the global one.
    void addSecret(const QString& secret) const
    {
        if (secret.trimmed().isEmpty())
            return;
        if (m_log)
            m_log->AddSecret(secret);
        if (gobjLog && gobjLog != m_log)
            gobjLog->AddSecret(secret);
    }

private:
    cAppLog* m_log;
};

// The connection an object works on: its own when given, else the application's.
tv::db::Connection* ConnectionOf(tv::db::Connection* own);

// Requests an EVE API page (base address + path) through the XML cache; true with the page
// in cache.XMLFile. The verification code in params is registered as a secret first. A fresh
// page must carry what schema requires. On failure the log and the status text say
// "Download of <url> failed: <reason>." (cache.Failure() holds the reason).
bool FetchApiPage(cXMLCacheFile& cache, const char* path, const QString& params, tv::api::QueryType queryType,
                  const LogTarget& log, const cPageSchema* schema = nullptr);

// Logs that no open connection exists (event 1001) and returns nullptr, or the connection.
tv::db::Connection* RequireConnection(tv::db::Connection* own, const LogTarget& log, const char* tag);

// Runs a record's prepared insert or update and logs its statement (and the new id); false
// with the errors logged when it failed. An insert's new row id goes to *newID.
bool ExecRecordSave(tv::db::Statement& st, tv::db::Connection& con, const LogTarget& log, const char* tag,
                    const QString& sql, bool isNew, int* newID);

} // namespace tv::model
