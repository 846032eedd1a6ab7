/*
 * Runs the API simulator as a child process and reads the loopback address and the demo accounts
 * with their keys from its standard output. Start always stops any previous run, collects output
 * until the listening line appears, and parses it through ParseDemoText. Any failure stops the
 * process again and reports a reason. Stop, which the destructor also runs, asks the process to
 * end before killing it.
 */
#include "app/DemoBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>
#include <sys/prctl.h>

cDemoBackend::~cDemoBackend()
{
    Stop();
}

QString cDemoBackend::FindSimulator()
{
    const QString dir = QCoreApplication::applicationDirPath();
    // The program directory is tried first and then a sibling sim directory; only after both is
    // the search path used.
    for (const QString& c : {dir + QStringLiteral("/tallyvane-apisim"), dir + QStringLiteral("/../sim/tallyvane-apisim")})
        if (QFileInfo(c).isExecutable())
            return QFileInfo(c).canonicalFilePath();
    return QStandardPaths::findExecutable(QStringLiteral("tallyvane-apisim"));
}

bool cDemoBackend::ParseDemoText(const QString& text, QString& baseUrl, QList<cDemoAccount>& accounts)
{
    static const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
    static const QRegularExpression account(QStringLiteral("^account (\\d+)$"));
    static const QRegularExpression key(QStringLiteral("^\\s*(character|corporation) key: keyID (\\d+)\\s+vCode (\\S+)$"));
    accounts.clear();
    const auto m = listening.match(text);
    if (!m.hasMatch())
        return false;
    baseUrl = m.captured(1);
    const QStringList lines = text.split(u'\n');
    for (const QString& raw : lines) {
        const QString line = raw.trimmed().isEmpty() ? QString() : raw;
        // An account line starts a new entry named from its number, so "account 3" gives "Demo
        // account 3". Key lines fill the most recent entry, and key lines before any account are
        // ignored.
        if (const auto a = account.match(line.trimmed()); a.hasMatch()) {
            cDemoAccount d;
            d.Name = QStringLiteral("Demo account %1").arg(a.captured(1));
            accounts.append(d);
        } else if (const auto k = key.match(line); k.hasMatch() && !accounts.isEmpty()) {
            if (k.captured(1) == QStringLiteral("character")) {
                accounts.last().KeyIDChar = k.captured(2).toLongLong();
                accounts.last().VCodeChar = k.captured(3);
            } else {
                accounts.last().KeyIDCorp = k.captured(2).toLongLong();
                accounts.last().VCodeCorp = k.captured(3);
            }
        }
    }
    // Text with a listening address but no account line still counts as a failure.
    return !accounts.isEmpty();
}

bool cDemoBackend::Start(const QString& program, QString* error)
{
    Stop();
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        Stop();
        return false;
    };
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        return fail(QStringLiteral("The API simulator tallyvane-apisim was not found."));
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // The simulator ends with the program, also when the program is killed.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Port 0 leaves the choice of port to the simulator; the real address is read from its output.
    m_process->start(program, {QStringLiteral("--demo"), QStringLiteral("--port"), QStringLiteral("0")});
    if (!m_process->waitForStarted(5000))
        return fail(QStringLiteral("The API simulator could not be started: ") + m_process->errorString());
    // The simulator says it is listening as its last line, after the demo accounts.
    static const QRegularExpression listeningLine(QStringLiteral("(^|\n)tallyvane-apisim listening on [^\n]*\n"));
    QString text;
    QElapsedTimer clock;
    clock.start();
    // Output is collected in 100 ms waits for up to ten seconds. The line must end in a newline,
    // so the address is complete. A timeout is not reported here: without the listening line
    // ParseDemoText yields no accounts, and the start fails below.
    while (clock.elapsed() < 10000 && !listeningLine.match(text).hasMatch()) {
        if (m_process->waitForReadyRead(100))
            text += QString::fromUtf8(m_process->readAllStandardOutput());
        if (m_process->state() != QProcess::Running)
            return fail(QStringLiteral("The API simulator ended at start: ") + QString::fromUtf8(m_process->readAllStandardError()));
    }
    ParseDemoText(text, m_baseUrl, m_accounts);
    if (m_accounts.isEmpty())
        return fail(QStringLiteral("The API simulator printed no demo accounts."));
    return true;
}

void cDemoBackend::Stop()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // The process gets three seconds to end after terminate before it is killed.
        m_process->terminate();
        if (!m_process->waitForFinished(3000))
            m_process->kill();
        m_process->waitForFinished(1000);
    }
    m_process.reset();
}

bool cDemoBackend::IsRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}
