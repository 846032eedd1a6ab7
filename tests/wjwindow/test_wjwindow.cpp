// The wallet journal window and the journal balance report on a small fixture: the filters
// as one table of (settings -> rows shown), code texts and colours, subtotals, SQL sorting,
// the popup (enabled by the outline setting), deleting one and all entries, the type list.
#include "model/Application.h"
#include "model/EVEChar.h"
#include "support/AppTestEnv.h"
#include "support/TestSupport.h"
#include "ui/frmBalanceJournal.h"
#include "ui/frmWalletJournal.h"
#include "ui/grid/Grid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// Character the window shows; entry 8 belongs to 901 instead.
constexpr int CharID = 900;

// One fixture journal row: character, reference type, first and second owner IDs and names,
// argName1, amount text, reason, wallet, days back, CharOrCorp and ignore flag.
struct Entry {
    int charID, refTypeID, owner1;
    const char* name1;
    int owner2;
    const char* name2;
    const char* argName1;
    const char* amount;
    const char* reason;
    int wallet, daysAgo, charOrCorp, ignore;
};

// DB ids follow the order (1..n).
const Entry Entries[] = {
    /*1*/ {CharID, 2, 11, "Ann Trader", 21, "Bob Buyer", "5001", "-200", "", 1000, 1, 1, 0},
    /*2*/ {CharID, 2, 21, "Bob Buyer", 11, "Ann Trader", "5002", "150", "", 1000, 1, 1, 0},
    /*3*/ {CharID, 54, 11, "Ann Trader", 31, "SCC", "", "-1.5", "", 1000, 1, 1, 0},
    /*4*/ {CharID, 10, 22, "Cid Donor", 11, "Ann Trader", "", "1000", "DESC: for the modules", 1000, 2, 1, 0},
    /*5*/ {CharID, 38, 11, "Ann Trader", 41, "Ann Corp", "Dee Director", "-50", "O'Brien \\x41ward", 1001, 3, 1, 0},
    /*6*/ {CharID, 85, 51, "CONCORD", 11, "Ann Trader", "Jita", "77", "16986:1,", 1000, 4, 1, 0},
    /*7*/ {CharID, 999, 11, "Ann Trader", 21, "Bob Buyer", "", "-3", "", 1000, 40, 1, 0},
    /*8*/ {901, 2, 12, "Other", 21, "Bob Buyer", "", "-9", "", 1000, 1, 1, 0},
    /*9*/ {CharID, 54, 11, "Ann Trader", 31, "SCC", "", "-7", "", 1000, 1, 1, 1},
};

