// The desktop program: start-up through Main, then the event loop.
#include "app/Startup.h"
#include "model/DemoAccounts.h"
#include "app/DesktopShell.h"
#include "ui/SignalShutdown.h"
#include "ui/WidgetUi.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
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
