// The wallet transactions window on a small fixture: filters, fee-adjusted totals,
// subtotals, SQL sorting from the header, popup actions, the date guard, the record view
// and the row count.
#include "model/Application.h"
#include "model/EVEChar.h"
#include "support/AppTestEnv.h"
#include "ui/frmDBRecord.h"
#include "ui/frmMDIMain.h"
#include "ui/frmWalletTransaction.h"
#include "ui/grid/Grid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

namespace {

// All fixture rows of the current character use this ID; the rows of character 901 must not show
// in its windows.
constexpr int CharID = 900;
// A client name holding quotes and SQL text; it must come back unchanged in the grid and the
// client list, and after every filter on it the table must still hold all 7 rows.
const QString Hostile = QStringLiteral("O'Brien'); DELETE FROM mvnav_tWalletTransactions; --");

// One fixture row, in the order of the initializers in SetUp: type 2 is a purchase and 1 a sale,
// forCode 2 marks a corporation transaction, charOrCorp 2 puts the row in the corporation wallet
// and ignore is stored as WTIgnore.
struct Row {
    int charID, typeID, qty;
    const char* price;
    int clientID;
    QString client;
    int station, system, region, group;
    int type, forCode, daysAgo, ignore, charOrCorp, wallet;
};

class WTWindow : public ::testing::Test
{
protected:
    // Every test starts from 30 days back, subtotals per customer, no broker fee or sales tax
    // taken off, and a character with Broker Relations 3 and Accounting 4.
    void SetUp() override
    {
        env.app->DefaultDateFrom = 30;
        env.app->WTSubtotalOnCustomer = true;
        env.app->WTSubstractBrokerFees = false;
        env.app->WTSubstractSalesTax = false;
        setChar(3, 4);
        // id 1..: Tritanium buy 2 @ 100 (hostile client), Tritanium sell 10 @ 150, Pyerite sell
        // 3 @ 1500 (other station), Pyerite buy 1 @ 999.99 ignored, another character's row,
        // a corporation row, Tritanium sell 1 @ 2000 for the corporation.
        const Row rows[] = {
            {CharID, 34, 2, "100", 501, Hostile, 60000526, 30000187, 10000002, 18, 2, 1, 1, 0, 1, 1000},
            {CharID, 34, 10, "150", 502, QStringLiteral("Bob"), 60000526, 30000187, 10000002, 18, 1, 1, 1, 0, 1, 1000},
            {CharID, 35, 3, "1500", 502, QStringLiteral("Bob"), 60000874, 30000181, 10000002, 18, 1, 1, 2, 0, 1, 1000},
            {CharID, 35, 1, "999.99", 501, Hostile, 60000874, 30000181, 10000002, 18, 2, 1, 2, 1, 1, 1000},
            {901, 34, 5, "10", 503, QStringLiteral("Eve"), 60000526, 30000187, 10000002, 18, 1, 1, 1, 0, 1, 1000},
            {CharID, 34, 7, "11", 503, QStringLiteral("Eve"), 60000526, 30000187, 10000002, 18, 1, 2, 1, 0, 2, 1001},
            {CharID, 34, 1, "2000", 502, QStringLiteral("Bob"), 60000526, 30000187, 10000002, 18, 1, 2, 3, 0, 1, 1000},
        };
        for (const Row& r : rows) {
            tv::db::Statement s = env.con().prepare(QStringLiteral(
                "INSERT INTO mvnav_tWalletTransactions (TransactionDateTimeStr, TransactionDateTime, TransactionID, "
                "Quantity, TypeID, groupID, Price, ClientID, ClientName, CharacterID, CharacterName, StationID, "
                "solarSystemID, regionID, TransactionType, TransactionFor, EVEUserID, WalletID, CharOrCorp, WTIgnore, "
                "SalesTax) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            // Each row is dated at noon daysAgo days before today, so the 30-day default takes
            // them all, while a start at yesterday's midnight keeps only the one-day-old rows.
            const QString when = QDateTime(QDate::currentDate().addDays(-r.daysAgo), QTime(12, 0))
                                     .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            // TransactionID is 1000 plus the quantity and only the ten-piece sale gets a SalesTax
            // of 12.5; the tests name the rows by DB IDs 1 to 7 in the order of rows[].
            s.bindAll(when, when, qint64(1000 + r.qty), r.qty, r.typeID, r.group,
                      *Money::parse(QString::fromLatin1(r.price)), r.clientID, r.client, r.charID,
                      r.charID == CharID ? QStringLiteral("Ann Trader") : QStringLiteral("Other"), r.station, r.system,
                      r.region, r.type, r.forCode, 0, r.wallet, r.charOrCorp, r.ignore,
                      r.qty == 10 ? *Money::parse(u"12.5") : Money());
            ASSERT_TRUE(s.exec());
        }
    }
    // Replaces the current character; the two skill levels are what the fee-adjusted totals depend
    // on in FeeAdjustedTotalsAreExactForTheFourSettings.
    void setChar(int brokerRelations, int accounting)
    {
        auto c = std::make_unique<cEVEChar>();
        c->EVECharID = CharID;
        c->EVEUserID = 0;
        c->EVECharName = QStringLiteral("Ann Trader");
        c->EVECorpName = QStringLiteral("Ann Corp");
        c->SLBrokerRelations = qint16(brokerRelations);
        c->SLAccounting = qint16(accounting);
        env.app->CurrentChar = std::move(c);
    }
    // walletType 0 opens the personal wallet view and 1 the corporation view; the window has no
    // parent and loads its rows at once.
    std::unique_ptr<frmWalletTransaction> open(int walletType = 0)
    {
        auto w = std::make_unique<frmWalletTransaction>(nullptr, walletType);
        w->Load();
        return w;
    }
    // DB IDs of the data rows in grid order.
    static std::vector<qint64> ids(frmWalletTransaction& w)
    {
        std::vector<qint64> out;
        const auto& m = w.fgrdWalletTransaction->Model();
        for (int r = 1; r < m.Rows(); ++r) {
            // Grid rows that are not data rows, such as subtotals, map to a negative data row and
            // are skipped; grid row 0 is the fixed row and is never a data row.
            const int d = m.DataRowOfGridRow(r);
            if (d >= 0)
                out.push_back(m.Data().intValue(d, frmWalletTransaction::ColDBID));
        }
        return out;
    }
    static std::set<qint64> idSet(frmWalletTransaction& w)
    {
        const auto v = ids(w);
        return {v.begin(), v.end()};
    }
    // Picks the entry whose item data is id; an id missing from the list fails the test and names
    // the combo box.
    static void select(QComboBox* c, qint64 id)
    {
        const int i = c->findData(id);
        ASSERT_GE(i, 0) << c->objectName().toStdString() << " has no " << id;
        c->setCurrentIndex(i);
    }
    // Returns the grid row showing DB ID id, or -1 when the current filter hides that row.
    static int gridRowOf(frmWalletTransaction& w, qint64 id)
    {
        const auto& m = w.fgrdWalletTransaction->Model();
        for (int r = 1; r < m.Rows(); ++r) {
            const int d = m.DataRowOfGridRow(r);
            if (d >= 0 && m.Data().intValue(d, frmWalletTransaction::ColDBID) == id)
                return r;
        }
        return -1;
    }
    tv::test::AppEnv env;
};

TEST_F(WTWindow, CaptionLeavesOutEmptyParts)
{
    // A virtual character has no corporation: no ", ," in the caption.
    env.app->CurrentChar->EVECharName = QStringLiteral("Alt Combined");
    env.app->CurrentChar->EVECorpName.clear();
    auto w = open();
    // With the corporation name empty, the character name is followed directly by the window name.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Alt Combined, Wallet transactions  - Personal wallet"));
}

TEST_F(WTWindow, LoadShowsTheSelectionWithCaptionCountAndCodeTexts)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ann Trader, Ann Corp, Wallet transactions  - Personal wallet"));
    // Row 4 is ignored, row 5 belongs to character 901 and row 6 lies in the corporation wallet.
    // Row 7 is a corporation transaction kept in the personal wallet, so it still shows here.
    EXPECT_EQ(idSet(*w), (std::set<qint64>{1, 2, 3, 7}));
    EXPECT_EQ(w->EntryCount, 4);
    EXPECT_EQ(w->RowCountText(), QStringLiteral("Transactions: 4"));
    EXPECT_EQ(w->cboItem->itemText(0), QStringLiteral("<All>"));
    EXPECT_EQ(w->cboItem->itemData(0).toLongLong(), -1);
    EXPECT_EQ(w->cboClient->count(), 3) << "<All>, the hostile name and Bob; Eve only has other rows";
    EXPECT_EQ(w->cboTransType->itemText(1), QStringLiteral("Sell"));
    // The amount filter opens on "<>" with 0.
    EXPECT_EQ(w->cboISK1->currentText(), QStringLiteral("<>"));
    EXPECT_EQ(w->txtISK->text(), QStringLiteral("0"));

    auto& m = w->fgrdWalletTransaction->Model();
    EXPECT_EQ(m.ColHeader(frmWalletTransaction::ColTotal), QStringLiteral("Total"));
    const int buy = gridRowOf(*w, 1), corp = gridRowOf(*w, 7);
    const QModelIndex typeIdx = m.index(buy - 1, frmWalletTransaction::ColType);
    Q_UNUSED(typeIdx);
    auto shown = [&](int row, int col) { return m.data(m.index(row - 1, col), Qt::DisplayRole).toString(); };
    // Rows of the model are grid rows - 1 while nothing is collapsed.
    EXPECT_EQ(shown(buy, frmWalletTransaction::ColType), QStringLiteral("Buy"));
    EXPECT_EQ(shown(buy, frmWalletTransaction::ColFor), QStringLiteral("Personal"));
    EXPECT_EQ(shown(buy, frmWalletTransaction::ColIgnored), QStringLiteral("No"));
    // A purchase shows a negative price: the 2 bought at 100 show -100.00.
    EXPECT_EQ(shown(buy, frmWalletTransaction::ColPrice), QStringLiteral("-100.00"));
    EXPECT_EQ(shown(corp, frmWalletTransaction::ColFor), QStringLiteral("Corporation"));
    EXPECT_EQ(shown(corp, frmWalletTransaction::ColType), QStringLiteral("Sell"));
    EXPECT_EQ(shown(buy, frmWalletTransaction::ColClient), Hostile);
}

TEST_F(WTWindow, FiltersSelectTheRightRows)
{
    struct Case {
        const char* name;
        std::function<void(frmWalletTransaction&)> set;
        std::set<qint64> expected;
    };
    // The amount cases show that the amount compares against the signed price: "< 150" keeps only
    // the purchase at -100, "= 150" keeps the sale at 150 (its total of 1500 does not match), and
    // "> 1000" keeps the sales at 1500 and 2000. Text typed into the client box that matches no
    // entry is not used as a filter, and showing ignored rows lists only those, here row 4.
    const Case cases[] = {
        {"item", [](auto& w) { select(w.cboItem, 35); }, {3}},
        {"item not", [](auto& w) { select(w.cboItem, 35); w.cboItem1->setCurrentText(QStringLiteral("<>")); }, {1, 2, 7}},
        {"hostile client", [](auto& w) { select(w.cboClient, 501); }, {1}},
        {"client not", [](auto& w) { select(w.cboClient, 501); w.cboClient1->setCurrentIndex(1); }, {2, 3, 7}},
        {"typed text selects nothing",
         [](auto& w) { w.cboClient->setEditText(QStringLiteral("Bob' OR 1=1 --")); }, {1, 2, 3, 7}},
        {"station", [](auto& w) { select(w.cboStation, 60000874); }, {3}},
        {"solar system", [](auto& w) { select(w.cboSolarSystem, 30000187); }, {1, 2, 7}},
        {"region", [](auto& w) { select(w.cboRegion, 10000002); }, {1, 2, 3, 7}},
        {"amount default adds nothing", [](auto& w) { w.txtISK->setText(QStringLiteral("1000")); }, {1, 2, 3, 7}},
        {"amount > 1000", [](auto& w) { w.cboISK1->setCurrentText(QStringLiteral(">")); w.txtISK->setText(QStringLiteral("1000")); }, {3, 7}},
        {"amount < 150", [](auto& w) { w.cboISK1->setCurrentText(QStringLiteral("<")); w.txtISK->setText(QStringLiteral("150")); }, {1}},
        {"amount = 150", [](auto& w) { w.cboISK1->setCurrentText(QStringLiteral("=")); w.txtISK->setText(QStringLiteral("150")); }, {2}},
        {"vendor", [](auto& w) { select(w.cboVendor, CharID); }, {1, 2, 3, 7}},
        {"type buy", [](auto& w) { select(w.cboTransType, 2); }, {1}},
        {"for corporation", [](auto& w) { select(w.cboTransFor, 2); }, {7}},
        {"wallet", [](auto& w) { select(w.cboWallet, 1000); }, {1, 2, 3, 7}},
        {"date range", [](auto& w) { w.dtpDateFrom->setDateTime(QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0))); }, {1, 2}},
        {"combined", [](auto& w) { select(w.cboItem, 34); select(w.cboClient, 502); }, {2, 7}},
        {"ignored only", [](auto& w) { w.chkShowIgnored->setChecked(true); }, {4}},
    };
    auto w = open();
    for (const Case& c : cases) {
        // The checkbox is cleared on its own line so every case starts with ignored rows hidden,
        // before its own settings are applied.
        w->cmdFilterReset_Click();
        w->chkShowIgnored->setChecked(false);
        c.set(*w);
        w->cmdFilter_Click();
        EXPECT_EQ(idSet(*w), c.expected) << c.name;
        EXPECT_EQ(w->EntryCount, int(c.expected.size())) << c.name;
    }
    // Every case, including those on the client name with SQL text, left all 7 stored rows in
    // place.
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions")), 7);
}

