// Accounts, characters and the API address saved in the options window take effect at once
// in the character panel: on a first start (database just created) and with accounts already
// there. The real windows, offscreen, against the simulator on a loopback port.
#include "model/Application.h"
#include "app/DemoBackend.h"
#include "app/Startup.h"
#include "db/Schema.h"
#include "model/DefaultSelection.h"
#include "model/DemoAccounts.h"
#include "model/EVEAPIKey.h"
#include "model/EVEChar.h"
#include "support/AppTestEnv.h"
#include "support/NamedWidget.h"
#include "support/ScriptedUi.h"
#include "support/TestSupport.h"
#include "ui/frmMain.h"
#include "app/DesktopShell.h"
#include "ui/frmOptions.h"
#include "ui/WidgetUi.h"

#include "Server.h"
#include "World.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTcpServer>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using tv::test::Named;

namespace {

// The simulated world the server answers from, with a fixed seed and three transactions per
// character and per corporation; it is shared so the server and the test read the same accounts,
// keys and characters.
std::shared_ptr<tv::sim::World> MakeWorld()
{
    tv::sim::WorldOptions o;
    o.seed = 5;
    o.transactionsPerCharacter = 3;
    o.corpTransactionsPerCorporation = 3;
    return std::make_shared<tv::sim::World>(tv::sim::World::Generate(o));
}

// An address on which nothing listens: a port that was free a moment ago.
QString DeadAddress()
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port; closing the probe frees it again, so a later
    // connection finds nothing there unless another process takes the port in between.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// Returns the first visible options window among all top-level widgets, or nullptr when none is
// shown yet; the polling timer below relies on the nullptr case to wait until start-up opens the
// dialog.
frmOptions* VisibleOptionsWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* o = qobject_cast<frmOptions*>(w); o && o->isVisible())
            return o;
    return nullptr;
}

// Clicks New first so the fields describe a new account rather than the one selected in the list,
// then fills the account name, the Key ID (Char), its verification code and the default flag;
// nothing is stored until the caller clicks Save.
void TypeAccount(frmOptions& w, const QString& name, qint64 keyID, const QString& vCode, bool isDefault)
{
    Named<QPushButton>(w, "cmdApiKeyNew")->click();
    Named<QLineEdit>(w, "txtApiKey3")->setText(name);
    Named<QLineEdit>(w, "txtApiKey4")->setText(QString::number(keyID));
    Named<QLineEdit>(w, "txtApiKey5")->setText(vCode);
    Named<QCheckBox>(w, "chkApiKeyDefaultAccount")->setChecked(isDefault);
}

} // namespace

