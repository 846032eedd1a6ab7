#pragma once
// The application log window: lists the database log, shows the full text of the selected
// entry, and truncates, empties or exports the log. Modal over the main window.
//
// Opening from the main window:  ShowApplicationLog(mainWindow);
// On its own:                    frmApplicationLog w(con); w.Settings = ...; FillLVWLog(w); w.exec();

#include "ui/SmallWindowUtil.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QAction;
class QPlainTextEdit;
class QTreeWidget;
namespace tv::db { class Connection; }

class frmApplicationLog final : public QDialog
{
    Q_OBJECT
public:
    // What truncation and the export need besides the log itself.
    struct cSettings {
        int AppLogMinRecords = 100;
        QString IniFile;   // configuration file copied into the export
        QString AppFolder; // the program's folder
        QString Version;   // major.minor.revision
        QString DBFolder;
    };

    explicit frmApplicationLog(tv::db::Connection& con, QWidget* parent = nullptr);

    tv::db::Connection& Con() { return *m_con; }
    cSettings Settings;
    // The export's save dialog (tests replace it).
    tv::ui::SaveFileChooser ChooseFile = tv::ui::ChooseSaveFile;

    QTreeWidget* lvwLog = nullptr;
    QPlainTextEdit* txtDescription = nullptr;
    QAction* mnuLogTruncate = nullptr;
    QAction* mnuLogEmpty = nullptr;
    QAction* mnuLogExport = nullptr;

    // F5 / Ctrl+R: refill the list and the description.
    void Refresh();
    // Stores the window position on every way out.
    void done(int r) override;

private:
    tv::db::Connection* m_con;
};

namespace frmApplicationLogHelper {

enum Column { ColID, ColDate, ColEventID, ColEvent, ColDescription };

void FillLVWLog(frmApplicationLog& w);
void FillTXTDescription(frmApplicationLog& w);
// Returns the number of deleted entries (-1 on a database error).
int TruncateLog(frmApplicationLog& w);
// The "E&mpty log" command.
void EmptyLog(frmApplicationLog& w);
// Asks, writes the file and warns about what it contains; true when a file was written.
bool LogExport2File(frmApplicationLog& w);

// The export file's text: the configuration file (secrets masked), the folders and version,
// then one block per item (ID, date, event id, event name, description texts).
QString LogExportText(const QString& configText, const frmApplicationLog::cSettings& s,
                      const QList<QStringList>& items);
// The configuration file text with the proxy password and registered secrets masked.
QString MaskedConfigText(const QString& configText);
// Text of the privacy warning shown after an export.
QString PrivacyNote();

} // namespace frmApplicationLogHelper

// The window filled for showing: truncated first when autoPurge is set (event 9001 with the
// count), then the list.
std::unique_ptr<frmApplicationLog> PrepareApplicationLog(tv::db::Connection& con, const frmApplicationLog::cSettings& s,
                                                         bool autoPurge, QWidget* parent = nullptr);
// The "&Application log" menu command: status text, auto-purge when configured, fill, show
// modally over mainWindow. Uses the application object's connection and settings.
void ShowApplicationLog(QWidget* mainWindow);
// The settings of the window taken from the application object.
frmApplicationLog::cSettings ApplicationLogSettings();
