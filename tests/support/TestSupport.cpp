#include "support/TestSupport.h"
#include "db/LogTable.h"

#include "db/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace tv::test {

QString FixturePath(const QString& relative)
{
    return QStringLiteral(TV_FIXTURES_DIR "/") + relative;
}

QString SampleApiPage(const QString& relative)
{
    return QStringLiteral(TV_FIXTURES_DIR "/eveapi-samples/") + relative;
}

QString ReadTextFile(const QString& path)
{
    QFile f(path);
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

TempDir::TempDir()
{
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
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    const unsigned wanted = raise ? (data[0].effective | (OverrideCaps & data[0].permitted)) : (data[0].effective & ~OverrideCaps);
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
