// The options dialog offscreen: each tab's fill → edit → save → configuration file at the
// program's end, the account and character commands with their questions, the texts, the
// keyboard and the layout.
#include "OptionsTestEnv.h"

#include "ui/NumInput.h"
#include "ui/frmOptions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tv::test;

namespace {

using Msg = ScriptedUi::Shown;

// Takes its argument by value, so removing the '&' mnemonic markers leaves the widget's own text
// unchanged.
QString Plain(QString s) { return s.remove(u'&'); }

// Collects every item text in order, so whole lists can be compared in one expectation.
QStringList ComboTexts(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out.append(c->itemText(i));
    return out;
}

// Counts each dialog hook so tests can check which refresh a command triggered. The lambdas
// capture this, so a HookCounts must outlive the dialog that holds its hooks; each test declares
// it before the dialog.
struct HookCounts {
    int accountFill = 0;
    int mainInit = 0;
    int walletMenu = 0;
    cOptionsHooks hooks()
    {
        // The order fills the first three members of cOptionsHooks: account fill, MainInit, wallet
        // menu; the fourth is left empty.
        return {[this] { ++accountFill; }, [this] { ++mainInit; }, [this] { ++walletMenu; }, {}};
    }
};

// Matches column 0, the ID, against id and makes the matching row current, which fills the detail
// fields. If no row matches, the selection stays as it was.
void SelectRow(frmOptions& w, int id)
{
    auto* list = Named<QTreeWidget>(w, "lvwApiKey");
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == QString::number(id))
            list->setCurrentItem(list->topLevelItem(i));
}

// Inserts one transaction and one journal row for the given account and character. A failed ASSERT
// here returns only from this helper, not from the calling test.
void AddRecords(OptionsEnv& env, int eveUserID, int charID)
{
    ASSERT_TRUE(env.exec(QStringLiteral("INSERT INTO mvnav_tWalletTransactions (EVEUserID, CharacterID, CharOrCorp) VALUES (%1, %2, 1);")
                             .arg(eveUserID)
                             .arg(charID)));
    ASSERT_TRUE(env.exec(QStringLiteral("INSERT INTO mvnav_tWalletJournal (EVEUserID, characterID, CharOrCorp) VALUES (%1, %2, 1);")
                             .arg(eveUserID)
                             .arg(charID)));
}

// Sums both tables for one account, so a single AddRecords call gives 2.
qint64 Records(OptionsEnv& env, int eveUserID)
{
    return env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions WHERE EVEUserID = %1;").arg(eveUserID))
        + env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal WHERE EVEUserID = %1;").arg(eveUserID));
}

} // namespace

// ---------------------------------------------------------------------------------------
// Texts

