/*
 * Builds a window for running SQL against the application's open database: the catalogue lists, a
 * query editor, a result grid and a status bar. OpenSQLQuery creates the window only while a
 * connection is open and calls Form_Load, which fills the account boxes and the table list.
 * Clicking a table lists its columns; clicking a column shows that column's type. Both clicks copy
 * the name to the clipboard. Execute prepares the text through PrepareUserQuery and asks first
 * before running a statement that changes data. A statement that returns columns is bound into the
 * grid within row and byte limits; any other statement is run, logged and counted. Every database
 * action looks up the connection afresh, so a database closed in the meantime gives a skipped
 * action or an error box.
 */
#include "ui/frmSQLQuery.h"

#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "model/Application.h"
#include "tools/SqlQuery.h"
#include "ui/SmallWindowUtil.h"
#include "ui/grid/Grid.h"
#include "ui/grid/GridExport.h"
#include "ui/grid/GridFormat.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// One filter string shared by the save and load dialogs, so both offer the same file type.
const char* const QueryFilter = "SQL query (*.sql)";

// Gives the connection only when the application exists, has a connection and that connection is
// open; otherwise null.
tv::db::Connection* appConnection()
{
    return gobjApp && gobjApp->DBCon() && gobjApp->DBCon()->isOpen() ? gobjApp->DBCon() : nullptr;
}

// The label's & mnemonic moves focus to the buddy widget.
QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