TEST_F(WTWindow, EnterInAFilterAppliesItAndEnterInTheGridDoesNot)
{
    auto w = open();
    w->resize(1200, 600);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    select(w->cboItem, 35);
    w->cboItem->setFocus();
    // Enter in the item box's line edit applies the filter at once, leaving only the Pyerite sale.
    QTest::keyClick(w->cboItem->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(idSet(*w), (std::set<qint64>{3}));
    // In the grid Enter picks a row; the typed amount is not applied.
    w->cboISK1->setCurrentText(QStringLiteral(">"));
    w->txtISK->setText(QStringLiteral("5000"));
    w->fgrdWalletTransaction->setFocus();
    // Enter in the grid picks a row; the "> 5000" amount typed above must stay unapplied.
    QTest::keyClick(w->fgrdWalletTransaction, Qt::Key_Return);
    EXPECT_EQ(idSet(*w), (std::set<qint64>{3}));
    w->txtISK->setFocus();
    // Enter in the amount box applies it together with the item: the only visible Pyerite row
    // costs 1500, so nothing is left.
    QTest::keyClick(w->txtISK, Qt::Key_Return);
    EXPECT_TRUE(idSet(*w).empty());
}

TEST_F(WTWindow, NoMatchingRowsEmptiesTheGrid)
{
    auto w = open();
    select(w->cboItem, 35);
    // Pyerite bought matches only row 4, which is ignored, so only the fixed grid row remains.
    select(w->cboTransType, 2);
    w->cmdFilter_Click();
    EXPECT_EQ(w->fgrdWalletTransaction->Rows(), 1);
    EXPECT_EQ(w->RowCountText(), QStringLiteral("Transactions: 0"));
}

TEST_F(WTWindow, FeeAdjustedTotalsAreExactForTheFourSettings)
{
    struct Case {
        bool broker, tax;
        int br, acc;
        std::vector<std::pair<qint64, const char*>> totals; // DB ID -> Total
        const char* sum;
    };
    // Without fees each total is price times quantity, negative for purchases: -100 x 2 = -200,
    // 150 x 10 = 1500, 1500 x 3 = 4500 and 2000 x 1 = 2000, summing to 7800. The broker cases take
    // 0.85% at Broker Relations 3 (1.70 more paid on 200, 12.75 less received on 1500) and 1% at
    // level 0 (-202); the tax cases take 0.4% off sales only at Accounting 4 (1500 gives 1494).
    const Case cases[] = {
        {false, false, 3, 4, {{1, "-200"}, {2, "1500"}, {3, "4500"}, {7, "2000"}}, "7800"},
        {true, false, 3, 4, {{1, "-201.70"}, {2, "1487.25"}, {3, "4461.75"}, {7, "1983"}}, "7730.30"},
        {false, true, 3, 4, {{1, "-200"}, {2, "1494"}, {3, "4482"}, {7, "1992"}}, "7768"},
        {true, true, 3, 4, {{1, "-201.70"}, {2, "1481.25"}, {3, "4443.75"}, {7, "1975"}}, "7698.30"},
        // A purchase of 2 at 100 with Broker Relations 0: Price -100.00, Total -202.00.
        {true, false, 0, 0, {{1, "-202"}}, nullptr},
    };
    for (const Case& c : cases) {
        env.app->WTSubstractBrokerFees = c.broker;
        env.app->WTSubstractSalesTax = c.tax;
        // The settings and the character are changed before the window opens, since the window
        // reads them when it loads.
        setChar(c.br, c.acc);
        auto w = open();
        const auto& m = w->fgrdWalletTransaction->Model();
        for (const auto& [id, total] : c.totals) {
            const int r = gridRowOf(*w, id);
            ASSERT_GT(r, 0);
            EXPECT_EQ(m.MoneyMatrix(r, frmWalletTransaction::ColTotal), *Money::parse(QString::fromLatin1(total)))
                << c.broker << c.tax << " id " << id;
        }
        // The price column keeps the plain signed unit price whatever the fee settings are.
        EXPECT_EQ(m.TextMatrix(gridRowOf(*w, 1), frmWalletTransaction::ColPrice), QStringLiteral("-100.00"));
        if (!c.sum)
            continue;
        // The grand total row (outermost level) sums the totals exactly.
        bool found = false;
        // Only the subtotal at outline level 0, the grand total, is compared to the expected sum.
        for (int r = 1; r < m.Rows(); ++r)
            if (m.IsSubtotal(r) && m.RowOutlineLevel(r) == 0) {
                EXPECT_EQ(m.MoneyMatrix(r, frmWalletTransaction::ColTotal), *Money::parse(QString::fromLatin1(c.sum)));
                found = true;
            }
        EXPECT_TRUE(found);
    }
}

TEST_F(WTWindow, SubtotalsPerCustomerFollowTheSetting)
{
    for (bool perClient : {true, false}) {
        env.app->WTSubtotalOnCustomer = perClient;
        auto w = open();
        const auto& m = w->fgrdWalletTransaction->Model();
        // Subtotals per customer add one outline level, giving 3 levels instead of 2.
        EXPECT_EQ(m.LevelCount(), perClient ? 3 : 2) << perClient;
        // Per item: Tritanium 2 + 10 + 1 = 13 pieces in its subtotal row.
        bool tritanium = false;
        for (int r = 1; r < m.Rows(); ++r)
            if (m.IsSubtotal(r) && m.Level(m.RowOutlineLevel(r)).groupCol == 0
                && m.ValueMatrix(r, frmWalletTransaction::ColQuantity) == 13)
                tritanium = true;
        EXPECT_TRUE(tritanium);
        // "Disa&ble subtotals" removes them all.
        w->chkToggleSubTotals->click();
        EXPECT_EQ(m.SubtotalCount(), 0);
        w->chkToggleSubTotals->click();
        EXPECT_GT(m.SubtotalCount(), 0);
    }
}

TEST_F(WTWindow, HeaderClickSortsInSqlAndNeverInTheView)
{
    env.app->WTSubtotalOnCustomer = false;
    auto w = open();
    w->resize(1200, 600);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->chkToggleSubTotals->click(); // subtotals off: only data rows
    QHeaderView* h = w->fgrdWalletTransaction->horizontalHeader();
    auto click = [&](int col) {
        const QPoint p(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
    };
    click(frmWalletTransaction::ColQuantity);
    // The first click on Quantity orders the SQL by quantity with fixed tie-breakers; quantities
    // 1, 2, 3 and 10 give rows 7, 1, 3, 2.
    EXPECT_EQ(w->SQLOrderBy, QStringLiteral("ORDER BY quantity, typeName, clientName, transactionDateTime DESC"));
    EXPECT_EQ(ids(*w), (std::vector<qint64>{7, 1, 3, 2}));
    const auto before = ids(*w);
    // Vendor clicks leave both the order text and the rows as they were, also on a second click.
    click(frmWalletTransaction::ColVendor);
    EXPECT_EQ(w->SQLOrderBy, QStringLiteral("ORDER BY quantity, typeName, clientName, transactionDateTime DESC"));
    EXPECT_EQ(ids(*w), before) << "Vendor neither sorts nor refills";
    click(frmWalletTransaction::ColVendor);
    EXPECT_EQ(ids(*w), before);
    click(frmWalletTransaction::ColPrice);
    EXPECT_EQ(ids(*w), (std::vector<qint64>{7, 3, 2, 1})) << "sales by price descending, then purchases";

    // The popup's sort items.
    w->PopupAction(QStringLiteral("mnuWPSort7"))->trigger();
    EXPECT_EQ(w->SQLOrderBy, QString::fromLatin1(frmWalletTransaction::InitialOrderBy));
    w->PopupAction(QStringLiteral("mnuWPSort2"))->trigger();
    EXPECT_TRUE(w->SQLOrderBy.startsWith(QStringLiteral("ORDER BY clientName")));
}

TEST_F(WTWindow, PopupIgnoreDeleteAndTheirQuestions)
{
    auto w = open();
    auto& ui = env.ui;
    // Ignore one: no question; the row leaves the list and shows under "S&how ignored".
    w->GridMouseRow = gridRowOf(*w, 2);
    w->PopupAction(QStringLiteral("mnuWPIgnore"))->trigger();
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(env.count(QStringLiteral("SELECT WTIgnore FROM mvnav_tWalletTransactions WHERE ID = 2")), 1);
    EXPECT_EQ(idSet(*w), (std::set<qint64>{1, 3, 7}));
    // After the action the window forgets the acted-on row.
    EXPECT_EQ(w->GridMouseRow, -1);
    w->chkShowIgnored->setChecked(true);
    w->cmdFilter_Click();
    // The ignored view now lists the newly ignored row 2 next to row 4.
    EXPECT_EQ(idSet(*w), (std::set<qint64>{2, 4}));
    w->UpdatePopup();
    EXPECT_FALSE(w->PopupAction(QStringLiteral("mnuWPIgnore"))->isEnabled());
    EXPECT_TRUE(w->PopupAction(QStringLiteral("mnuWPUnignore"))->isEnabled());
    // Item details stays off here; ItemEntriesOpenTheRegisteredItemWindowsForTheRowsItem shows it
    // turning on once the shell registers an item command.
    EXPECT_FALSE(w->PopupAction(QStringLiteral("mnuWPItemDetails"))->isEnabled());
    // Un-ignore all: asked; No leaves everything.
    ui.answers = {IUserInterface::No};
    w->PopupAction(QStringLiteral("mnuWPUnignoreAll"))->trigger();
    ASSERT_EQ(ui.messages.size(), 1);
    // Un-ignoring all asks a Yes/No question, and No leaves both rows ignored.
    EXPECT_EQ(ui.messages[0].buttons, IUserInterface::Buttons::YesNo);
    EXPECT_EQ(idSet(*w), (std::set<qint64>{2, 4}));
    ui.answers = {IUserInterface::Yes};
    w->PopupAction(QStringLiteral("mnuWPUnignoreAll"))->trigger();
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions WHERE WTIgnore = 1")), 0);
    // Progress texts number the entries from 1.
    EXPECT_TRUE(ui.statusTexts.contains(QStringLiteral("Marking as not ignored #1 ...")));
    w->chkShowIgnored->setChecked(false);
    w->cmdFilter_Click();
    EXPECT_EQ(idSet(*w), (std::set<qint64>{1, 2, 3, 4, 7}));

    // Delete one: No keeps the row, Yes deletes it; a subtotal row does nothing.
    ui.messages.clear();
    w->GridMouseRow = gridRowOf(*w, 3);
    ui.answers = {IUserInterface::No};
    w->PopupAction(QStringLiteral("mnuWPDelete"))->trigger();
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions WHERE ID = 3")), 1);
    // The row is set again because the previous action cleared GridMouseRow.
    w->GridMouseRow = gridRowOf(*w, 3);
    ui.answers = {IUserInterface::Yes};
    w->PopupAction(QStringLiteral("mnuWPDelete"))->trigger();
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions WHERE ID = 3")), 0);
    EXPECT_EQ(ui.messages.size(), 2);
    const auto& m = w->fgrdWalletTransaction->Model();
    // Takes the first subtotal row, where delete must neither ask nor act.
    for (int r = 1; r < m.Rows(); ++r)
        if (m.IsSubtotal(r)) {
            w->GridMouseRow = r;
            break;
        }
    w->PopupAction(QStringLiteral("mnuWPDelete"))->trigger();
    EXPECT_EQ(ui.messages.size(), 2) << "no question for a subtotal row";

    // Mark all as ignored, then delete all: every listed row (the first included), nothing else.
    select(w->cboItem, 34);
    w->cmdFilter_Click();
    EXPECT_EQ(idSet(*w), (std::set<qint64>{1, 2, 7}));
    // Both queued answers are Yes, so each question the delete-all asks is accepted.
    ui.answers = {IUserInterface::Yes, IUserInterface::Yes};
    w->PopupAction(QStringLiteral("mnuWPDeleteAll"))->trigger();
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions WHERE ID IN (1, 2, 7)")), 0);
    // Of the 7 rows, row 3 and then rows 1, 2 and 7 were deleted, leaving 3: rows 4, 5 and 6.
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions")), 3);
    EXPECT_TRUE(ui.statusTexts.contains(QStringLiteral("Deleting entry #1 ...")));
    EXPECT_EQ(w->EntryCount, 0);
}

TEST_F(WTWindow, PopupSectionsInOrderAndOutlineEntriesFollowTheSetting)
{
    auto w = open();
    QStringList names; // "-" for a separator
    for (QAction* a : w->PopupMenu()->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->menu()->objectName() : a->objectName());
    EXPECT_EQ(names.join(u' '), QStringLiteral("mnuWPCopy - mnuWPItemDetails mnuWPItemChart mnuWPMarketInfo mnuWPBuyOrders "
                                               "mnuWPSellOrders - mnuWPExpandAll mnuWPCollapseAll - mnuWPDelete "
                                               "mnuWPDeleteAll - mnuWPIgnore mnuWPIgnoreAll mnuWPUnignore mnuWPUnignoreAll - "
                                               "mnuWPSaveGrid mnuWPSort"));
    const QMenu* sort = w->PopupMenu()->findChild<QMenu*>(QStringLiteral("mnuWPSort"));
    ASSERT_TRUE(sort);
    // The sort submenu holds seven entries, including mnuWPSort2 and mnuWPSort7 used in the
    // sorting test.
    EXPECT_EQ(sort->actions().size(), 7);

    for (const bool outline : {false, true}) {
        env.app->WTOutline = outline;
        w->GridMouseRow = gridRowOf(*w, 3);
        // PreparePopup re-evaluates the entries for the current row: expand and collapse follow
        // WTOutline, while ignoring a data row is offered either way.
        w->PreparePopup();
        EXPECT_EQ(w->PopupAction(QStringLiteral("mnuWPExpandAll"))->isEnabled(), outline);
        EXPECT_EQ(w->PopupAction(QStringLiteral("mnuWPCollapseAll"))->isEnabled(), outline);
        EXPECT_TRUE(w->PopupAction(QStringLiteral("mnuWPIgnore"))->isEnabled());
    }
}

TEST_F(WTWindow, DateGuardMovesTheStartBackToTheLastTradingDay)
{
    // Every row is moved 21 days back, before the 7-day default start, so the start must move back
    // to that day's midnight for the 4 visible rows to show.
    env.exec(QStringLiteral("UPDATE mvnav_tWalletTransactions SET TransactionDateTime = '%1 15:30:00'")
                 .arg(QDate::currentDate().addDays(-21).toString(QStringLiteral("yyyy-MM-dd"))));
    env.app->DefaultDateFrom = 7;
    auto w = open();
    EXPECT_EQ(w->dtpDateFrom->dateTime(), QDateTime(QDate::currentDate().addDays(-21), QTime(0, 0)));
    EXPECT_EQ(w->EntryCount, 4);
    // No rows at all: the start stays where it is.
    env.exec(QStringLiteral("DELETE FROM mvnav_tWalletTransactions"));
    w->cmdFilterReset_Click();
    EXPECT_EQ(w->dtpDateFrom->date(), QDate::currentDate().addDays(-7));
}

TEST_F(WTWindow, OpensOnItsDaysBackAlsoWhenThatDayHadNoMidnight)
{
    // The clocks went from 00:00 to 01:00 on the first day the window shows by default.
    env.app->DefaultDateFrom = 7;
    // As the test's first comment states, on the zone's Day(), 7 days back, the clocks skip
    // midnight; the window must still open on that date.
    tv::test::ZoneWithoutMidnight zone(7);
    const auto tradedOn = [&](const QDate& day) {
        env.exec(QStringLiteral("UPDATE mvnav_tWalletTransactions SET TransactionDateTime = '%1 15:30:00'")
                     .arg(day.toString(QStringLiteral("yyyy-MM-dd"))));
    };
    // With a trade today the guard has no reason to move the start.
    tradedOn(zone.Day().addDays(7)); // today: the guard leaves the start alone
    auto w = open();
    EXPECT_EQ(w->dtpDateFrom->date(), zone.Day());
    // The guard's move back to the last trading day lands on such a day as well.
    tv::test::ZoneWithoutMidnight earlier(8);
    tradedOn(earlier.Day());
    w->cmdFilterReset_Click();
    EXPECT_EQ(w->dtpDateFrom->date(), earlier.Day());
    EXPECT_EQ(w->EntryCount, 4);
}

TEST_F(WTWindow, DoubleClickOpensTheRecordViewAndCountGoesToThePanel)
{
    frmMDIMain main;
    // Opened through the shell, the window becomes an MDI child and its row count goes to the
    // shell's panel.
    frmWalletTransaction* w = OpenWalletTransactions(&main);
    ASSERT_TRUE(w);
    EXPECT_EQ(main.RowCountText(), QStringLiteral("Transactions: 4"));
    frmWalletTransaction* second = OpenWalletTransactions(&main);
    EXPECT_EQ(main.MdiArea()->subWindowList().size(), 2) << "several windows at once";
    // The first window is activated again, so the record view opens from it and not from the
    // second one.
    main.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    const int row = gridRowOf(*w, 2);
    // A double click on row 2's grid row must open a record view on DB ID 2 of the transactions
    // table.
    emit w->fgrdWalletTransaction->DblClick(row, 0);
    auto* rec = qobject_cast<frmDBRecord*>(main.FindChild(QStringLiteral("frmDBRecord")));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->ID, 2);
    EXPECT_EQ(rec->SourceTable, QStringLiteral("mvnav_tWalletTransactions"));
    second->close();
}

TEST_F(WTWindow, SalesTaxToolTipOverAmounts)
{
    auto w = open();
    const int row = gridRowOf(*w, 2);
    // Row 2 is the only row with a sales tax (12.5 from SetUp), so only its amount cells get a
    // tip.
    emit w->fgrdWalletTransaction->MouseMove(row, frmWalletTransaction::ColTotal);
    EXPECT_EQ(w->fgrdWalletTransaction->ToolTipText(), QStringLiteral("Sales tax: 12.50"));
    emit w->fgrdWalletTransaction->MouseMove(row, frmWalletTransaction::ColItem);
    EXPECT_TRUE(w->fgrdWalletTransaction->ToolTipText().isEmpty());
    emit w->fgrdWalletTransaction->MouseMove(gridRowOf(*w, 3), frmWalletTransaction::ColPrice);
    EXPECT_TRUE(w->fgrdWalletTransaction->ToolTipText().isEmpty()) << "no tax, no tip";
}

TEST_F(WTWindow, TypeAheadCompletesAndSelects)
{
    auto w = open();
    w->show();
    w->cboClient->setFocus();
    w->cboClient->lineEdit()->clear();
    // Typing "bo" completes to "Bob" and leaves the completed "b" selected, so the next key
    // replaces it.
    QTest::keyClicks(w->cboClient->lineEdit(), QStringLiteral("bo"));
    EXPECT_EQ(w->cboClient->currentText(), QStringLiteral("Bob"));
    EXPECT_EQ(w->cboClient->lineEdit()->selectedText(), QStringLiteral("b"));
    w->cmdFilter_Click();
    EXPECT_EQ(idSet(*w), (std::set<qint64>{2, 3, 7}));
    w->cboClient->lineEdit()->clear();
    // "zz" matches no client: the text stays as typed and the filter then ignores it.
    QTest::keyClicks(w->cboClient->lineEdit(), QStringLiteral("zz"));
    EXPECT_EQ(w->cboClient->currentText(), QStringLiteral("zz"));
    w->cmdFilter_Click();
    EXPECT_EQ(idSet(*w), (std::set<qint64>{1, 2, 3, 7}));
}

TEST_F(WTWindow, CorporationViewAndDisabledClientFilter)
{
    env.app->WTDisableClientFilter = true;
    // In the corporation view only row 6, the one with charOrCorp 2, shows.
    auto w = open(1);
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("Corporation wallet")));
    EXPECT_EQ(idSet(*w), (std::set<qint64>{6}));
    // With the client filter turned off the box is disabled and holds only one entry.
    EXPECT_FALSE(w->cboClient->isEnabled());
    EXPECT_EQ(w->cboClient->count(), 1);
}

} // namespace