TEST(OptionsWindow, CaptionsTipsAndLabelsHaveTheirWording)
{
    // Tab captions, tips, button texts, label texts and list headers are compared with their exact
    // wording.
    OptionsEnv env;
    frmOptions w;
    const OptionsUi u(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Options"));
    const QStringList tabs{"API Key(s)", "Character(s)", "Wallet / Assets", "Appearance", "API/Proxy server", "Quick briefing"};
    const QStringList tips{"Your EVE API key(s)", "Select character to use", "Wallet / Assets / Market options",
                           "Configure display grid behaviour", "Configure Qor to run via a proxy server",
                           "Configure the quick briefing's options."};
    // Six tabs are expected, in the order of the tabs and tips lists above.
    ASSERT_EQ(u.tbsOptions->count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(u.tbsOptions->tabText(i), tabs[i]);
        EXPECT_EQ(u.tbsOptions->tabToolTip(i), tips[i]);
    }
    EXPECT_EQ(u.tbsOptions->currentIndex(), 0);

    const QList<QPair<QAbstractButton*, const char*>> buttons{
        {u.cmdApiKeyNew, "New"},
        {u.cmdApiKeySave, "Save"},
        {u.cmdApiKeyDelete, "Delete"},
        {u.chkApiKeyDefaultAccount, "Default Account"},
        {u.cmdGetChars, "Step 1: Retrieve character(s) from EVE API"},
        {u.cmdCharSave, "Save as default character"},
        {u.cmdCharDelete, "Delete this character"},
        {u.cmdClose, "Close"},
        {u.optWTImportType[0], "Personal and Corporation wallet"},
        {u.optWTImportType[1], "Personal wallet only"},
        {u.optWTImportType[2], "Corporation wallet only"},
        {u.chkWalletBrokerFees, "Estimate broker fees"},
        {u.chkWalletSalesTax, "Estimate sales tax"},
        {u.chkWTDisableClients, "Disable client filter (speeds up loading times)"},
        {u.chkMOImportActiveOnly, "Import active market orders only"},
        {u.chkMAShowBuy, "Buy orders"},
        {u.chkMAShowSell, "Sell orders"},
        {u.chkItemValueRegionLimit, "Limit item value updates to region"},
        {u.chkWalletOptionsOutlineWT, "Wallet transactions"},
        {u.chkWalletOptionsOutlineWJ, "Wallet journals"},
        {u.chkWalletOptionsOutlineMO, "Market orders"},
        {u.chkWalletOptionsOutlineMA, "Order alerts"},
        {u.chkWalletOptionsOutlineAssets, "Assets"},
        {u.chkAppearanceSysTray, "Minimize to system tray?"},
        {u.chkProxyUseProxy, "Use proxy server"},
        {u.chkProxyAuth, "Proxy server requires authentication"},
        {u.chkQBShowOnStartup, "Show Quick briefing on application startup?"},
        {u.chkQBShowRevenueTotal, "Show total (profit) in chart (tab Revenue)?"},
        {u.optQBTopItemsPastDays[0], "All time"},
        {u.optQBTopItemsPastDays[1], "Past days:"},
    };
    // Plain drops the mnemonic '&', so "&New" and "New" both match.
    for (const auto& [b, text] : buttons)
        EXPECT_EQ(Plain(b->text()), QString::fromUtf8(text)) << b->objectName().toStdString();
    // The colour buttons have no mnemonic and are compared with their text unchanged.
    for (QPushButton* b : u.cmdColor)
        EXPECT_EQ(b->text(), QStringLiteral("..."));
    EXPECT_EQ(u.fraChar->title(), QStringLiteral("Step 2: Characters on this account. Set the default character to use."));
    EXPECT_EQ(Plain(u.lblProxyServer->text()), QStringLiteral("Proxy server[:Port]"));

    QStringList labels;
    for (QLabel* l : w.findChildren<QLabel*>())
        labels.append(Plain(l->text()));
    // Labels are found by text anywhere in the dialog, because these have no member in OptionsUi.
    for (const char* text : {"(Qor system-generated)", "Account name", "Key ID (Char)", "Verification code (Char)",
                             "Key ID (Corp)", "Verification code (Corp)", "Default value source", "Default item price type",
                             "By default, show wallet transactions/journals for the last number of days:"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    // The base-address label shows an example of the address.
    EXPECT_TRUE(u.lblEVEApiBaseURL->text().contains(QStringLiteral("https://api.eveonline.com")));

    // The header item holds the six column captions of the account list.
    QTreeWidgetItem* h = u.lvwApiKey->headerItem();
    const QStringList columns{"ID", "Account name", "User ID", "Default", "Key ID (char)", "Key ID (corp)"};
    ASSERT_EQ(h->columnCount(), 6);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(h->text(c), columns[c]);
}

// Within a tab (and with Close) every mnemonic letter is used once.
TEST(OptionsWindow, MnemonicsAreUniquePerTab)
{
    OptionsEnv env;
    frmOptions w;
    const OptionsUi u(w);
    // Returns the lowercased character after the first '&', or a null QChar when there is no '&'
    // or it is the last character.
    const auto mnemonic = [](const QString& text) -> QChar {
        const qsizetype at = text.indexOf(u'&');
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    for (QWidget* page : u.picOptions) {
        // Close is present on every tab, so its letter counts as already used on each page.
        QList<QChar> seen{mnemonic(u.cmdClose->text())};
        QStringList texts;
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
            texts.append(b->text());
        // A label's mnemonic only moves focus when it has a buddy, so labels without a buddy are
        // left out.
        for (QLabel* l : page->findChildren<QLabel*>())
            if (l->buddy())
                texts.append(l->text());
        for (const QString& t : texts) {
            const QChar m = mnemonic(t);
            // Texts without a mnemonic cannot collide and are skipped.
            if (m.isNull())
                continue;
            EXPECT_FALSE(seen.contains(m)) << page->objectName().toStdString() << ": " << t.toStdString();
            seen.append(m);
        }
    }
}

// ---------------------------------------------------------------------------------------
// API Key(s)

TEST(OptionsApiKeys, SaveWithoutSelectionCreatesTheLowestFreeNumberAndSaveAgainUpdates)
{
    OptionsEnv env;
    // The accounts get user IDs 0 to 3 in order; deleting "two" leaves a gap at 2, which the new
    // account must fill.
    const cEVEAPIKey a = env.addAccount(QStringLiteral("zero"), true);
    env.addAccount(QStringLiteral("one"));
    cEVEAPIKey two = env.addAccount(QStringLiteral("two"));
    env.addAccount(QStringLiteral("three"));
    ASSERT_TRUE(two.Delete());
    HookCounts hc;
    frmOptions w(nullptr, hc.hooks());
    const OptionsUi u(w);
    w.FillAll();

    // Three rows remain after the deletion.
    ASSERT_EQ(u.lvwApiKey->topLevelItemCount(), 3);
    QTreeWidgetItem* first = u.lvwApiKey->topLevelItem(0);
    EXPECT_EQ(first->text(0), QString::number(a.IDAPIKey));
    EXPECT_EQ(first->text(1), QStringLiteral("zero"));
    // Column 2 shows the user ID, 0 for the first account; column 3 marks the default account with
    // "x".
    EXPECT_EQ(first->text(2), QStringLiteral("0"));
    EXPECT_EQ(first->text(3), QStringLiteral("x"));
    EXPECT_EQ(first->text(4), QStringLiteral("100"));
    EXPECT_EQ(u.lvwApiKey->topLevelItem(1)->text(3), QString());
    // Filling the list selects no row.
    EXPECT_TRUE(u.lvwApiKey->selectedItems().isEmpty());

    // Selecting a row shows its details.
    SelectRow(w, a.IDAPIKey);
    EXPECT_EQ(u.txtApiKey[3]->text(), QStringLiteral("zero"));
    EXPECT_EQ(u.txtApiKey[4]->text(), QStringLiteral("100"));
    EXPECT_EQ(u.txtApiKey[5]->text(), QStringLiteral("vcodechar"));
    EXPECT_TRUE(u.chkApiKeyDefaultAccount->isChecked());
    // The first field is read-only, so the user never edits the generated number.
    EXPECT_TRUE(u.txtApiKey[0]->isReadOnly());

    // Clearing the selection empties every field, so the next save creates a new account.
    w.cmdApiKeyNew_Click();
    EXPECT_TRUE(u.lvwApiKey->selectedItems().isEmpty());
    for (QLineEdit* e : u.txtApiKey)
        EXPECT_TRUE(e->text().isEmpty());
    EXPECT_FALSE(u.chkApiKeyDefaultAccount->isChecked());
    // The padding shows which fields are trimmed: name and key ID are trimmed, the verification
    // code is stored as typed.
    u.txtApiKey[3]->setText(QStringLiteral("  new one  "));
    u.txtApiKey[4]->setText(QStringLiteral(" 4711 "));
    u.txtApiKey[5]->setText(QStringLiteral(" code as typed "));
    u.chkApiKeyDefaultAccount->setChecked(true);
    // Saving must call the account-fill hook exactly once.
    const int fillsBefore = hc.accountFill;
    u.cmdApiKeySave->click();

    cEVEAPIKey saved;
    // The new account took user ID 2, the lowest free number left by the deleted "two".
    ASSERT_TRUE(saved.LoadByEVEUserID(2));
    EXPECT_EQ(saved.AccountName, QStringLiteral("new one"));
    EXPECT_EQ(saved.KeyIDChar, 4711);
    EXPECT_EQ(saved.VCodeChar, QStringLiteral(" code as typed "));
    EXPECT_TRUE(saved.IsDefaultAccount());
    // Checking the new account as default clears the flag on the former default.
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEAPIKeys WHERE DefaultAccount = 1;")), 1);
    EXPECT_EQ(env.app->CurrentAPIKey->IDAPIKey, saved.IDAPIKey) << "the new default account became the current one";
    EXPECT_EQ(hc.accountFill, fillsBefore + 1);
    ASSERT_EQ(u.lvwApiKey->topLevelItemCount(), 4);
    // The read-only field now shows 2 and the row stays selected.
    EXPECT_EQ(u.txtApiKey[0]->text(), QStringLiteral("2"));

    // The saved row stays selected: saving again updates it.
    u.txtApiKey[3]->setText(QStringLiteral("renamed"));
    u.cmdApiKeySave->click();
    // Still 4 rows: the second save updated the selected account instead of inserting one.
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEAPIKeys;")), 4);
    ASSERT_TRUE(saved.Load(saved.IDAPIKey));
    EXPECT_EQ(saved.AccountName, QStringLiteral("renamed"));
    EXPECT_EQ(saved.EVEUserID, 2);
}

TEST(OptionsApiKeys, KeyIDThatIsNoNumberIsRefused)
{
    OptionsEnv env;
    frmOptions w;
    const OptionsUi u(w);
    w.FillAll();
    u.txtApiKey[3]->setText(QStringLiteral("x"));
    u.txtApiKey[4]->setText(QStringLiteral("12a"));
    // "12a" is no number, so the save returns false and writes no row.
    EXPECT_FALSE(w.OptionsSaveApiKey(-1));
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEAPIKeys;")), 0);
    ASSERT_FALSE(env.ui.statusTexts.isEmpty());
    // The status text names the field that was refused.
    EXPECT_TRUE(env.ui.statusTexts.last().contains(QStringLiteral("Key ID (Char)")));
    // The same text appears inside the dialog, where the user can see it.
    EXPECT_EQ(u.lblOptionsMessage->text(), env.ui.statusTexts.last()) << "shown in the dialog";

    // A blank key ID means "no key".
    u.txtApiKey[4]->setText(QStringLiteral("7"));
    // Field 1 filled only with spaces counts as empty and is accepted, so this save succeeds once
    // field 4 holds a number.
    u.txtApiKey[1]->setText(QStringLiteral("  "));
    EXPECT_TRUE(w.OptionsSaveApiKey(-1));
}

TEST(OptionsApiKeys, DeleteAsksTwiceAndDeletesRecordsOnlyOnYes)
{
    // Each case lists the scripted answers in order and which data the deletion should remove.
    struct Case {
        const char* name;
        QList<int> answers;
        bool accountGone;
        bool recordsGone;
    };
    const Case cases[] = {
        {"No", {IUserInterface::No}, false, false},
        {"Yes then No", {IUserInterface::Yes, IUserInterface::No}, true, false},
        {"Yes then Yes", {IUserInterface::Yes, IUserInterface::Yes}, true, true},
    };
    // Each case builds its own environment, so the cases do not share rows or answers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionsEnv env;
        const cEVEAPIKey gone = env.addAccount(QStringLiteral("Main"), true);
        const cEVEAPIKey other = env.addAccount(QStringLiteral("Other"));
        // The character is marked default, so DefaultInit makes it and its account current.
        env.addChar(gone, 90001, QStringLiteral("Alpha"), QStringLiteral("CorpA"), true);
        AddRecords(env, gone.EVEUserID, 90001);
        AddRecords(env, other.EVEUserID, 90002);
        // Makes the default account current, so the test can check that deleting it clears the
        // current account and character.
        ASSERT_TRUE(env.app->DefaultInit());
        HookCounts hc;
        frmOptions w(nullptr, hc.hooks());
        const OptionsUi u(w);
        w.FillAll();
        SelectRow(w, gone.IDAPIKey);
        // Answers are used in order, one per question.
        env.ui.answers = c.answers;
        u.cmdApiKeyDelete->click();

        ASSERT_GE(env.ui.messages.size(), 1);
        const Msg& q1 = env.ui.messages[0];
        EXPECT_EQ(q1.text, QStringLiteral("Are you sure you want to delete the EVE API credentials for User ID Main?"));
        EXPECT_EQ(q1.title, QStringLiteral("Confirmation"));
        EXPECT_EQ(q1.buttons, IUserInterface::Buttons::YesNo);
        // As many questions are shown as answers were given: a No on the first question ends the
        // command before the second is asked.
        EXPECT_EQ(env.ui.messages.size(), c.answers.size());
        if (env.ui.messages.size() > 1) {
            EXPECT_EQ(env.ui.messages[1].text, QStringLiteral("Delete all wallet transactions/journals for this account as well?"));
            EXPECT_EQ(env.ui.messages[1].title, QStringLiteral("Confirmation"));
        }
        EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEAPIKeys WHERE ID = %1;").arg(gone.IDAPIKey)),
                  c.accountGone ? 0 : 1);
        // The deleted account's records go only when the second question is answered Yes; 2 is one
        // transaction plus one journal row.
        EXPECT_EQ(Records(env, gone.EVEUserID), c.recordsGone ? 0 : 2);
        // Records are deleted by user ID, so the other account keeps its two rows.
        EXPECT_EQ(Records(env, other.EVEUserID), 2) << "another account's records stay";
        EXPECT_EQ(u.lvwApiKey->topLevelItemCount(), c.accountGone ? 1 : 2);
        if (c.accountGone) {
            // After the current account is deleted, the current character is cleared as well,
            // which leaves its ID at 0.
            EXPECT_FALSE(env.app->CurrentAPIKey->IsValid()) << "the deleted account is no longer current";
            EXPECT_EQ(env.app->CurrentChar->ID, 0);
            EXPECT_GE(hc.accountFill, 1);
            EXPECT_TRUE(u.txtApiKey[3]->text().isEmpty());
        }
    }
}

// ---------------------------------------------------------------------------------------
// Character(s)

namespace {

// One account with two real characters, of which Bravo is the default with skill levels 3, 4 and
// 5, plus one more character and one transaction and one journal row for Alpha. DefaultInit runs
// before the dialog is built, so the dialog starts with Bravo current.
struct CharScene {
    OptionsEnv env;
    cEVEAPIKey key;
    cEVEChar alpha, bravo;
    HookCounts hc;
    std::unique_ptr<frmOptions> w;

    CharScene()
    {
        key = env.addAccount(QStringLiteral("Main"), true);
        alpha = env.addChar(key, 90001, QStringLiteral("Alpha"), QStringLiteral("CorpA"));
        bravo = env.addChar(key, 90002, QStringLiteral("Bravo"), QStringLiteral("CorpB"), true);
        // Skill levels are changed after addChar and saved with Save(false), so the dialog reads
        // them back from the database.
        bravo.SLAccounting = 3;
        bravo.SLBrokerRelations = 4;
        bravo.SLMarginTrading = 5;
        EXPECT_TRUE(bravo.Save(false));
        // This character, added with ID 0 and the last flag set, does not appear in the character
        // list, as the fill test shows.
        env.addChar(key, 0, QStringLiteral("Virt"), QString(), false, true);
        AddRecords(env, key.EVEUserID, 90001);
        EXPECT_TRUE(env.app->DefaultInit());
        w = std::make_unique<frmOptions>(nullptr, hc.hooks());
        w->FillAll();
        w->SelectTab(frmOptions::TabCharacters);
    }
    // Reads the single EVECharID value through env.count; with no default character the
    // expectation fails.
    int defaultCharID() { return int(env.count(QStringLiteral("SELECT EVECharID FROM mvnav_tEVEChar WHERE DefaultChar = 1;"))); }
};

} // namespace

TEST(OptionsCharacters, FillListsRealCharactersWithTheDefaultSelected)
{
    CharScene s;
    frmOptions& w = *s.w;
    const OptionsUi u(w);
    // Only the two characters with real IDs are listed after the placeholder.
    EXPECT_EQ(ComboTexts(u.cboChar), (QStringList{"<Select character>", "Alpha (CorpA)", "Bravo (CorpB)"}));
    // The placeholder carries -1 as its data; each character carries its character ID.
    EXPECT_EQ(u.cboChar->itemData(0).toInt(), -1);
    EXPECT_EQ(u.cboChar->itemData(1).toInt(), 90001);
    // The default character is preselected and its skill levels are shown.
    EXPECT_EQ(u.cboChar->currentText(), QStringLiteral("Bravo (CorpB)"));
    EXPECT_EQ(ComboTexts(u.cboCharSkillAccounting), (QStringList{"0", "1", "2", "3", "4", "5"}));
    // Bravo's saved levels 3, 4 and 5 select the items with that text.
    EXPECT_EQ(u.cboCharSkillAccounting->currentText(), QStringLiteral("3"));
    EXPECT_EQ(u.cboCharSkillBrokerRelations->currentText(), QStringLiteral("4"));
    EXPECT_EQ(u.cboCharSkillMarginTrading->currentText(), QStringLiteral("5"));
    EXPECT_EQ(s.env.app->CurrentChar->EVECharID, 90002);
    EXPECT_GE(s.hc.mainInit, 1) << "the character panel starts over with the current account";

    // Choosing another character shows its skill levels.
    u.cboChar->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the test emits it to run the handler that loads
    // Alpha's levels.
    emit u.cboChar->activated(1);
    EXPECT_EQ(u.cboCharSkillAccounting->currentText(), QStringLiteral("0"));
}

TEST(OptionsCharacters, SaveAsDefaultCharacter)
{
    CharScene s;
    frmOptions& w = *s.w;
    const OptionsUi u(w);
    // Index 0 is the placeholder, which the save refuses with a status text.
    u.cboChar->setCurrentIndex(0);
    const int walletBefore = s.hc.walletMenu;
    u.cmdCharSave->click();
    ASSERT_FALSE(s.env.ui.statusTexts.isEmpty());
    EXPECT_EQ(s.env.ui.statusTexts.last(),
              QStringLiteral("No character selected. Please select character to set as the default character for this account."));
    EXPECT_EQ(s.defaultCharID(), 90002) << "nothing changed";
    // A refused save leaves the wallet menu hook uncalled.
    EXPECT_EQ(s.hc.walletMenu, walletBefore);

    u.cboChar->setCurrentIndex(1);
    // The level items run from 0 to 5, so these indexes save levels 1, 2 and 5.
    u.cboCharSkillAccounting->setCurrentIndex(1);
    u.cboCharSkillBrokerRelations->setCurrentIndex(2);
    u.cboCharSkillMarginTrading->setCurrentIndex(5);
    u.cmdCharSave->click();
    EXPECT_EQ(s.defaultCharID(), 90001);
    // Exactly one default character remains, so saving Alpha cleared Bravo's flag.
    EXPECT_EQ(s.env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar WHERE DefaultChar = 1;")), 1);
    cEVEChar c;
    ASSERT_TRUE(c.LoadByCharID(90001));
    EXPECT_EQ(c.SLAccounting, 1);
    EXPECT_EQ(c.SLBrokerRelations, 2);
    EXPECT_EQ(c.SLMarginTrading, 5);
    EXPECT_EQ(s.env.app->CurrentChar->EVECharID, 90001);
    // The new current character is loaded with its ID list, here only its own ID.
    EXPECT_EQ(s.env.app->CurrentChar->CharIDList(), QStringLiteral("90001")) << "loaded with its selection lists";
    // A successful save calls the wallet menu hook once.
    EXPECT_EQ(s.hc.walletMenu, walletBefore + 1);
    EXPECT_EQ(u.cboChar->currentText(), QStringLiteral("Alpha (CorpA)"));
}

TEST(OptionsCharacters, DeleteAsksTwiceAndKeepsDataUnlessAsked)
{
    struct Case {
        const char* name;
        QList<int> answers;
        bool charGone;
        bool dataGone;
    };
    const Case cases[] = {
        {"No", {IUserInterface::No}, false, false},
        {"Yes then No", {IUserInterface::Yes, IUserInterface::No}, true, false},
        {"Yes then Yes", {IUserInterface::Yes, IUserInterface::Yes}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharScene s;
        frmOptions& w = *s.w;
        const OptionsUi u(w);
        // Index 1 is Alpha, which is not the current character.
        u.cboChar->setCurrentIndex(1);
        s.env.ui.answers = c.answers;
        u.cmdCharDelete->click();
        ASSERT_GE(s.env.ui.messages.size(), 1);
        EXPECT_EQ(s.env.ui.messages[0].text, QStringLiteral("Are you sure you want to delete the character Alpha (CorpA)?"));
        EXPECT_EQ(s.env.ui.messages[0].title, QStringLiteral("Please confirm character deletion"));
        // A No on the first question ends the command, so only one question is shown.
        EXPECT_EQ(s.env.ui.messages.size(), c.answers.size());
        if (s.env.ui.messages.size() > 1) {
            EXPECT_EQ(s.env.ui.messages[1].text, QStringLiteral("Delete also all financial data for this character?"));
            EXPECT_EQ(s.env.ui.messages[1].title, QStringLiteral("Please confirm"));
            // The deletion message uses the name without the corporation.
            EXPECT_EQ(s.env.ui.statusTexts.last(), QStringLiteral("Character Alpha has been deleted."));
        }
        EXPECT_EQ(s.env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar WHERE EVECharID = 90001;")), c.charGone ? 0 : 1);
        // Alpha's one transaction row goes only on the second Yes.
        EXPECT_EQ(s.env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions WHERE CharacterID = 90001;")),
                  c.dataGone ? 0 : 1);
        EXPECT_EQ(ComboTexts(u.cboChar).contains(QStringLiteral("Alpha (CorpA)")), !c.charGone);
        // Deleting a character other than the current one leaves the current one loaded.
        EXPECT_EQ(s.env.app->CurrentChar->EVECharID, 90002) << "another character stays current";
    }
}

TEST(OptionsCharacters, DeletingTheCurrentDefaultCharacterClearsIt)
{
    CharScene s;
    frmOptions& w = *s.w;
    const OptionsUi u(w);
    // Index 2 is Bravo, the current default character; the answers delete it and keep its data.
    u.cboChar->setCurrentIndex(2);
    s.env.ui.answers = {IUserInterface::Yes, IUserInterface::No};
    w.OptionsCharDeleteChar();
    EXPECT_EQ(s.env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar WHERE EVECharID = 90002;")), 0);
    // Deleting the current character leaves no valid current character.
    EXPECT_FALSE(s.env.app->CurrentChar->IsValid());

    u.cboChar->setCurrentIndex(0);
    // With the placeholder selected the command stops with a status text before asking.
    w.OptionsCharDeleteChar();
    EXPECT_EQ(s.env.ui.statusTexts.last(), QStringLiteral("Please select a character first."));
    // Still the two questions from the first deletion.
    EXPECT_EQ(s.env.ui.messages.size(), 2) << "no question without a character";
}

TEST(OptionsCharacters, RetrieveWithoutCurrentAccountSendsTheUserToTheKeys)
{
    // No account is stored, so there is no current account to retrieve for.
    OptionsEnv env;
    frmOptions w;
    const OptionsUi u(w);
    w.FillAll();
    w.SelectTab(frmOptions::TabCharacters);
    u.cmdGetChars->click();
    ASSERT_EQ(env.ui.messages.size(), 1);
    EXPECT_EQ(env.ui.messages[0].text,
              QStringLiteral("You need to provide your EVE API credentials for an account first and set one account as the default account."));
    EXPECT_EQ(env.ui.messages[0].title, QStringLiteral("Invalid/Missing API credentials"));
    EXPECT_EQ(env.ui.messages[0].icon, IUserInterface::Icon::Information);
    // The dialog switches to the API keys tab, where the user must add an account first.
    EXPECT_EQ(u.tbsOptions->currentIndex(), int(frmOptions::TabApiKeys));
    // The character list keeps only its placeholder.
    EXPECT_EQ(ComboTexts(u.cboChar), QStringList{"<Select character>"});
}

// ---------------------------------------------------------------------------------------
// Wallet / Assets

TEST(OptionsWallet, FillEditSaveAndWrittenAtShutdown)
{
    OptionsEnv env;
    // Settings are set on the application before the dialog is built, so the fill shows these
    // values.
    cApplication& a = *env.app;
    a.DefaultDateFrom = 14;
    a.WTImportFilter = 3;
    a.WTSubstractBrokerFees = false;
    a.WTSubstractSalesTax = true;
    a.WTDisableClientFilter = true;
    a.MOImportActiveOnly = true;
    a.MAShowBuy = false;
    a.MAShowSell = true;
    a.ItemValueSource = 1;
    a.ItemValueType = 5;
    a.ItemValueDoLimitRegion = true;
    a.ItemValueLimitRegion = 10000043;
    frmOptions w;
    const OptionsUi u(w);
    w.FillAll();
    w.SelectTab(frmOptions::TabWallet);

    EXPECT_EQ(u.txtWalletOptionsNumDays->text(), QStringLiteral("14"));
    // The import buttons map to filters 1 to 3: stored 3 checks button 2, and checking button 1
    // saves 2.
    EXPECT_TRUE(u.optWTImportType[2]->isChecked());
    EXPECT_FALSE(u.chkWalletBrokerFees->isChecked());
    EXPECT_TRUE(u.chkWalletSalesTax->isChecked());
    EXPECT_TRUE(u.chkWTDisableClients->isChecked());
    EXPECT_TRUE(u.chkMOImportActiveOnly->isChecked());
    EXPECT_FALSE(u.chkMAShowBuy->isChecked());
    EXPECT_TRUE(u.chkMAShowSell->isChecked());
    EXPECT_EQ(ComboTexts(u.cboAssetValueSource), (QStringList{"EVE Central", "EVE Marketdata", "Own transactions"}));
    // The listed order differs from the stored numbers: stored 1 shows "EVE Central", and choosing
    // "Own transactions" saves 0.
    EXPECT_EQ(u.cboAssetValueSource->currentText(), QStringLiteral("EVE Central"));
    EXPECT_EQ(u.cboAssetValueType->itemText(0), QStringLiteral("Average (all)"));
    // Stored type 5 shows "Median (sell)", and choosing "Percentile (buy)" below saves 7.
    EXPECT_EQ(u.cboAssetValueType->currentText(), QStringLiteral("Median (sell)"));
    const QStringList regions = ComboTexts(u.cboRegion);
    EXPECT_EQ(regions.value(0), QStringLiteral("<All>"));
    EXPECT_EQ(u.cboRegion->itemData(0).toInt(), -1);
    // After "<All>", the region names are expected in alphabetical order.
    QStringList sorted = regions.mid(1);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(regions.mid(1), sorted);
    EXPECT_EQ(u.cboRegion->currentText(), QStringLiteral("Domain"));
    EXPECT_TRUE(u.cboRegion->isEnabled());

    u.txtWalletOptionsNumDays->setText(QStringLiteral("30"));
    u.optWTImportType[1]->setChecked(true);
    u.chkWalletBrokerFees->setChecked(true);
    u.chkWalletSalesTax->setChecked(false);
    u.chkWTDisableClients->setChecked(false);
    u.chkMOImportActiveOnly->setChecked(false);
    u.chkMAShowBuy->setChecked(true);
    u.chkMAShowSell->setChecked(false);
    u.cboAssetValueSource->setCurrentText(QStringLiteral("Own transactions"));
    u.cboAssetValueType->setCurrentText(QStringLiteral("Percentile (buy)"));
    u.chkItemValueRegionLimit->setChecked(false);
    // Unchecking the limit disables the region combo at once, before any save.
    EXPECT_FALSE(u.cboRegion->isEnabled()) << "the region follows its check box";
    // A disabled combo still takes a selection from code, and its region is saved even with the
    // limit unchecked.
    u.cboRegion->setCurrentText(QStringLiteral("Heimatar"));
    u.cmdWalletSave->click();

    EXPECT_EQ(a.DefaultDateFrom, 30);
    EXPECT_EQ(a.WTImportFilter, 2);
    EXPECT_EQ(a.ItemValueSource, 0);
    EXPECT_EQ(a.ItemValueType, 7);
    EXPECT_EQ(a.ItemValueLimitRegion, 10000030);

    // A blank days field keeps the setting.
    u.txtWalletOptionsNumDays->clear();
    u.cmdWalletSave->click();
    EXPECT_EQ(a.DefaultDateFrom, 30);

    // ShutDown writes the settings to the configuration file, which ini() then reads back.
    env.ShutDown();
    const cIniFile ini = env.ini();
    const QString W = QStringLiteral("WalletOptions"), A = QStringLiteral("AssetOptions");
    // Booleans are written as 1 and 0; -99 marks a missing key.
    const QList<QPair<QString, int>> expected{{"DefaultDateFrom", 30}, {"WTImportFilter", 2}, {"WTSubstractBrokerFees", 1},
                                              {"WTSubstractSalesTax", 0}, {"WTDisableClientFilter", 0},
                                              {"MOImportActiveOnly", 0}, {"MAShowBuy", 1}, {"MAShowSell", 0}};
    for (const auto& [key, value] : expected)
        EXPECT_EQ(ini.GetInt(W, key, -99), value) << key.toStdString();
    EXPECT_EQ(ini.GetInt(A, QStringLiteral("ItemValueSource"), -99), 0);
    EXPECT_EQ(ini.GetInt(A, QStringLiteral("ItemValueType"), -99), 7);
    EXPECT_EQ(ini.GetInt(A, QStringLiteral("ItemValueDoLimitRegion"), -99), 0);
    EXPECT_EQ(ini.GetInt(A, QStringLiteral("ItemValueLimitRegion"), -99), 10000030);
}

TEST(OptionsWallet, UnlistedRegionAndValueShowTheFirstEntry)
{
    OptionsEnv env;
    // Neither value is in its list, so each combo falls back to its first entry.
    env.app->ItemValueLimitRegion = 99999999;
    env.app->ItemValueType = 42;
    frmOptions w;
    const OptionsUi u(w);
    // Only the wallet tab is filled here, not the whole dialog.
    w.OptionsTabWalletFill();
    w.SelectTab(frmOptions::TabWallet);
    EXPECT_EQ(u.cboRegion->currentText(), QStringLiteral("<All>"));
    EXPECT_EQ(u.cboAssetValueType->currentIndex(), 0);
    // The region combo is disabled while the limit check box is unchecked.
    EXPECT_FALSE(u.cboRegion->isEnabled());
    w.cmdWalletSave_Click();
    // Saving with "<All>" selected stores its item data, -1.
    EXPECT_EQ(env.app->ItemValueLimitRegion, -1);
}

// ---------------------------------------------------------------------------------------
// Appearance

TEST(OptionsAppearance, FillEditSaveAndWrittenAtShutdown)
{
    OptionsEnv env;
    cApplication& a = *env.app;
    a.WTSubtotalOnCustomer = false;
    a.WJColorAmounts = true;
    a.MOOutline = true;
    a.MinimizeToSystemTray = true;
    a.MOBCActive = 0x0000FF; // Windows colours are 0x00BBGGRR: red
    a.MABCSell = 0x00FF00;
    frmOptions w;
    const OptionsUi u(w);
    w.FillAll();
    w.SelectTab(frmOptions::TabAppearance);
    // Each check box shows its stored setting; outlines not set here stay unchecked.
    EXPECT_FALSE(u.chkWalletOptionsSubtotalOnCustomer->isChecked());
    EXPECT_TRUE(u.chkWalletOptionsColorWJAmounts->isChecked());
    EXPECT_TRUE(u.chkWalletOptionsOutlineMO->isChecked());
    EXPECT_FALSE(u.chkWalletOptionsOutlineWT->isChecked());
    EXPECT_TRUE(u.chkAppearanceSysTray->isChecked());
    // The colour boxes are indexed by the frmOptions colour constants.
    QLineEdit* active = u.txtColor[frmOptions::MOBCActive];
    EXPECT_EQ(active->objectName(), QStringLiteral("txtMOBCActive"));
    // The stored colour is turned into a QColor: 0x0000FF becomes red (255, 0, 0).
    EXPECT_EQ(active->palette().color(QPalette::Base), QColor(255, 0, 0));
    // The box shows a sample amount on its background colour.
    EXPECT_EQ(active->text(), QStringLiteral("1,234.56 ISK"));
    // Each colour button is a square as high as its text box.
    for (int i = 0; i < frmOptions::ColorBoxCount; ++i) {
        EXPECT_EQ(u.cmdColor[size_t(i)]->height(), u.cmdColor[size_t(i)]->width()) << "square";
        EXPECT_EQ(u.cmdColor[size_t(i)]->height(), u.txtColor[size_t(i)]->sizeHint().height()) << "as high as the box";
    }

    QList<QColor> offered;
    QList<QColor> answers{QColor(0x11, 0x22, 0x33), QColor()};
    // Replaces the colour dialog: records the colour offered, checks the dialog is the owner and
    // returns the next scripted answer.
    w.ColorChooser = [&](const QColor& current, QWidget* owner) {
        offered.append(current);
        EXPECT_EQ(owner, &w);
        // The second answer is an invalid QColor, which acts as a cancelled choice.
        return answers.takeFirst();
    };
    u.cmdColor[frmOptions::MABCSell]->click();
    // Cancelling leaves MOBCActive unchanged.
    u.cmdColor[frmOptions::MOBCActive]->click(); // cancelled
    // The colours offered are the current box colours in RGB order, first MABCSell's green, then
    // MOBCActive's red.
    EXPECT_EQ(offered, (QList<QColor>{QColor(0, 255, 0), QColor(255, 0, 0)}));
    EXPECT_EQ(u.txtColor[frmOptions::MABCSell]->palette().color(QPalette::Base), QColor(0x11, 0x22, 0x33));
    u.chkWalletOptionsOutlineAssets->setChecked(true);
    u.chkAppearanceSysTray->setChecked(false);
    u.cmdAppearanceSave->click();
    // The chosen RGB (0x11, 0x22, 0x33) is stored with red in the low byte, giving 0x332211.
    EXPECT_EQ(a.MABCSell, 0x332211);
    EXPECT_EQ(a.MOBCActive, 0x0000FF);
    EXPECT_TRUE(a.AssetOutline);
    EXPECT_FALSE(a.MinimizeToSystemTray);

    env.ShutDown();
    const cIniFile ini = env.ini();
    const QString W = QStringLiteral("WalletOptions");
    EXPECT_EQ(ini.GetInt(W, QStringLiteral("MABCSell"), -1), 0x332211);
    EXPECT_EQ(ini.GetInt(W, QStringLiteral("MOBCActive"), -1), 255);
    // MOBCExpired was not edited here and is written with the value it already had.
    EXPECT_EQ(ini.GetInt(W, QStringLiteral("MOBCExpired"), -1), 16777215);
    EXPECT_EQ(ini.GetInt(W, QStringLiteral("AssetOutline"), -1), 1);
    EXPECT_EQ(ini.GetInt(W, QStringLiteral("WTSubtotalOnCustomer"), -1), 0);
    // The system tray setting is written to the General section, the others to WalletOptions.
    EXPECT_EQ(ini.GetInt(QStringLiteral("General"), QStringLiteral("MinimizeToSystemTray"), -1), 0);
}

// ---------------------------------------------------------------------------------------
// API/Proxy server

TEST(OptionsProxy, FieldsFollowTheirCheckBoxes)
{
    OptionsEnv env;
    frmOptions w;
    const OptionsUi u(w);
    w.FillAll();
    w.SelectTab(frmOptions::TabProxy);
    struct Case {
        bool use, auth;
        bool serverOn, authOn, userOn;
    };
    // Each case gives the two check states and which fields should then be enabled.
    const Case cases[] = {{false, false, false, false, false}, {true, false, true, true, false},
                          {true, true, true, true, true}, {false, true, false, false, false}};
    for (const Case& c : cases) {
        u.chkProxyUseProxy->setChecked(c.use);
        u.chkProxyAuth->setChecked(c.auth);
        EXPECT_EQ(u.txtProxyServer->isEnabled(), c.serverOn);
        EXPECT_EQ(u.lblProxyServer->isEnabled(), c.serverOn);
        EXPECT_EQ(u.chkProxyAuth->isEnabled(), c.authOn);
        EXPECT_EQ(u.txtProxyUser->isEnabled(), c.userOn);
        EXPECT_EQ(u.lblProxyUser->isEnabled(), c.userOn);
        EXPECT_EQ(u.txtProxyPW->isEnabled(), c.userOn);
        EXPECT_EQ(u.lblProxyPW->isEnabled(), c.userOn);
    }
}

TEST(OptionsProxy, SaveKeepsThePasswordOutOfSightAndTheLog)
{
    OptionsEnv env;
    // With trace level 2, the save writes the trace entry that the test finds in the log below.
    env.db.log().SetTraceLevel(2);
    cApplication& a = *env.app;
    a.ProxyUse = true;
    a.ProxyAuthUse = true;
    a.ProxyServer = QStringLiteral("proxy.example:8080");
    a.ProxyUser = QStringLiteral("me");
    a.ProxyPW = QStringLiteral("old-Secret-1");
    frmOptions w;
    const OptionsUi u(w);
    w.FillAll();
    w.SelectTab(frmOptions::TabProxy);
    // The password field is masked, so its shown text differs from the password.
    EXPECT_EQ(u.txtProxyPW->echoMode(), QLineEdit::Password);
    EXPECT_NE(u.txtProxyPW->displayText(), QStringLiteral("old-Secret-1"));
    EXPECT_TRUE(u.txtProxyUser->isEnabled());
    // The base address field is filled from the application setting.
    EXPECT_EQ(u.txtEVEApiBaseURL->text(), a.EVEApiBaseURL);

    const QString pw = QStringLiteral("N3w-Pass-word");
    u.txtProxyPW->setText(pw);
    u.txtEVEApiBaseURL->setText(QStringLiteral("  http://127.0.0.1:8123  "));
    u.txtProxyServer->setText(QStringLiteral(" other:3128 "));
    u.cmdProxySave->click();
    // The base address is trimmed, while the proxy server is stored with its padding.
    EXPECT_EQ(a.EVEApiBaseURL, QStringLiteral("http://127.0.0.1:8123"));
    EXPECT_EQ(a.ProxyServer, QStringLiteral(" other:3128 ")) << "as typed";
    EXPECT_EQ(a.ProxyPW, pw);
    // The new password is masked wherever it would reach the log later.
    WriteLog(9001, QStringLiteral("proxy answer for ") + pw);
    const QString log = env.allLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("frmOptions:cmdProxySave_Click->")));
    // Neither the new nor the old password appears in the log text.
    EXPECT_FALSE(log.contains(pw));
    EXPECT_FALSE(log.contains(QStringLiteral("old-Secret-1")));

    // An empty base address is refused with a status text.
    u.txtEVEApiBaseURL->setText(QStringLiteral("   "));
    u.txtProxyUser->setText(QStringLiteral("nobody"));
    u.cmdProxySave->click();
    EXPECT_EQ(a.EVEApiBaseURL, QStringLiteral("http://127.0.0.1:8123"));
    // The refusal stops the whole save: the user name typed with it is not stored either.
    EXPECT_EQ(a.ProxyUser, QStringLiteral("me"));
    EXPECT_FALSE(env.ui.statusTexts.isEmpty());

    env.ShutDown();
    const cIniFile ini = env.ini();
    EXPECT_EQ(ini.GetString(QStringLiteral("EVEApi"), QStringLiteral("EVEApiBaseURL")), QStringLiteral("http://127.0.0.1:8123"));
    EXPECT_EQ(ini.GetInt(QStringLiteral("Proxy"), QStringLiteral("ProxyUse"), -1), 1);
    EXPECT_EQ(ini.GetInt(QStringLiteral("Proxy"), QStringLiteral("ProxyAuthUse"), -1), 1);
    // The configuration file holds the password as entered.
    EXPECT_EQ(ini.GetString(QStringLiteral("Proxy"), QStringLiteral("ProxyPW")), pw);
}

// ---------------------------------------------------------------------------------------
// Quick briefing

TEST(OptionsQuickBriefing, AllTimeAndPastDaysFillAndSave)
{
    // Each case gives the stored past days, the option expected checked, the shown days text and
    // whether the days field is enabled.
    struct FillCase {
        int stored;
        int option;
        const char* text;
        bool fieldOn;
    };
    // Stored -1 checks "All time", shows 0 and disables the field; stored 14 checks "Past days:"
    // and shows 14.
    for (const FillCase& c : {FillCase{-1, 0, "0", false}, FillCase{14, 1, "14", true}}) {
        OptionsEnv env;
        env.app->TopItemsPastDays = c.stored;
        frmOptions w;
        const OptionsUi u(w);
        w.OptionsTabQBFill();
        w.SelectTab(frmOptions::TabQuickBriefing);
        EXPECT_TRUE(u.optQBTopItemsPastDays[size_t(c.option)]->isChecked());
        EXPECT_EQ(u.txtQBTopItemsPastDays->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(u.txtQBTopItemsPastDays->isEnabled(), c.fieldOn);
    }

    struct SaveCase {
        const char* name;
        bool allTime;
        const char* days;
        const char* revenue;
        const char* top;
        int expectDays, expectRevenue, expectTop;
    };
    // Each case gives typed texts and saved numbers: negative days and revenue are stored
    // positive, "All time" stores -1 whatever the days text, and 2.6 rounds to 3.
    const SaveCase cases[] = {
        {"negative past days", false, "-7", "7", "5", 7, 7, 5},
        {"all time", true, "9", "-3", "12", -1, 3, 12},
        {"decimal rounded", false, "2.6", "1", "1", 3, 1, 1},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        OptionsEnv env;
        frmOptions w;
        const OptionsUi u(w);
        w.FillAll();
        w.SelectTab(frmOptions::TabQuickBriefing);
        // A maximum length of 3 lets texts such as "2.6" be set in full.
        u.txtQBTopItemsPastDays->setMaxLength(3);
        u.optQBTopItemsPastDays[c.allTime ? 0 : 1]->setChecked(true);
        EXPECT_EQ(u.txtQBTopItemsPastDays->isEnabled(), !c.allTime);
        // setText skips the keystroke filtering, so texts such as "2.6" reach the save unchanged.
        u.txtQBTopItemsPastDays->setText(QString::fromLatin1(c.days));
        u.txtQBDaysBack->setText(QString::fromLatin1(c.revenue));
        u.txtQBTopItems->setText(QString::fromLatin1(c.top));
        u.chkQBShowOnStartup->setChecked(true);
        u.cmdQBSave->click();
        EXPECT_EQ(env.app->TopItemsPastDays, c.expectDays);
        EXPECT_EQ(env.app->RevenuePastDays, c.expectRevenue);
        EXPECT_EQ(env.app->TopItems, c.expectTop);
        // Each case shuts down its own environment and reads the written Dashboard section.
        env.ShutDown();
        const cIniFile ini = env.ini();
        const QString D = QStringLiteral("Dashboard");
        EXPECT_EQ(ini.GetInt(D, QStringLiteral("TopItemsPastDays"), -99), c.expectDays);
        EXPECT_EQ(ini.GetInt(D, QStringLiteral("RevenuePastDays"), -99), c.expectRevenue);
        EXPECT_EQ(ini.GetInt(D, QStringLiteral("TopItems"), -99), c.expectTop);
        EXPECT_EQ(ini.GetInt(D, QStringLiteral("ShowDashboardOnStartup"), -99), 1);
    }
}

TEST(OptionsQuickBriefing, TextThatIsNoNumberSavesNothing)
{
    OptionsEnv env;
    frmOptions w;
    const OptionsUi u(w);
    w.FillAll();
    w.SelectTab(frmOptions::TabQuickBriefing);
    // "ab" is no number, so the whole tab is refused, including the valid 30.
    u.txtQBTopItems->setText(QStringLiteral("ab"));
    u.txtQBDaysBack->setText(QStringLiteral("30"));
    w.cmdQBSave_Click();
    // The stored values are still 5 and 7, those of the fresh environment.
    EXPECT_EQ(env.app->TopItems, 5);
    EXPECT_EQ(env.app->RevenuePastDays, 7);
    EXPECT_EQ(env.ui.statusTexts.value(0), QStringLiteral("Please enter a number."));
    // Said in the dialog itself: the status bar is behind it.
    EXPECT_EQ(u.lblOptionsMessage->text(), QStringLiteral("Please enter a number."));
    // Changing tabs clears the message in the dialog.
    w.SelectTab(frmOptions::TabWallet);
    EXPECT_TRUE(u.lblOptionsMessage->text().isEmpty()) << "another tab starts without the old message";
}

TEST(OptionsQuickBriefing, NumberFieldsTakeNoLetters)
{
    OptionsEnv env;
    frmOptions w;
    const OptionsUi u(w);
    w.FillAll();
    w.SelectTab(frmOptions::TabQuickBriefing);
    // Checking "Past days:" enables its field, so the typed keys reach it.
    u.optQBTopItemsPastDays[1]->setChecked(true);
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = {{"a1b", "1"}, {"x", ""}, {"-7", "-7"}, {"30", "30"}, {"e5", "5"}};
    for (QLineEdit* e : {u.txtQBDaysBack, u.txtQBTopItems, u.txtQBTopItemsPastDays}) {
        for (const Case& c : cases) {
            e->clear();
            QTest::keyClicks(e, QString::fromLatin1(c.typed));
            EXPECT_EQ(e->text(), QString::fromLatin1(c.shown)) << e->objectName().toStdString() << " typed " << c.typed;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Keyboard and layout

TEST(OptionsWindow, KeyboardTabsCloseKeysAndEnter)
{
    OptionsEnv env;
    frmOptions w;
    const OptionsUi u(w);
    w.FillAll();
    w.show();
    w.activateWindow();
    // The window has to be active before key presses reach its shortcuts.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    // Ctrl+Tab walks the tabs and wraps to the first; only the shown page takes input.
    for (int i = 1; i <= 6; ++i) {
        QTest::keyClick(&w, Qt::Key_Tab, Qt::ControlModifier);
        // Six presses return to the first tab: i % 6 runs 1, 2, 3, 4, 5, 0.
        EXPECT_EQ(u.tbsOptions->currentIndex(), i % 6);
    }
    EXPECT_TRUE(u.picOptions[0]->isEnabled());
    // Only the shown page is enabled, so hidden pages take no focus or keys.
    EXPECT_FALSE(u.picOptions[1]->isEnabled());

    // Tab order of the account details.
    u.txtApiKey[3]->setFocus();
    QList<QWidget*> chain;
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        chain.append(QApplication::focusWidget());
    }
    EXPECT_EQ(chain, (QList<QWidget*>{u.txtApiKey[4], u.txtApiKey[5], u.txtApiKey[1], u.txtApiKey[2],
                                      u.chkApiKeyDefaultAccount, u.cmdApiKeyNew, u.cmdApiKeyTest, u.cmdApiKeySave}));

    // Enter in a field presses the shown tab's Save.
    w.SelectTab(frmOptions::TabQuickBriefing);
    u.txtQBTopItems->setFocus();
    u.txtQBTopItems->setText(QStringLiteral("9"));
    // Return in a Quick briefing field runs that tab's save, which stores 9.
    QTest::keyClick(u.txtQBTopItems, Qt::Key_Return);
    EXPECT_EQ(env.app->TopItems, 9);

    // Escape hides the dialog.
    QTest::keyClick(u.txtQBTopItems, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    // Ctrl+W and Ctrl+F4 each hide it again; the dialog is shown and activated before each key.
    for (Qt::Key key : {Qt::Key_W, Qt::Key_F4}) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, key, Qt::ControlModifier);
        EXPECT_FALSE(w.isVisible());
    }
    w.show();
    u.cmdClose->click();
    EXPECT_FALSE(w.isVisible());
}

TEST(OptionsWindow, EveryTabFitsAndGrowsWithTheWindow)
{
    OptionsEnv env;
    // A long account name widens the list content, so the tab must still fit.
    env.addAccount(QStringLiteral("A rather long account name for the list"), true);
    frmOptions w;
    const OptionsUi u(w);
    w.FillAll();
    w.show();
    // The tab bar's wanted width fits the tab widget, so no caption is cut off.
    EXPECT_LE(u.tbsOptions->tabBar()->sizeHint().width(), u.tbsOptions->width()) << "no tab caption cut off";
    for (int i = 0; i < 6; ++i) {
        w.SelectTab(i);
        QApplication::processEvents();
        QWidget* page = u.picOptions[size_t(i)];
        // Each page is at least as large as its minimum size hint while the dialog has its own
        // size.
        const QSize need = page->minimumSizeHint();
        EXPECT_LE(need.width(), page->width()) << "tab " << i;
        EXPECT_LE(need.height(), page->height()) << "tab " << i;
        Screenshot(w, QStringLiteral("options-tab%1").arg(i));
    }
    w.SelectTab(frmOptions::TabApiKeys);
    QApplication::processEvents();
    const int listHeight = u.lvwApiKey->height();
    const int nameWidth = u.txtApiKey[3]->width();
    // Growing the window by 200 by 150 must make both the list taller and the name field wider.
    w.resize(w.width() + 200, w.height() + 150);
    QApplication::processEvents();
    EXPECT_GT(u.lvwApiKey->height(), listHeight);
    EXPECT_GT(u.txtApiKey[3]->width(), nameWidth);
}

// Each settings tab shows a given set of settings and takes it back unchanged, without the
// application's settings being touched: the tabs work on settings values, not on gobjApp.
TEST(OptionsWindow, SettingsTabsShowAndTakeBackGivenSettings)
{
    OptionsEnv env;
    frmOptions w;
    const OptionsUi u(w);
    w.FillAll();
    cSettings given;
    given.DefaultDateFrom = 12;
    given.WTImportFilter = 3;
    given.WTSubstractBrokerFees = false;
    given.WTSubstractSalesTax = false;
    given.WTDisableClientFilter = true;
    given.MOImportActiveOnly = false;
    given.MAShowBuy = false;
    given.ItemValueSource = 1;
    given.ItemValueType = 5;
    given.ItemValueDoLimitRegion = true;
    given.ItemValueLimitRegion = 10000002;
    given.WTSubtotalOnCustomer = false;
    given.WTColorAmounts = true;
    given.AssetOutline = true;
    given.MinimizeToSystemTray = true;
    given.MOBCActive = 0x00123456;
    given.MABCSell = 0x00654321;
    given.EVEApiBaseURL = QStringLiteral("http://127.0.0.1:8080");
    given.ProxyUse = true;
    given.ProxyServer = QStringLiteral("proxy:3128");
    given.ProxyAuthUse = true;
    given.ProxyUser = QStringLiteral("ann");
    given.ProxyPW = QStringLiteral("pw");
    given.ShowDashboardOnStartup = true;
    given.RevenuePastDays = 14;
    given.TopItems = 9;
    given.TopItemsPastDays = 30;
    // Copies the application's settings so any change made by the Fill and Read calls would show.
    const cSettings before = *env.app;

    w.FillWalletTab(given);
    w.FillAppearanceTab(given);
    w.FillProxyTab(given);
    w.FillQBTab(given);
    // A default-constructed target, filled only by the Read calls.
    cSettings back;
    EXPECT_TRUE(w.ReadWalletTab(back));
    EXPECT_TRUE(w.ReadAppearanceTab(back));
    EXPECT_TRUE(w.ReadProxyTab(back));
    EXPECT_TRUE(w.ReadQBTab(back));

    EXPECT_EQ(back.DefaultDateFrom, 12);
    EXPECT_EQ(back.WTImportFilter, 3);
    EXPECT_FALSE(back.WTSubstractBrokerFees);
    EXPECT_FALSE(back.WTSubstractSalesTax);
    EXPECT_TRUE(back.WTDisableClientFilter);
    EXPECT_FALSE(back.MOImportActiveOnly);
    EXPECT_FALSE(back.MAShowBuy);
    EXPECT_EQ(back.ItemValueSource, 1);
    EXPECT_EQ(back.ItemValueType, 5);
    EXPECT_TRUE(back.ItemValueDoLimitRegion);
    EXPECT_EQ(back.ItemValueLimitRegion, 10000002);
    EXPECT_FALSE(back.WTSubtotalOnCustomer);
    EXPECT_TRUE(back.WTColorAmounts);
    EXPECT_TRUE(back.AssetOutline);
    EXPECT_TRUE(back.MinimizeToSystemTray);
    EXPECT_EQ(back.MOBCActive, 0x00123456);
    EXPECT_EQ(back.MABCSell, 0x00654321);
    EXPECT_EQ(back.EVEApiBaseURL, QStringLiteral("http://127.0.0.1:8080"));
    EXPECT_TRUE(back.ProxyUse);
    EXPECT_EQ(back.ProxyServer, QStringLiteral("proxy:3128"));
    EXPECT_TRUE(back.ProxyAuthUse);
    EXPECT_EQ(back.ProxyUser, QStringLiteral("ann"));
    EXPECT_EQ(back.ProxyPW, QStringLiteral("pw"));
    EXPECT_TRUE(back.ShowDashboardOnStartup);
    EXPECT_EQ(back.RevenuePastDays, 14);
    EXPECT_EQ(back.TopItems, 9);
    EXPECT_EQ(back.TopItemsPastDays, 30);

    // The application's settings stayed as they were.
    EXPECT_EQ(env.app->DefaultDateFrom, before.DefaultDateFrom);
    EXPECT_EQ(env.app->EVEApiBaseURL, before.EVEApiBaseURL);
    EXPECT_EQ(env.app->TopItems, before.TopItems);
    EXPECT_EQ(env.app->WTSubstractBrokerFees, before.WTSubstractBrokerFees);

    // A refusal changes nothing in the given settings.
    u.txtQBTopItems->setText(QStringLiteral("ab"));
    cSettings refused;
    EXPECT_FALSE(w.ReadQBTab(refused));
    // The refused settings keep the values of a default cSettings.
    EXPECT_EQ(refused.TopItems, cSettings().TopItems);
    EXPECT_EQ(refused.ShowDashboardOnStartup, cSettings().ShowDashboardOnStartup);
}
