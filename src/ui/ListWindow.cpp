/*
 * Implements the base of the list windows, which have a frame of filter cells, check boxes and
 * buttons above a cGrid filled from SQL built out of the filters. Load builds the buttons once and
 * then runs CombosFill, FilterSetup, GridFill, GridSetup and the subtotals in that order. Apply,
 * Reset and Refill repeat the fill, each with its own variations. Derived windows supply columns,
 * queries, conditions and display changes through virtuals. The base keeps the mapping between
 * column ids and the positions the user has dragged columns to (m_colIds), the SQL sort clause and
 * the popup. cOwnerListWindow adds the character and wallet type from which each selection
 * condition is built.
 */
#include "ui/ListWindow.h"

#include "core/AppLog.h"
#include "model/Application.h"
#include "model/CharSelection.h"
#include "model/EVEAPIKey.h"
#include "core/UserInterface.h"
#include "db/DBUtil.h"
#include "model/ListQuery.h"
#include "model/ObjectDescription.h"
#include "ui/CaptionText.h"
#include "ui/FilterCells.h"
#include "ui/frmDBRecord.h"
#include "ui/frmMDIMain.h"
#include "ui/NumInput.h"
#include "ui/SmallWindowUtil.h"
#include "ui/grid/Grid.h"
#include "ui/grid/GridData.h"
#include "ui/grid/GridExport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using tv::grid::cGrid;

cListWindow::cListWindow(const QString& objectName, const QString& frameCaption, int minWidthTwips, int minHeightTwips,
                         const QString& rowCountLabel, frmMDIMain* mainWindow, QWidget* parent)
    : QWidget(parent)
    , m_main(mainWindow)
    , m_rowCountLabel(rowCountLabel)
    , m_minW(minWidthTwips)
    , m_minH(minHeightTwips)
{
    setObjectName(objectName);
    if (mainWindow)
        setWindowIcon(mainWindow->windowIcon());
    // Margins and spacing are 120 twips converted to pixels for this widget; the top margin is
    // half of that.
    auto* outer = new QVBoxLayout(this);
    const int gap = tv::ui::Twips(this, 120);
    outer->setContentsMargins(gap, gap / 2, gap, gap);
    outer->setSpacing(gap);

    m_frame = new QGroupBox(frameCaption, this);
    auto* frameLayout = new QVBoxLayout(m_frame);
    m_filterCells = new tv::ui::cFilterCells(m_frame);
    m_topRow = new QHBoxLayout;
    m_topRow->addWidget(m_filterCells, 1);
    frameLayout->addLayout(m_topRow);
    // The check row holds check boxes and options, and later the buttons, which buildButtons or
    // UseSingleButton places after a stretch.
    m_checkRow = new QWidget(m_frame);
    auto* checks = new QHBoxLayout(m_checkRow);
    checks->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(m_checkRow);
    outer->addWidget(m_frame);

    m_grid = new cGrid(this);
    // The grid's name is "fgrd" plus the window name without its first three characters; e.g.
    // "frmWalletJournal" gives "fgrdWalletJournal".
    m_grid->setObjectName(QStringLiteral("fgrd") + objectName.mid(3));
    outer->addWidget(m_grid, 1);
    setMinimumSize(tv::ui::Twips(this, m_minW), tv::ui::Twips(this, m_minH));

    // The popup stays empty until a derived window calls BuildListPopup.
    m_popup = new QMenu(this);

    // Header presses: the window sorts in SQL, so a click must never sort the view. Our
    // filter runs before the grid's own (installed later, called first).
    m_grid->horizontalHeader()->viewport()->installEventFilter(this);
    connect(m_grid, &cGrid::AfterMoveColumn, this, [this](int from, int to) { afterMoveColumn(from, to); });
    connect(m_grid, &cGrid::MouseMove, this, [this](int row, int col) { mouseMove(row, col); });
    connect(m_grid, &cGrid::MouseUp, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, int row, int col) { mouseUp(b, row, col); });
    // Double clicks on the header or on subtotal rows are dropped here, so RowDoubleClicked sees
    // only data rows.
    connect(m_grid, &cGrid::DblClick, this, [this](int row, int) {
        if (IsDataRow(row))
            RowDoubleClicked(row);
    });
    // Derived Display works in column ids. The callback swaps the grid position for the id during
    // the call and restores the position afterwards for the model.
    m_grid->Model().SetDisplayCallback([this](tv::grid::CellDisplay& c) {
        const int pos = c.col;
        c.col = ColId(pos);
        Display(c);
        c.col = pos;
    });
    tv::ui::AddCloseKeys(this);
    tv::ui::AddDefaultButtonKey(this);
}

cListWindow::~cListWindow() = default;

// --- frame building --------------------------------------------------------------------------

void cListWindow::placeFilter(QLabel* label, QWidget* op, QWidget* value)
{
    m_filterCells->Add(label, op, value);
}

void cListWindow::SetFiltersPerRow(int n)
{
    m_filterCells->SetMaxPerRow(n);
}

cListWindow::cFilter& cListWindow::AddValueFilter(const QString& label, const QString& column, bool editable,
                                                  const QStringList& ops)
{
    auto f = std::make_unique<cFilter>();
    f->column = column;
    f->ops = ops;
    f->label = new QLabel(label, m_frame);
    f->op = new QComboBox(m_frame);
    // The first operator is the default that FilterSetup restores.
    f->op->addItems(ops);
    f->op->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    f->value = new QComboBox(m_frame);
    f->value->setEditable(editable);
    // A minimum of 14 characters, so the cell width does not follow the longest entry.
    f->value->setMinimumContentsLength(14);
    f->value->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (editable) {
        // Our own completion (type-ahead); Qt's completer and insertion are off.
        f->value->setCompleter(nullptr);
        f->value->setInsertPolicy(QComboBox::NoInsert);
        // Key presses in the edit line go to eventFilter, which finds the combo through the
        // tvCombo property and runs typeAhead.
        f->value->lineEdit()->installEventFilter(this);
        f->value->lineEdit()->setProperty("tvCombo", QVariant::fromValue(static_cast<QObject*>(f->value)));
    }
    placeFilter(f->label, f->op, f->value);
    m_filters.push_back(std::move(f));
    // m_filters owns the cFilter while the frame owns the widgets. The returned reference stays
    // valid because growing the vector moves only the pointers.
    return *m_filters.back();
}