// --- the shell's paths through a real transactions window --------------------------------------

TEST_F(WTWindow, PriceAndTotalSortByTheSignedAmountsAndASecondClickReverses)
{
    // Two purchases: -100 x 2 and -150 x 10; sales 1500 x 3 and 2000 x 1.
    ASSERT_TRUE(env.exec(QStringLiteral("UPDATE mvnav_tWalletTransactions SET TransactionType = 2 WHERE ID = 2;")));
    // Row 2 is now a purchase, so two negative prices (-100 and -150) test that the sort uses the
    // signed amounts.
    env.app->WTSubtotalOnCustomer = false;
    auto w = open();
    w->resize(1200, 600);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // Subtotals are switched off so ids() sees only data rows, in the sorted order.
    w->chkToggleSubTotals->click();
    QHeaderView* h = w->fgrdWalletTransaction->horizontalHeader();
    auto click = [&](int col) {
        const QPoint p(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
    };
    struct Step {
        int col;
        std::vector<qint64> order;
        Qt::SortOrder indicator;
    } steps[] = {
        {frmWalletTransaction::ColPrice, {7, 3, 1, 2}, Qt::DescendingOrder},  // 2000, 1500, -100, -150
        {frmWalletTransaction::ColPrice, {2, 1, 3, 7}, Qt::AscendingOrder},   // again: reversed
        {frmWalletTransaction::ColTotal, {3, 7, 1, 2}, Qt::DescendingOrder},  // 4500, 2000, -200, -1500
        {frmWalletTransaction::ColQuantity, {7, 1, 3, 2}, Qt::AscendingOrder},
        {frmWalletTransaction::ColQuantity, {2, 3, 1, 7}, Qt::DescendingOrder},
        {frmWalletTransaction::ColQuantity, {7, 1, 3, 2}, Qt::AscendingOrder}, // a third click turns back
    };
    // Price and Total start descending and Quantity ascending; each step checks the rows, the
    // indicator's column and its direction.
    for (const Step& s : steps) {
        click(s.col);
        EXPECT_EQ(ids(*w), s.order) << "column " << s.col;
        EXPECT_TRUE(h->isSortIndicatorShown());
        EXPECT_EQ(h->sortIndicatorSection(), s.col);
        EXPECT_EQ(h->sortIndicatorOrder(), s.indicator) << "column " << s.col;
    }
    // A sort from the popup is not a column's order: no indicator.
    w->PopupAction(QStringLiteral("mnuWPSort7"))->trigger();
    EXPECT_FALSE(h->isSortIndicatorShown());
}

TEST_F(WTWindow, ItemSubtotalPriceIsTotalOverQuantity)
{
    env.app->WTSubtotalOnCustomer = false;
    for (bool fees : {false, true}) {
        env.app->WTSubstractBrokerFees = fees;
        env.app->WTSubstractSalesTax = fees;
        auto w = open();
        const auto& m = w->fgrdWalletTransaction->Model();
        int checked = 0;
        for (int r = 1; r < m.Rows(); ++r) {
            // Only item-level subtotals, those grouped on column 0, are checked.
            if (!m.IsSubtotal(r) || m.Level(m.RowOutlineLevel(r)).groupCol != 0)
                continue;
            const Money total = m.MoneyMatrix(r, frmWalletTransaction::ColTotal);
            const qint64 qty = qint64(m.ValueMatrix(r, frmWalletTransaction::ColQuantity));
            const Money price = m.MoneyMatrix(r, frmWalletTransaction::ColPrice);
            ASSERT_GT(qty, 0);
            // Price is rounded to 1/10000 ISK: quantity x price is the total within that rounding.
            EXPECT_LE(std::abs(price.units() * qty - total.units()), qty) << m.TextMatrix(r, 0).toStdString();
            ++checked;
        }
        // Exactly two item subtotals exist, one per item in the visible rows.
        EXPECT_EQ(checked, 2) << "Tritanium and Pyerite";
        if (!fees) {
            // Tritanium: -200 + 1,500 + 2,000 = 3,300 for 13 pieces.
            bool found = false;
            for (int r = 1; r < m.Rows(); ++r)
                if (m.IsSubtotal(r) && m.Level(m.RowOutlineLevel(r)).groupCol == 0 && m.ValueMatrix(r, frmWalletTransaction::ColQuantity) == 13) {
                    // 3300 / 13 = 253.846..., shown rounded to 253.85.
                    EXPECT_EQ(m.TextMatrix(r, frmWalletTransaction::ColPrice), QStringLiteral("253.85"));
                    found = true;
                }
            EXPECT_TRUE(found);
        }
    }
}

TEST_F(WTWindow, EscapeClosesTheWholeChildWindow)
{
    frmMDIMain main;
    main.resize(1100, 700);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    frmWalletTransaction* w = OpenWalletTransactions(&main);
    ASSERT_TRUE(w);
    ASSERT_EQ(main.MdiArea()->subWindowList().size(), 1);
    w->fgrdWalletTransaction->setFocus();
    // Escape in the grid must close the child window together with its MDI frame.
    QTest::keyClick(w->fgrdWalletTransaction, Qt::Key_Escape);
    // Processes pending deferred deletions so a subwindow scheduled for deletion has left the list
    // before it is counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.MdiArea()->subWindowList().isEmpty()) << "no empty frame stays behind";
}

TEST_F(WTWindow, HeaderStaysAlignedWithTheRowsAfterAFilterWhileScrolledRight)
{
    frmMDIMain main;
    main.resize(900, 600);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    frmWalletTransaction* w = OpenWalletTransactions(&main);
    ASSERT_TRUE(w);
    tv::grid::cGrid* g = w->fgrdWalletTransaction;
    // Narrow enough to scroll sideways.
    for (int c = 0; c < g->Cols(); ++c)
        g->setColumnWidth(c, 160);
    QCoreApplication::processEvents();
    QScrollBar* bar = g->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // The grid is scrolled fully right before the refill, the case where header and rows could
    // drift apart.
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    w->cmdFilter_Click();
    QCoreApplication::processEvents();
    QHeaderView* h = g->horizontalHeader();
    // After the refill the header's offset must equal the scroll bar's value, and the price, total
    // and last columns must start where their header sections start.
    EXPECT_EQ(h->offset(), bar->value());
    for (int c : {int(frmWalletTransaction::ColPrice), int(frmWalletTransaction::ColTotal), g->Cols() - 1})
        EXPECT_EQ(h->sectionViewportPosition(c), g->columnViewportPosition(c)) << "column " << c;
}

TEST_F(WTWindow, InASmallAreaEveryFilterShowsWholeAndWidenedThreeStandInARow)
{
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    // designedMinimum is taken from the first case opened 1500 wide, before any narrowing, and
    // every case must return to it once widened.
    int designedMinimum = 0;
    // The main window's width when the window opens, then when it is looked at.
    const struct {
        int opened, shown;
    } cases[] = {{1500, 1500}, {900, 900}, {720, 720}, {1500, 900}, {1500, 720}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("opened at %1, shown at %2").arg(c.opened).arg(c.shown).toStdString());
        frmMDIMain main;
        main.resize(c.opened, 760);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        frmWalletTransaction* w = OpenWalletTransactions(&main);
        ASSERT_TRUE(w);
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_TRUE(sub);
        sub->showMaximized();
        settle();
        if (c.opened == 1500 && !designedMinimum)
            designedMinimum = w->minimumWidth();
        main.resize(c.shown, 760);
        settle();
        QGroupBox* frame = w->findChild<QGroupBox*>();
        ASSERT_TRUE(frame);
        const QList<QLabel*> labels = frame->findChildren<QLabel*>();
        ASSERT_GT(labels.size(), 6);
        // The maximized window must fit the MDI viewport, whatever width the main window has.
        EXPECT_LE(w->width(), main.MdiArea()->viewport()->width());
        // Each visible combo box, line edit, date edit and button in the filter frame must end
        // inside the window.
        for (QWidget* control : frame->findChildren<QWidget*>()) {
            if (!control->isVisible() || !(qobject_cast<QComboBox*>(control) || qobject_cast<QLineEdit*>(control) ||
                                           qobject_cast<QDateTimeEdit*>(control) || qobject_cast<QPushButton*>(control)))
                continue;
            const QRect r(control->mapTo(w, QPoint(0, 0)), control->size());
            EXPECT_LT(r.right(), w->width()) << control->objectName().toStdString() << " is cut off by the window's edge";
        }
        // Wide again: the window's own minimum is back and the rows of filters (the
        // distinct heights of their labels) are those of three in a row.
        main.resize(1500, 760);
        settle();
        EXPECT_EQ(w->minimumWidth(), designedMinimum);
        std::set<int> rows;
        for (QLabel* l : labels)
            rows.insert(l->mapTo(w, QPoint(0, 0)).y());
        // With n labels three to a row there are (n + 2) / 3 label rows; for example 8 labels give
        // 3 rows.
        EXPECT_EQ(int(rows.size()), (int(labels.size()) + 2) / 3);
    }
}

