/*
 * Implements the program log. Each entry passes the trace-level filter and has its registered
 * secrets masked. A nonzero log type appends it to a text file in the log folder; log type 0 hands
 * it to the installed store, and the entry is dropped when there is no store. Reading back,
 * emptying and ID width all go through that store. The free functions at the end give the common
 * error form.
 */
#include "core/AppLog.h"

#include "core/FileUtil.h"

#include <QDir>
#include <utility>

// Stays null until start-up points it at a log; the free Trace and WriteLog do nothing while it is
// null.
cAppLog* gobjLog = nullptr;

cAppLog::cAppLog() = default;

cAppLog::~cAppLog()
{
    m_store.reset();
    if (m_file)
        m_file->close();
}

QString cAppLog::LogFolder() const
{
    return tv::WithTrailingSlash(m_logFolder.isEmpty() ? QStringLiteral(".") : m_logFolder);
}

void cAppLog::SetLogFolder(const QString& folder)
{
    const QString next = folder.isEmpty() ? QStringLiteral(".") : folder;
    // Closing the file makes the next writeText reopen it under the new folder, with the file name
    // it already had.
    if (next != m_logFolder && m_file) {
        // A new folder takes effect with the next entry; the file name stays the same.
        m_file->close();
        m_file.reset();
    }
    m_logFolder = next;
}

void cAppLog::AddSecret(const QString& secret)
{
    const QString s = secret.trimmed();
    // Trimmed secrets shorter than 4 characters are ignored, and duplicates are not added twice.
    if (s.size() >= 4 && !m_secrets.contains(s)) {
        m_secrets.append(s);
        // Longer secrets first, so a secret containing another is masked whole.
        std::sort(m_secrets.begin(), m_secrets.end(),
                  [](const QString& a, const QString& b) { return a.size() > b.size(); });
    }
}

QString cAppLog::MaskSecret(const QString& secret)
{
    if (secret.isEmpty())
        return QString();
    // Keeps only the last four characters, e.g. "abcdef12" becomes "****ef12".
    return QStringLiteral("****") + secret.right(4);
}

QString cAppLog::Masked(QString text) const
{
    for (const QString& s : m_secrets)
        if (text.contains(s))
            text.replace(s, MaskSecret(s));
    return text;
}

QString cAppLog::EventNameOf(int eventId)
{
    switch (eventId) {
    case TraceMsg: return QStringLiteral("TraceMsg");
    case DBNewRecord: return QStringLiteral("DBNewRecord");
    case DBUpdateRecord: return QStringLiteral("DBUpdateRecord");
    case DBDeleteRecord: return QStringLiteral("DBDeleteRecord");
    case DBGetError: return QStringLiteral("DBGetError");
    case DBError: return QStringLiteral("DBError");
    case XMLError: return QStringLiteral("XMLError");
    case ChartError: return QStringLiteral("ChartError");
    case UpdateDatabaseError: return QStringLiteral("UpdateDatabaseError");
    case UpdateDatabaseCommand: return QStringLiteral("UpdateDatabaseCommand");
    case ApplicationError: return QStringLiteral("ApplicationError");
    case InfoMsg: return QStringLiteral("InfoMsg");
    case ApplicationEnd: return QStringLiteral("ApplicationEnd");
    default: return QStringLiteral("<Unknown/Other>");
    }
}

void cAppLog::WriteLog(int eventId, const QString& text)
{
    // At trace level 0, only events from DBError (105) upward are written, so 101 to 104 appear
    // only while tracing.
    if (!IsWritten(eventId))
        return;
    const QString safe = m_secrets.isEmpty() ? text : Masked(text);
    // LogEvent is set on both paths, in writeText or here, even when the store is missing.
    if (m_logType != 0)
        writeText(eventId, safe);
    else {
        LogEvent = eventId;
        if (m_store)
            m_store->Write(QDateTime::currentDateTime(), eventId, safe);
    }
}

