/*
 * Implements the helpers declared in the header: fixture paths fixed at build time, whole-file
 * text reads and writes, a scoped TZ rule, a temporary folder in Qt's test mode, a fresh database,
 * and Linux capability switches. TestDatabase points the global log at its own connection and puts
 * the previous gobjLog back in its destructor body, which runs before its members, the log among
 * them, are destroyed. The capability helpers work on the calling thread through capget/capset, or
 * on a child's bounding set.
 */
#include "support/TestSupport.h"
#include "db/LogTable.h"

#include "db/Schema.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <ctime>
#include <gtest/gtest.h>

namespace tv::test {

QString FixturePath(const QString& relative)
{
    // TV_FIXTURES_DIR is a string literal joined to "/" at compile time; relative is appended
    // without checks.
    return QStringLiteral(TV_FIXTURES_DIR "/") + relative;
}

QString SampleApiPage(const QString& relative)
{
    return QStringLiteral(TV_FIXTURES_DIR "/eveapi-samples/") + relative;
}

QString ReadTextFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty text, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

bool WriteTextFile(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(text.toUtf8()) >= 0;
}

ZoneWithoutMidnight::ZoneWithoutMidnight(int daysAgo)
    : m_old(qgetenv("TZ"))
    , m_had(qEnvironmentVariableIsSet("TZ"))
{
    // Standard time about 11:00 now, so the dates below hold for hours; daylight saving
    // (one hour ahead) from 00:00 of the day chosen to two days after today.
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    // Example: at 14:00 UTC, east is -3, so standard time is UTC-3 and reads 11:00; east lies
    // between -12 and 11.
    const int east = 11 - utc.time().hour();
    // Shifting UTC by east hours gives the calendar date in the standard-time zone, which is the
    // date m_day and end are counted from.
    const QDate today = utc.addSecs(qint64(east) * 3600).date();
    m_day = today.addDays(-daysAgo);
    const QDate end = today.addDays(2);
    // POSIX offsets count west of Greenwich; "n/0": the zero-based day of the year at 00:00.
    const QByteArray rule = QStringLiteral("STD%1DST%2,%3/0,%4/0")
                                .arg(-east)
                                .arg(-(east + 1))
                                .arg(m_day.dayOfYear() - 1)
                                .arg(end.dayOfYear() - 1)
                                .toLatin1();
    qputenv("TZ", rule);
    // tzset makes the C library reread TZ; the destructor calls it again for the restored value.
    tzset();
}

ZoneWithoutMidnight::~ZoneWithoutMidnight()
{
    if (m_had)
        qputenv("TZ", m_old);
    else
        qunsetenv("TZ");
    tzset();
}

TempDir::TempDir()
{
    // Test mode sends QStandardPaths lookups made by the code under test to Qt's test locations,
    // not the user's.
    QStandardPaths::setTestModeEnabled(true);
    EXPECT_TRUE(m_dir.isValid());
}

TestDatabase::TestDatabase(bool withStaticData)
{
    m_path = m_dir.file(QStringLiteral("Tallyvane.sqlite"));
    QString error;
    EXPECT_TRUE(tv::db::CreateDatabaseFile(m_path, &error)) << error.toStdString();
    EXPECT_TRUE(m_con.open(m_path));
    const QString fixture = FixturePath(QStringLiteral("static-data.sql"));
    // A missing fixture file is skipped without a failure; only a failing load of an existing one
    // is reported.
    if (withStaticData && QFileInfo::exists(fixture)) {
        EXPECT_TRUE(m_con.exec(ReadTextFile(fixture))) << m_con.errors().join(u'\n').toStdString();
    }
    m_log = std::make_unique<cAppLog>();
    tv::db::SetLogDatabase(*m_log, &m_con, m_path);
    m_previousLog = gobjLog;
    gobjLog = m_log.get();
}

TestDatabase::~TestDatabase()
{
    gobjLog = m_previousLog;
}

} // namespace tv::test

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tv::test {

namespace {
constexpr unsigned OverrideCaps = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

bool setEffective(bool raise)
{
    // Version 3 uses two 32-bit data words; pid 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    // All three capabilities are below 32, so only the first word changes; raising adds only those
    // that are still permitted.
    const unsigned wanted = raise ? (data[0].effective | (OverrideCaps & data[0].permitted)) : (data[0].effective & ~OverrideCaps);
    // No change returns false, so the holder does not raise capabilities in its destructor that it
    // never lowered.
    if (wanted == data[0].effective)
        return false;
    data[0].effective = wanted;
    return syscall(SYS_capset, &header, data) == 0;
}
} // namespace

FilePermissionsHold::FilePermissionsHold()
    : m_lowered(setEffective(false))
{
}

FilePermissionsHold::~FilePermissionsHold()
{
    if (m_lowered)
        setEffective(true);
}

void HoldFilePermissionsInChild()
{
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
}

} // namespace tv::test
