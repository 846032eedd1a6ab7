/*
 * Shows the application log in a sortable list, with the selected entry's full text in a pane
 * below it. The Log menu can truncate the log, empty it, or export chosen entries. The frm helpers
 * work on the dialog's public widgets and Settings, so PrepareApplicationLog can set Settings,
 * purge if asked and fill the list before exec. Export writes the masked configuration file, the
 * folder details and each entry to a text file, then shows a privacy note. The window's position
 * is restored on construction and saved in done.
 */
#include "ui/frmApplicationLog.h"

#include "core/AppLog.h"
#include "model/Application.h"
#include "core/UserInterface.h"
#include "model/SmallWindowData.h"
#include "ui/WindowPosition.h"

#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kLine50 = QString(50, u'-');

// Sorts the event id column by number; the other columns by text (ids are zero-padded).
class cLogItem final : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Event ids compare as numbers, so 9 sorts before 10. Other columns compare as text, which
    // suits the zero-padded ids.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // An item outside a tree sorts by column 0.
        const int col = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (col == frmApplicationLogHelper::ColEventID)
            return text(col).toLongLong() < other.text(col).toLongLong();
        return text(col) < other.text(col);
    }
};

} // namespace

frmApplicationLog::frmApplicationLog(tv::db::Connection& con, QWidget* parent)
    : QDialog(parent)
    , m_con(&con)
{
    setObjectName(QStringLiteral("frmApplicationLog"));
    setWindowTitle(QStringLiteral("Application log"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (parent)
        setWindowIcon(parent->windowIcon());

    auto* menuBar = new QMenuBar(this);
    QMenu* mnuLog = menuBar->addMenu(QStringLiteral("&Log"));
    mnuLogTruncate = mnuLog->addAction(QStringLiteral("&Truncate log"));
    mnuLogEmpty = mnuLog->addAction(QStringLiteral("E&mpty log"));
    mnuLog->addSeparator();
    mnuLogExport = mnuLog->addAction(QStringLiteral("&Export to file"));

    lvwLog = new QTreeWidget(this);
    lvwLog->setObjectName(QStringLiteral("lvwLog"));
    lvwLog->setRootIsDecorated(false);
    lvwLog->setUniformRowHeights(true);
    lvwLog->setAllColumnsShowFocus(true);
    lvwLog->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tv::ui::AttachColumnClickSort(lvwLog);

    txtDescription = new QPlainTextEdit(this);
    txtDescription->setObjectName(QStringLiteral("txtDescription"));
    txtDescription->setReadOnly(true);
    txtDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(lvwLog);
    split->addWidget(txtDescription);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);

    auto* lay = new QVBoxLayout(this);
    lay->setMenuBar(menuBar);
    lay->addWidget(split);
    resize(760, 520);

    // Any change of selection refills the description pane from the current item.
    connect(lvwLog, &QTreeWidget::itemSelectionChanged, this, [this] { frmApplicationLogHelper::FillTXTDescription(*this); });
    // Truncating does not reload the list, so Refresh follows. EmptyLog refreshes by itself.
    connect(mnuLogTruncate, &QAction::triggered, this, [this] {
        frmApplicationLogHelper::TruncateLog(*this);
        Refresh();
    });
    connect(mnuLogEmpty, &QAction::triggered, this, [this] { frmApplicationLogHelper::EmptyLog(*this); });
    connect(mnuLogExport, &QAction::triggered, this, [this] { frmApplicationLogHelper::LogExport2File(*this); });
    tv::ui::AddRefreshKeys(this, [this] { Refresh(); });
    tv::ui::AddCloseKeys(this);
    // Restores the position with no minimum size.
    cWindowPosition().RestorePosition(this, -1, -1);
}

// Accept, reject and closing the window all end in done, so the position is saved on every close.
void frmApplicationLog::done(int r)
{
    cWindowPosition().SavePosition(this);
    QDialog::done(r);
}

void frmApplicationLog::Refresh()
{
    tv::ui::cBusyScope busy;
    frmApplicationLogHelper::FillLVWLog(*this);
    frmApplicationLogHelper::FillTXTDescription(*this);
}

namespace frmApplicationLogHelper {

// Rebuilds the whole list from the log object. Repaints stay off until every item is added and the
// columns are sized.
void FillLVWLog(frmApplicationLog& w)
{
    Trace("frmApplicationLogHelper:FillLVWLog->");
    QTreeWidget* lvw = w.lvwLog;
    lvw->setUpdatesEnabled(false);
    w.txtDescription->clear();
    lvw->clear();
    lvw->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Date"), QStringLiteral("Event ID"),
                          QStringLiteral("Event"), QStringLiteral("Description")});
    lvw->headerItem()->setTextAlignment(ColEventID, Qt::AlignRight | Qt::AlignVCenter);
    // Clears the sort indicator, so entries show in the order the log returned them.
    lvw->header()->setSortIndicator(-1, Qt::AscendingOrder);

    QList<std::shared_ptr<cAppLog>> entries;
    // With no log object, the list stays empty and the ids use one digit.
    int digits = 1;
    if (gobjLog) {
        entries = gobjLog->GetLogEntries();
        digits = gobjLog->IDDigits();
    }
    QList<QTreeWidgetItem*> items;
    items.reserve(entries.size());
    int tag = 0;
    for (const auto& e : entries) {
        auto* it = new cLogItem;
        it->setText(ColID, e->PaddedID(digits));
        // Stores each item's 1-based load position, which stays the same after the list is sorted.
        it->setData(ColID, Qt::UserRole, ++tag);
        it->setText(ColDate, e->LogDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        it->setText(ColEventID, QString::number(e->LogEvent));
        it->setTextAlignment(ColEventID, Qt::AlignRight | Qt::AlignVCenter);
        it->setText(ColEvent, e->EventName());
        QString desc = e->LogMsg;
        // CRLF is replaced first. With "a\r\nb", replacing \n first would give "a, , b" instead of
        // "a, b".
        desc.replace(QLatin1String("\r\n"), QLatin1String(", ")).replace(u'\n', QLatin1String(", ")).replace(u'\r', QLatin1String(", "));
        it->setText(ColDescription, desc);
        it->setToolTip(ColDescription, desc);
        items.append(it);
    }
    lvw->addTopLevelItems(items);
    for (int c = ColID; c <= ColDescription; ++c)
        lvw->resizeColumnToContents(c);
    // A long description would push the other columns out of sight.
    lvw->setColumnWidth(ColDescription, qMin(lvw->columnWidth(ColDescription), 900));
    // Selecting the first entry fires itemSelectionChanged, which fills the description pane.
    if (!items.isEmpty()) {
        lvw->setCurrentItem(items.first());
        items.first()->setSelected(true);
    }
    lvw->setUpdatesEnabled(true);
    ShowStatusText(QString());
}

// Follows the current item, not the selection, so with several rows selected it shows the focused
// one.
void FillTXTDescription(frmApplicationLog& w)
{
    QTreeWidgetItem* it = w.lvwLog->currentItem();
    w.txtDescription->setPlainText(it ? it->text(ColDescription) : QString());
}

// Passes Settings.AppLogMinRecords. A negative count shows as 0 in the status text but is returned
// unchanged.
int TruncateLog(frmApplicationLog& w)
{
    Trace("frmApplicationLogHelper:TruncateLog->");
    tv::ui::cBusyScope busy;
    const int deleted = tv::model::TruncateAppLog(w.Con(), w.Settings.AppLogMinRecords);
    ShowStatusText(QString::number(qMax(deleted, 0)) + QStringLiteral(" log entries deleted."));
    return deleted;
}

void EmptyLog(frmApplicationLog& w)
{
    {
        // The inner block ends this busy scope before Refresh opens its own.
        tv::ui::cBusyScope busy;
        if (gobjLog)
            gobjLog->EmptyLog();
        WriteLog(cAppLog::TraceMsg, QStringLiteral("Application log cleared by user."));
    }
    w.Refresh();
}

// Masks secrets line by line. A trailing \r is cut off so that the pattern's $ matches, and
// joining with \n turns CRLF text into LF.
QString MaskedConfigText(const QString& configText)
{
    static const QRegularExpression proxyPw(QStringLiteral("^(\\s*ProxyPW\\s*=)(.*)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList lines = configText.split(u'\n');
    for (QString& line : lines) {
        const bool cr = line.endsWith(u'\r');
        if (cr)
            line.chop(1);
        const auto m = proxyPw.match(line);
        if (m.hasMatch()) {
            const QString value = m.captured(2).trimmed();
            // Values longer than 4 characters go to MaskSecret; 1 to 4 characters become "****";
            // an empty value stays empty. Example: "ProxyPW = abc" becomes "ProxyPW =****".
            line = m.captured(1) + (value.size() > 4 ? cAppLog::MaskSecret(value) : value.isEmpty() ? QString() : QStringLiteral("****"));
        } else if (gobjLog) {
            // Lines that are not a ProxyPW entry go through the log's own masking, when a log
            // exists.
            line = gobjLog->Masked(line);
        }
    }
    return lines.join(u'\n');
}

// Builds the export text in this order: the masked configuration, a 50-dash rule, the folder and
// version lines, another rule, then one block per entry. Each entry block ends with a rule.
QString LogExportText(const QString& configText, const frmApplicationLog::cSettings& s, const QList<QStringList>& items)
{
    QString out;
    QString config = MaskedConfigText(configText);
    if (!config.isEmpty()) {
        config.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        out += config;
        // Makes sure the rule starts on its own line.
        if (!config.endsWith(u'\n'))
            out += u'\n';
    }
    out += kLine50 + u'\n';
    out += QStringLiteral("Application folder: ") + s.AppFolder + u'\n';
    out += QStringLiteral("Version           : ") + s.Version + u'\n';
    out += QStringLiteral("Database folder   : ") + s.DBFolder + u'\n';
    out += QStringLiteral("Config file       : ") + s.IniFile + u'\n';
    out += kLine50 + u'\n';
    for (const QStringList& it : items) {
        // value() gives an empty string for a missing column, so short rows still print.
        out += QStringLiteral("ID      : ") + it.value(ColID) + u'\n';
        out += QStringLiteral("Date    : ") + it.value(ColDate) + u'\n';
        out += QStringLiteral("Event ID: ") + it.value(ColEventID) + u'\n';
        out += QStringLiteral("Event   : ") + it.value(ColEvent) + u'\n';
        out += QStringLiteral("Description:\n");
        // Descriptions are masked again at export time.
        const QString desc = gobjLog ? gobjLog->Masked(it.value(ColDescription)) : it.value(ColDescription);
        out += desc + u'\n';
        out += kLine50 + u'\n';
    }
    return out;
}

QString PrivacyNote()
{
    return QStringLiteral(
        "The following additional information was also exported to the file:\n"
        "\n"
        "- Content of the application's configuration file\n"
        "- Folder locations of the application, database, configuration\n"
        "\n"
        "Verification codes and the proxy password are masked in the log and in the exported "
        "configuration. THE LOG MAY STILL CONTAIN YOUR EVE API KEY IDS, ACCOUNT AND CHARACTER NAMES. "
        "DO NOT SHARE IT WITH ANYBODY, IF YOU'RE CONCERNED ABOUT THIS!");
}

bool LogExport2File(frmApplicationLog& w)
{
    Trace("frmApplicationLogHelper:LogExport2File->");
    QList<QTreeWidgetItem*> chosen = w.lvwLog->selectedItems();
    // The fill always selects the first row, so zero or one selected row counts as none. The
    // question defaults to No.
    if (chosen.size() <= 1) {
        const int a = Ui().MsgBox(
            QStringLiteral("No log entries selected. Export complete application log? (This may take some time, depending on the log's size)"),
            IUserInterface::Icon::Question, IUserInterface::Buttons::YesNo, QStringLiteral("Tallyvane"), IUserInterface::No);
        if (a != IUserInterface::Yes)
            return false;
        // Exports every row, in the order currently shown.
        chosen.clear();
        for (int i = 0; i < w.lvwLog->topLevelItemCount(); ++i)
            chosen.append(w.lvwLog->topLevelItem(i));
    } else {
        // Selected items in list order, not in the order they were clicked.
        std::sort(chosen.begin(), chosen.end(), [&w](QTreeWidgetItem* a, QTreeWidgetItem* b) {
            return w.lvwLog->indexOfTopLevelItem(a) < w.lvwLog->indexOfTopLevelItem(b);
        });
    }
    // An empty name means the dialog was cancelled.
    const QString file = w.ChooseFile(&w, QStringLiteral("Export application log"), QStringLiteral("Text file (*.txt)"),
                                      QStringLiteral("txt"));
    if (file.isEmpty())
        return false;

    ShowStatusText(QStringLiteral("Exporting application log ..."));
    QList<QStringList> items;
    items.reserve(chosen.size());
    for (QTreeWidgetItem* it : chosen)
        items.append({it->text(ColID), it->text(ColDate), it->text(ColEventID), it->text(ColEvent), it->text(ColDescription)});

    bool ok = false;
    QString error;
    {
        tv::ui::cBusyScope busy;
        QString config;
        QFile ini(w.Settings.IniFile);
        // The configuration is added only when a path is set and the file opens. Otherwise the
        // export starts at the first rule.
        if (!w.Settings.IniFile.isEmpty() && ini.open(QIODevice::ReadOnly | QIODevice::Text))
            config = QString::fromUtf8(ini.readAll());
        QFile out(file);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            // Limits the new file to the owner's read and write permissions.
            out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            const QByteArray bytes = LogExportText(config, w.Settings, items).toUtf8();
            // Succeeds only if every byte was written.
            ok = out.write(bytes) == bytes.size();
            if (!ok)
                error = out.errorString();
            out.close();
        } else {
            error = out.errorString();
        }
    }
    if (!ok) {
        // A failed open or write is logged, and the user sees an error box.
        WriteLog(cAppLog::ApplicationError, QStringLiteral("Error: 75, Dexcription: ") + error);
        Ui().MsgBox(QStringLiteral("Ironically, an error occurred while exporting the error log to file."),
                    IUserInterface::Icon::Error, IUserInterface::Buttons::Ok, QStringLiteral("Error"));
        return false;
    }
    ShowStatusText(QStringLiteral("Done! ") + QString::number(items.size()) + QStringLiteral(" log entries exported."));
    // The privacy note is shown only after a successful export.
    Ui().MsgBox(PrivacyNote(), IUserInterface::Icon::Warning, IUserInterface::Buttons::Ok, QStringLiteral("Privacy information"));
    return true;
}

} // namespace frmApplicationLogHelper

// Collects the folders and limits for the log dialog. The program folder ends with a slash;
// without an application object, the cSettings defaults stay.
frmApplicationLog::cSettings ApplicationLogSettings()
{
    frmApplicationLog::cSettings s;
    s.AppFolder = QCoreApplication::applicationDirPath() + u'/';
    s.Version = cApplication::AppVersion();
    if (gobjApp) {
        s.AppLogMinRecords = gobjApp->AppLogMinRecords;
        s.IniFile = gobjApp->IniFile;
        s.DBFolder = gobjApp->DBPath;
    }
    return s;
}

// Settings are assigned before TruncateLog, because it reads AppLogMinRecords. The purge runs
// before the fill, so the list shows what is left. The caller owns the returned dialog.
std::unique_ptr<frmApplicationLog> PrepareApplicationLog(tv::db::Connection& con, const frmApplicationLog::cSettings& s,
                                                         bool autoPurge, QWidget* parent)
{
    tv::ui::cBusyScope busy;
    ShowStatusText(QStringLiteral("One moment, please. Loading application log ..."));
    auto w = std::make_unique<frmApplicationLog>(con, parent);
    w->Settings = s;
    if (autoPurge) {
        const int n = frmApplicationLogHelper::TruncateLog(*w);
        WriteLog(cAppLog::InfoMsg, QString::number(n) + QStringLiteral(" log entries deleted (auto purge)."));
    }
    frmApplicationLogHelper::FillLVWLog(*w);
    return w;
}

void ShowApplicationLog(QWidget* mainWindow)
{
    // Does nothing without an application object or a database connection.
    if (!gobjApp || !gobjApp->DBCon())
        return;
    auto w = PrepareApplicationLog(*gobjApp->DBCon(), ApplicationLogSettings(), gobjApp->AutoPurgeDBLog, mainWindow);
    w->exec();
}