// Noon of the day daysAgo back, in the stored text format, so every entry lies well inside its
// day.
QString dateText(int daysAgo)
{
    return QDateTime(QDate::currentDate().addDays(-daysAgo), QTime(12, 0)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Fixture: one character, six named reference types and the nine entries above, with a 30-day
// default period and the outline setting on.
class WJWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A 30-day default keeps entry 7, forty days back, out of the first load.
        env.app->DefaultDateFrom = 30;
        // The outline setting is what allows the grid's popup, as PopupOnlyWithTheOutlineSetting
        // checks.
        env.app->WJOutline = true;
        auto c = std::make_unique<cEVEChar>();
        c->EVECharID = CharID;
        c->EVECharName = QStringLiteral("Ann Trader");
        c->EVECorpName = QStringLiteral("Ann Corp");
        env.app->CurrentChar = std::move(c);
        // Type 999 gets no name and is shown by its number. Type 42 is named but has no entry.
        for (auto [id, name] : {std::pair{2, "Market Transaction"}, {10, "Player Donation"}, {38, "Corporation Payment"},
                                {54, "Transaction Tax"}, {85, "Bounty Prizes"}, {42, "Market Escrow"}}) {
            tv::db::Statement s = env.con().prepare(QStringLiteral("INSERT INTO mvnav_tRefType (refTypeID, refTypeName) VALUES (?, ?)"));
            s.bindAll(id, QString::fromLatin1(name));
            ASSERT_TRUE(s.exec());
        }
        // n becomes each entry's ID, matching the numbers in the Entries comments.
        int n = 0;
        for (const Entry& e : Entries) {
            ++n;
            tv::db::Statement s = env.con().prepare(QStringLiteral(
                "INSERT INTO mvnav_tWalletJournal (journalDateTimeStr, journalDateTime, refID, refIDUnique, refTypeID, "
                "ownerName1, ownerID1, ownerName2, ownerID2, argName1, amount, balance, reason, EVEUserID, CharOrCorp, "
                "characterID, WalletID, \"Ignore\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            const QString when = dateText(e.daysAgo);
            // refID is n and refIDUnique its text. Every balance is 1000 ISK and EVEUserID is 0.
            s.bindAll(when, when, qint64(n), QString::number(n), e.refTypeID, QString::fromUtf8(e.name1), e.owner1,
                      QString::fromUtf8(e.name2), e.owner2, QString::fromUtf8(e.argName1),
                      *Money::parse(QString::fromLatin1(e.amount)), Money::fromIsk(1000), QString::fromUtf8(e.reason), 0,
                      e.charOrCorp, e.charID, e.wallet, e.ignore);
            ASSERT_TRUE(s.exec());
        }
    }
    // Builds a window with no parent and 0 as second argument, then loads it, so each test starts
    // from a filled grid.
    template <typename W>
    std::unique_ptr<W> open()
    {
        auto w = std::make_unique<W>(nullptr, 0);
        w->Load();
        return w;
    }
    // DB ids of the data rows in grid order.
    static std::vector<qint64> ids(cJournalListWindow& w)
    {
        std::vector<qint64> out;
        const auto& m = w.fgrdWalletJournal->Model();
        // Row 0 is the header. Rows whose data row is negative are subtotals and are skipped.
        for (int r = 1; r < m.Rows(); ++r) {
            const int d = m.DataRowOfGridRow(r);
            if (d >= 0)
                out.push_back(m.Data().intValue(d, cJournalListWindow::ColDBID));
        }
        // Kept in grid order, which the sorting test compares.
        return out;
    }
    static std::set<qint64> idSet(cJournalListWindow& w)
    {
        // As a set, for filters whose row order does not matter.
        const auto v = ids(w);
        return {v.begin(), v.end()};
    }
    // Returns -1 when the entry is not in the grid, as after a delete.
    static int gridRowOf(cJournalListWindow& w, qint64 id)
    {
        const auto& m = w.fgrdWalletJournal->Model();
        for (int r = 1; r < m.Rows(); ++r) {
            const int d = m.DataRowOfGridRow(r);
            if (d >= 0 && m.Data().intValue(d, cJournalListWindow::ColDBID) == id)
                return r;
        }
        return -1;
    }
    // The text a visible cell shows (after the display callback).
    static QString shown(cJournalListWindow& w, int row, int col)
    {
        // Reads the display text through the model row of the grid row, so values pass the display
        // callback.
        auto& m = w.fgrdWalletJournal->Model();
        return m.data(m.index(m.ModelRowOfGridRow(row), col), Qt::DisplayRole).toString();
    }
    static QColor fore(cJournalListWindow& w, int row, int col)
    {
        auto& m = w.fgrdWalletJournal->Model();
        return m.data(m.index(m.ModelRowOfGridRow(row), col), Qt::ForegroundRole).value<QColor>();
    }
    // Selects the item whose data is the given ID. A missing ID is reported with the combo's
    // object name.
    static void select(QComboBox* c, qint64 id)
    {
        const int i = c->findData(id);
        ASSERT_GE(i, 0) << c->objectName().toStdString() << " has no " << id;
        c->setCurrentIndex(i);
    }
    // A new application environment and database for each test.
    tv::test::AppEnv env;
};

TEST_F(WJWindow, FiltersShowTheMatchingRows)
{
    // One window serves all cases, and each case resets the filters before setting its own.
    auto w = open<frmWalletJournal>();
    struct Case {
        const char* name;
        std::function<void(frmWalletJournal&)> set;
        std::set<qint64> rows;
    };
    // Entry 7 is older than 30 days and entry 8 is another character's, so they show only where a
    // case widens the period. 'to <>' keeps entries whose second owner is not 11: 1 (21), 3 and 9
    // (31), 5 (41).
    const Case cases[] = {
        {"no filter: the character's entries of the period, ignored ones too", [](frmWalletJournal&) {}, {1, 2, 3, 4, 5, 6, 9}},
        {"type =", [](frmWalletJournal& w) { select(w.cboRefType, 2); }, {1, 2}},
        {"type <>", [](frmWalletJournal& w) { select(w.cboRefType, 2); w.cboRefType1->setCurrentIndex(1); }, {3, 4, 5, 6, 9}},
        {"from/for =", [](frmWalletJournal& w) { select(w.cboOwner1, 11); }, {1, 3, 5, 9}},
        {"to <>", [](frmWalletJournal& w) { select(w.cboOwner2, 11); w.cboOwner21->setCurrentIndex(1); }, {1, 3, 5, 9}},
        {"reason word: prefix match", [](frmWalletJournal& w) { w.cboReason->setEditText(QStringLiteral("desc")); }, {4}},
        {"reason with a quote", [](frmWalletJournal& w) { w.cboReason->setEditText(QStringLiteral(" O'Brien ")); }, {5}},
        {"reason with its own wildcard", [](frmWalletJournal& w) { w.cboReason->setEditText(QStringLiteral("_ESC")); }, {4}},
        {"reason <ALL> in any case", [](frmWalletJournal& w) { w.cboReason->setEditText(QStringLiteral("<ALL>")); },
         {1, 2, 3, 4, 5, 6, 9}},
        {"one-character reason", [](frmWalletJournal& w) { w.cboReason->setEditText(QStringLiteral("D")); },
         {1, 2, 3, 4, 5, 6, 9}},
        {"reason chosen from the list", [](frmWalletJournal& w) { w.cboReason->setCurrentIndex(w.cboReason->findText(QStringLiteral("DESC: for the modules"))); }, {4}},
        {"wallet", [](frmWalletJournal& w) { select(w.cboWallet, 1001); }, {5}},
        {"typed type text without a list entry adds nothing",
         [](frmWalletJournal& w) { w.cboRefType->setEditText(QStringLiteral("Market Tr")); }, {1, 2, 3, 4, 5, 6, 9}},
        {"two filters together", [](frmWalletJournal& w) { select(w.cboRefType, 54); select(w.cboOwner1, 11); }, {3, 9}},
        {"date range", [](frmWalletJournal& w) {
             // 'desc' matches entry 4 as a case-insensitive prefix, and '_ESC' matches it with the
             // underscore as a one-character wildcard. This case runs from midnight three days
             // back to the last second two days back: entries 5 and 4.
             w.dtpDateFrom->setDateTime(QDateTime(QDate::currentDate().addDays(-3), QTime(0, 0)));
             w.dtpDateTo->setDateTime(QDateTime(QDate::currentDate().addDays(-2), QTime(23, 59, 59)));
         }, {4, 5}},
        {"long period: the old unknown type too", [](frmWalletJournal& w) {
             // Sixty days back reaches entry 7 at forty days; entry 8 stays out as another
             // character's.
             w.dtpDateFrom->setDateTime(QDateTime(QDate::currentDate().addDays(-60), QTime(0, 0)));
         }, {1, 2, 3, 4, 5, 6, 7, 9}},
    };
    for (const Case& c : cases) {
        // The reset comes first, so a case never inherits the filters of the case before it.
        w->cmdFilterReset_Click();
        c.set(*w);
        w->cmdFilter_Click();
        EXPECT_EQ(idSet(*w), c.rows) << c.name;
        // EntryCount counts the shown entries, not the subtotal rows.
        EXPECT_EQ(w->EntryCount, int(c.rows.size())) << c.name;
    }
}

TEST_F(WJWindow, ListsAndCaption)
{
    auto w = open<frmWalletJournal>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ann Trader, Ann Corp, Wallet journal  - Personal wallet"));
    // Seven entries: 1 to 6 and the ignored 9.
    EXPECT_EQ(w->RowCountText(), QStringLiteral("Journal entries: 7"));
    QStringList types;
    // The expected list puts <All> first, then 999 as text before the names.
    for (int i = 0; i < w->cboRefType->count(); ++i)
        types << w->cboRefType->itemText(i);
    // Names ordered, an unknown type by its number; another character's entries are not listed.
    EXPECT_EQ(types, (QStringList{QStringLiteral("<All>"), QStringLiteral("999"), QStringLiteral("Bounty Prizes"),
                                  QStringLiteral("Corporation Payment"), QStringLiteral("Market Transaction"),
                                  QStringLiteral("Player Donation"), QStringLiteral("Transaction Tax")}));
    // Owner lists come from the current character's entries only.
    EXPECT_EQ(w->cboOwner1->findText(QStringLiteral("Other")), -1);
    // Bounty lists (type 85) are no reasons to choose.
    EXPECT_EQ(w->cboReason->findText(QStringLiteral("16986:1,")), -1);
    EXPECT_GE(w->cboReason->findText(QStringLiteral("DESC: for the modules")), 0);
}

TEST_F(WJWindow, CodeTextsColoursAndSubtotals)
{
    // Amount colours are switched on before the window is built.
    env.app->WJColorAmounts = true;
    auto w = open<frmWalletJournal>();
    // Type names; the type-38 entry shows its argName1 as From/For; escapes decoded.
    const int r5 = gridRowOf(*w, 5);
    ASSERT_GT(r5, 0);
    EXPECT_EQ(shown(*w, r5, cJournalListWindow::ColType), QStringLiteral("Corporation Payment"));
    EXPECT_EQ(shown(*w, r5, cJournalListWindow::ColFromFor), QStringLiteral("Dee Director"));
    // The escape in the stored reason is decoded for display.
    EXPECT_EQ(shown(*w, r5, cJournalListWindow::ColReason), QStringLiteral("O'Brien Award"));
    // Negative amounts are red and positive ones blue while WJColorAmounts is on.
    EXPECT_EQ(fore(*w, r5, cJournalListWindow::ColAmount), QColor(Qt::red));
    const int r2 = gridRowOf(*w, 2);
    EXPECT_EQ(shown(*w, r2, cJournalListWindow::ColFromFor), QStringLiteral("Bob Buyer"));
    EXPECT_EQ(fore(*w, r2, cJournalListWindow::ColAmount), QColor(Qt::blue));
    EXPECT_EQ(shown(*w, r2, cJournalListWindow::ColAmount), QStringLiteral("150.00"));

    // Grand total first: the sum of the amounts and the count of the entries, by hand:
    // -200 + 150 - 1.5 + 1000 - 50 + 77 - 7 = 968.50 over 7 entries.
    auto& m = w->fgrdWalletJournal->Model();
    // Grid row 1 is the grand total, the first subtotal.
    ASSERT_TRUE(m.IsSubtotal(1));
    EXPECT_EQ(m.TextMatrix(1, cJournalListWindow::ColAmount), QStringLiteral("968.50"));
    // The date column of a subtotal row carries the entry count.
    EXPECT_EQ(m.TextMatrix(1, cJournalListWindow::ColDateTime), QStringLiteral("7"));
    // Per type: the market transactions sum to -50.00 over 2 entries.
    bool found = false;
    // Searches the level-1 subtotals, one per type, whose label is in column 0.
    for (int r = 2; r < m.Rows(); ++r)
        if (m.IsSubtotal(r) && m.RowOutlineLevel(r) == 1 && m.TextMatrix(r, 0) == QStringLiteral("Market Transaction")) {
            EXPECT_EQ(m.TextMatrix(r, cJournalListWindow::ColAmount), QStringLiteral("-50.00"));
            // Entries 1 and 2: -200 + 150 over two entries.
            EXPECT_EQ(m.TextMatrix(r, cJournalListWindow::ColDateTime), QStringLiteral("2"));
            found = true;
        }
    EXPECT_TRUE(found);
    // Switched off: no subtotal rows.
    w->chkToggleSubTotals->click();
    // Row 1 is now an ordinary row.
    EXPECT_FALSE(m.IsSubtotal(1));
    // The header plus the seven entries.
    EXPECT_EQ(m.Rows(), 8);
}

TEST_F(WJWindow, HeaderAndPopupSortTheSameWay)
{
    auto w = open<frmWalletJournal>();
    // With subtotals off, ids lists only entries, and their order is the SQL order.
    w->chkToggleSubTotals->click();
    const char* clauses[] = {
        "ORDER BY refTypeName, ownerName2, ownerName1, journalDateTime DESC",
        "ORDER BY ownerName2, refTypeName, ownerName1, journalDateTime DESC",
        "ORDER BY ownerName1, refTypeName, ownerName2, journalDateTime DESC",
        "ORDER BY amount DESC, refTypeName, ownerName2, ownerName1, journalDateTime DESC",
        "ORDER BY journalDateTime DESC, refTypeName, ownerName2, ownerName1",
    };
    for (int i = 0; i < 5; ++i) {
        // Cleared before each call, so the check sees the clause that call sets.
        w->SQLOrderBy.clear();
        w->HeaderClicked(i);
        EXPECT_EQ(w->SQLOrderBy, QString::fromLatin1(clauses[i])) << "header " << i;
        w->SQLOrderBy.clear();
        // Popup items mnuWJSort1 to 5 match headers 0 to 4.
        w->PopupAction(QStringLiteral("mnuWJSort%1").arg(i + 1))->trigger();
        EXPECT_EQ(w->SQLOrderBy, QString::fromLatin1(clauses[i])) << "popup " << i + 1;
    }
    // Sorted by amount in the database: highest first.
    w->PopupAction(QStringLiteral("mnuWJSort4"))->trigger();
    // Highest first: 1000 (4), 150 (2), 77 (6), -1.5 (3), -7 (9), -50 (5), -200 (1).
    EXPECT_EQ(ids(*w), (std::vector<qint64>{4, 2, 6, 3, 9, 5, 1}));
    // Other columns do not sort.
    w->HeaderClicked(cJournalListWindow::ColReason);
    // The clause set by mnuWJSort4 above is kept.
    EXPECT_EQ(w->SQLOrderBy, QString::fromLatin1(clauses[3]));
}

TEST_F(WJWindow, PopupOnlyWithTheOutlineSetting)
{
    QStringList captions;
    auto w = open<frmWalletJournal>();
    for (QAction* a : w->PopupMenu()->actions())
        if (!a->isSeparator())
            captions << a->text();
    // Item order is checked too, with separators skipped.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Copy"), QStringLiteral("&Delete this journal"),
                                     QStringLiteral("Delete &all journals in grid"), QStringLiteral("E&xpand all"),
                                     QStringLiteral("&Collapse all"), QStringLiteral("Save grid"), QStringLiteral("S&ort by ...")}));
    w->show();
    const int row = gridRowOf(*w, 2);
    // Right-click on the grid row of entry 2.
    emit w->fgrdWalletJournal->MouseUp(Qt::RightButton, Qt::NoModifier, row, 0);
    EXPECT_TRUE(w->PopupMenu()->isVisible());
    w->PopupMenu()->hide();
    // Changed after the window is built, so the setting is read at the click.
    env.app->WJOutline = false;
    emit w->fgrdWalletJournal->MouseUp(Qt::RightButton, Qt::NoModifier, row, 0);
    EXPECT_FALSE(w->PopupMenu()->isVisible());
    // The clicked row is still recorded when no popup opens.
    EXPECT_EQ(w->GridMouseRow, row);
}

