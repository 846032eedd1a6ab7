#pragma once
// The about box: program title, version, database layout version, a short description
// and the game's trademark notice. Modal; "OK" closes it.
//
// Opening from the main window:  ShowAbout(mainWindow);
// On its own:                    frmAbout w(dbVersion); w.exec();

#include <QDialog>

class QLabel;

class frmAbout final : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(int dbVersion, QWidget* parent = nullptr);

    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDBVersion = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblDisclaimer = nullptr;
};

// The "&About ..." menu command.
void ShowAbout(QWidget* mainWindow);
