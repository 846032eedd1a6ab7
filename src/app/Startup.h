#pragma once
// Start-up and shutdown of the program: the process-wide objects, the command line, the
// settings and the database, then the main window behind a seam the UI layer fills.

#include <QString>
#include <QList>
#include <QStringList>
#include <functional>

// What the UI layer provides to start-up. Without it, start-up ends after the database is
// ready and cleans up (the headless and test runs).
struct cMainWindowSeam {
    // Loads and shows the main window (its load event runs here); false if it could not.
    std::function<bool()> loadMainWindow;
    // Hides and unloads the main window (after a command-line database update).
    std::function<void()> unloadMainWindow;
    // Unloads every other window (clean-up).
    std::function<void()> unloadOtherWindows;
    // Runs the database update from a file; true on success.
    std::function<bool(const QString&)> dbUpdateFromFile;
};

enum class StartResult {
    Running, // the main window is shown; run the event loop, CleanUp ends it
    Ended,   // start-up finished without a window (headless) and cleaned up
    Failed,  // start-up failed; the objects are released
};

// Runs the start-up sequence with the program's arguments (without the program name).
StartResult Main(const QStringList& arguments, cMainWindowSeam* seam = nullptr);
// Runs Main and then the event loop when a window is shown; the process exit code.
int RunMain(const QStringList& argv, cMainWindowSeam* seam = nullptr);
// Adjustments after the main window is loaded.
void Init();
// Orderly release of the process-wide objects.
void CleanUp();
// Deletes text log files 14 or more days old; the number deleted or -1 after an error.
int ClearTextLogs();

struct cDemoAccount;
// Stores the simulator's demo accounts and their characters in the demo database (the
// accounts code installs it); run once the database is open.
extern std::function<void(const QList<cDemoAccount>&)> DemoAccountInstaller;
// Signs the demo's ESI character in against the simulator at the given base address.
extern std::function<void(const QString&)> DemoEsiInstaller;

// Where a new database is copied from on first start (the shipped template).
QString FindTemplateDatabase();