TEST_F(WTWindow, ExportThroughTheMenuWritesEachFormatAndSaysNothingWrong)
{
    frmMDIMain main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    frmWalletTransaction* w = OpenWalletTransactions(&main);
    ASSERT_TRUE(w);
    // The export command is registered by the main window itself.
    QAction* exportAction = main.Action(QStringLiteral("mnuFileExportGrid"));
    ASSERT_TRUE(exportAction && exportAction->isEnabled());
    tv::test::TempDir dir;
    struct Case {
        const char* filter;
        const char* chosen;
        const char* written;
    } cases[] = {
        {"Excel (*.xlsx)", "grid", "grid.xlsx"},
        {"Tab delimited text (*.txt)", "grid", "grid.txt"},
        {"Tab delimited text (*.txt)", "grid.tsv", "grid.tsv"},
    };
    for (const Case& c : cases) {
        // The test UI returns this path and filter from the save dialog instead of showing it.
        env.ui.saveResult = dir.file(QString::fromLatin1(c.chosen));
        env.ui.saveFilter = QString::fromLatin1(c.filter);
        // The status is cleared before each export, so an error from one case cannot be seen in
        // the next.
        main.ShowStatusText(QString());
        exportAction->trigger();
        // A name without an extension gets the one of the chosen filter (grid becomes grid.xlsx or
        // grid.txt), while the name given as grid.tsv is kept.
        const QFileInfo file(dir.file(QString::fromLatin1(c.written)));
        EXPECT_TRUE(file.exists() && file.size() > 0) << c.written;
        EXPECT_FALSE(main.StatusText().contains(QStringLiteral("error"), Qt::CaseInsensitive)) << c.written;
    }
    const QString tsv = tv::test::ReadTextFile(dir.file(QStringLiteral("grid.txt")));
    // The tab-delimited file uses LF line ends only, with no carriage return anywhere.
    EXPECT_FALSE(tsv.contains(u'\r')) << "LF line ends";
    EXPECT_TRUE(tsv.contains(QStringLiteral("Tritanium")));

    // A file that cannot be written is reported; a cancelled dialog is not.
    env.ui.saveResult = dir.file(QStringLiteral("missing/folder/grid.txt"));
    exportAction->trigger();
    EXPECT_TRUE(main.StatusText().startsWith(QStringLiteral("An error occurred while exporting the grid from ")));
    main.ShowStatusText(QString());
    // An empty result stands for a cancelled dialog: nothing is written and the status stays
    // empty.
    env.ui.saveResult.clear();
    exportAction->trigger();
    EXPECT_TRUE(main.StatusText().isEmpty());
}

