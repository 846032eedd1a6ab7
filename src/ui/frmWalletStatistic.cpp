/*
 * Shows top wallet transaction rankings in a child window. The user picks a kind, a count and a
 * date range, and cmdGo_Click checks the count before WalletStatisticFillGrid asks the model for
 * the top entries. The character and wallet type are taken once at construction, so the window
 * keeps showing the owner it was opened for. The grid puts three ranked lists side by side, all,
 * buys and sells, each as a name column and an ISK total column next to a rank column, and ends
 * with a sum row. Column widths are then widened to fit the bold headers and sums.
 */
#include "ui/frmWalletStatistic.h"

#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "model/Application.h"
#include "model/CharSelection.h"
#include "model/EVEAPIKey.h"
#include "model/WalletStatisticTop.h"
#include "ui/CaptionText.h"
#include "ui/SmallWindowUtil.h"
#include "ui/frmMDIMain.h"
#include "ui/grid/Grid.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using tv::grid::GridAlign;
using tv::model::WalletStatKind;

namespace {

// The title bar colours the header row and the rank column use.
const QColor ActiveBack(153, 180, 209), ActiveText(0, 0, 0);
const QColor InactiveBack(191, 205, 219), InactiveText(67, 78, 84);
// Buy totals are shown in red and sell totals in blue; the combined list has no colour of its own.
const QColor BuyColor(255, 0, 0), SellColor(0, 0, 255);

QString isk(Money m)
{
    // Formats an amount with two decimals followed by " ISK".
    return m.format(2) + QStringLiteral(" ISK");
}

} // namespace

