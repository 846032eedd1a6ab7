#pragma once
// The program's diagnostic log. Entries go to the table tApplicationLog or to a text file
// in the log folder, by log type. Trace entries record each operation with its arguments
// while tracing is on; at trace level 0 a Trace call costs one comparison.
// Registered secrets (verification codes, the proxy password) are masked in every entry.
// The log knows no database: the database layer installs the store that writes the table
// (tv::db::SetLogDatabase), and values of its types render through tvTraceText overloads
// found beside those types.

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <type_traits>

// One entry of the log table as read back.
struct cLogEntry {
    qint64 ID = 0;
    QDateTime LogDate;
    int LogEvent = 0;
    QString LogMsg;
};

// Where database-mode entries go.
class ILogStore
{
public:
    virtual ~ILogStore() = default;
    virtual void Write(const QDateTime& when, int eventId, const QString& text) = 0;
    // condition: a WHERE clause written by the program, or empty.
    virtual QList<cLogEntry> Read(const QString& condition, bool withMessage) = 0;
    virtual bool Clear() = 0;
    virtual std::optional<qint64> MaxID() = 0;
};

class cAppLog final
{
public:
    enum Event {
        TraceMsg = 1,
        DBNewRecord = 101,
        DBUpdateRecord = 102,
        DBDeleteRecord = 103,
        DBGetError = 104,
        DBError = 105,
        XMLError = 201,
        ChartError = 301,
        UpdateDatabaseError = 401,
        UpdateDatabaseCommand = 402,
        ApplicationError = 1001,
        InfoMsg = 9001,
        ApplicationEnd = 10001,
    };

    cAppLog();
    ~cAppLog();
    cAppLog(const cAppLog&) = delete;
    cAppLog& operator=(const cAppLog&) = delete;

    // Record properties (when an entry is read back) and writer state.
    qint64 ID = 0;
    QDateTime LogDate;
    int LogEvent = 0;
    QString LogMsg;

    int LogType() const { return m_logType; }
    void SetLogType(int t) { m_logType = t; }
    int TraceLevel() const { return m_traceLevel; }
    void SetTraceLevel(int level) { m_traceLevel = level; }
    bool DBLogValues() const { return m_dbLogValues; }
    void SetDBLogValues(bool on) { m_dbLogValues = on; }
    // Read with a trailing slash; "." when set to empty text.
    QString LogFolder() const;
    void SetLogFolder(const QString& folder);
    QString LogFileName() const { return m_logFileName; }
    // The store of database-mode entries; without one they are dropped.
    void SetStore(std::unique_ptr<ILogStore> store);
    ILogStore* Store() const { return m_store.get(); }

    // Masks this text wherever it would appear in an entry.
    void AddSecret(const QString& secret);
    static QString MaskSecret(const QString& secret);
    QString Masked(QString text) const;

    void WriteLog(int eventId, const QString& text);
    // Entries of this id are written at the current trace level.
    bool IsWritten(int eventId) const { return m_traceLevel > 0 || eventId >= DBError; }

    // Trace(tag, args...): event 1 with the tag (level 1) or the tag and every argument
    // with its type number (level 2 and more).
    template <typename... Args>
    void Trace(const char* tag, const Args&... args)
    {
        if (m_traceLevel <= 0) [[likely]]
            return;
        QStringList parts;
        parts.reserve(int(sizeof...(Args)) + 1);
        parts.append(QString::fromUtf8(tag));
        if (m_traceLevel >= 2)
            (appendTraceArg(parts, args), ...);
        WriteLog(TraceMsg, parts.join(QLatin1Char('\n')));
    }

    void AppendMsg(const QString& text, int eventId);
    QString EventName() const { return EventNameOf(LogEvent); }
    static QString EventNameOf(int eventId);

    // Reading the database log.
    QList<std::shared_ptr<cAppLog>> GetLogEntries(const QString& condition = QString(), bool withMessage = true);
    bool EmptyLog();
    int IDDigits();
    QString PaddedID(int width) const;

    // Value rendering of trace arguments (public for the statement renderer).
    static void appendTraceValue(QStringList& parts, const QString& value, int varType);

private:
    template <typename T>
    void appendTraceArg(QStringList& parts, const T& v)
    {
        if constexpr (std::is_same_v<T, bool>)
            appendTraceValue(parts, v ? QStringLiteral("True") : QStringLiteral("False"), 11);
        else if constexpr (std::is_enum_v<T>)
            appendTraceValue(parts, QString::number(qint64(v)), 3);
        else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4)
            appendTraceValue(parts, QString::number(v), 3);
        else if constexpr (std::is_integral_v<T>)
            appendTraceValue(parts, QString::number(v), 14);
        else if constexpr (std::is_floating_point_v<T>)
            appendTraceValue(parts, QString::number(v, 'g', 15), 5);
        else if constexpr (requires { tvTraceText(v, m_dbLogValues); })
            parts.append(tvTraceText(v, m_dbLogValues));
        else if constexpr (std::is_same_v<T, QDateTime>)
            appendTraceValue(parts, v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), 7);
        else if constexpr (std::is_convertible_v<T, QString>)
            appendTraceString(parts, QString(v));
        else
            appendTraceObject(parts, typeid(T).name());
    }
    void appendTraceString(QStringList& parts, const QString& s);
    void appendTraceObject(QStringList& parts, const char* typeName);
    void writeText(int eventId, const QString& text);

    int m_logType = 0;
    int m_traceLevel = 0;
    bool m_dbLogValues = false;
    QString m_logFolder;
    QString m_logFileName;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<ILogStore> m_store;
    QStringList m_secrets;
};

// The process-wide log; null before start-up and after clean-up.
extern cAppLog* gobjLog;

// Trace through the global log; safe when it does not exist.
template <typename... Args>
inline void Trace(const char* tag, const Args&... args)
{
    if (gobjLog)
        gobjLog->Trace(tag, args...);
}
inline void WriteLog(int eventId, const QString& text)
{
    if (gobjLog)
        gobjLog->WriteLog(eventId, text);
}
// The common error form: tag, number, ", ", source, ", ", description.
QString ErrorText(const char* tag, int number, const QString& source, const QString& description);
// Writes event 1001 in the common error form.
void LogError(const char* tag, int number, const QString& source, const QString& description);
