#pragma once
// The base of every list window: a filter frame over a grid, filled from SQL. It does the
// common part once — layout, closing keys and window position; value combos with "<All>"
// and type-ahead completion, operator combos, an amount box and a date range; filter
// reset; filter assembly with the date guard; the fill with the row count in status panel
// 2; the display callback; header sorting in SQL; subtotal and merge switches; mouse, tool
// tips, double click and the popup; apply and reset. A window derives from it, registers
// its filters in its constructor and states its query, columns, subtotals, sort clauses
// and cell display through the virtual functions. Call Load() once after construction.
//
// Column numbers in the hooks are the window's own column ids (the query order); ColPos()
// gives where a column is after the user dragged columns around.

#include "db/Database.h"
#include "model/EVEChar.h"
#include "model/ListQuery.h"
#include "model/WalletTransactionList.h"
#include "ui/ChildWindow.h"
#include "ui/grid/GridTypes.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QHBoxLayout;
class clsNumInput;
class frmMDIMain;
namespace tv::grid { class cGrid; class cGridData; }
namespace tv::ui { class cFilterCells; }

class cListWindow : public QWidget, public IChildWindow
{
    Q_OBJECT
public:
    // objectName: the window's kind (also the key of its saved position); frameCaption:
    // the filter frame's title; minimum size in twips; rowCountLabel e.g. "Transactions: ".
    cListWindow(const QString& objectName, const QString& frameCaption, int minWidthTwips, int minHeightTwips,
                const QString& rowCountLabel, frmMDIMain* mainWindow, QWidget* parent = nullptr);
    ~cListWindow() override;

    // The load sequence: caption, default order, combos, filter reset, fill, setup,
    // subtotals, merge state.
    void Load();

    // IChildWindow
    QString WindowName() const override { return objectName(); }
    tv::grid::cGrid* CopyGrid() override { return m_grid; }
    QList<tv::grid::cGrid*> ExportGrids() override { return {m_grid}; }
    QString RowCountText() const override;

    // "A&pply filter" and "&Reset filter".
    void cmdFilter_Click();
    void cmdFilterReset_Click();

    tv::grid::cGrid* Grid() const { return m_grid; }
    QMenu* PopupMenu() const { return m_popup; }
    // A popup item by its object name (tests and the main window trigger them).
    QAction* PopupAction(const QString& name) const;

