#pragma once
// The update check of the "Check for update" command: reads the published version file,
// installs a new static-data database when the user agrees, and tells about a new program.
// A program is never installed or run from here: its file can only be saved to a folder
// the user chooses, for the user to install.

#include <QString>
#include <functional>

// What the update window shows: a text and one link.
struct cUpdateOffer {
    enum class Kind {
        WebPage,         // the link opens the update instruction page
        ProgramDownload, // the link saves the new program file to a folder the user chooses
    };
    Kind kind = Kind::WebPage;
    QString text;
    QString linkCaption;
    QString target;
    QString toolTip;
};

// What the check needs of the windows.
struct cUpdateHooks {
    // Closes every window except the main window and the character panel.
    std::function<void()> unloadOtherWindows;
    // The main window shows the current database again.
    std::function<void()> refreshPanels;
    std::function<void(const QString&)> setClipboard;
    // Shows (or fills again) the update window.
    std::function<void(const cUpdateOffer&)> showOffer;
};

// The menu command: asks first, then checks and offers what it finds.
void MDIMainCheckUpdate(const cUpdateHooks& hooks);
// The same check after a restart by an update, which the user has already agreed to.
void MDIMainCheckUpdate1(const cUpdateHooks& hooks);

// Saves the program file at url into folder under a plain file name (asking before it
// replaces a file). Nothing saved is run or made executable. False with *error on failure.
bool DownloadProgramUpdate(const QString& url, const QString& folder, QString* savedAs, QString* error);