TEST_F(WJWindow, DeleteOneAndAllInGrid)
{
    auto w = open<frmWalletJournal>();
    // A subtotal row is no entry.
    w->GridMouseRow = 1;
    // Grid row 1 is the grand total, so the delete item finds no entry and asks nothing.
    ASSERT_TRUE(w->fgrdWalletJournal->IsSubtotal(1));
    w->PopupAction(QStringLiteral("mnuWJDelete"))->trigger();
    EXPECT_TRUE(env.ui.messages.isEmpty());
    // One entry, after a yes.
    w->GridMouseRow = gridRowOf(*w, 4);
    // The first answer is No, which leaves entry 4 in the table.
    env.ui.answers = {IUserInterface::No};
    w->PopupAction(QStringLiteral("mnuWJDelete"))->trigger();
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal WHERE ID = 4")), 1);
    w->GridMouseRow = gridRowOf(*w, 4);
    env.ui.answers = {IUserInterface::Yes};
    w->PopupAction(QStringLiteral("mnuWJDelete"))->trigger();
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal WHERE ID = 4")), 0);
    // After the delete no row is marked, and the refilled grid lacks entry 4.
    EXPECT_EQ(w->GridMouseRow, -1);
    EXPECT_EQ(idSet(*w), (std::set<qint64>{1, 2, 3, 5, 6, 9}));

    // All in the grid, the first data row too (subtotals on, so it is not grid row 1), with a
    // collapsed group; entries outside the grid stay.
    select(w->cboRefType, 2);
    // The second index is not-equal: in the period that leaves 3, 5, 6 and 9, four entries.
    w->cboRefType1->setCurrentIndex(1);
    w->cmdFilter_Click();
    // Outline(0) collapses the groups; rows hidden this way are still deleted.
    w->fgrdWalletJournal->Outline(0);
    env.ui.answers = {IUserInterface::Yes};
    w->PopupAction(QStringLiteral("mnuWJDeleteAll"))->trigger();
    ASSERT_FALSE(env.ui.messages.isEmpty());
    // The question names the count of entries in the grid.
    EXPECT_TRUE(env.ui.messages.last().text.startsWith(QStringLiteral("Delete all 4 journal entries")));
    std::set<qint64> left;
    tv::db::Statement s = env.con().prepare(QStringLiteral("SELECT ID FROM mvnav_tWalletJournal ORDER BY ID"));
    while (s.step())
        left.insert(s.int64(0));
    // Entries 1 and 2 are of type 2, 7 is older than the period and 8 is another character's.
    EXPECT_EQ(left, (std::set<qint64>{1, 2, 7, 8}));
    // The refill's date guard now reaches back to the older entry that still matches.
    EXPECT_EQ(idSet(*w), (std::set<qint64>{7}));
}

