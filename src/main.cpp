// The desktop program: start-up through Main, then the event loop.
#include "app/Startup.h"
#include "model/DemoAccounts.h"
#include "app/DesktopShell.h"
#include "ui/SignalShutdown.h"
#include "ui/WidgetUi.h"

#include <QApplication>
#include <QIcon>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char* argv[])
{
#if defined(__GLIBC__)
    // Downloaded pages pass through buffers of a few MB, on the threads of the network managers
    // too. glibc raises its threshold for mapping such blocks after the first ones are freed and
    // then keeps them in arenas, one per thread, that only grow: the memory grew with the number
    // of pages downloaded. Large blocks mapped always, and few arenas, keep it flat.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_ARENA_MAX, 2);
#endif
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Morvanit"));
    QApplication::setApplicationName(QStringLiteral("Tallyvane"));
    Q_INIT_RESOURCE(tallyvane);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tallyvane.png")));
    cWidgetUi ui;
    SetUi(&ui);
    cDesktopShell shell(ui);
    DemoAccountInstaller = InstallDemoAccounts;
    DemoEsiInstaller = [](const QString& baseUrl) { InstallDemoEsiAccount(baseUrl); };
    InstallSignalShutdown([&shell] {
        if (frmMDIMain* main = shell.MainWindow())
            main->close();
        else
            QCoreApplication::quit();
    });
    const int rc = RunMain(QCoreApplication::arguments(), shell.Seam());
    SetUi(nullptr);
    return rc;
}