// The first start creates the database; the first-time advice opens the options window; the
// user saves the first key as the default account and fetches its characters: the panel
// lists them and a character is current, without a restart.
TEST(OptionsFollow, FirstAccountWorksWithoutRestart)
{
    // Removing the program's data and config folders makes this a real first start, so the
    // database has to be created from the template.
    for (auto loc : {QStandardPaths::GenericDataLocation, QStandardPaths::GenericConfigLocation})
        QDir(QStandardPaths::writableLocation(loc) + QStringLiteral("/Tallyvane")).removeRecursively();
    tv::test::TempDir dir;
    const QString templ = dir.file(QStringLiteral("TallyvaneDB.sqlite"));
    ASSERT_TRUE(tv::db::CreateDatabaseFile(templ));
    // The template path is handed over through the environment and unset again once Main has
    // returned, so later tests do not see it.
    qputenv("TALLYVANE_TEMPLATE_DB", templ.toLocal8Bit());
    auto world = MakeWorld();
    tv::sim::Server server(world);
    ASSERT_TRUE(server.start());
    const QString ini = dir.file(QStringLiteral("first.ini"));
    // The ini points the EVE API base address at the simulator, so fetching characters reaches the
    // local server.
    tv::test::WriteTextFile(ini, QStringLiteral("[EVEApi]\nEVEApiBaseURL=") + QString::fromStdString(server.baseUrl()) + u'\n');
    const auto& account = world->accounts[0];
    // The account's character key is found by index, e.g. characterKey 2 selects world->keys[2].
    const auto& key = world->keys[size_t(account.characterKey)];

    tv::test::ScriptedUi ui;
    // The one queued answer is consumed by the start-up question about creating the database.
    ui.answers = {IUserInterface::Yes}; // create the database from the template
    cWidgetUi widgetUi;                  // only routes the status texts to the main window
    cDesktopShell shell(widgetUi);

    // These flags are written inside the timer callback while Main is still running and read only
    // after it returns.
    bool scripted = false;
    bool currentAfterSave = false;
    bool startedWithCurrent = false;
    QStringList messagesInDialog;
    QTimer driver;
    // Polls every 50 ms because the options window appears only at some point during Main; the
    // timer's callbacks are how the script reaches that window.
    driver.setInterval(50);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        frmOptions* w = VisibleOptionsWindow();
        // The timer keeps firing until it is stopped after Main, so the flag makes the script run
        // exactly once.
        if (!w || scripted)
            return;
        scripted = true;
        // Start-up on a database it has just created still sets up the current account and
        // character (empty) and the default selection.
        startedWithCurrent = gobjApp->CurrentAPIKey && gobjApp->CurrentChar;
        TypeAccount(*w, QStringLiteral("Main"), key.keyID, QString::fromStdString(key.vCode), true);
        Named<QPushButton>(*w, "cmdApiKeySave")->click();
        // Checked right after Save and before the characters are fetched, so the account must
        // become current from the save itself.
        currentAfterSave = gobjApp->CurrentAPIKey && gobjApp->CurrentAPIKey->AccountName == QStringLiteral("Main");
        w->SelectTab(frmOptions::TabCharacters);
        // Only messages added by the Get characters click are collected; anything shown earlier
        // during start-up is left out.
        const qsizetype before = ui.messages.size();
        Named<QPushButton>(*w, "cmdGetChars")->click();
        for (qsizetype i = before; i < ui.messages.size(); ++i)
            messagesInDialog.append(ui.messages[i].text);
        Named<QPushButton>(*w, "cmdClose")->click();
    });
    driver.start();
    // Running means Main returned with the main window still open, which the checks below then
    // inspect.
    ASSERT_EQ(Main({QStringLiteral("/Config=") + ini}, shell.Seam()), StartResult::Running);
    driver.stop();
    qunsetenv("TALLYVANE_TEMPLATE_DB");

    ASSERT_TRUE(scripted) << "the first-time advice opened the options window";
    EXPECT_TRUE(startedWithCurrent);
    EXPECT_TRUE(currentAfterSave) << "the saved default account is the current account at once";
    // Any message raised while fetching characters fails the test, and the joined texts are
    // printed.
    EXPECT_TRUE(messagesInDialog.isEmpty()) << messagesInDialog.join(u'\n').toStdString();
    frmMDIMain* main = shell.MainWindow();
    ASSERT_TRUE(main);
    // The character panel is a frmMain child of the MDI main window.
    auto* panel = main->findChild<frmMain*>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->cboMainAccount->currentText(), QStringLiteral("Main"));
    // The panel lists exactly the characters the simulator holds for that account.
    EXPECT_EQ(panel->cboMainChar->count(), int(account.characters.size()));
    ASSERT_TRUE(gobjApp->CurrentChar);
    EXPECT_TRUE(gobjApp->CurrentChar->IsValid()) << "a character of the new account is current";
    // The current character must belong to the current account, not to any other.
    EXPECT_EQ(gobjApp->CurrentChar->EVEUserID, gobjApp->CurrentAPIKey->EVEUserID);
    EXPECT_EQ(panel->lblMainCharInfo[0]->text(), gobjApp->CurrentChar->EVECharName);

    main->close();
    // The short wait lets Qt process the close events before the shutdown is checked.
    QTest::qWait(10);
    EXPECT_EQ(gobjApp, nullptr) << "closing the main window shut the program down";
    server.stop();
}

// Accounts already there: the options window works on the panel through the shell's hooks.
class OptionsFollowSim : public ::testing::Test
{
protected:
    // The default selector is set before the demo accounts are installed and the panel is
    // initialised, so the stored default account and character are chosen as the program chooses
    // them.
    void SetUp() override
    {
        // As in the program: a saved default account is chosen by the model's selection.
        cApplication::SetDefaultSelector(&tv::model::SelectDefaultAccountAndChar);
        world = MakeWorld();
        server = std::make_unique<tv::sim::Server>(world);
        ASSERT_TRUE(server->start());
        // The base address is set before any account exists, so every later API call goes to this
        // test's simulator.
        env.app->EVEApiBaseURL = QString::fromStdString(server->baseUrl());
        QList<cDemoAccount> demo;
        // Two demo accounts are built from the first two simulated accounts, each with its
        // character key's ID and verification code.
        for (size_t a = 0; a < 2; ++a) {
            const auto& ck = world->keys[size_t(world->accounts[a].characterKey)];
            demo.append(cDemoAccount{QStringLiteral("Demo account %1").arg(a + 1), ck.keyID, QString::fromStdString(ck.vCode), 0, QString()});
        }
        InstallDemoAccounts(demo);
        panel.MainInit(true);
        // The options window gets the panel's hooks, so saving or deleting in the dialog updates
        // this panel directly; FillAll then loads the stored accounts into the dialog.
        options = std::make_unique<frmOptions>(nullptr, CharacterPanelOptionsHooks(&panel));
        options->FillAll();
    }
    // The selector is reset to nullptr so later tests start without it.
    void TearDown() override
    {
        server->stop();
        cApplication::SetDefaultSelector(nullptr);
    }
    // env is declared first, so it is built before and destroyed after the panel and the options
    // window that use it.
    tv::test::AppEnv env;
    std::shared_ptr<tv::sim::World> world;
    std::unique_ptr<tv::sim::Server> server;
    frmMain panel;
    std::unique_ptr<frmOptions> options;
};

