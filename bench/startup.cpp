// Start-up of the desktop program on a large database whose cached pages have all expired: the
// time from the start of Main until the main window is shown with the character panel filled,
// against the same start-up on the same database emptied of its wallet, order, asset and page
// rows, in the same run. Every start runs in its own process (start-up sets the program up once
// per process); the window is offscreen and message boxes answer with their default.
//
//   startup --db TALLYVANE.sqlite [benchmark options]
//
// The database (e.g. one kept by `bench/e2e_retrieval.py --keep --scales 240`, about 1M rows) is
// copied twice into a temporary folder first; the original is not changed. Goal: the large
// start within 0.5 s. Not run by ctest.
#include "model/Application.h"
#include "app/Startup.h"
#include "model/EVEChar.h"
#include "core/UserInterface.h"
#include "db/Database.h"
#include "app/DesktopShell.h"
#include "ui/WidgetUi.h"
#include "ui/frmMDIMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Status texts go to the main window as in the program; questions take their default answer.
class cQuietUi final : public IUserInterface
{
public:
    explicit cQuietUi(cWidgetUi& widgets) : m_widgets(widgets) {}
    int MsgBox(const QString& text, Icon, Buttons buttons, const QString&, int defaultAnswer) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        if (defaultAnswer)
            return defaultAnswer;
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Yes : Ok;
    }
    QString BrowseOpenFile(const QString&, const QString&, const QString&) override { return QString(); }
    void ShowStatusText(const QString& text, bool beep) override { m_widgets.ShowStatusText(text, beep); }
    void SetBusy(bool busy) override { m_widgets.SetBusy(busy); }
    void ProcessEvents() override { QCoreApplication::processEvents(); }

private:
    cWidgetUi& m_widgets;
};

// One start: prints the seconds until the main window is usable.
int StartOnce(const QString& ini)
{
    QElapsedTimer clock;
    clock.start();
    cWidgetUi widgets;
    cQuietUi ui(widgets);
    SetUi(&ui);
    cDesktopShell shell(widgets);
    const StartResult r = Main({QStringLiteral("/Config=") + ini}, shell.Seam());
    // Whatever the window queued for its first moments runs before it counts as usable.
    QCoreApplication::processEvents();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("%.6f\n", seconds);
    std::fflush(stdout);
    // What was shown, so a start that skipped the character panel is seen.
    if (gobjApp && gobjApp->CurrentChar)
        std::fprintf(stderr, "current character: %s\n", qPrintable(gobjApp->CurrentChar->EVECharName));
    if (frmMDIMain* main = shell.MainWindow())
        main->close();
    QCoreApplication::processEvents();
    SetUi(nullptr);
    return r == StartResult::Running ? 0 : 1;
}

struct Fixture {
    QTemporaryDir dir;
    QString largeIni, emptyIni;
    double emptySeconds = 0;
};
Fixture* g_fixture = nullptr;

QString WriteIni(const QString& folder, const QString& name, const QString& db)
{
    const QString ini = folder + u'/' + name;
    QFile f(ini);
    if (f.open(QIODevice::WriteOnly)) {
        QTextStream(&f) << "[Database]\r\nConnection=Provider=SQLite;Data Source=" << db
                        << ";\r\n[EVEApi]\r\nEVEApiBaseURL=http://127.0.0.1:9/\r\n";
    }
    return ini;
}

bool Prepare(Fixture& f, const QString& source)
{
    const QString large = f.dir.path() + QStringLiteral("/large.sqlite");
    const QString empty = f.dir.path() + QStringLiteral("/empty.sqlite");
    if (!QFile::copy(source, large) || !QFile::copy(source, empty))
        return false;
    {
        tv::db::Connection con;
        if (!con.open(large, tv::db::Connection::OpenMode::ReadWrite))
            return false;
        // Every cached page expired: the state after some days without the program.
        if (!con.exec(QStringLiteral("UPDATE mvnav_tXMLCache SET DateCachedUntil = '2000-01-01 00:00:00';")))
            return false;
        con.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
    }
    {
        tv::db::Connection con;
        if (!con.open(empty, tv::db::Connection::OpenMode::ReadWrite))
            return false;
        for (const char* t : {"mvnav_tWalletTransactions", "mvnav_tWalletJournal", "mvnav_tMarketOrders", "mvnav_tAssets", "mvnav_tXMLCache"})
            if (!con.exec(QStringLiteral("DELETE FROM %1;").arg(QLatin1String(t))))
                return false;
        con.exec(QStringLiteral("VACUUM;"));
    }
    f.largeIni = WriteIni(f.dir.path(), QStringLiteral("large.ini"), large);
    f.emptyIni = WriteIni(f.dir.path(), QStringLiteral("empty.ini"), empty);
    return true;
}

// Seconds the started process reports, or a negative number when it failed.
double TimedStart(const QString& ini)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start-once"), ini});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return -1;
    bool ok = false;
    const double s = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? s : -1;
}

void StartEmpty(benchmark::State& state)
{
    double sum = 0;
    for (auto _ : state) {
        const double s = TimedStart(g_fixture->emptyIni);
        if (s < 0) {
            state.SkipWithError("the start failed");
            return;
        }
        state.SetIterationTime(s);
        sum += s;
    }
    g_fixture->emptySeconds = sum / double(state.iterations());
}

void StartLargeExpired(benchmark::State& state)
{
    double sum = 0;
    for (auto _ : state) {
        const double s = TimedStart(g_fixture->largeIni);
        if (s < 0) {
            state.SkipWithError("the start failed");
            return;
        }
        state.SetIterationTime(s);
        sum += s;
    }
    const double mean = sum / double(state.iterations());
    state.counters["seconds"] = mean;
    state.counters["large_vs_empty"] = g_fixture->emptySeconds > 0 ? mean / g_fixture->emptySeconds : 0;
}

} // namespace

BENCHMARK(StartEmpty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(StartLargeExpired)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--start-once"))
        return StartOnce(args[2]);
    const qsizetype dbAt = args.indexOf(QStringLiteral("--db"));
    if (dbAt < 0 || dbAt + 1 >= args.size()) {
        std::fprintf(stderr, "usage: startup --db TALLYVANE.sqlite [benchmark options]\n");
        return 2;
    }
    Fixture fixture;
    g_fixture = &fixture;
    if (!fixture.dir.isValid() || !Prepare(fixture, args[dbAt + 1])) {
        std::fprintf(stderr, "startup: the database %s could not be copied and prepared\n", qPrintable(args[dbAt + 1]));
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture = nullptr;
    return 0;
}