cListWindow::cFilter& cListWindow::AddNamedFilter(const QString& label, const QString& column, const char* name,
                                                 QComboBox*& value, QComboBox*& op, bool editable, const QStringList& ops)
{
    // The value combo gets the given name and the operator the same name with "1" appended; e.g.
    // "cboType" and "cboType1".
    cFilter& f = AddValueFilter(label, column, editable, ops);
    value = f.value;
    op = f.op;
    value->setObjectName(QLatin1String(name));
    op->setObjectName(QLatin1String(name) + QStringLiteral("1"));
    return f;
}

cListWindow::cFilter& cListWindow::AddIskFilter(const QString& column, QComboBox*& op, QLineEdit*& amount)
{
    // The ISK filter is an amount filter with AddAmountFilter's default operators and fixed object
    // names.
    cFilter& f = AddAmountFilter(tr("IS&K"), column);
    op = f.op;
    op->setObjectName(QStringLiteral("cboISK1"));
    amount = f.amount;
    amount->setObjectName(QStringLiteral("txtISK"));
    return f;
}

cListWindow::cFilter& cListWindow::AddAmountFilter(const QString& label, const QString& column, const QStringList& ops)
{
    auto f = std::make_unique<cFilter>();
    f->column = column;
    f->ops = ops;
    f->label = new QLabel(label, m_frame);
    f->op = new QComboBox(m_frame);
    f->op->addItems(ops);
    f->amount = new QLineEdit(QStringLiteral("0"), m_frame);
    f->amount->setAlignment(Qt::AlignRight);
    // clsNumInput limits the text to NumPlaces 30 and DecimalPlaces 2, allows negatives and uses
    // the system decimal separator.
    f->amountInput = new clsNumInput(f->amount);
    f->amountInput->NumPlaces = 30;
    f->amountInput->DecimalPlaces = 2;
    f->amountInput->NegativeValuesAllowed = true;
    f->amountInput->SetDecimalSeparator(clsNumInput::SystemDecimalSeparator());
    // The amount box keeps Enter to itself; it applies the filter as Enter elsewhere does.
    f->amountInput->KeyPress = [this](int& code) {
        // Key code 13 is Enter.
        if (code == 13)
            tv::ui::ClickDefaultButton(this);
    };
    placeFilter(f->label, f->op, f->amount);
    m_filters.push_back(std::move(f));
    return *m_filters.back();
}

cListWindow::cFilter& cListWindow::AddPrefixFilter(const QString& label, const QString& column)
{
    auto f = std::make_unique<cFilter>();
    f->column = column;
    // Prefix filters have no operator; FilterQuery passes their typed text to AddPrefix.
    f->prefix = true;
    f->label = new QLabel(label, m_frame);
    f->value = new QComboBox(m_frame);
    f->value->setEditable(true);
    f->value->setCompleter(nullptr); // a prefix is typed as it is, not completed
    f->value->setInsertPolicy(QComboBox::NoInsert);
    f->value->setMinimumContentsLength(14);
    f->value->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    placeFilter(f->label, nullptr, f->value);
    m_filters.push_back(std::move(f));
    return *m_filters.back();
}

cListWindow::cFilter* cListWindow::FilterOf(const QComboBox* combo) const
{
    // Matches by value combo; returns null when the combo belongs to no filter, and callers then
    // skip it.
    for (const auto& p : m_filters)
        if (p->value == combo)
            return p.get();
    return nullptr;
}

void cListWindow::FillTransactionCombos(tv::db::Connection& con, std::initializer_list<cTransactionList> lists,
                                        tv::model::WTIgnoredRows ignored)
{
    // The client list is loaded, and its combo enabled, only while the client filter is not
    // switched off; with no application object it stays on.
    const bool clients = !(gobjApp && gobjApp->WTDisableClientFilter);
    // The first list's text is shown before the single query that loads all lists.
    if (lists.size() > 0 && lists.begin()->text)
        ShowStatusText(QString::fromLatin1(lists.begin()->text));
    const tv::model::cWTFilterLists all = tv::model::WTFilterLists(con, SelectionCondition(), clients, ignored);
    for (const cTransactionList& l : lists) {
        const std::vector<tv::model::cListValue>& values = all.list(l.list);
        // After that, each list reports its size, as its text followed by the count, e.g. "<text>
        // 42".
        if (l.text)
            ShowStatusText(QString::fromLatin1(l.text) + u' ' + QString::number(values.size()));
        if (cFilter* f = FilterOf(l.combo)) {
            FillValueCombo(*f, values);
            if (l.list == tv::model::WTValueList::Clients) {
                f->value->setEnabled(clients);
                if (f->op)
                    f->op->setEnabled(clients);
            }
        }
    }
}

void cListWindow::FillTransactionCodeCombo(tv::db::Connection& con, QComboBox* combo, bool isFor)
{
    cObjectDescription od(con);
    const QHash<int, QString> texts =
        od.GetTextMap(isFor ? cObjectDescription::TransactionFor : cObjectDescription::TransactionType);
    // The known codes, probed, instead of a scan of the whole table for its distinct values.
    std::vector<int> candidates{1, 2};
    // Codes 1 and 2 are always probed, even without a description, and then get the fallback names
    // below.
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        candidates.push_back(it.key());
    std::vector<tv::model::cListValue> values;
    for (int code : tv::model::WTPresentCodes(con, isFor, candidates)) {
        QString t = texts.value(code);
        // Without a description, a transaction-for code of 1 is Personal and any other code is
        // Corporation; a type code of 2 is Buy and any other is Sell.
        if (t.isEmpty())
            t = isFor ? (code == 1 ? QStringLiteral("Personal") : QStringLiteral("Corporation"))
                      : (code == 2 ? QStringLiteral("Buy") : QStringLiteral("Sell"));
        values.push_back({code, t});
    }
    if (cFilter* f = FilterOf(combo))
        FillValueCombo(*f, values);
}