frmSQLQuery::frmSQLQuery(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSQLQuery"));
    setWindowTitle(QStringLiteral("SQL database query"));
    // The widget deletes itself on close, so the pointer returned by OpenSQLQuery must not be used
    // after the window is closed.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* frame = new QGroupBox(QStringLiteral("SQL query (Tables and columns are listed for your information)"), this);
    lstTables = new QListWidget(frame);
    lstTables->setObjectName(QStringLiteral("lstTables"));
    lstFields = new QListWidget(frame);
    lstFields->setObjectName(QStringLiteral("lstFields"));
    txtQuery = new QPlainTextEdit(frame);
    txtQuery->setObjectName(QStringLiteral("txtQuery"));
    // Tab moves focus instead of inserting a tab character, so the tab order set at the end of the
    // constructor also works from the query box.
    txtQuery->setTabChangesFocus(true);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    txtQuery->setFont(mono);
    auto readOnlyBox = [&](const char* name) {
        auto* e = new QLineEdit(frame);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        return e;
    };
    txtEVEUserID = readOnlyBox("txtEVEUserID");
    txtEVECharID = readOnlyBox("txtEVECharID");
    txtEVECorporationID = readOnlyBox("txtEVECorporationID");
    cmdOK = new QPushButton(QStringLiteral("&Execute query"), frame);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdSaveQuery = new QPushButton(QStringLiteral("&Save query"), frame);
    cmdSaveQuery->setObjectName(QStringLiteral("cmdSaveQuery"));
    cmdSaveGrid = new QPushButton(QStringLiteral("Save &grid"), frame);
    cmdSaveGrid->setObjectName(QStringLiteral("cmdSaveGrid"));
    cboPrevQuery = new QComboBox(frame);
    cboPrevQuery->setObjectName(QStringLiteral("cboPrevQuery"));
    // A minimum of 20 characters, with the box sized to that rather than to its longest item,
    // keeps long previous queries from widening the layout.
    cboPrevQuery->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboPrevQuery->setMinimumContentsLength(20);
    cmdLoadQuery = new QPushButton(QStringLiteral("..."), frame);
    cmdLoadQuery->setObjectName(QStringLiteral("cmdLoadQuery"));
    cmdLoadQuery->setToolTip(QStringLiteral("Load SQL query"));

    // Lists at the left, the query in the middle, ids and commands at the right.
    auto* g = new QGridLayout(frame);
    // Both lists span rows 1 to 3. The query spans rows 1 to 2, with the previous-query row below
    // it in row 3. The side column spans all four rows.
    g->addWidget(buddyLabel(QStringLiteral("Available &tables"), lstTables, frame), 0, 0);
    g->addWidget(lstTables, 1, 0, 3, 1);
    g->addWidget(buddyLabel(QStringLiteral("Available &fields"), lstFields, frame), 0, 1);
    g->addWidget(lstFields, 1, 1, 3, 1);
    g->addWidget(buddyLabel(QStringLiteral("&Your query"), txtQuery, frame), 0, 2);
    g->addWidget(txtQuery, 1, 2, 2, 1);
    auto* prev = new QHBoxLayout;
    prev->addWidget(buddyLabel(QStringLiteral("&Previous queries"), cboPrevQuery, frame));
    prev->addWidget(cboPrevQuery, 1);
    prev->addWidget(cmdLoadQuery);
    g->addLayout(prev, 3, 2);
    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("EVE User ID"), frame));
    side->addWidget(txtEVEUserID);
    side->addWidget(new QLabel(QStringLiteral("EVE Character ID"), frame));
    side->addWidget(txtEVECharID);
    side->addWidget(new QLabel(QStringLiteral("EVE Corporation ID"), frame));
    side->addWidget(txtEVECorporationID);
    side->addStretch(1);
    side->addWidget(cmdOK);
    side->addWidget(cmdSaveQuery);
    side->addWidget(cmdSaveGrid);
    g->addLayout(side, 0, 3, 4, 1);
    // Stretches of 2:2:5:1 give the query half of any extra width, since 5 of the total 10 goes to
    // column 2.
    g->setColumnStretch(0, 2);
    g->setColumnStretch(1, 2);
    g->setColumnStretch(2, 5);
    g->setColumnStretch(3, 1);
    g->setRowStretch(1, 1);

    fgrdSQLQuery = new tv::grid::cGrid(this);
    fgrdSQLQuery->setObjectName(QStringLiteral("fgrdSQLQuery"));
    stbSQLQuery = new QStatusBar(this);
    stbSQLQuery->setObjectName(QStringLiteral("stbSQLQuery"));
    stbSQLQuery->setSizeGripEnabled(false);

    auto* lay = new QVBoxLayout(this);
    const int m = tv::ui::Twips(this, 120);
    // There is no bottom margin, so the status bar sits on the window's lower edge.
    lay->setContentsMargins(m, m, m, 0);
    // Extra height is split 2:3, so the result grid takes three fifths of it.
    lay->addWidget(frame, 2);
    lay->addWidget(fgrdSQLQuery, 3);
    lay->addWidget(stbSQLQuery);

    mnuSQLQueryPopup = new QMenu(this);
    mnuSQLQueryPopup->setObjectName(QStringLiteral("mnuSQLQueryPopup"));
    QAction* copy = mnuSQLQueryPopup->addAction(QStringLiteral("Copy"));
    connect(copy, &QAction::triggered, this, [this] { tv::grid::GridCopySelectionToClipboard(*fgrdSQLQuery); });

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdSaveQuery, &QPushButton::clicked, this, &frmSQLQuery::cmdSaveQuery_Click);
    connect(cmdLoadQuery, &QPushButton::clicked, this, &frmSQLQuery::cmdLoadQuery_Click);
    connect(cmdSaveGrid, &QPushButton::clicked, this, [this] { tv::grid::SaveGridToFile(*fgrdSQLQuery, this); });
    connect(lstTables, &QListWidget::itemClicked, this, &frmSQLQuery::lstTables_Click);
    connect(lstFields, &QListWidget::itemClicked, this, &frmSQLQuery::lstFields_Click);
    connect(lstTables, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) { InsertName(i->text()); });
    connect(lstFields, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) { InsertName(i->text()); });
    // activated fires only on a user choice, including a re-choice of the same item, so a previous
    // query can be reloaded over edited text.
    connect(cboPrevQuery, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        txtQuery->setPlainText(cboPrevQuery->itemText(index));
        txtQuery->setFocus();
    });
    connect(fgrdSQLQuery, &tv::grid::cGrid::MouseUp, this, [this](Qt::MouseButton button, Qt::KeyboardModifiers, int row, int) {
        // The row is recorded for every button. The Copy menu opens only on a right click, and
        // only while gobjApp->WJOutline is set.
        GridMouseRow = row;
        if (button == Qt::RightButton && gobjApp && gobjApp->WJOutline)
            mnuSQLQueryPopup->popup(QCursor::pos());
    });

    setTabOrder(txtQuery, cmdOK);
    setTabOrder(cmdOK, cmdSaveQuery);
    setTabOrder(cmdSaveQuery, cmdSaveGrid);
    setTabOrder(cmdSaveGrid, cboPrevQuery);
    setTabOrder(cboPrevQuery, cmdLoadQuery);
    setTabOrder(cmdLoadQuery, lstTables);
    setTabOrder(lstTables, lstFields);
    setTabOrder(lstFields, fgrdSQLQuery);
    tv::ui::AddCloseKeys(this);
    // Initial size of 12000 by 8000 twips.
    resize(tv::ui::Twips(this, 12000), tv::ui::Twips(this, 8000));
}