void cAppLog::writeText(int eventId, const QString& text)
{
    // The name is a 14-digit timestamp plus ".txt", fixed on the first text entry and reused for
    // later entries, also after a folder change.
    if (m_logFileName.isEmpty())
        m_logFileName = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".txt");
    if (!m_file) {
        const QString path = LogFolder() + m_logFileName;
        const bool existed = QFile::exists(path);
        auto f = std::make_unique<QFile>(path);
        // m_file stays null after a failed open, so each later entry tries to open the file again.
        if (!f->open(QIODevice::Append | QIODevice::Text))
            return; // the log never reports its own failures
        // Only a file this call creates is made owner-only; a file that already existed keeps its
        // permissions.
        if (!existed)
            tv::MakeOwnerOnly(path);
        m_file = std::move(f);
    }
    LogEvent = eventId;
    QString entry;
    entry.reserve(text.size() + 200);
    entry += QStringLiteral("Date/Time: ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'\n';
    entry += QStringLiteral("Event    : ") + EventNameOf(eventId) + u'\n';
    entry += QStringLiteral("-----\n");
    entry += text + u'\n';
    entry += QString(100, u'=') + u'\n';
    m_file->write(entry.toUtf8());
    // Flushing after each entry leaves the file complete up to the last entry if the process ends.
    m_file->flush();
}

void cAppLog::SetStore(std::unique_ptr<ILogStore> store)
{
    m_store = std::move(store);
}

void cAppLog::appendTraceValue(QStringList& parts, const QString& value, int varType)
{
    // Renders the value, then "VarType: " and the number on the next line.
    parts.append(value + QStringLiteral("\nVarType: ") + QString::number(varType));
}

void cAppLog::appendTraceString(QStringList& parts, const QString& s)
{
    // Tags ending in "->" and the words "Let" and "Get" are added bare; any other string is added
    // as a value of type 8.
    if (s.endsWith(QStringLiteral("->")) || s == QStringLiteral("Let") || s == QStringLiteral("Get"))
        parts.append(s);
    else
        appendTraceValue(parts, s, 8);
}

void cAppLog::appendTraceObject(QStringList& parts, const char* typeName)
{
    parts.append(QString::fromLatin1(typeName) + QStringLiteral("\nVarType: 9"));
}

void cAppLog::AppendMsg(const QString& text, int eventId)
{
    // Messages build up, each later one joined with a newline and a tab.
    if (LogMsg.isEmpty())
        LogMsg = text;
    else
        LogMsg += QStringLiteral("\n\t") + text;
    LogEvent = eventId;
}

QList<std::shared_ptr<cAppLog>> cAppLog::GetLogEntries(const QString& condition, bool withMessage)
{
    Trace("cAppLog:GetLogEntries->", condition);
    QList<std::shared_ptr<cAppLog>> result;
    if (!m_store)
        return result;
    // Each row becomes its own cAppLog that holds only the record properties.
    for (const cLogEntry& row : m_store->Read(condition, withMessage)) {
        auto e = std::make_shared<cAppLog>();
        e->ID = row.ID;
        e->LogDate = row.LogDate;
        e->LogEvent = row.LogEvent;
        e->LogMsg = row.LogMsg;
        result.append(e);
    }
    return result;
}

bool cAppLog::EmptyLog()
{
    Trace("cAppLog:EmptyLog->");
    return m_store && m_store->Clear();
}

int cAppLog::IDDigits()
{
    Trace("cAppLog:IDDigits->");
    if (!m_store)
        return 1;
    const auto maxId = m_store->MaxID();
    // This is the digit count of the largest ID, e.g. 1234 gives 4; with no store, no rows or no
    // positive ID it is 1.
    if (!maxId || *maxId <= 0)
        return 1;
    return int(QString::number(*maxId).size());
}

QString cAppLog::PaddedID(int width) const
{
    // With ID 7 and width 4 this gives "0007".
    return QString::number(ID).rightJustified(width, u'0');
}

QString ErrorText(const char* tag, int number, const QString& source, const QString& description)
{
    // For example, ("E", 5, "src", "desc") gives "E5, src, desc".
    return QString::fromUtf8(tag) + QString::number(number) + QStringLiteral(", ") + source + QStringLiteral(", ") + description;
}

void LogError(const char* tag, int number, const QString& source, const QString& description)
{
    WriteLog(cAppLog::ApplicationError, ErrorText(tag, number, source, description));
}
