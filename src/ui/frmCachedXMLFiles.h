#pragma once
// The cached XML files window: lists the rows of the XML cache, shows the XML of the
// selected page, prunes the cache and saves one page to a file. A child window of the
// main window (it works as a top-level window too).
//
// Opening from the main window:  mainWindow->AddChild(OpenCachedXMLFiles(mainWindow));
// On its own:                    frmCachedXMLFiles w(con); frmCachedXMLFilesHelper::FillLVWXMLFile(w); w.show();

#include "ui/ChildWindow.h"
#include "ui/SmallWindowUtil.h"

#include <QWidget>

class QAction;
class QPlainTextEdit;
class QTreeWidget;
namespace tv::db { class Connection; }

class frmCachedXMLFiles final : public QWidget, public IChildWindow
{
    Q_OBJECT
public:
    explicit frmCachedXMLFiles(tv::db::Connection& con, QWidget* parent = nullptr);

    QString WindowName() const override { return QStringLiteral("frmCachedXMLFiles"); }
    tv::db::Connection& Con() { return *m_con; }
    // The export's save dialog (tests replace it).
    tv::ui::SaveFileChooser ChooseFile = tv::ui::ChooseSaveFile;

    QTreeWidget* lvwXMLFile = nullptr;
    QPlainTextEdit* txtDescription = nullptr;
    QAction* mnuXMLClearCache = nullptr;
    QAction* mnuXMLExport = nullptr;

    // F5 / Ctrl+R.
    void Refresh();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    tv::db::Connection* m_con;
};

namespace frmCachedXMLFilesHelper {
enum Column { ColID, ColCachedUntil, ColQueryType };
// Pages larger or deeper than this are shown as stored, not re-indented, so that the window
// never stalls on them.
constexpr qsizetype MaxIndentChars = 4 * 1024 * 1024;
constexpr int MaxIndentDepth = 200;
// The page re-indented for reading (two blanks a level); the text unchanged when it is not
// XML or is over the limits above.
QString IndentedXML(const QString& xml);
void FillLVWXMLFile(frmCachedXMLFiles& w);
void FillXMLFileTXTDescription(frmCachedXMLFiles& w);
void XMLFileClearCache(frmCachedXMLFiles& w);
// True when the selected page was written to a file.
bool XMLExport2File(frmCachedXMLFiles& w);
} // namespace frmCachedXMLFilesHelper

// The "&Cached XML files" menu command: status text, the window filled but not yet shown
// (the main window adds it to its MDI area); null without a database.
frmCachedXMLFiles* OpenCachedXMLFiles(QWidget* mainWindow);