void cListWindow::AddDateRange(const QString& column, const QString& labelFrom, const QString& labelTo)
{
    // Setting the date column turns on AddDateConditions; both pickers are placed as ordinary
    // filter cells.
    m_dateColumn = column;
    dtpDateFrom = AddDatePicker(labelFrom, QStringLiteral("dtpDateFrom"));
    dtpDateTo = AddDatePicker(labelTo, QStringLiteral("dtpDateTo"));
}

QDateTimeEdit* cListWindow::AddDatePicker(const QString& label, const QString& name)
{
    const QString fmt = QLocale().dateTimeFormat(QLocale::ShortFormat);
    auto* d = new QDateTimeEdit(m_frame);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    // Seconds are added when the locale's short format has none, so the 23:59:59 end of day set by
    // FilterSetup can be seen.
    d->setDisplayFormat(fmt.contains(QLatin1String("ss")) ? fmt : fmt + QStringLiteral(":ss"));
    // Wide enough for the longest date of the format plus the drop-down button.
    const QString widest = QDateTime(QDate(2000, 12, 28), QTime(23, 59, 58)).toString(d->displayFormat());
    d->setMinimumWidth(d->fontMetrics().horizontalAdvance(widest + QStringLiteral("00")) + 40);
    placeFilter(new QLabel(label, m_frame), nullptr, d);
    return d;
}

QComboBox* cListWindow::AddChoice(const QString& label, const QString& name)
{
    auto* c = new QComboBox(m_frame);
    c->setObjectName(name);
    c->setMinimumContentsLength(14);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    placeFilter(new QLabel(label, m_frame), nullptr, c);
    return c;
}

QPushButton* cListWindow::AddCommandButton(const QString& caption, const QString& name)
{
    auto* b = new QPushButton(caption, m_checkRow);
    b->setObjectName(name);
    // Not auto-default, so Enter keeps going to the filter button.
    b->setAutoDefault(false);
    // The command buttons are only collected here; buildButtons lays them out after the filter
    // buttons.
    m_commandButtons.append(b);
    return b;
}

QCheckBox* cListWindow::AddCheck(const QString& caption)
{
    auto* c = new QCheckBox(caption, m_checkRow);
    static_cast<QHBoxLayout*>(m_checkRow->layout())->addWidget(c);
    return c;
}

QRadioButton* cListWindow::AddOption(const QString& caption)
{
    auto* o = new QRadioButton(caption, m_checkRow);
    static_cast<QHBoxLayout*>(m_checkRow->layout())->addWidget(o);
    return o;
}

void cListWindow::AddFrameWidget(QWidget* widget)
{
    widget->setParent(m_frame);
    // The widget is inserted before the last item of the top row, which is the filter cells, so
    // added widgets sit to their left.
    m_topRow->insertWidget(m_topRow->count() - 1, widget);
}

QPushButton* cListWindow::UseSingleButton(const QString& caption, const QString& objectName)
{
    auto* row = static_cast<QHBoxLayout*>(m_checkRow->layout());
    row->addStretch(1);
    // This replaces Apply and Reset with one default button that runs cmdFilter_Click. Because
    // cmdFilter is then set, Load skips buildButtons and the command buttons are never laid out.
    cmdFilter = new QPushButton(caption, m_checkRow);
    cmdFilter->setObjectName(objectName);
    cmdFilter->setDefault(true);
    row->addWidget(cmdFilter);
    connect(cmdFilter, &QPushButton::clicked, this, [this] { cmdFilter_Click(); });
    return cmdFilter;
}

QCheckBox* cListWindow::AddMergeCheck(const QString& caption)
{
    chkMergeCells = AddCheck(caption);
    chkMergeCells->setObjectName(QStringLiteral("chkMergeCells"));
    // clicked comes only from the user and not from setChecked, so the fill paths apply the box's
    // state themselves.
    connect(chkMergeCells, &QCheckBox::clicked, this, [this](bool on) { SetCellMerge(on); });
    return chkMergeCells;
}

QCheckBox* cListWindow::AddSubtotalCheck(const QString& caption)
{
    chkToggleSubTotals = AddCheck(caption);
    chkToggleSubTotals->setObjectName(QStringLiteral("chkToggleSubTotals"));
    // A checked box means the subtotals are off.
    connect(chkToggleSubTotals, &QCheckBox::clicked, this, [this](bool off) { ToggleSubTotals(!off); });
    return chkToggleSubTotals;
}

void cListWindow::buildButtons()
{
    auto* row = static_cast<QHBoxLayout*>(m_checkRow->layout());
    row->addStretch(1);
    cmdFilter = new QPushButton(tr("A&pply filter"), m_checkRow);
    cmdFilter->setObjectName(QStringLiteral("cmdFilter"));
    cmdFilter->setDefault(true);
    cmdFilterReset = new QPushButton(tr("&Reset filter"), m_checkRow);
    cmdFilterReset->setObjectName(QStringLiteral("cmdFilterReset"));
    row->addWidget(cmdFilter);
    row->addWidget(cmdFilterReset);
    for (QPushButton* b : std::as_const(m_commandButtons))
        row->addWidget(b);
    connect(cmdFilter, &QPushButton::clicked, this, [this] { cmdFilter_Click(); });
    connect(cmdFilterReset, &QPushButton::clicked, this, [this] { cmdFilterReset_Click(); });
}

// --- load, apply, reset ------------------------------------------------------------------------

void cListWindow::Load()
{
    tv::ui::cBusyScope busy;
    // The buttons are built once, on the first Load, unless UseSingleButton has already made one.
    if (!cmdFilter)
        buildButtons();
    // Never narrower than the filter frame needs, so that no control covers its neighbour.
    if (layout())
        setMinimumSize(minimumSize().expandedTo(layout()->minimumSize()));
    GridMouseRow = -1;
    setWindowTitle(Caption());
    // Every Load resets the order to the default, which also hides any header sort indicator.
    SQLOrderBy = DefaultOrderBy();
    // The combos must be filled before FilterSetup picks their first entries, and the grid must be
    // filled before GridSetup and the subtotals act on it.
    CombosFill();
    FilterSetup();
    GridFill();
    GridSetup();
    RebuildSubtotals(true);
    SetCellMerge(chkMergeCells && chkMergeCells->isChecked());
}