// A real key ID with a wrong verification code gives an account that can have no characters;
// saving it as default must clear the previous character from the panel instead of leaving another
// account's character shown.
TEST_F(OptionsFollowSim, NewAccountWithoutCharactersShowsNoOtherAccountsCharacter)
{
    ASSERT_TRUE(gobjApp->CurrentChar && gobjApp->CurrentChar->IsValid());
    const QString previous = gobjApp->CurrentChar->EVECharName;
    ASSERT_EQ(panel.lblMainCharInfo[0]->text(), previous);

    const auto& ck = world->keys[size_t(world->accounts[0].characterKey)];
    TypeAccount(*options, QStringLiteral("Fresh"), ck.keyID, QStringLiteral("WrongCodeWrongCodeWrongCode0000"), true);
    Named<QPushButton>(*options, "cmdApiKeySave")->click();

    EXPECT_EQ(panel.cboMainAccount->currentText(), QStringLiteral("Fresh"));
    EXPECT_EQ(panel.cboMainChar->count(), 0);
    EXPECT_EQ(gobjApp->CurrentAPIKey->AccountName, QStringLiteral("Fresh"));
    EXPECT_FALSE(gobjApp->CurrentChar->IsValid()) << "no character of another account stays current";
    EXPECT_TRUE(panel.lblMainCharInfo[0]->text().isEmpty());
    EXPECT_TRUE(panel.lblMainCharInfo[0]->toolTip().isEmpty());
    // With no character, the wallet label falls back to its placeholder text.
    EXPECT_EQ(panel.lblMainCharInfo[2]->text(), QStringLiteral("<Wallet balance>"));

    // Deleting it: the panel goes back to a remaining account and its character.
    env.ui.answers = {IUserInterface::Yes, IUserInterface::No};
    auto* accounts = Named<QTreeWidget>(*options, "lvwApiKey");
    // The new account was added last, so it is the last top-level item; the assertion below
    // confirms the dialog loaded it into the fields before Delete is clicked.
    accounts->setCurrentItem(accounts->topLevelItem(accounts->topLevelItemCount() - 1));
    ASSERT_EQ(Named<QLineEdit>(*options, "txtApiKey3")->text(), QStringLiteral("Fresh"));
    Named<QPushButton>(*options, "cmdApiKeyDelete")->click();
    EXPECT_NE(panel.cboMainAccount->currentText(), QStringLiteral("Fresh"));
    // Two accounts remain after the delete: the two demo accounts from SetUp.
    EXPECT_EQ(panel.cboMainAccount->count(), 2);
    ASSERT_TRUE(gobjApp->CurrentChar->IsValid());
    EXPECT_EQ(panel.lblMainCharInfo[0]->text(), gobjApp->CurrentChar->EVECharName);
}