    // Colours of subtotal rows (title bar colours) and of the colour settings (0xBBGGRR).
    static QColor ActiveTitleBack() { return QColor(153, 180, 209); }
    static QColor ActiveTitleText() { return QColor(0, 0, 0); }
    static QColor SettingColor(qint32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

    // Grid row under the mouse at the last mouse event or popup; -1 = none.
    int GridMouseRow = -1;
    QString SQLOrderBy;
    int EntryCount = 0;

    // Where a column id is now, and which id a position shows.
    int ColPos(int id) const;
    int ColId(int pos) const;
    // A header press on grid column pos (what a left click on the header does).
    void HeaderClicked(int pos);
    // Sets the popup items' enabled state (before it opens).
    virtual void UpdatePopup() {}
    // What a right click on a data row does before the popup opens: the item entries'
    // state, then UpdatePopup.
    void PreparePopup();

    // The common controls (null when the window has none).
    QCheckBox* chkMergeCells = nullptr;
    QCheckBox* chkToggleSubTotals = nullptr;
    QPushButton* cmdFilter = nullptr;
    QPushButton* cmdFilterReset = nullptr;
    QDateTimeEdit* dtpDateFrom = nullptr;
    QDateTimeEdit* dtpDateTo = nullptr;

protected:
    // One filter: a label, an operator combo and a value combo or an amount box.
    struct cFilter {
        QString column;                // the SQL column the condition is on
        QLabel* label = nullptr;
        QComboBox* op = nullptr;       // null for a free-text filter
        QComboBox* value = nullptr;    // value filters
        QLineEdit* amount = nullptr;   // the amount filter
        clsNumInput* amountInput = nullptr;
        QStringList ops;
        bool prefix = false;           // free text: a prefix match on the typed or chosen text
        // Amount filters: every operator applies to every amount typed, and only an empty
        // box means "no filter" (its reset leaves it empty); otherwise "<>" or 0 mean none.
        bool emptyAmountSkips = false;
    };

    // --- building the filter frame (constructor of the derived window) ---------------------
    // Filters are laid out in rows of up to SetFiltersPerRow filters (fewer when the window is
    // too narrow for a full row), in the order added; this is also the order of their
    // conditions.
    cFilter& AddValueFilter(const QString& label, const QString& column, bool editable = true,
                            const QStringList& ops = {QStringLiteral("="), QStringLiteral("<>")});
    cFilter& AddAmountFilter(const QString& label, const QString& column,
                             const QStringList& ops = {QStringLiteral("<>"), QStringLiteral(">"), QStringLiteral("<"),
                                                       QStringLiteral("=")});
    // A value filter whose combos are named name (the values) and name + "1" (the operator),
    // handed back in value and op.
    cFilter& AddNamedFilter(const QString& label, const QString& column, const char* name, QComboBox*& value,
                            QComboBox*& op, bool editable = true,
                            const QStringList& ops = {QStringLiteral("="), QStringLiteral("<>")});
    // The "IS&K" amount filter on column, its operator combo named "cboISK1" and its box
    // "txtISK", handed back in op and amount.
    cFilter& AddIskFilter(const QString& column, QComboBox*& op, QLineEdit*& amount);
    // A free-text filter without an operator: the value combo's text (typed or chosen) gives
    // a prefix match (cListQuery::AddPrefix); its list only offers texts.
    cFilter& AddPrefixFilter(const QString& label, const QString& column);
    // An empty column gives the pickers without a condition and without the date guard (the
    // window uses the dates itself).
    void AddDateRange(const QString& column, const QString& labelFrom, const QString& labelTo);
    // A labelled date picker in the filter frame (the window uses it in AddDateConditions).
    QDateTimeEdit* AddDatePicker(const QString& label, const QString& name);
    // A labelled choice without an operator (e.g. which price to show); not a filter.
    QComboBox* AddChoice(const QString& label, const QString& name);
    // A command button of the window, placed after "&Reset filter".
    QPushButton* AddCommandButton(const QString& caption, const QString& name);
    // Check boxes under the filters; merge and subtotal boxes switch at once when clicked.
    QCheckBox* AddMergeCheck(const QString& caption);
    QCheckBox* AddSubtotalCheck(const QString& caption); // checked = subtotals off
    QCheckBox* AddCheck(const QString& caption);
    // An option button in the row of the check boxes.
    QRadioButton* AddOption(const QString& caption);
    // A widget at the left of the filters (a list, a group of buttons).
    void AddFrameWidget(QWidget* widget);
    // One default button instead of "A&pply filter" / "&Reset filter" (reports that are
    // computed on demand); it runs cmdFilter_Click. Call before Load().
    QPushButton* UseSingleButton(const QString& caption, const QString& objectName);
    void SetFiltersPerRow(int n);
    // Places a control of the window's own (e.g. a number box without an operator) in the
    // next filter cell; op may be null.
    void PlaceControl(QLabel* label, QWidget* op, QWidget* value) { placeFilter(label, op, value); }

    // The transaction windows' value lists of the selection, from one pass over its rows
    // (ignored says which lists take the ignored rows' values): each combo (a registered
    // value filter) gets its list, with the status text "<text> n" as it is filled (none for
    // a null text); the client list is left empty and its combos disabled when the client
    // filter is switched off.
    struct cTransactionList {
        QComboBox* combo;
        tv::model::WTValueList list;
        const char* text;
    };
    void FillTransactionCombos(tv::db::Connection& con, std::initializer_list<cTransactionList> lists,
                               tv::model::WTIgnoredRows ignored = tv::model::WTIgnoredRows::LeftOut);
    // The transaction type (isFor false) or "for" codes stored in any row, with their lookup
    // texts, into the value filter of combo.
    void FillTransactionCodeCombo(tv::db::Connection& con, QComboBox* combo, bool isFor);
    // The registered filter whose value combo this is; null when none.
    cFilter* FilterOf(const QComboBox* combo) const;
    // Fills a value combo: "<All>" (-1) first, then the values; status text every nth.
    void FillValueCombo(cFilter& f, const std::vector<tv::model::cListValue>& values);
    static void ProgressText(const QString& text, int count, int every);
    // The id of the selected entry of a value combo; -1 for "<All>" or typed text.
    static qint64 SelectedId(const QComboBox* value);

    // --- the window's part -------------------------------------------------------------------
    virtual QString Caption() const = 0;
    virtual QString DefaultOrderBy() const = 0;
    // The value lists of the filter combos.
    virtual void CombosFill() = 0;
    // Filter reset: every combo to its first entry, amount "0", dates from DefaultDateFrom days ago.
    virtual void FilterSetup();
    // True while "&Reset filter" runs (FilterSetup then resets what a load keeps).
    bool FilterResetRunning() const { return m_filterReset; }
    // The character / corporation selection (without "WHERE").
    virtual QString SelectionCondition() const = 0;
    // The conditions of the filters and the guarded date range (without "WHERE").
    QString CreateFilterFromOptions();
    // The same as a query object: the filters read, the date guard applied.
    tv::model::cListQuery FilterQuery();
    // Conditions of the window's own that the date guard does not look at (added after the
    // filters and the date conditions; the dates still come last in the SQL).
    virtual void AddExtraConditions(tv::model::cListQuery& q) { Q_UNUSED(q); }
    // The newest row date for a full condition ("WHERE ..."), invalid/zero when none.
    virtual QDateTime NewestDate(const QString& condition) = 0;
    // The date conditions after the filters' ones; by default the range of AddDateRange,
    // whose start first moves back to the newest matching day (at least that day shows).
    virtual void AddDateConditions(tv::model::cListQuery& q);
    // The status text of a fill that finds no rows (none by default).
    virtual QString NoRowsText() const { return QString(); }
    // Whether the amount boxes hold amounts (or nothing); a box with other text is
    // refused with a status text, and the filter is not applied.
    bool AmountsValid();
    // Rows for a full condition and the bound query (a window that writes its grid itself
    // in GridFill has neither).
    virtual int CountRows(const QString& condition) { Q_UNUSED(condition); return 0; }
    virtual tv::db::Statement GridQuery(const QString& condition) { Q_UNUSED(condition); return tv::db::Statement(); }
    // The value types of the query's columns; by default those of Columns().
    virtual std::vector<tv::grid::GridType> ColumnTypes() const;
    // "Done loading n <what>, now populating the grid ..."
    virtual QString LoadingText(int count) const { Q_UNUSED(count); return QString(); }
    // The fill; the row count.
    virtual int GridFill();

    // One grid column in query order (its place in Columns() is its column id): the header,
    // the type its values are read as, its alignment and number format ("" keeps the grid's).
    struct cColumn {
        const char* header;
        tv::grid::GridType type = tv::grid::GridType::Text;
        tv::grid::GridAlign align = tv::grid::GridAlign::General;
        const char* format = "";
    };
    // The window's columns (none by default).
    virtual const std::vector<cColumn>& Columns() const;
    // Whether the grid shows its outline bar (the window's setting); the popup's "E&xpand all"
    // and "&Collapse all" are enabled with it.
    virtual bool OutlineBar() const { return false; }
    // The columns of Columns() at their current positions: headers, alignments, formats, and
    // the value types when the grid's column count changes.
    void SetupColumns();
    // An empty table of rows x Columns(), typed as they say (windows that write their cells).
    tv::grid::cGridData NewGridData(int rows) const;
    // Headers, formats, alignments, outline bar: by default SetupColumns and OutlineBar().
    virtual void GridSetup();
    // The subtotal set; afterMove = the rebuild after a column move.
    // The window's subtotals on a cleared grid; full = the set with the extra totals that
    // only the subtotal switch (not a column move) builds.
    virtual void AddSubtotals(bool full) { Q_UNUSED(full); }
    // Clears and rebuilds the subtotals (on: the switch's state), then fits the columns.
    void ToggleSubTotals(bool on);
    void RebuildSubtotals(bool afterMove);
    // The mergeable column ids.
    virtual QList<int> MergeColumns() const { return {}; }
    virtual void SetCellMerge(bool merge);
    // The ORDER BY clause of a column id, empty when the column does not sort.
    virtual QString SortClause(int colId) const { return tv::model::SortOrderOfColumn(SortOrders(), colId); }
    // The window's sort table (header clicks and the popup's "Sort by" items).
    virtual const std::vector<tv::model::cSortOrder>& SortOrders() const;
    // The ORDER BY of a "Sort by" item.
    QString SortMenuClause(int item) const { return tv::model::SortOrderOfMenuItem(SortOrders(), item); }
    // Code texts and colours of a visible data cell; cell.col is the column id.
    virtual void Display(tv::grid::CellDisplay& cell) { Q_UNUSED(cell); }
    // The tool tip over a data cell (column id), empty for none.
    virtual QString ToolTipFor(int row, int colId) { Q_UNUSED(row); Q_UNUSED(colId); return QString(); }
    virtual void RowDoubleClicked(int row) { Q_UNUSED(row); }
    // Whether a right click opens the popup (a setting may switch it off).
    virtual bool PopupAllowed() const { return true; }
    // Runs action for the id of every data row of the grid (subtotal rows are skipped, every
    // data row is visited, also in collapsed groups), after the question (its "%1" the
    // number of rows) was answered yes; all or nothing in one database transaction, with the
    // status text progress + n + " ..."; then the grid is emptied and refilled. failure is
    // the status text when an action fails. False when nothing was done or it failed.
    bool ForAllDataRows(const QString& question, const QString& progress, const QString& failure,
                        const std::function<qint64(int row)>& idOfRow, const std::function<bool(qint64)>& action);

    // The title bar colours that subtotal rows use (back and text).
    struct cTitleColors { QColor back, text; };
    static cTitleColors ActiveTitle() { return {QColor(153, 180, 209), QColor(0, 0, 0)}; }
    static cTitleColors InactiveTitle() { return {QColor(191, 205, 219), QColor(67, 78, 84)}; }

    // Refill after a popup action: fill, setup, subtotals, merge; GridMouseRow = -1.
    void Refill();
    // The value of a cell by column id (text as shown before the display callback).
    QString CellText(int row, int colId) const;
    qint64 CellInt(int row, int colId) const;
    bool IsDataRow(int row) const;

    frmMDIMain* MainWindow() const;
    void SetRowCount(int count);
    // Columns back in their query order (a window that fills the grid itself, after a
    // column move).
    void ResetColumnOrder() { m_colIds.clear(); }
    // Opens the record view of a row of a table (double click on a data row).
    void OpenRecordView(const QString& table, qint64 id);
    QMenu* m_popup = nullptr;
    QAction* AddPopupAction(QMenu* menu, const QString& name, const QString& caption, std::function<void()> action);
    // The usual popup of a list window, in this order: "Copy"; the item entries (with
    // itemOfRow, see AddItemPopupActions; those named in hiddenItems exist but are not shown);
    // with ownFirst the window's own entries; "E&xpand all", "&Collapse all"; otherwise the
    // own entries here; "Save grid"; "S&ort by ..." with the sort captions, the nth sorting by
    // SortMenuClause(n) (or sortBy(n)). Sections are divided by separators. The entries are named prefix +
    // Copy, ExpandAll, CollapseAll, SaveGrid, Sort and Sort1, Sort2, ...
    struct cPopupLayout {
        QString menuName;
        QString prefix;
        std::function<int(int row)> itemOfRow; // null: no item entries
        QStringList hiddenItems;               // e.g. {"BuyOrders"}
        std::function<void(QMenu*)> ownEntries;
        bool ownFirst = false;
        bool outline = true; // the outline entries
        std::vector<const char*> sorts;
        std::function<void(int item)> sortBy; // instead of the SQL order of the item
    };
    void BuildListPopup(const cPopupLayout& layout);
    // The item entries "&Item details", "Item c&hart", "&EVE market info", "Market &buy orders"
    // and "Market &sell orders", named prefix + ItemDetails / ItemChart / MarketInfo /
    // BuyOrders / SellOrders; each opens its window (through the main window's item
    // commands) for the type id typeOfRow gives for GridMouseRow. The base enables them
    // before the popup opens: an entry whose window is not registered, or a row without an
    // item, stays disabled.
    // only: the names of the entries to add (e.g. {"ItemDetails"}); empty adds all five.
    void AddItemPopupActions(QMenu* menu, const QString& prefix, std::function<int(int row)> typeOfRow,
                             const QStringList& only = {});

    QGroupBox* m_frame = nullptr;
    tv::grid::cGrid* m_grid = nullptr;
    std::vector<std::unique_ptr<cFilter>> m_filters;

    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void placeFilter(QLabel* label, QWidget* op, QWidget* value);
    void buildButtons();
    void afterMoveColumn(int from, int to);
    void typeAhead(QComboBox* combo, const QString& typed);
    bool headerEvent(QEvent* e);
    void mouseMove(int row, int col);
    void mouseUp(Qt::MouseButton button, int row, int col);
    void showSortIndicator();
    void applySubtotals(bool on, bool full);

    QPointer<frmMDIMain> m_main;
    QString m_rowCountLabel;
    int m_minW = 0, m_minH = 0;
    tv::ui::cFilterCells* m_filterCells = nullptr;
    QHBoxLayout* m_topRow = nullptr;
    QWidget* m_checkRow = nullptr;
    QList<QPushButton*> m_commandButtons;
    bool m_filterReset = false;
    QString m_dateColumn;
    std::vector<int> m_colIds; // position -> column id
    int m_pressCol = -1;
    int m_sortColId = -1; // the column whose header click set the order; -1 none
    bool m_synthetic = false;
    int m_tipRow = -1;
    std::function<int(int)> m_itemOfRow;
    QList<QPair<QAction*, int>> m_itemActions;
    void updateItemActions();
    QString m_tip;
    QString m_popupPrefix; // of the entries BuildListPopup named
};

// A list window over the rows of one character or corporation: the application's current
// character (and account) when it opens, and which of its wallets it shows.
class cOwnerListWindow : public cListWindow
{
    Q_OBJECT
public:
    // walletType 0 personal, 1 corporation.
    cOwnerListWindow(const QString& objectName, const QString& frameCaption, int minWidthTwips, int minHeightTwips,
                     const QString& rowCountLabel, frmMDIMain* mainWindow, int walletType, QWidget* parent = nullptr);

    int DefaultAccount = 0;
    cEVEChar DefaultChar;
    int WalletType = 0;

protected:
    // Character, corporation and what, then " - " and the wallet's kind (the two texts).
    QString OwnerCaption(const QString& what, const QString& personal = QStringLiteral("Personal wallet"),
                         const QString& corporation = QStringLiteral("Corporation wallet")) const;
    // The rows of the character, or of its corporation.
    QString SelectionCondition() const override;
};