void cListWindow::cmdFilter_Click()
{
    // Nothing changes when an amount does not parse; AmountsValid has already shown the reason.
    if (!AmountsValid())
        return;
    tv::ui::cBusyScope busy;
    // Focus is parked on the filter button while the grid refills and is then given back to the
    // control that had it.
    QWidget* previous = QApplication::focusWidget();
    if (cmdFilter)
        cmdFilter->setFocus();
    // The grid is cut back to its header row before the refill.
    m_grid->SetRows(1);
    GridFill();
    GridSetup();
    // The subtotal toggle below clears and rebuilds every subtotal row, so the column-move
    // rebuild would only be thrown away here (redrawing is off meanwhile: nobody sees it).
    SetCellMerge(chkMergeCells && chkMergeCells->isChecked());
    ToggleSubTotals(!(chkToggleSubTotals && chkToggleSubTotals->isChecked()));
    if (previous)
        previous->setFocus();
}

void cListWindow::cmdFilterReset_Click()
{
    tv::ui::cBusyScope busy;
    CombosFill();
    // m_filterReset is true only during this FilterSetup call, so an override can tell a reset
    // from a Load.
    m_filterReset = true;
    FilterSetup();
    m_filterReset = false;
    GridFill();
    GridSetup();
    SetCellMerge(chkMergeCells && chkMergeCells->isChecked());
    ToggleSubTotals(!(chkToggleSubTotals && chkToggleSubTotals->isChecked()));
}

void cListWindow::Refill()
{
    // Refill keeps the filters, order and combos; unlike Apply, it skips the amount check and the
    // focus handling.
    GridFill();
    GridSetup();
    ToggleSubTotals(!(chkToggleSubTotals && chkToggleSubTotals->isChecked()));
    GridMouseRow = -1;
    SetCellMerge(chkMergeCells && chkMergeCells->isChecked());
}

// --- combos and filters ------------------------------------------------------------------------

void cListWindow::ProgressText(const QString& text, int count, int every)
{
    // The text alone is shown at count 0, and the text with the count at every multiple of every.
    // With every 500 that is 500, 1000 and so on; with every 0 only the first call shows.
    if (count == 0)
        ShowStatusText(text);
    else if (every > 0 && count % every == 0)
        ShowStatusText(text + u' ' + QString::number(count));
}

void cListWindow::FillValueCombo(cFilter& f, const std::vector<tv::model::cListValue>& values)
{
    QComboBox* c = f.value;
    // Signals are blocked so that clearing and refilling fire no change handlers.
    c->blockSignals(true);
    c->clear();
    // <All> carries id -1, the same value SelectedId returns for no selection.
    c->addItem(QStringLiteral("<All>"), qint64(-1));
    for (const auto& v : values)
        c->addItem(v.text, v.id);
    c->setCurrentIndex(0);
    c->blockSignals(false);
}

qint64 cListWindow::SelectedId(const QComboBox* value)
{
    const int i = value->currentIndex();
    if (i < 0)
        return -1;
    // Typed text that is not the selected entry's text selects nothing.
    if (value->isEditable() && value->currentText() != value->itemText(i))
        return -1;
    bool ok = false;
    // Item data that is missing or not a number gives -1.
    const qint64 id = value->itemData(i).toLongLong(&ok);
    return ok ? id : -1;
}

void cListWindow::FilterSetup()
{
    Trace("cListWindow:FilterSetup->", objectName());
    for (const auto& f : m_filters) {
        // Each filter goes back to its first operator and first value (<All> after
        // FillValueCombo). Amounts become "0", or empty where an empty amount skips the condition.
        if (f->op && f->op->count() > 0)
            f->op->setCurrentIndex(0);
        if (f->value && f->value->count() > 0)
            f->value->setCurrentIndex(0);
        if (f->amount)
            f->amount->setText(f->emptyAmountSkips ? QString() : QStringLiteral("0"));
    }
    if (dtpDateFrom) {
        const QDate today = QDate::currentDate();
        dtpDateTo->setDateTime(QDateTime(today, QTime(23, 59, 59)));
        // The number of days back comes from the application's setting, or 3 without an
        // application; e.g. with 3 on the 10th, the range starts on the 7th at 00:00.
        const int days = gobjApp ? gobjApp->DefaultDateFrom : 3;
        // startOfDay: where the clocks skip midnight a plain 00:00 is invalid and the picker
        // would keep the start it had.
        dtpDateFrom->setDateTime(today.addDays(-days).startOfDay());
    }
}

tv::model::cListQuery cListWindow::FilterQuery()
{
    Trace("cListWindow:CreateFilterFromOptions->", objectName());
    tv::model::cListQuery q;
    for (const auto& f : m_filters) {
        const QString op = f->op ? f->op->currentText() : QString();
        // Prefix comes first because a prefix filter also has a value combo, but what matters is
        // its typed text, not a selected id.
        if (f->prefix) {
            q.AddPrefix(f->column, f->value->currentText());
        } else if (f->value) {
            // An unmatched entry or <All> passes -1 to AddValue.
            q.AddValue(f->column, op, SelectedId(f->value));
        } else if (f->amount) {
            QString text = f->amount->text().trimmed();
            // Empty amounts are skipped only where emptyAmountSkips allows; otherwise they are
            // parsed like any other text.
            if (text.isEmpty() && f->emptyAmountSkips)
                continue;
            // The system decimal separator becomes a dot for Money::parse; e.g. "1,5" with a comma
            // separator becomes "1.5".
            text.replace(clsNumInput::SystemDecimalSeparator(), QStringLiteral("."));
            // Text that does not parse adds no condition. cmdFilter_Click refuses such text first,
            // but GridFill called from Load or Refill has no such check.
            if (const auto amount = Money::parse(text))
                q.AddAmount(f->column, op, *amount, f->emptyAmountSkips);
        }
    }
    // The guard looks at the filters only: the window's own conditions come after it.
    AddDateConditions(q);
    AddExtraConditions(q);
    return q;
}

void cListWindow::AddDateConditions(tv::model::cListQuery& q)
{
    if (m_dateColumn.isEmpty() || !dtpDateFrom)
        return;
    // At least the last trading day shows: the start moves back to the newest matching day.
    const QDateTime newest = NewestDate(q.WhereClauseWithoutDates(SelectionCondition()));
    // The newest date is looked up with the filters but without the date range. Years up to 1900
    // count as no date, and the start only ever moves back.
    if (newest.isValid() && newest.date().year() > 1900 && newest < dtpDateFrom->dateTime())
        dtpDateFrom->setDateTime(newest.date().startOfDay());
    // The picker itself is changed, so the user sees the widened range.
    q.SetDateRange(m_dateColumn, dtpDateFrom->dateTime(), dtpDateTo->dateTime());
}

