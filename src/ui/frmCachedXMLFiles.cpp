/*
 * Shows the rows of the XML cache in a list and the XML of the selected row below it, re-indented
 * for reading. The window holds only widgets and a pointer to the database connection. Filling,
 * clearing and exporting are free helper functions that take the window and use its public
 * widgets. Selecting a row refills the text, the menu runs clearing and export, and the refresh
 * keys rerun the list fill. OpenCachedXMLFiles builds and fills a window without showing it, and
 * returns null when there is no database.
 */
#include "ui/frmCachedXMLFiles.h"

#include "api/XMLCacheFile.h"
#include "api/XMLUtil.h"
#include "core/AppLog.h"
#include "model/Application.h"
#include "core/UserInterface.h"
#include "model/SmallWindowData.h"

#include <QFile>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <sstream>

frmCachedXMLFiles::frmCachedXMLFiles(tv::db::Connection& con, QWidget* parent)
    : QWidget(parent)
    , m_con(&con)
{
    setObjectName(QStringLiteral("frmCachedXMLFiles"));
    setWindowTitle(QStringLiteral("Cached XML API files"));
    // The window deletes itself when closed, so the pointer from OpenCachedXMLFiles must not be
    // used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    if (parent)
        setWindowIcon(parent->windowIcon());

    auto* menuBar = new QMenuBar(this);
    QMenu* mnu = menuBar->addMenu(QStringLiteral("&XML files"));
    mnuXMLClearCache = mnu->addAction(QStringLiteral("&Clear cache"));
    mnu->addSeparator();
    mnuXMLExport = mnu->addAction(QStringLiteral("&Export to file"));

    lvwXMLFile = new QTreeWidget(this);
    lvwXMLFile->setObjectName(QStringLiteral("lvwXMLFile"));
    lvwXMLFile->setRootIsDecorated(false);
    lvwXMLFile->setUniformRowHeights(true);
    lvwXMLFile->setAllColumnsShowFocus(true);
    tv::ui::AttachColumnClickSort(lvwXMLFile);

    txtDescription = new QPlainTextEdit(this);
    txtDescription->setObjectName(QStringLiteral("txtDescription"));
    txtDescription->setReadOnly(true);
    txtDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Indented XML reads best unwrapped, in a fixed-width font.
    txtDescription->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtDescription->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The text box keeps its height; the list takes what the window gains.
    txtDescription->setFixedHeight(tv::ui::Twips(this, 2400));

    auto* lay = new QVBoxLayout(this);
    const int m = tv::ui::Twips(this, 120);
    lay->setContentsMargins(m, 0, m, m);
    lay->setSpacing(m);
    lay->setMenuBar(menuBar);
    lay->addWidget(lvwXMLFile, 1);
    lay->addWidget(txtDescription, 0);
    setMinimumSize(tv::ui::Twips(this, 10350), tv::ui::Twips(this, 10125));

    // Every selection change reads the page from the database again, including the selection that
    // FillLVWXMLFile sets.
    connect(lvwXMLFile, &QTreeWidget::itemSelectionChanged, this,
            [this] { frmCachedXMLFilesHelper::FillXMLFileTXTDescription(*this); });
    connect(mnuXMLClearCache, &QAction::triggered, this, [this] { frmCachedXMLFilesHelper::XMLFileClearCache(*this); });
    connect(mnuXMLExport, &QAction::triggered, this, [this] { frmCachedXMLFilesHelper::XMLExport2File(*this); });
    tv::ui::AddRefreshKeys(this, [this] { Refresh(); });
    tv::ui::AddCloseKeys(this);
}

void frmCachedXMLFiles::closeEvent(QCloseEvent* e)
{
    // The main window takes the focus back.
    if (QWidget* top = parentWidget() ? parentWidget()->window() : nullptr)
        top->activateWindow();
    QWidget::closeEvent(e);
}

void frmCachedXMLFiles::Refresh()
{
    // The busy cursor lasts only as long as the refill.
    tv::ui::cBusyScope busy;
    frmCachedXMLFilesHelper::FillLVWXMLFile(*this);
}

