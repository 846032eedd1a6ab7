// The desktop program: start-up through Main, then the event loop.
#include "app/Startup.h"
#include "model/DemoAccounts.h"
#include "ui/DesktopShell.h"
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
    // Each download runs on the thread of its own network manager, and glibc gives such threads
    // arenas of their own that keep the pages they freed: without a limit the memory grew with
    // the number of pages downloaded (350 MB for a million rows instead of 50 MB).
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