// Copies the current character. Without one, DefaultChar stays as constructed and DefaultAccount
// stays 0.
void frmSQLQuery::Form_Load()
{
    Trace("frmSQLQuery:Form_Load->");
    tv::ui::cBusyScope busy;
    if (gobjApp && gobjApp->CurrentChar) {
        DefaultAccount = gobjApp->CurrentChar->EVEUserID;
        DefaultChar = *gobjApp->CurrentChar;
    }
    // A virtual character shows the lists of user and character ids and no corporation. A valid
    // single character shows its three numbers. Otherwise the boxes keep their text.
    if (DefaultChar.IsVirtualChar()) {
        txtEVEUserID->setText(DefaultChar.UserIDList());
        txtEVECharID->setText(DefaultChar.CharIDList());
        txtEVECorporationID->setText(QStringLiteral("n/a"));
    } else if (DefaultChar.IsValid()) {
        txtEVEUserID->setText(QString::number(DefaultChar.EVEUserID));
        txtEVECharID->setText(QString::number(DefaultChar.EVECharID));
        txtEVECorporationID->setText(QString::number(DefaultChar.EVECorpID));
    }
    // The list is cleared first and stays empty when no database is open.
    lstTables->clear();
    if (tv::db::Connection* con = appConnection())
        lstTables->addItems(tv::tools::CatalogueTables(*con));
}

void frmSQLQuery::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The load button is square, as high as the combo beside it.
    const int h = cboPrevQuery->sizeHint().height();
    cmdLoadQuery->setFixedSize(h, h);
}

void frmSQLQuery::status(const QString& text)
{
    stbSQLQuery->showMessage(text);
}

// The field list is cleared even without a connection. Columns are read from the catalogue again
// on each click, so they reflect the current schema.
void frmSQLQuery::lstTables_Click(QListWidgetItem* item)
{
    if (!item)
        return;
    lstFields->clear();
    if (tv::db::Connection* con = appConnection())
        for (const tv::tools::CatalogueColumn& c : tv::tools::CatalogueColumns(*con, item->text()))
            lstFields->addItem(c.name);
    QApplication::clipboard()->setText(item->text());
}

void frmSQLQuery::lstFields_Click(QListWidgetItem* item)
{
    // The table comes from the table list's current item, which is normally the table clicked
    // last. Without one, nothing happens.
    QListWidgetItem* table = lstTables->currentItem();
    if (!item || !table)
        return;
    // The columns are read again to find the clicked name. The first match puts its type text in
    // the status bar.
    if (tv::db::Connection* con = appConnection())
        for (const tv::tools::CatalogueColumn& c : tv::tools::CatalogueColumns(*con, table->text()))
            if (c.name == item->text()) {
                status(tv::tools::ColumnTypeText(c));
                break;
            }
    QApplication::clipboard()->setText(item->text());
}