TEST_F(WTWindow, FilterListsComeFromTheSelectionsVisibleRowsInNameOrder)
{
    // An ignored row's client stays out; a padded name sorts by its stored text and shows
    // trimmed; an item the static data does not know is not offered.
    auto insert = [&](int typeID, const QString& client, int clientID, int ignore) {
        tv::db::Statement s = env.con().prepare(QStringLiteral(
            "INSERT INTO mvnav_tWalletTransactions (TransactionDateTime, TransactionID, Quantity, TypeID, groupID, Price, "
            "ClientID, ClientName, CharacterID, CharacterName, StationID, solarSystemID, regionID, TransactionType, "
            "TransactionFor, EVEUserID, WalletID, CharOrCorp, WTIgnore) VALUES "
            "(datetime('now'), ?, 1, ?, 18, 10000, ?, ?, ?, 'Ann Trader', 60000526, 30000187, 10000002, 1, 1, 0, 1000, 1, ?)"));
        // TransactionID is 5000 plus the client ID; each inserted row is one piece at 10000, dated
        // now.
        s.bindAll(qint64(5000 + clientID), typeID, clientID, client, CharID, ignore);
        ASSERT_TRUE(s.exec());
    };
    insert(34, QStringLiteral("Zed"), 601, 1);
    insert(34, QStringLiteral("  Padded  "), 602, 0);
    // Type 987654 gets a row in the current selection, but the item list must not offer it.
    insert(987654, QStringLiteral("Bob"), 502, 0);
    auto w = open();
    auto texts = [](QComboBox* c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    };
    // The ignored Zed stays out. Sorting by the stored text puts "  Padded  " (leading spaces)
    // before "Bob", which sorts before the name starting with "O"; Padded is shown trimmed and
    // keeps its ID 602.
    EXPECT_EQ(texts(w->cboClient), (QStringList{QStringLiteral("<All>"), QStringLiteral("Padded"), QStringLiteral("Bob"), Hostile}));
    EXPECT_EQ(w->cboClient->itemData(1).toLongLong(), 602);
    EXPECT_EQ(texts(w->cboItem), (QStringList{QStringLiteral("<All>"), QStringLiteral("Pyerite"), QStringLiteral("Tritanium")}));
    EXPECT_EQ(texts(w->cboVendor), (QStringList{QStringLiteral("<All>"), QStringLiteral("Ann Trader")}));
    EXPECT_EQ(texts(w->cboWallet), (QStringList{QStringLiteral("<All>"), QStringLiteral("1000")}));
    // Transaction types are listed Sell, then Buy.
    EXPECT_EQ(texts(w->cboTransType), (QStringList{QStringLiteral("<All>"), QStringLiteral("Sell"), QStringLiteral("Buy")}));
    EXPECT_EQ(texts(w->cboTransFor), (QStringList{QStringLiteral("<All>"), QStringLiteral("Personal"), QStringLiteral("Corporation")}));
}