// --- journal balance report ---------------------------------------------------------------------

TEST_F(WJWindow, BalanceReportTypeList)
{
    auto w = open<frmBalanceJournal>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ann Trader, Ann Corp, Journal balance report  - Personal wallet"));
    EXPECT_EQ(w->fgrdWalletJournal->objectName(), QStringLiteral("fgrdWalletJournal"));
    // Never touched: every type, ignored entries left out.
    ASSERT_EQ(w->lstType->count(), 6);
    EXPECT_FALSE(w->TypesTouched());
    // Unlike the journal window, the report leaves out the ignored entry 9.
    EXPECT_EQ(idSet(*w), (std::set<qint64>{1, 2, 3, 4, 5, 6}));

    // First and third of the list (999, Bounty Prizes, Corporation Payment, ...).
    w->lstType->item(0)->setCheckState(Qt::Checked);
    w->lstType->item(2)->setCheckState(Qt::Checked);
    EXPECT_TRUE(w->TypesTouched());
    w->dtpDateFrom->setDateTime(QDateTime(QDate::currentDate().addDays(-60), QTime(0, 0)));
    w->cmdFilter_Click();
    EXPECT_EQ(idSet(*w), (std::set<qint64>{7, 5}));

    // Toggle: every other type.
    w->cmdSelect[2]->click();
    // After the toggle every type but those two is checked: entries 1, 2, 3, 4 and 6.
    w->cmdFilter_Click();
    EXPECT_EQ(idSet(*w), (std::set<qint64>{1, 2, 3, 4, 6}));
    // Select all.
    w->cmdSelect[0]->click();
    w->cmdFilter_Click();
    EXPECT_EQ(idSet(*w), (std::set<qint64>{1, 2, 3, 4, 5, 6, 7}));

    // Nothing checked: an empty grid and a status text, no failing query.
    w->cmdSelect[1]->click();
    // Counts logged events 104 and 105 before filtering, so a new one would show in the count
    // after.
    const qint64 errorsBefore = env.count(QStringLiteral("SELECT COUNT(*) FROM tApplicationLog WHERE LogEvent IN (104, 105)"));
    w->cmdFilter_Click();
    // Only the header row.
    EXPECT_EQ(w->fgrdWalletJournal->Rows(), 1);
    EXPECT_EQ(w->EntryCount, 0);
    EXPECT_EQ(w->RowCountText(), QStringLiteral("Journal entries: 0"));
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM tApplicationLog WHERE LogEvent IN (104, 105)")), errorsBefore);

    // Reset: the list refilled, untouched again; only the dates are reset by the filter reset.
    w->cmdFilterReset_Click();
    EXPECT_FALSE(w->TypesTouched());
    // The reset restores the 30-day start, so entry 7 is gone again.
    EXPECT_EQ(idSet(*w), (std::set<qint64>{1, 2, 3, 4, 5, 6}));
    QStringList captions;
    for (QAction* a : w->PopupMenu()->actions())
        if (!a->isSeparator())
            captions << a->text();
    EXPECT_EQ(w->PopupMenu()->objectName(), QStringLiteral("mnuBalanceJournalPopup"));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Copy"), QStringLiteral("E&xpand all"), QStringLiteral("&Collapse all"),
                                     QStringLiteral("Save grid"), QStringLiteral("S&ort by ...")}));
}

} // namespace