bool cListWindow::AmountsValid()
{
    for (const auto& f : m_filters) {
        if (!f->amount)
            continue;
        QString text = f->amount->text().trimmed();
        if (text.isEmpty()) // no amount: no condition
            continue;
        text.replace(clsNumInput::SystemDecimalSeparator(), QStringLiteral("."));
        // The first bad amount ends the check with a status message; later filters are not looked
        // at.
        if (!Money::parse(text)) {
            ShowStatusText(QStringLiteral("The amount \"%1\" is not a number; the filter was not applied.")
                               .arg(f->amount->text().trimmed()));
            return false;
        }
    }
    return true;
}

QString cListWindow::CreateFilterFromOptions()
{
    // Only the filters' condition as cListQuery builds it; GridFill uses WhereClause with the
    // selection condition instead.
    return FilterQuery().FilterCondition();
}

void cListWindow::typeAhead(QComboBox* combo, const QString& typed)
{
    // The first item that starts with the typed text, ignoring case, is chosen, and its untyped
    // rest is selected so the next key replaces it. E.g. typing "ca" over "Caldari" shows
    // "Caldari" with "ldari" selected.
    for (int i = 0; i < combo->count(); ++i) {
        const QString t = combo->itemText(i);
        if (t.startsWith(typed, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(i);
            combo->lineEdit()->setText(t);
            combo->lineEdit()->setSelection(typed.size(), t.size() - typed.size());
            return;
        }
    }
    // With no match the typed text stays and the current index is left unchanged.
    combo->lineEdit()->setText(typed);
    combo->lineEdit()->setCursorPosition(typed.size());
}

// --- fill ----------------------------------------------------------------------------------------

QString cListWindow::RowCountText() const
{
    if (m_rowCountLabel.isEmpty())
        return QString();
    // An English locale gives fixed group separators; e.g. 12345 gives "Journal entries: 12,345".
    return m_rowCountLabel + QLocale(QLocale::English).toString(EntryCount);
}

void cListWindow::SetRowCount(int count)
{
    EntryCount = count;
    if (m_main)
        m_main->SetRowCountText(RowCountText());
}

int cListWindow::GridFill()
{
    // The count and the fill use the same condition: selection, filters, dates and the window's
    // own conditions.
    const QString cond = FilterQuery().WhereClause(SelectionCondition());
    const int count = CountRows(cond);
    SetRowCount(count);
    // New data starts in query order, so the column-move mapping and the tooltip row are reset.
    m_colIds.clear();
    m_tipRow = -1;
    // A count of zero or below leaves the grid unbound and only shows the window's no-rows text,
    // if it has one.
    if (count <= 0) {
        m_grid->SetRedraw(false);
        m_grid->Model().Unbind();
        m_grid->SetRedraw(true);
        if (const QString none = NoRowsText(); !none.isEmpty())
            ShowStatusText(none);
        return 0;
    }
    // Redraw stays off while binding, and the status shows the loading text meanwhile.
    m_grid->SetRedraw(false);
    m_grid->Model().Unbind();
    ShowStatusText(LoadingText(count));
    tv::db::Statement st = GridQuery(cond);
    if (st.isValid())
        m_grid->Bind(st, ColumnTypes());
    else
        m_grid->SetRows(1);
    m_grid->SetRedraw(true);
    showSortIndicator();
    ShowStatusText(QString());
    return count;
}

const std::vector<cListWindow::cColumn>& cListWindow::Columns() const
{
    static const std::vector<cColumn> none;
    return none;
}

std::vector<tv::grid::GridType> cListWindow::ColumnTypes() const
{
    std::vector<tv::grid::GridType> types;
    for (const cColumn& c : Columns())
        types.push_back(c.type);
    return types;
}

void cListWindow::SetupColumns()
{
    const std::vector<cColumn>& cols = Columns();
    const int n = int(cols.size());
    tv::grid::cGridModel& m = m_grid->Model();
    // The columns are recreated, with their types, only when their number differs.
    if (m.Cols() != n) {
        m.SetCols(n);
        for (int c = 0; c < n; ++c)
            m.SetColDataType(c, cols[size_t(c)].type);
    }
    // Header, alignment and format follow each column id to the position where it now sits; ids no
    // longer in the grid are skipped.
    for (int id = 0; id < n; ++id) {
        const int pos = ColPos(id);
        if (pos < 0)
            continue;
        const cColumn& col = cols[size_t(id)];
        m.SetColHeader(pos, QLatin1String(col.header));
        m.SetColAlignment(pos, col.align);
        // format must be a non-null C string; an empty one keeps the grid's existing format.
        if (*col.format)
            m.SetColFormat(pos, QLatin1String(col.format));
    }
}

tv::grid::cGridData cListWindow::NewGridData(int rows) const
{
    const std::vector<cColumn>& cols = Columns();
    tv::grid::cGridData data;
    data.reset(rows, int(cols.size()));
    // Sized to the window's column table, with its types, in id order.
    for (size_t c = 0; c < cols.size(); ++c)
        data.setType(int(c), cols[c].type);
    return data;
}

void cListWindow::GridSetup()
{
    m_grid->SetRedraw(false);
    SetupColumns();
    m_grid->SetOutlineBar(OutlineBar());
    m_grid->SetRedraw(true);
}

void cListWindow::applySubtotals(bool on, bool full)
{
    m_grid->SetRedraw(false);
    // Every subtotal is cleared first, so AddSubtotals always starts from a grid without any.
    m_grid->Subtotal(tv::grid::SubtotalFunc::Clear);
    // Subtotals are added only when there is at least one row besides the header.
    if (on && m_grid->Rows() > 1)
        AddSubtotals(full);
    if (m_grid->Cols() > 0)
        m_grid->AutoSize(0, m_grid->Cols() - 1, 100);
    m_grid->SetRedraw(true);
}

void cListWindow::ToggleSubTotals(bool on)
{
    applySubtotals(on, true);
}

void cListWindow::RebuildSubtotals(bool afterMove)
{
    Q_UNUSED(afterMove);
    applySubtotals(true, false);
}

const std::vector<tv::model::cSortOrder>& cListWindow::SortOrders() const
{
    static const std::vector<tv::model::cSortOrder> none;
    return none;
}

void cListWindow::SetCellMerge(bool merge)
{
    m_grid->SetRedraw(false);
    // Every column is made unmergeable, then only the window's merge columns are allowed, at their
    // current positions; positions out of range are skipped.
    if (merge) {
        for (int c = 0; c < m_grid->Cols(); ++c)
            m_grid->Model().SetColMergeable(c, false);
        for (int id : MergeColumns()) {
            const int pos = ColPos(id);
            if (pos >= 0 && pos < m_grid->Cols())
                m_grid->Model().SetColMergeable(pos, true);
        }
        m_grid->SetMergeCells(tv::grid::MergeMode::RestrictAll);
    } else {
        m_grid->SetMergeCells(tv::grid::MergeMode::Never);
    }
    m_grid->SetRedraw(true);
}

// --- columns -------------------------------------------------------------------------------------

int cListWindow::ColPos(int id) const
{
    // Before any column move the mapping is empty and ids equal positions; after one, an id that
    // is not present gives -1.
    if (m_colIds.empty())
        return id;
    for (size_t i = 0; i < m_colIds.size(); ++i)
        if (m_colIds[i] == id)
            return int(i);
    return -1;
}

int cListWindow::ColId(int pos) const
{
    // Positions outside the mapping pass through unchanged.
    if (m_colIds.empty() || pos < 0 || pos >= int(m_colIds.size()))
        return pos;
    return m_colIds[size_t(pos)];
}

void cListWindow::afterMoveColumn(int from, int to)
{
    // The first move creates the identity mapping, e.g. 0 to 9 for ten columns.
    if (m_colIds.empty())
        for (int c = 0; c < m_grid->Cols(); ++c)
            m_colIds.push_back(c);
    if (from < 0 || to < 0 || from >= int(m_colIds.size()) || to >= int(m_colIds.size()))
        return;
    // The id moves from from to to, in step with the grid; e.g. [0,1,2,3] with from 3 and to 1
    // gives [0,3,1,2].
    const int id = m_colIds[size_t(from)];
    m_colIds.erase(m_colIds.begin() + from);
    m_colIds.insert(m_colIds.begin() + to, id);
    RebuildSubtotals(true);
}

QString cListWindow::CellText(int row, int colId) const
{
    const int pos = ColPos(colId);
    // The formatted text as shown; empty for a column id that is not in the grid.
    return pos < 0 ? QString() : m_grid->Model().FormattedText(row, pos);
}

qint64 cListWindow::CellInt(int row, int colId) const
{
    const int pos = ColPos(colId);
    const int data = m_grid->Model().DataRowOfGridRow(row);
    // Returns -1 for a missing column, a header or subtotal row, or a null cell.
    if (pos < 0 || data < 0)
        return -1;
    const auto& d = m_grid->Model().Data();
    if (d.isNull(data, pos))
        return -1;
    switch (d.type(pos)) {
    case tv::grid::GridType::Integer:
        return d.intValue(data, pos);
    default:
        // Other column types are read as numbers and truncated toward zero; e.g. 12.9 gives 12.
        return qint64(d.number(data, pos));
    }
}

bool cListWindow::IsDataRow(int row) const
{
    // Subtotal and other non-data rows map to a negative data row.
    return m_grid->Model().DataRowOfGridRow(row) >= 0;
}

// --- sorting, mouse, popup -----------------------------------------------------------------------

void cListWindow::HeaderClicked(int pos)
{
    const int id = ColId(pos);
    // Columns without a SortClause ignore clicks.
    QString clause = SortClause(id);
    if (clause.isEmpty())
        return;
    // A second click on the same column turns its order round.
    if (m_sortColId == id && SQLOrderBy == clause)
        clause = tv::db::ReverseFirstOrderKey(clause);
    // A third click finds the reversed clause in SQLOrderBy, which no longer equals the column's
    // clause, so the original order comes back.
    SQLOrderBy = clause;
    m_sortColId = id;
    // The new order takes effect through a full filter run, with amounts checked and subtotals
    // rebuilt.
    cmdFilter_Click();
}

void cListWindow::showSortIndicator()
{
    QHeaderView* h = m_grid->horizontalHeader();
    const int pos = m_sortColId >= 0 ? ColPos(m_sortColId) : -1;
    // Only while the order is the one that column's click set (a popup sort clears it).
    const QString clause = pos >= 0 ? SortClause(m_sortColId) : QString();
    if (pos < 0 || clause.isEmpty()
        || (SQLOrderBy != clause && SQLOrderBy != tv::db::ReverseFirstOrderKey(clause))) {
        h->setSortIndicatorShown(false);
        return;
    }
    h->setSortIndicatorShown(true);
    // The direction is read from the first key of the order now in use, so a reversed clause flips
    // the arrow.
    h->setSortIndicator(pos, tv::db::FirstOrderKeyDescending(SQLOrderBy) ? Qt::DescendingOrder : Qt::AscendingOrder);
}

bool cListWindow::headerEvent(QEvent* e)
{
    QHeaderView* h = m_grid->horizontalHeader();
    if (e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        // Only left presses are remembered, by logical column, so a click can be told apart from a
        // drag or a release on another column.
        m_pressCol = me->button() == Qt::LeftButton ? h->logicalIndexAt(me->position().toPoint()) : -1;
        return false; // a drag may still move the column
    }
    // The buttonless release sent below passes through this filter again, and m_synthetic lets it
    // through untouched.
    if (e->type() == QEvent::MouseButtonRelease && !m_synthetic) {
        auto* me = static_cast<QMouseEvent*>(e);
        const int col = h->logicalIndexAt(me->position().toPoint());
        // A release that is not a left click ending on the pressed column (a drag to another
        // column, or another button) is passed on unchanged.
        if (me->button() != Qt::LeftButton || m_pressCol < 0 || col != m_pressCol) {
            m_pressCol = -1;
            return false;
        }
        m_pressCol = -1;
        // A click: the header still gets its release (to end its press state), but without
        // the left button, so the grid does not sort the view.
        QMouseEvent plain(QEvent::MouseButtonRelease, me->position(), me->globalPosition(), Qt::NoButton,
                          Qt::NoButton, me->modifiers());
        m_synthetic = true;
        QApplication::sendEvent(h->viewport(), &plain);
        m_synthetic = false;
        // The sort runs after the header has ended its press, and the original release is
        // swallowed.
        HeaderClicked(col);
        return true;
    }
    return false;
}

bool cListWindow::eventFilter(QObject* o, QEvent* e)
{
    // All events of the header viewport go to headerEvent; key presses in type-ahead combo edits
    // are handled next.
    if (m_grid && o == m_grid->horizontalHeader()->viewport())
        return headerEvent(e);
    if (e->type() == QEvent::KeyPress) {
        auto* edit = qobject_cast<QLineEdit*>(o);
        auto* combo = edit ? qobject_cast<QComboBox*>(edit->property("tvCombo").value<QObject*>()) : nullptr;
        auto* ke = static_cast<QKeyEvent*>(e);
        const QString t = ke->text();
        // Printable keys without Ctrl or Alt are taken over; Backspace, Delete and the arrow keys
        // reach the line edit as usual.
        if (combo && !t.isEmpty() && t.at(0).isPrint() && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // The typed character replaces the selection (the completed rest).
            QString before = edit->text().left(edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition());
            typeAhead(combo, before + t);
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void cListWindow::mouseMove(int row, int col)
{
    GridMouseRow = row;
    // The header row and subtotal rows clear the tooltip.
    if (row < 1 || !IsDataRow(row)) {
        m_grid->SetToolTipText(QString());
        return;
    }
    // ToolTipFor gets the column id, not the grid position.
    m_grid->SetToolTipText(ToolTipFor(row, ColId(col)));
}

void cListWindow::mouseUp(Qt::MouseButton button, int row, int col)
{
    Q_UNUSED(col);
    GridMouseRow = row;
    // Opens on any row after the header, subtotal rows included, when the window allows it; the
    // entries are first refreshed for the row under the mouse.
    if (button == Qt::RightButton && row >= 1 && PopupAllowed()) {
        PreparePopup();
        m_popup->popup(QCursor::pos());
    }
}

QAction* cListWindow::AddPopupAction(QMenu* menu, const QString& name, const QString& caption, std::function<void()> action)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [action = std::move(action)] { action(); });
    return a;
}

void cListWindow::AddItemPopupActions(QMenu* menu, const QString& prefix, std::function<int(int)> typeOfRow,
                                      const QStringList& only)
{
    using K = frmMDIMain::ItemCommand;
    // Each name gets the prefix, e.g. "mnuWJ" gives "mnuWJItemChart"; when only is not empty, just
    // the entries it names are added.
    static const struct { const char* name; const char* caption; K kind; } items[] = {
        {"ItemDetails", "&Item details", K::ItemDetails},   {"ItemChart", "Item c&hart", K::ItemChart},
        {"MarketInfo", "&EVE market info", K::MarketInfo}, {"BuyOrders", "Market &buy orders", K::BuyOrders},
        {"SellOrders", "Market &sell orders", K::SellOrders}};
    // There is one item-of-row function per window; a second call replaces it for all entries.
    m_itemOfRow = std::move(typeOfRow);
    for (const auto& it : items) {
        if (!only.isEmpty() && !only.contains(QLatin1String(it.name)))
            continue;
        const K kind = it.kind;
        QAction* a = AddPopupAction(menu, prefix + QLatin1String(it.name), tr(it.caption), [this, kind] {
            frmMDIMain* main = MainWindow();
            // The row is read when the entry is chosen; a type id of zero or below does nothing.
            const int typeID = IsDataRow(GridMouseRow) && m_itemOfRow ? m_itemOfRow(GridMouseRow) : 0;
            if (main && typeID > 0)
                main->RunItemCommand(kind, typeID);
        });
        // Each action is kept with its command kind so that updateItemActions can enable it per
        // row.
        m_itemActions.append({a, int(kind)});
    }
    updateItemActions();
}

void cListWindow::BuildListPopup(const cPopupLayout& layout)
{
    QMenu* p = m_popup;
    const QString& prefix = layout.prefix;
    // The prefix is remembered for PreparePopup, which finds ExpandAll and CollapseAll by name.
    m_popupPrefix = prefix;
    p->setObjectName(layout.menuName);
    AddPopupAction(p, prefix + QStringLiteral("Copy"), tr("Copy"), [this] { tv::grid::GridCopySelectionToClipboard(*m_grid); });
    p->addSeparator();
    if (layout.itemOfRow) {
        AddItemPopupActions(p, prefix, layout.itemOfRow);
        // Hidden names are given without the prefix, e.g. "BuyOrders".
        for (const QString& hidden : layout.hiddenItems)
            if (QAction* a = PopupAction(prefix + hidden))
                a->setVisible(false);
        p->addSeparator();
    }
    // own adds the window's entries and a separator; ownFirst decides whether they come before or
    // after the outline entries.
    auto own = [&] {
        if (layout.ownEntries) {
            layout.ownEntries(p);
            p->addSeparator();
        }
    };
    if (layout.ownFirst)
        own();
    if (layout.outline) {
        AddPopupAction(p, prefix + QStringLiteral("ExpandAll"), tr("E&xpand all"), [this] { m_grid->Outline(-1); });
        AddPopupAction(p, prefix + QStringLiteral("CollapseAll"), tr("&Collapse all"), [this] { m_grid->Outline(0); });
        p->addSeparator();
    }
    if (!layout.ownFirst)
        own();
    AddPopupAction(p, prefix + QStringLiteral("SaveGrid"), tr("Save grid"), [this] { tv::grid::SaveGridToFile(*m_grid, this); });
    QMenu* sort = new QMenu(tr("S&ort by ..."), p);
    sort->setObjectName(prefix + QStringLiteral("Sort"));
    p->addMenu(sort);
    for (size_t i = 0; i < layout.sorts.size(); ++i) {
        // Sort entries are numbered from 1; e.g. the third gets the name prefix + "Sort3" and item
        // 3.
        const int item = int(i) + 1;
        const auto sortBy = layout.sortBy;
        // A window's sortBy takes over. Otherwise the clause from SortMenuClause becomes the order
        // and the filter runs again.
        AddPopupAction(sort, prefix + QStringLiteral("Sort%1").arg(item), tr(layout.sorts[i]), [this, item, sortBy] {
            if (sortBy) {
                sortBy(item);
                return;
            }
            SQLOrderBy = SortMenuClause(item);
            cmdFilter_Click();
        });
    }
}

void cListWindow::PreparePopup()
{
    updateItemActions();
    if (!m_popupPrefix.isEmpty()) {
        // Expand all and Collapse all can be used only while the outline bar is on.
        const bool outline = OutlineBar();
        for (const char* name : {"ExpandAll", "CollapseAll"})
            if (QAction* a = PopupAction(m_popupPrefix + QLatin1String(name)))
                a->setEnabled(outline);
    }
    // UpdatePopup runs last, so a window can override the enabling done by the base.
    UpdatePopup();
}

void cListWindow::updateItemActions()
{
    frmMDIMain* main = MainWindow();
    // Item entries need a data row with a positive type id and a main window that offers the
    // command.
    const bool row = GridMouseRow >= 1 && IsDataRow(GridMouseRow) && m_itemOfRow && m_itemOfRow(GridMouseRow) > 0;
    for (const auto& [action, kind] : std::as_const(m_itemActions))
        action->setEnabled(row && main && main->HasItemCommand(frmMDIMain::ItemCommand(kind)));
}

QAction* cListWindow::PopupAction(const QString& name) const
{
    // The action is found by object name anywhere under the popup, including the sort submenu.
    return m_popup->findChild<QAction*>(name);
}

// --- window ----------------------------------------------------------------------------------------

void cListWindow::closeEvent(QCloseEvent* e)
{
    // The main window's row-count panel is cleared when this window closes.
    if (m_main)
        m_main->SetRowCountText(QString());
    e->accept();
}

void cListWindow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
}

void cListWindow::OpenRecordView(const QString& table, qint64 id)
{
    // Ids of zero or below, as RowDBID gives for rows that are not data, open nothing.
    if (id <= 0)
        return;
    frmDBRecord* w = OpenDBRecord(table, id, MainWindow());
    if (!w)
        return;
    ShowChildWindow(MainWindow(), w);
}

frmMDIMain* cListWindow::MainWindow() const
{
    return m_main;
}

// --- whole-grid actions ----------------------------------------------------------------------------

bool cListWindow::ForAllDataRows(const QString& question, const QString& progress, const QString& failure,
                                 const std::function<qint64(int)>& idOfRow, const std::function<bool(qint64)>& action)
{
    // Every data row from the first on; subtotal rows hold no id.
    std::vector<qint64> ids;
    // The ids are all collected before any action runs, so the actions never read rows that are
    // changing.
    for (int r = 1; r < m_grid->Rows(); ++r) {
        if (!IsDataRow(r))
            continue;
        const qint64 id = idOfRow(r);
        if (id > 0)
            ids.push_back(id);
    }
    // With no data row holding a positive id, nothing is asked and the result is false.
    if (ids.empty())
        return false;
    // The question gets the count, with English grouping, as %1; No is the default button.
    if (Ui().MsgBox(question.arg(QLocale(QLocale::English).toString(qlonglong(ids.size()))),
                    IUserInterface::Icon::Question, IUserInterface::Buttons::YesNo, QStringLiteral("Please confirm"),
                    IUserInterface::No)
        != IUserInterface::Yes)
        return false;
    tv::ui::cBusyScope busy;
    // Without a connection nothing runs, even after the user said yes.
    tv::db::Connection* c = gobjApp ? gobjApp->DBCon() : nullptr;
    if (!c)
        return false;
    // All or nothing: a failure part way leaves the rows as they were.
    tv::db::Transaction tr(*c);
    bool ok = true;
    int n = 0;
    for (qint64 id : ids) {
        ++n;
        // Progress is shown at the first row, at every hundredth and at the last.
        if (n == 1 || n % 100 == 0 || n == int(ids.size()))
            ShowStatusText(progress + QString::number(n) + QStringLiteral(" ..."));
        // The first failing action stops the loop and the whole transaction is rolled back.
        if (!action(id)) {
            ok = false;
            break;
        }
    }
    if (ok)
        ok = tr.commit();
    else
        tr.rollback();
    if (!ok)
        ShowStatusText(failure);
    // After a confirmed run the grid is always refilled, so it shows the rows as the database now
    // holds them.
    m_grid->SetRows(1);
    Refill();
    return ok;
}

// --- owner list windows ------------------------------------------------------------------------------

cOwnerListWindow::cOwnerListWindow(const QString& objectName, const QString& frameCaption, int minWidthTwips,
                                   int minHeightTwips, const QString& rowCountLabel, frmMDIMain* mainWindow,
                                   int walletType, QWidget* parent)
    : cListWindow(objectName, frameCaption, minWidthTwips, minHeightTwips, rowCountLabel, mainWindow, parent)
    , WalletType(walletType == 0 ? 0 : 1)
{
    // Any wallet type other than 0 counts as corporation. The character and key are copied at
    // construction, so later changes to the application's current ones do not reach this window.
    if (gobjApp && gobjApp->CurrentChar)
        DefaultChar = *gobjApp->CurrentChar;
    if (gobjApp && gobjApp->CurrentAPIKey)
        DefaultAccount = gobjApp->CurrentAPIKey->IDAPIKey;
}

QString cOwnerListWindow::OwnerCaption(const QString& what, const QString& personal, const QString& corporation) const
{
    // A blank name or corporation is left out with its separator; e.g. "Alt", "Corp", "Wallet
    // journal" with the personal text gives "Alt, Corp, Wallet journal - Personal".
    return tv::ui::JoinCaptionParts({DefaultChar.EVECharName, DefaultChar.EVECorpName, what}) + QStringLiteral(" - ")
           + (WalletType == 0 ? personal : corporation);
}

QString cOwnerListWindow::SelectionCondition() const
{
    // Personal wallets select by the character and corporation wallets by the character's
    // corporation.
    return WalletType == 0 ? WhereSQLChar(DefaultChar) : WhereSQLCorp(DefaultChar);
}
