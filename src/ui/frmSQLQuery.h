#pragma once
// frmSQLQuery: direct access to the database — the tables and columns of the catalogue as
// an aid, one statement at a time run into a read-only grid (amount columns shown in ISK),
// previous queries, queries saved and loaded as .sql files, the result saved as a grid file.
// A statement that changes the database runs only after the user confirmed it by its kind;
// a very large result shows its first rows with a message.
//
//     if (frmSQLQuery* w = OpenSQLQuery(main)) main->AddChild(w);

#include "model/EVEChar.h"
#include "ui/ChildWindow.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

namespace tv::grid { class cGrid; }

class frmSQLQuery final : public QWidget, public IChildWindow
{
    Q_OBJECT
public:
    // Rows the grid reads of one result at most, and the text bytes.
    static constexpr int MaxResultRows = 100000;
    static constexpr qint64 MaxResultTextBytes = 256LL * 1024 * 1024;

    explicit frmSQLQuery(QWidget* parent = nullptr);

    QString WindowName() const override { return QStringLiteral("frmSQLQuery"); }
    tv::grid::cGrid* CopyGrid() override { return fgrdSQLQuery; }
    QList<tv::grid::cGrid*> ExportGrids() override { return {fgrdSQLQuery}; }

    int DefaultAccount = 0;
    cEVEChar DefaultChar;
    int GridMouseRow = -1;

    QListWidget* lstTables = nullptr;
    QListWidget* lstFields = nullptr;
    QPlainTextEdit* txtQuery = nullptr;
    QLineEdit* txtEVEUserID = nullptr;
    QLineEdit* txtEVECharID = nullptr;
    QLineEdit* txtEVECorporationID = nullptr;
    QPushButton* cmdOK = nullptr;        // "&Execute query"
    QPushButton* cmdSaveQuery = nullptr; // "&Save query"
    QPushButton* cmdSaveGrid = nullptr;  // "Save &grid"
    QPushButton* cmdLoadQuery = nullptr; // "..."
    QComboBox* cboPrevQuery = nullptr;
    tv::grid::cGrid* fgrdSQLQuery = nullptr;
    QStatusBar* stbSQLQuery = nullptr;
    QMenu* mnuSQLQueryPopup = nullptr;

    // Fills the lists and the account boxes (Form_Load).
    void Form_Load();
    // Runs the query text; true when it ran (a refused or cancelled statement gives false).
    bool cmdOK_Click();
    void cmdSaveQuery_Click();
    void cmdLoadQuery_Click();
    void lstTables_Click(QListWidgetItem* item);
    void lstFields_Click(QListWidgetItem* item);
    // Inserts the name at the cursor (only into a query that is not empty).
    void InsertName(const QString& name);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void addPreviousQuery(const QString& text);
    void showQueryError(int number, const QString& source, const QString& description);
    void status(const QString& text);
};

// A new query window on the application's database (not shown yet); null without one.
frmSQLQuery* OpenSQLQuery(QWidget* mainWindow = nullptr);