TEST_F(WTWindow, ItemEntriesOpenTheRegisteredItemWindowsForTheRowsItem)
{
    frmMDIMain main;
    frmWalletTransaction* w = OpenWalletTransactions(&main);
    ASSERT_TRUE(w);
    std::vector<int> opened;
    // Only ItemDetails gets a command; the callback records each type ID it is asked to open.
    main.SetItemCommand(frmMDIMain::ItemCommand::ItemDetails, [&](int typeID) { opened.push_back(typeID); });
    const int row = gridRowOf(*w, 2);
    // The type ID is read from the row's data, the value the command must receive.
    const int typeID = int(w->fgrdWalletTransaction->Model().Data().intValue(
        w->fgrdWalletTransaction->Model().DataRowOfGridRow(row), frmWalletTransaction::ColItemID));
    w->GridMouseRow = row;
    w->PreparePopup();
    // Only the registered window is offered.
    EXPECT_TRUE(w->PopupAction(QStringLiteral("mnuWPItemDetails"))->isEnabled());
    EXPECT_FALSE(w->PopupAction(QStringLiteral("mnuWPItemChart"))->isEnabled());
    w->PopupAction(QStringLiteral("mnuWPItemDetails"))->trigger();
    EXPECT_EQ(opened, std::vector<int>{typeID});
    // Outside the data rows nothing is offered.
    w->GridMouseRow = 0;
    w->PreparePopup();
    EXPECT_FALSE(w->PopupAction(QStringLiteral("mnuWPItemDetails"))->isEnabled());
}