namespace frmCachedXMLFilesHelper {

QString IndentedXML(const QString& xml)
{
    // Size is checked first, so an oversized page is never parsed at all.
    if (xml.size() > MaxIndentChars)
        return xml;
    pugi::xml_document doc;
    // Text that does not parse as XML is returned as it came.
    if (!LoadXMLDocument(xml, doc))
        return xml;
    // The depth, walked without recursion: a pathological page is shown as it is.
    int depth = 0;
    // Each step into a first child adds one level and each climb to a parent removes one; for root
    // > a > b the depth reaches 2 at b. Once the depth hits MaxIndentDepth the original text is
    // returned, before anything is re-indented.
    for (pugi::xml_node n = doc.first_child(); n;) {
        if (n.first_child()) {
            n = n.first_child();
            if (++depth >= MaxIndentDepth)
                return xml;
            continue;
        }
        // Climbs while the node has no next sibling; above the top node parent() yields a null
        // node and the walk ends.
        while (n && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (n)
            n = n.next_sibling();
    }
    std::ostringstream out;
    // Saved with two blanks per level, no XML declaration and UTF-8 bytes, which fromStdString
    // reads back as UTF-8.
    doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return QString::fromStdString(out.str());
}

void FillLVWXMLFile(frmCachedXMLFiles& w)
{
    QTreeWidget* lvw = w.lvwXMLFile;
    lvw->setUpdatesEnabled(false);
    lvw->clear();
    // The text box is cleared with the list, so no page from the old list stays on show.
    w.txtDescription->clear();
    lvw->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Cached until"), QStringLiteral("Query type")});
    // Index -1 removes the sort indicator, so the rows appear in the order the cache list returns
    // them.
    lvw->header()->setSortIndicator(-1, Qt::AscendingOrder);
    QList<QTreeWidgetItem*> items;
    for (const tv::model::cXMLCacheListRow& r : tv::model::ReadXMLCacheList(w.Con())) {
        auto* it = new QTreeWidgetItem;
        // The hash is shown in upper case but stored unchanged in UserRole, and that stored value
        // is what the text fill and export look up.
        it->setText(ColID, r.URLHash.toUpper());
        it->setData(ColID, Qt::UserRole, r.URLHash);
        it->setText(ColCachedUntil, r.DateCachedUntil.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        it->setText(ColQueryType, r.QueryTypeText);
        items.append(it);
    }
    // The items go in with one call while updates are off, so the list repaints only once.
    lvw->addTopLevelItems(items);
    for (int c = ColID; c <= ColQueryType; ++c)
        lvw->resizeColumnToContents(c);
    // Selecting the first row fires itemSelectionChanged, which fills the text box; an empty cache
    // leaves both the list and the text empty.
    if (!items.isEmpty()) {
        lvw->setCurrentItem(items.first());
        items.first()->setSelected(true);
    }
    lvw->setUpdatesEnabled(true);
}

void FillXMLFileTXTDescription(frmCachedXMLFiles& w)
{
    QTreeWidgetItem* it = w.lvwXMLFile->currentItem();
    QString text;
    if (it) {
        // A row whose page is no longer stored shows empty text, not an error.
        text = IndentedXML(tv::model::ReadCachedXML(w.Con(), it->data(ColID, Qt::UserRole).toString()).value_or(QString()));
    }
    w.txtDescription->setPlainText(text);
}

void XMLFileClearCache(frmCachedXMLFiles& w)
{
    Trace("frmCachedXMLFilesHelper:XMLFileClearCache->");
    {
        // The busy scope ends before Refresh, which opens its own.
        tv::ui::cBusyScope busy;
        cXMLCacheFile cache(&w.Con());
        cache.ClearXMLCache(-1, 1);
        ShowStatusText(QStringLiteral("XML cache cleared."));
    }
    w.Refresh();
}

bool XMLExport2File(frmCachedXMLFiles& w)
{
    Trace("frmCachedXMLFilesHelper:XMLExport2File->");
    QTreeWidgetItem* it = w.lvwXMLFile->currentItem();
    // Export needs a current item that is also selected; a current row that has been deselected
    // does not count.
    if (!it || !it->isSelected()) {
        Ui().MsgBox(QStringLiteral("No XML file entry selected. Please select a file to export first."),
                    IUserInterface::Icon::Information, IUserInterface::Buttons::Ok, QStringLiteral("Tallyvane"));
        return false;
    }
    const QString file = w.ChooseFile(&w, QStringLiteral("Export XML file"), QStringLiteral("XML file(*.xml)"),
                                      QStringLiteral("xml"));
    // An empty name means the dialog was cancelled, and nothing is written.
    if (file.isEmpty())
        return false;
    ShowStatusText(QStringLiteral("Exporting XML log ..."));
    tv::ui::cBusyScope busy;
    // The page is read again at export time and written as stored, not re-indented.
    const std::optional<QString> xml = tv::model::ReadCachedXML(w.Con(), it->data(ColID, Qt::UserRole).toString());
    QString error;
    bool ok = false;
    if (!xml) {
        error = QStringLiteral("The cached file no longer exists.");
    } else {
        QFile out(file);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // The file is limited to read and write by its owner.
            out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            const QByteArray bytes = xml->toUtf8();
            // Only a complete write counts as success; on a short write the file's error text is
            // reported.
            ok = out.write(bytes) == bytes.size();
            if (!ok)
                error = out.errorString();
        } else {
            error = out.errorString();
        }
    }
    if (!ok) {
        // A failed export is not reported as done.
        WriteLog(cAppLog::ApplicationError, QStringLiteral("Error: 75, Dexcription: ") + error);
        ShowStatusText(QStringLiteral("Export failed: ") + error);
        return false;
    }
    ShowStatusText(QStringLiteral("Done!"));
    return true;
}

} // namespace frmCachedXMLFilesHelper

frmCachedXMLFiles* OpenCachedXMLFiles(QWidget* mainWindow)
{
    // Without an application object or a connection no window is made.
    if (!gobjApp || !gobjApp->DBCon())
        return nullptr;
    tv::ui::cBusyScope busy;
    ShowStatusText(QStringLiteral("One moment, please. Loading XML cache ..."));
    auto* w = new frmCachedXMLFiles(*gobjApp->DBCon());
    if (mainWindow)
        w->setWindowIcon(mainWindow->windowIcon());
    frmCachedXMLFilesHelper::FillLVWXMLFile(*w);
    // Loaded: the "one moment" text is done.
    ShowStatusText(QString());
    return w;
}