// In an empty query nothing is inserted, so a double click only adds to text already typed. The
// name goes in at the text cursor, and the cursor then moves to the end.
void frmSQLQuery::InsertName(const QString& name)
{
    if (txtQuery->toPlainText().isEmpty())
        return;
    txtQuery->textCursor().insertText(name);
    txtQuery->setFocus();
    txtQuery->moveCursor(QTextCursor::End);
}

void frmSQLQuery::addPreviousQuery(const QString& text)
{
    // The match is exact and case-sensitive, so "select 1" and "SELECT 1" are kept as two entries.
    // A repeat of the same text adds nothing.
    if (cboPrevQuery->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        cboPrevQuery->addItem(text);
}

// The error is reported three ways: the window's status bar, the application status text, and a
// warning box reading "frmSQLQuery:cmdOK_Click->number, source, description".
void frmSQLQuery::showQueryError(int number, const QString& source, const QString& description)
{
    status(QStringLiteral("This query returned an error!"));
    ShowStatusText(QStringLiteral("This query returned an error!"));
    Ui().MsgBox(QStringLiteral("frmSQLQuery:cmdOK_Click->%1, %2, %3").arg(number).arg(source, description),
                IUserInterface::Icon::Warning, IUserInterface::Buttons::Ok, QStringLiteral("Invalid query"));
}

bool frmSQLQuery::cmdOK_Click()
{
    const QString text = txtQuery->toPlainText();
    Trace("frmSQLQuery:cmdOK_Click->", text);
    tv::ui::cBusyScope busy;
    // The old result is unbound before anything else, so every failure or refusal below leaves an
    // empty grid.
    fgrdSQLQuery->SetRedraw(false);
    fgrdSQLQuery->Model().Unbind();
    fgrdSQLQuery->SetRedraw(true);
    // The text enters the previous-query list before any check, so a failing query can still be
    // recalled and edited.
    addPreviousQuery(text);
    tv::db::Connection* con = appConnection();
    if (!con) {
        showQueryError(0, QStringLiteral("Tallyvane"), QStringLiteral("The database is not open."));
        return false;
    }
    tv::tools::UserQuery q = tv::tools::PrepareUserQuery(*con, text);
    if (!q.isValid()) {
        showQueryError(q.errorNumber, q.errorSource, q.error);
        return false;
    }
    if (q.changesData) {
        // No is the default answer, so pressing Enter refuses the statement.
        const int answer = Ui().MsgBox(
            QStringLiteral("This %1 statement can change the database. Changes cannot be undone.\n\nRun it?").arg(q.kind),
            IUserInterface::Icon::Question, IUserInterface::Buttons::YesNo, QStringLiteral("Confirm %1 statement").arg(q.kind),
            IUserInterface::No);
        if (answer != IUserInterface::Yes) {
            status(QStringLiteral("The %1 statement was not run.").arg(q.kind));
            return false;
        }
    }
    // Old errors are cleared so the errors read after binding or exec belong to this statement
    // alone.
    con->clearErrors();
    // A statement with result columns is loaded into the grid; one without columns is executed and
    // its changed rows counted.
    if (q.statement.columnCount() > 0) {
        fgrdSQLQuery->SetRedraw(false);
        // The load stops at MaxResultRows rows or MaxResultTextBytes bytes of text, and the model
        // then reports truncated().
        const bool ok = fgrdSQLQuery->Bind(q.statement, {}, tv::grid::cLoadLimit{MaxResultRows, MaxResultTextBytes});
        const tv::grid::cGridModel& m = fgrdSQLQuery->Model();
        // Amounts in ISK; the other columns in their plain form (formats of an earlier result
        // with as many columns stay otherwise).
        for (int c = 0; c < m.Data().colCount(); ++c)
            fgrdSQLQuery->Model().SetColFormat(c, m.Data().type(c) == tv::grid::GridType::Currency ? QStringLiteral("#,##0.00 ISK")
                                                                                                : QString());
        fgrdSQLQuery->SetRedraw(true);
        // A failed load is unbound, so no partial result stays in the grid. All errors are joined
        // with "; ".
        if (!ok) {
            fgrdSQLQuery->Model().Unbind();
            const QString e = con->errors().isEmpty() ? QStringLiteral("unknown error") : con->errors().join(QStringLiteral("; "));
            con->clearErrors();
            showQueryError(1, QStringLiteral("SQLite"), e);
            return false;
        }
        // std::max keeps the end column valid for a result with no columns: a colCount of 0 gives
        // the range 0 to 0.
        fgrdSQLQuery->AutoSize(0, std::max(0, m.Data().colCount() - 1), 100);
        fgrdSQLQuery->scrollToTop();
        const int rows = m.Data().rowCount();
        if (m.Data().truncated()) {
            // The row count is formatted by the #,##0 pattern, with group separators.
            const QString msg = QStringLiteral("The query returned more rows than the grid can show; only the first %1 rows are shown.")
                                    .arg(tv::grid::cNumberFormat(QStringLiteral("#,##0")).formatInt(rows));
            status(msg);
            ShowStatusText(msg);
        } else {
            status(QStringLiteral("%1 rows").arg(rows));
        }
    } else {
        if (!q.statement.exec()) {
            const QString e = con->errors().isEmpty() ? QStringLiteral("unknown error") : con->errors().join(QStringLiteral("; "));
            con->clearErrors();
            showQueryError(1, QStringLiteral("SQLite"), e);
            return false;
        }
        // changes() is read straight after exec, so it counts this statement's rows. Only
        // statements that ran without error are logged.
        const int changed = con->changes();
        WriteLog(cAppLog::DBUpdateRecord, text);
        status(QStringLiteral("%1 statement done, %2 rows changed.").arg(q.kind).arg(changed));
    }
    return true;
}

void frmSQLQuery::cmdSaveQuery_Click()
{
    const QString text = txtQuery->toPlainText();
    // A blank or whitespace-only query is not saved.
    if (text.trimmed().isEmpty())
        return;
    QString path = Ui().BrowseSaveFile(QStringLiteral("Save query as"), QString::fromLatin1(QueryFilter));
    if (path.isEmpty())
        return;
    // A name typed without a suffix gets .sql appended.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".sql");
        // The dialog asked about the name without the extension, not about this file.
        if (QFileInfo::exists(path)
            && Ui().MsgBox(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(path)),
                           IUserInterface::Icon::Warning, IUserInterface::Buttons::YesNo, QStringLiteral("Save query as"),
                           IUserInterface::No) != IUserInterface::Yes)
            return;
    }
    QFile f(path);
    // The text is written as UTF-8 with a trailing newline. An open, write or flush failure
    // reports the path and the file's error string.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write((text + u'\n').toUtf8()) < 0 || !f.flush()) {
        ShowStatusText(QStringLiteral("The query could not be saved as %1: %2").arg(path, f.errorString()));
        return;
    }
    f.close();
    ShowStatusText(QStringLiteral("Query saved as ") + path);
}

void frmSQLQuery::cmdLoadQuery_Click()
{
    // The loaded text replaces the query; it is neither run nor added to the previous-query list.
    const QString path = Ui().BrowseOpenFile(QStringLiteral("Load SQL query"), QString::fromLatin1(QueryFilter), QString());
    if (path.isEmpty())
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return; // loading ignores errors
    // The whole file is read as UTF-8.
    txtQuery->setPlainText(QString::fromUtf8(f.readAll()));
}

frmSQLQuery* OpenSQLQuery(QWidget* mainWindow)
{
    // Without an open database, no window is created and the caller gets null.
    if (!appConnection())
        return nullptr;
    // The window has no parent, so it takes the main window's icon explicitly. Form_Load runs
    // before the window is returned; showing it is left to the caller.
    auto* w = new frmSQLQuery;
    if (mainWindow)
        w->setWindowIcon(mainWindow->windowIcon());
    w->Form_Load();
    return w;
}