TEST_F(OptionsFollowSim, SavedApiAddressTakesEffectAtOnce)
{
    // Precondition: the panel already reports the simulator as reachable before the address is
    // changed.
    ASSERT_EQ(panel.lblServerStatus[0]->text(), QStringLiteral("Online"));
    const QString good = QString::fromStdString(server->baseUrl());
    options->SelectTab(frmOptions::TabProxy);

    // Not a web address: refused in the dialog, nothing changes.
    for (const char* bad : {"api.eveonline.com", "ftp://127.0.0.1", "http://", "https:// spaces .com"}) {
        // The cases are a host with no scheme, a non-web scheme, a scheme with no host, and a host
        // containing spaces; each must leave the stored address at the good one and show the
        // refusal text.
        Named<QLineEdit>(*options, "txtEVEApiBaseURL")->setText(QString::fromLatin1(bad));
        Named<QPushButton>(*options, "cmdProxySave")->click();
        EXPECT_EQ(gobjApp->EVEApiBaseURL, good) << bad;
        EXPECT_TRUE(Named<QLabel>(*options, "lblOptionsMessage")->text().startsWith(QStringLiteral("The EVE API base address must be a web address")))
            << bad;
    }

    // Nothing listens there: the panel says so without waiting for its refresh.
    const QString dead = DeadAddress();
    Named<QLineEdit>(*options, "txtEVEApiBaseURL")->setText(dead + u'/');
    Named<QPushButton>(*options, "cmdProxySave")->click();
    EXPECT_EQ(gobjApp->EVEApiBaseURL, dead) << "stored without the trailing slash";
    // The status turns Offline at once, without the panel's periodic refresh running.
    EXPECT_EQ(panel.lblServerStatus[0]->text(), QStringLiteral("Offline"));

    // Saving the good address again must turn the status back to Online.
    Named<QLineEdit>(*options, "txtEVEApiBaseURL")->setText(good + u'/');
    Named<QPushButton>(*options, "cmdProxySave")->click();
    EXPECT_EQ(gobjApp->EVEApiBaseURL, good);
    EXPECT_EQ(panel.lblServerStatus[0]->text(), QStringLiteral("Online"));
}

TEST_F(OptionsFollowSim, TestKeySaysWhatTheServerAnswered)
{
    // Account 1's valid key, typed but not saved; the test button must report success and list
    // every character name of that account.
    const auto& account = world->accounts[1];
    const auto& ck = world->keys[size_t(account.characterKey)];
    TypeAccount(*options, QStringLiteral("Checked"), ck.keyID, QString::fromStdString(ck.vCode), false);
    // cmdApiKeyTest_Click returns the text it shows, so the test can compare it with the dialog
    // label.
    QString text = options->cmdApiKeyTest_Click();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Key ID (Char) %1: the key works. Characters: ").arg(ck.keyID))) << text.toStdString();
    for (int c : account.characters)
        EXPECT_TRUE(text.contains(QString::fromStdString(world->characters[size_t(c)].name))) << text.toStdString();
    EXPECT_EQ(Named<QLabel>(*options, "lblOptionsMessage")->text(), text) << "shown in the dialog";

    const QString dead = DeadAddress();
    struct Case {
        QString vCode;
        QString baseURL; // empty: the simulator
        QString expected;
    } cases[] = {
        {QStringLiteral("WrongCodeWrongCodeWrongCode0000"), {}, QStringLiteral(": API error 203: Authentication failure.")},
        {QString(), {}, QStringLiteral(": the verification code is missing.")},
        {QStringLiteral("abc"), dead, QStringLiteral(": no answer from ") + dead + QStringLiteral("/account/Characters.xml.aspx: ")},
    };
    for (const Case& c : cases) {
        // The base address is set on the application directly, bypassing the dialog's check, so
        // the third case can point at the dead port.
        gobjApp->EVEApiBaseURL = c.baseURL.isEmpty() ? QString::fromStdString(server->baseUrl()) : c.baseURL;
        Named<QLineEdit>(*options, "txtApiKey5")->setText(c.vCode);
        text = options->cmdApiKeyTest_Click();
        // Each answer starts with the key ID prefix followed by the case's reason, e.g. a wrong
        // code gives "Key ID (Char) N: API error 203: Authentication failure.".
        EXPECT_TRUE(text.startsWith(QStringLiteral("Key ID (Char) %1").arg(ck.keyID) + c.expected)) << text.toStdString();
        // With TV_SCREENSHOT_DIR set, the refused key's answer as the user sees it.
        if (const QString shots = qEnvironmentVariable("TV_SCREENSHOT_DIR"); !shots.isEmpty() && &c == &cases[0]) {
            options->show();
            QDir().mkpath(shots);
            options->grab().save(shots + QStringLiteral("/options-testkey.png"));
        }
    }
    // Nothing to test.
    Named<QLineEdit>(*options, "txtApiKey4")->clear();
    // With the Key ID cleared there is nothing to test, so the prompt comes back instead of a
    // server answer.
    EXPECT_EQ(options->cmdApiKeyTest_Click(), QStringLiteral("Enter the Key ID (Char) and its verification code first."));
    // The test stores nothing.
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEAPIKeys WHERE AccountName = 'Checked';")), 0);
}
