#pragma once
// Shows where the program keeps its files (program, text logs, database, configuration);
// each "..." button opens the folder in the desktop's file manager. Modal dialog.
//
// Opening from the main window:  ShowLocations(mainWindow);
// On its own:                    frmLocations w; w.SetLocations(app, logs, dbFile, ini); w.exec();

#include <QDialog>
#include <QUrl>
#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

class frmLocations final : public QDialog
{
    Q_OBJECT
public:
    enum Row { RowApp, RowLog, RowDatabase, RowConfig, RowCount };

    explicit frmLocations(QWidget* parent = nullptr);

    // Folders are shown with a trailing separator; dbFile and iniFile are full file paths.
    void SetLocations(const QString& appFolder, const QString& logFolder, const QString& dbFile, const QString& iniFile);
    // The folder the "..." button of a row opens.
    QString LocationFolder(int row) const;
    // Opens a folder (tests replace it); QDesktopServices by default.
    std::function<bool(const QUrl&)> OpenUrl;
    // The "..." command of a row.
    bool OpenLocation(int row);
    void done(int r) override;

    std::array<QLabel*, RowCount> lblLocation{};
    std::array<QLineEdit*, RowCount> txtLocation{};
    std::array<QToolButton*, RowCount> cmdLocation{};
};

// The "&Show locations" menu command, filled from the application object.
void ShowLocations(QWidget* mainWindow);