frmWalletStatistic::frmWalletStatistic(int walletType, QWidget* parent)
    : QWidget(parent)
    , WalletType(walletType == 0 ? 0 : 1)
{
    setObjectName(QStringLiteral("frmWalletStatistic"));
    setWindowIcon(QApplication::windowIcon());
    // The current character is copied at construction, so a later change of character does not
    // affect this window.
    if (gobjApp && gobjApp->CurrentChar)
        DefaultChar = *gobjApp->CurrentChar;
    if (gobjApp && gobjApp->CurrentAPIKey)
        DefaultAccount = gobjApp->CurrentAPIKey->IDAPIKey;
    setWindowTitle(tv::ui::JoinCaptionParts({DefaultChar.EVECharName, DefaultChar.EVECorpName, QStringLiteral("Statistics ")})
                   + QStringLiteral(" - ")
                   + (WalletType == 0 ? QStringLiteral("Personal wallet") : QStringLiteral("Corporation wallet")));

    fraWalletStatistic = new QGroupBox(tr("Show top wallet transactions by"), this);
    fraWalletStatistic->setObjectName(QStringLiteral("fraWalletStatistic"));
    auto* form = new QGridLayout(fraWalletStatistic);
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, fraWalletStatistic);
        l->setBuddy(buddy);
        return l;
    };
    cboWalletStatistic = new QComboBox(fraWalletStatistic);
    cboWalletStatistic->setObjectName(QStringLiteral("cboWalletStatistic"));
    cboWalletStatistic->setMinimumContentsLength(14);
    txtWalletStatistic = new QLineEdit(QStringLiteral("10"), fraWalletStatistic);
    txtWalletStatistic->setObjectName(QStringLiteral("txtWalletStatistic"));
    txtWalletStatistic->setMaximumWidth(tv::ui::Twips(this, 900));
    const QDate today = QDate::currentDate();
    // startOfDay: where the clocks skip midnight a plain 00:00 is invalid, and the picker
    // would fall back to the year 2000.
    dtpDateFrom = new QDateTimeEdit(today.startOfDay(), fraWalletStatistic);
    dtpDateFrom->setObjectName(QStringLiteral("dtpDateFrom"));
    // The end time is 23:59:59 today, so the default range covers the whole current day.
    dtpDateTo = new QDateTimeEdit(QDateTime(today, QTime(23, 59, 59)), fraWalletStatistic);
    dtpDateTo->setObjectName(QStringLiteral("dtpDateTo"));
    for (QDateTimeEdit* d : {dtpDateFrom, dtpDateTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    cmdGo = new QPushButton(tr("&Go"), fraWalletStatistic);
    cmdGo->setObjectName(QStringLiteral("cmdGo"));
    cmdGo->setDefault(true);
    form->addWidget(label(tr("&Type"), cboWalletStatistic), 0, 0);
    form->addWidget(cboWalletStatistic, 0, 1);
    form->addWidget(label(tr("&Show top"), txtWalletStatistic), 0, 2);
    form->addWidget(txtWalletStatistic, 0, 3);
    form->addWidget(label(tr("&Date from"), dtpDateFrom), 0, 4);
    form->addWidget(dtpDateFrom, 0, 5);
    form->addWidget(label(tr("D&ate to"), dtpDateTo), 0, 6);
    form->addWidget(dtpDateTo, 0, 7);
    form->addWidget(cmdGo, 0, 8);
    form->setColumnStretch(9, 1);

    fgrdWalletStatistic = new tv::grid::cGrid(this);
    fgrdWalletStatistic->setObjectName(QStringLiteral("fgrdWalletStatistic"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraWalletStatistic);
    layout->addWidget(fgrdWalletStatistic, 1);
    setTabOrder(cboWalletStatistic, txtWalletStatistic);
    setTabOrder(txtWalletStatistic, dtpDateFrom);
    setTabOrder(dtpDateFrom, dtpDateTo);
    setTabOrder(dtpDateTo, cmdGo);
    setTabOrder(cmdGo, fgrdWalletStatistic);

    connect(cmdGo, &QPushButton::clicked, this, &frmWalletStatistic::cmdGo_Click);
    // Enter in the boxes runs "&Go" as the default button does in a dialog.
    connect(txtWalletStatistic, &QLineEdit::returnPressed, this, &frmWalletStatistic::cmdGo_Click);
    tv::ui::AddCloseKeys(this);
    tv::ui::AddDefaultButtonKey(this);
    resize(tv::ui::Twips(this, 12000), tv::ui::Twips(this, 7000));
    // The combo starts with no kind selected, so Go does nothing until a kind is picked.
    WalletStatisticCombosFill();
}

frmWalletStatistic::~frmWalletStatistic() = default;

void frmWalletStatistic::WalletStatisticCombosFill()
{
    Trace("frmWalletStatistic:WalletStatisticCombosFill->");
    cboWalletStatistic->clear();
    const std::pair<const char*, WalletStatKind> kinds[] = {
        {"People", WalletStatKind::People},         {"Items", WalletStatKind::Items},
        {"Item group", WalletStatKind::ItemGroups}, {"Regions", WalletStatKind::Regions},
        {"Solar systems", WalletStatKind::SolarSystems}, {"Stations", WalletStatKind::Stations},
    };
    for (const auto& [text, kind] : kinds)
        cboWalletStatistic->addItem(QString::fromLatin1(text), int(kind));
    cboWalletStatistic->setCurrentIndex(-1);
}

QString frmWalletStatistic::RefusedTopText()
{
    // The limit is formatted as a money amount with no decimals.
    return QStringLiteral("\"Show top\" takes a whole number from 1 to %1.").arg(Money::fromIsk(MaxTop).format(0));
}

void frmWalletStatistic::cmdGo_Click()
{
    tv::ui::cBusyScope busy;
    cmdGo->setFocus();
    bool ok = false;
    // Surrounding spaces are accepted; for example "0", "abc" or a number above MaxTop all produce
    // the refusal text.
    const int n = txtWalletStatistic->text().trimmed().toInt(&ok);
    if (!ok || n < 1 || n > MaxTop) {
        ShowStatusText(RefusedTopText());
        return;
    }
    WalletStatisticFillGrid(n);
}

void frmWalletStatistic::WalletStatisticFillGrid(int n)
{
    Trace("frmWalletStatisticHelper:WalletStatisticFillGrid->", n);
    // If no kind is chosen or n is below 1, the grid is left as it was.
    if (cboWalletStatistic->currentIndex() < 0 || n < 1)
        return;
    const auto kind = WalletStatKind(cboWalletStatistic->currentData().toInt());
    // Wallet type 1 restricts the query to the corporation; otherwise it is restricted to the
    // character.
    const QString scope = WalletType == 1 ? WhereSQLCorp(DefaultChar) : WhereSQLChar(DefaultChar);
    const QString condition =
        tv::model::WalletStatPeriodCondition(scope, dtpDateFrom->dateTime(), dtpDateTo->dateTime());
    const tv::model::cWalletStatTop top =
        tv::model::WalletStatisticTop(gobjApp ? gobjApp->DBCon() : nullptr, kind, n, condition);

    // Grid preparation: 7 text columns; the header row, an empty row, the ranks, an empty
    // row and the sums.
    tv::grid::cGrid* g = fgrdWalletStatistic;
    tv::grid::cGridModel& m = g->Model();
    g->SetRedraw(false);
    g->SetRows(1);
    g->SetCols(7);
    // Row 0 is the header, row 1 is empty, ranks fill rows 2 to n+1, row n+2 is empty and the sums
    // go in row n+3; for example n=10 gives 14 rows, ranks in rows 2 to 11 and sums in row 13.
    g->SetRows(n + 4);
    // Regions, systems and stations get "there" headers, items and item groups get "those", and
    // people get vendor and customer wording.
    const bool places = kind == WalletStatKind::Regions || kind == WalletStatKind::SolarSystems
                        || kind == WalletStatKind::Stations;
    const QString buyHeader = kind == WalletStatKind::People ? QStringLiteral("Top Vendors (you bought from)")
                              : places                       ? QStringLiteral("Top Purchases (you bought there)")
                                                             : QStringLiteral("Top Purchases (you bought those)");
    const QString sellHeader = kind == WalletStatKind::People ? QStringLiteral("Top Customers (you sold to)")
                               : places                       ? QStringLiteral("Top Sales (you sold there)")
                                                              : QStringLiteral("Top Sales (you sold those)");
    const QString headers[7] = {QStringLiteral("Rank"), QStringLiteral("Name"), QStringLiteral("Top Total"),
                                QStringLiteral("Name"), buyHeader,           QStringLiteral("Name"), sellHeader};
    for (int c = 0; c < 7; ++c) {
        m.SetColHeader(c, headers[c]);
        // Only the total columns 2, 4 and 6 have bold headers.
        m.SetColHeaderStyle(c, ActiveBack, ActiveText, c == 2 || c == 4 || c == 6);
        // Rank and the even-numbered total columns are right-aligned; name columns are
        // left-aligned.
        m.SetColAlignment(c, c == 0 || c % 2 == 0 ? GridAlign::RightCenter : GridAlign::LeftCenter);
    }
    // List l fills columns 1+2l and 2+2l; for example, the sells (l=2) go into columns 5 and 6.
    const std::vector<tv::model::cWalletStatEntry>* lists[3] = {&top.all, &top.buys, &top.sells};
    // The invalid colour for the combined list leaves its totals in the default colour.
    const QColor colours[3] = {QColor(), BuyColor, SellColor};
    for (int r = 1; r <= n; ++r) {
        const int row = r + 1;
        m.SetTextMatrix(row, 0, QString::number(r));
        m.SetCellBackColor(row, 0, row, 0, InactiveBack);
        m.SetCellForeColor(row, 0, row, 0, InactiveText);
        for (int l = 0; l < 3; ++l) {
            // A list shorter than n leaves blanks; for example, 3 buys with n=10 fill only rows 2
            // to 4.
            if (size_t(r) > lists[l]->size())
                continue;
            const tv::model::cWalletStatEntry& e = (*lists[l])[size_t(r - 1)];
            m.SetTextMatrix(row, 1 + 2 * l, e.name);
            m.SetTextMatrix(row, 2 + 2 * l, isk(e.total));
            if (colours[l].isValid())
                m.SetCellForeColor(row, 2 + 2 * l, row, 2 + 2 * l, colours[l]);
        }
    }
    const int sumRow = n + 3;
    const Money sums[3] = {top.sumAll, top.sumBuys, top.sumSells};
    for (int l = 0; l < 3; ++l) {
        m.SetTextMatrix(sumRow, 1 + 2 * l, QStringLiteral("Sum"));
        m.SetTextMatrix(sumRow, 2 + 2 * l, isk(sums[l]));
        // "Sum" is right-aligned so that it sits next to its amount.
        m.SetCellAlignment(sumRow, 1 + 2 * l, sumRow, 1 + 2 * l, GridAlign::RightCenter);
        if (colours[l].isValid())
            m.SetCellForeColor(sumRow, 2 + 2 * l, sumRow, 2 + 2 * l, colours[l]);
    }
    m.SetCellFont(sumRow, 1, sumRow, 6, true);
    g->AutoSize(0, 6, 100);
    // The bold headers and sums need the room of their bold text.
    QFont bold = g->font();
    bold.setBold(true);
    QFont boldHeader = g->horizontalHeader()->font();
    boldHeader.setBold(true);
    const QFontMetrics fb(bold), fh(boldHeader);
    const int extra = g->TwipsToPx(100) + 12;
    for (int c = 0; c < 7; ++c) {
        int w = g->columnWidth(c);
        // Widths never shrink: each column takes the larger of its current width and its bold sum
        // text plus padding.
        w = std::max(w, fb.horizontalAdvance(m.TextMatrix(sumRow, c)) + extra);
        if (m.Column(c).headerBold)
            w = std::max(w, fh.horizontalAdvance(m.ColHeader(c)) + extra);
        g->setColumnWidth(c, w);
    }
    // Redraw is turned back on only after every cell is set, so the grid repaints once.
    g->SetRedraw(true);
}

frmWalletStatistic* OpenWalletStatistic(frmMDIMain* main, int walletType)
{
    // Created without a parent; ShowChildWindow places it in the main window.
    auto* w = new frmWalletStatistic(walletType);
    ShowChildWindow(main, w);
    return w;
}
