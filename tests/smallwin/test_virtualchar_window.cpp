// The virtual characters dialog: validation refusals, create, edit, delete.
#include "SmallWinTestUtil.h"
#include "support/ScriptedUi.h"
#include "ui/frmVirtualChar.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tv::test;

namespace {

// Holds two accounts, EVEUserID 0 "Main account" and 1 "Alt account", and three real characters:
// Charlie and Alpha on account 0, and "  Bravo " (with blanks) on account 1. It also provides
// counters over what the dialog writes.
struct VCFixture {
    TestDatabase db{false};
    ScriptedUi ui;

    VCFixture()
    {
        auto& c = db.con();
        EXPECT_TRUE(c.exec(QStringLiteral(
            "INSERT INTO mvnav_tEVEAPIKeys (EVEUserID, AccountName, keyIDChar, vCodeChar) VALUES (0, 'Main account', 1, 'x');"
            "INSERT INTO mvnav_tEVEAPIKeys (EVEUserID, AccountName, keyIDChar, vCodeChar) VALUES (1, 'Alt account', 2, 'y');"
            "INSERT INTO mvnav_tEVEChar (ID, EVEUserID, EVECharID, EVECharName, EVECorpName, IsVirtual) VALUES (1, 0, 9001, 'Charlie', 'Corp A', 0);"
            "INSERT INTO mvnav_tEVEChar (ID, EVEUserID, EVECharID, EVECharName, EVECorpName, IsVirtual) VALUES (2, 0, 9002, 'Alpha', 'Corp A', 0);"
            "INSERT INTO mvnav_tEVEChar (ID, EVEUserID, EVECharID, EVECharName, EVECorpName, IsVirtual) VALUES (3, 1, 9003, '  Bravo ', 'Corp B', 0);")))
            << c.errors().join(u'\n').toStdString();
    }
    // Returns -1 when the query yields no value, so a failed query never passes for zero or for an
    // ID.
    qint64 Count(const QString& sql) { return db.con().scalarInt(sql).value_or(-1); }
    qint64 VirtualCount() { return Count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar WHERE IsVirtual = 1;")); }
    qint64 MappingCount() { return Count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tRealToVirtChar;")); }
    // Lists the real characters mapped to one virtual character as "EVE char id/account", sorted
    // by id; for example, "9003/1" stands for Bravo.
    QStringList Mapping(qint64 id)
    {
        QStringList rows;
        auto s = db.con().prepare(QStringLiteral("SELECT IDCharReal, IDEVEUserReal FROM mvnav_tRealToVirtChar WHERE IDCharVirtual = ? ORDER BY IDCharReal;"));
        s.bind(1, id);
        while (s.step())
            rows.append(QStringLiteral("%1/%2").arg(s.int64(0)).arg(s.int64(1)));
        return rows;
    }
};

// Finds a row by the name in column 1, or returns nullptr if none matches.
QTreeWidgetItem* ItemByName(QTreeWidget* l, const QString& name)
{
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        if (l->topLevelItem(i)->text(1) == name)
            return l->topLevelItem(i);
    return nullptr;
}

// Sets every real character's check box, ticking exactly the given names, so earlier ticks never
// carry over.
void Check(frmVirtualChar& w, const QStringList& names)
{
    for (int i = 0; i < w.lvwChar->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = w.lvwChar->topLevelItem(i);
        it->setCheckState(0, names.contains(it->text(1)) ? Qt::Checked : Qt::Unchecked);
    }
}

// Selects a virtual character and calls the click handler directly, which loads it into the edit
// fields. The test fails if the name is not listed.
void Click(frmVirtualChar& w, const QString& name)
{
    QTreeWidgetItem* it = ItemByName(w.lvwVirtualChar, name);
    ASSERT_NE(it, nullptr);
    w.lvwVirtualChar->setCurrentItem(it);
    w.lvwVirtualChar_Click();
}

} // namespace

TEST(VirtualCharWindow, OpensWithListsAndCombos)
{
    VCFixture f;
    frmVirtualChar w(f.db.con());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Virtual characters"));
    ASSERT_EQ(w.lvwChar->topLevelItemCount(), 3);
    // Ordered by name as stored, names trimmed, tags carry the EVE id and account.
    EXPECT_EQ(w.lvwChar->topLevelItem(0)->text(1), QStringLiteral("Bravo"));
    EXPECT_EQ(w.lvwChar->topLevelItem(0)->data(1, Qt::UserRole).toLongLong(), 9003);
    EXPECT_EQ(w.lvwChar->topLevelItem(0)->data(2, Qt::UserRole).toInt(), 1);
    EXPECT_EQ(w.lvwChar->topLevelItem(1)->text(1), QStringLiteral("Alpha"));
    EXPECT_EQ(w.lvwVirtualChar->topLevelItemCount(), 0);
    // A placeholder with data -1 comes before the two accounts.
    ASSERT_EQ(w.cboAccount->count(), 3);
    EXPECT_EQ(w.cboAccount->itemText(0), QStringLiteral("<Select Account>"));
    EXPECT_EQ(w.cboAccount->itemData(0).toInt(), -1);
    EXPECT_EQ(w.cboAccount->itemText(1), QStringLiteral("Alt account"));
    // Six skill levels, indices 0 to 5.
    EXPECT_EQ(w.cboCharSkillAccounting->count(), 6);
    EXPECT_EQ(w.lvwChar->currentItem(), nullptr);
}

TEST(VirtualCharWindow, InvalidInputIsRefusedWithItsMessageAndWritesNothing)
{
    // A name of blanks counts as missing, index 0 of the account box is the placeholder, and fewer
    // than two ticked characters are refused.
    struct Case {
        const char* name;
        int account;
        QStringList chars;
        const char* message;
    };
    const Case cases[] = {
        {"   ", 1, {QStringLiteral("Alpha"), QStringLiteral("Bravo")}, "Missing name for virtual character."},
        {"Trader", 0, {QStringLiteral("Alpha"), QStringLiteral("Bravo")}, "Missing Qor account association for virtual character."},
        {"Trader", 1, {QStringLiteral("Alpha")}, "At least 2 real characters must be assigned to a virtual character."},
        {"Trader", 1, {}, "At least 2 real characters must be assigned to a virtual character."},
    };
    // Each case starts from a new fixture, so nothing one case saves can hide a failure in the
    // next.
    for (const Case& c : cases) {
        VCFixture f;
        frmVirtualChar w(f.db.con());
        w.txtName->setText(QString::fromUtf8(c.name));
        w.cboAccount->setCurrentIndex(c.account);
        Check(w, c.chars);
        w.cmdSave->click();
        ASSERT_FALSE(f.ui.statusTexts.isEmpty());
        EXPECT_EQ(f.ui.statusTexts.last(), QString::fromUtf8(c.message));
        // A refused save writes neither the character nor any mapping row.
        EXPECT_EQ(f.VirtualCount(), 0);
        EXPECT_EQ(f.MappingCount(), 0);
    }
}

TEST(VirtualCharWindow, CreateEditAndDelete)
{
    VCFixture f;
    bool closed = false;
    {
        frmVirtualChar w(f.db.con());
        w.OnClosed = [&] { closed = true; };
        Screenshot(w, QStringLiteral("frmVirtualChar"));
        // Create.
        w.txtName->setText(QStringLiteral(" Trader "));
        w.cboAccount->setCurrentIndex(w.cboAccount->findText(QStringLiteral("Main account")));
        w.cboCharSkillAccounting->setCurrentIndex(4);
        w.cboCharSkillBrokerRelations->setCurrentIndex(5);
        w.cboCharSkillMarginTrading->setCurrentIndex(2);
        Check(w, {QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")});
        w.cmdSave->click();
        EXPECT_EQ(f.ui.statusTexts.last(), QStringLiteral("Virtual character saved."));
        ASSERT_EQ(f.VirtualCount(), 1);
        // Only one virtual row exists, so the single-value query gives its ID.
        const qint64 id = f.Count(QStringLiteral("SELECT ID FROM mvnav_tEVEChar WHERE IsVirtual = 1;"));
        // Each real character keeps its own account: Bravo is mapped with account 1, although the
        // virtual character belongs to account 0.
        EXPECT_EQ(f.Mapping(id), (QStringList{QStringLiteral("9001/0"), QStringLiteral("9002/0"), QStringLiteral("9003/1")}));
        ASSERT_EQ(w.lvwVirtualChar->topLevelItemCount(), 1);
        EXPECT_EQ(w.lvwVirtualChar->topLevelItem(0)->text(1), QStringLiteral("Trader"));
        EXPECT_EQ(w.lvwVirtualChar->topLevelItem(0)->text(2), QStringLiteral("Main account"));
        // Packs the stored levels into one number: combo indices 4, 5 and 2 give 4*100 + 5*10 + 2
        // = 452.
        EXPECT_EQ(f.Count(QStringLiteral("SELECT SLAccounting * 100 + SLBrokerRelations * 10 + SLMarginTrading FROM mvnav_tEVEChar WHERE IsVirtual = 1;")), 452);

        // Edit: loading puts the values back; removing one character rewrites the rows.
        Click(w, QStringLiteral("Trader"));
        EXPECT_EQ(w.txtName->text(), QStringLiteral("Trader"));
        EXPECT_EQ(w.cboAccount->currentText(), QStringLiteral("Main account"));
        EXPECT_EQ(w.cboCharSkillBrokerRelations->currentIndex(), 5);
        EXPECT_EQ(ItemByName(w.lvwChar, QStringLiteral("Bravo"))->checkState(0), Qt::Checked);
        ItemByName(w.lvwChar, QStringLiteral("Charlie"))->setCheckState(0, Qt::Unchecked);
        w.txtName->setText(QStringLiteral("Trader 2"));
        w.cmdSave->click();
        // Still one virtual character under the same ID, so the save updated it in place; its
        // mapping lost Charlie.
        EXPECT_EQ(f.VirtualCount(), 1);
        EXPECT_EQ(f.Mapping(id), (QStringList{QStringLiteral("9002/0"), QStringLiteral("9003/1")}));
        EXPECT_EQ(f.Count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar WHERE EVECharName = 'Trader 2';")), 1);

        // Edit refused: one character left; the stored rows stay as they were.
        Click(w, QStringLiteral("Trader 2"));
        ItemByName(w.lvwChar, QStringLiteral("Alpha"))->setCheckState(0, Qt::Unchecked);
        w.cmdSave->click();
        EXPECT_EQ(f.Mapping(id).size(), 2);

        // Delete: mapping rows and the character go, the real characters stay.
        Click(w, QStringLiteral("Trader 2"));
        w.cmdDelete->click();
        EXPECT_EQ(f.VirtualCount(), 0);
        EXPECT_EQ(f.MappingCount(), 0);
        EXPECT_EQ(f.Count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar WHERE IsVirtual = 0;")), 3);
        EXPECT_EQ(w.lvwVirtualChar->topLevelItemCount(), 0);
        EXPECT_TRUE(w.txtName->text().isEmpty());
        // OnClosed has not run while the window is only being used.
        EXPECT_FALSE(closed);
        w.cmdClose->click();
    }
    // OnClosed has run by the time Close was clicked and the window left its scope.
    EXPECT_TRUE(closed);
}

TEST(VirtualCharWindow, CharacterOfADeletedAccountIsListedButNotEdited)
{
    VCFixture f;
    // A virtual character whose EVEUserID 7 matches no account, with two mapping rows.
    ASSERT_TRUE(f.db.con().exec(QStringLiteral(
        "INSERT INTO mvnav_tEVEChar (ID, EVEUserID, EVECharID, EVECharName, IsVirtual) VALUES (10, 7, 0, 'Orphan', 1);"
        "INSERT INTO mvnav_tRealToVirtChar VALUES (10, 9001, 0), (10, 9002, 0);")));
    frmVirtualChar w(f.db.con());
    ASSERT_EQ(w.lvwVirtualChar->topLevelItemCount(), 1);
    // The account column stays empty for it.
    EXPECT_TRUE(w.lvwVirtualChar->topLevelItem(0)->text(2).isEmpty());
    Click(w, QStringLiteral("Orphan"));
    // Clicking it loads nothing: the name field stays empty.
    EXPECT_TRUE(w.txtName->text().isEmpty());
    // Saving over it fails without touching its rows.
    w.txtName->setText(QStringLiteral("Renamed"));
    w.cboAccount->setCurrentIndex(1);
    Check(w, {QStringLiteral("Alpha"), QStringLiteral("Bravo")});
    // Saving with otherwise valid fields still fails with the save error, and the orphan's name
    // and mappings stay as they were.
    w.cmdSave->click();
    EXPECT_EQ(f.ui.statusTexts.last(), QStringLiteral("An error occurred while saving the virtual character."));
    EXPECT_EQ(f.Mapping(10).size(), 2);
    EXPECT_EQ(f.Count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar WHERE EVECharName = 'Orphan';")), 1);
}

TEST(VirtualCharWindow, EscClosesAndRunsTheRefill)
{
    VCFixture f;
    int refills = 0;
    frmVirtualChar w(f.db.con());
    w.OnClosed = [&] { ++refills; };
    ASSERT_TRUE(ShowActive(w));
    // Escape hides the window and runs OnClosed exactly once.
    QTest::keyClick(w.txtName, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(refills, 1);
}