// ZoneWithoutMidnight is given the 30 days of DefaultDateFrom, so the day without midnight is the
// report's first day.
TEST_F(WJWindow, BalanceReportStartsOnItsFirstDayAlsoWhenThatHadNoMidnight)
{
    // The clocks went from 00:00 to 01:00 on the report's first day, thirty days ago.
    tv::test::ZoneWithoutMidnight zone(env.app->DefaultDateFrom);
    auto w = open<frmBalanceJournal>();
    EXPECT_EQ(w->dtpDateFrom->date(), zone.Day());
}

// Before the reference types are downloaded the grid shows the type numbers; the default
// order still groups each type's rows (the subtotals depend on it).

TEST_F(WJWindow, TypesWithoutNamesStayTogether)
{
    // With no names stored, the type column falls back to the type numbers.
    ASSERT_TRUE(env.exec(QStringLiteral("DELETE FROM mvnav_tRefType;")));
    auto w = open<frmWalletJournal>();
    auto& m = w->fgrdWalletJournal->Model();
    QStringList types;
    for (int r = 1; r < m.Rows(); ++r)
        if (m.DataRowOfGridRow(r) >= 0)
            types << m.Data().textValue(m.DataRowOfGridRow(r), cJournalListWindow::ColType);
    ASSERT_FALSE(types.isEmpty());
    QStringList seen;
    // Runs of equal texts are passed over. A text met again after a different one means that
    // type's rows are not together.
    for (int i = 0; i < types.size(); ++i) {
        if (i > 0 && types[i] == types[i - 1])
            continue;
        EXPECT_FALSE(seen.contains(types[i])) << "type " << types[i].toStdString() << " appears in two places: "
                                              << types.join(u',').toStdString();
        seen << types[i];
    }
    // Type 2 has entries 1 and 2, so its number must appear.
    EXPECT_TRUE(seen.contains(QStringLiteral("2"))) << types.join(u',').toStdString();
}
