// The Options window's "API Key(s)" tab: the three ESI settings shown and taken back (refused
// with a reason when wrong), and "Sign in with EVE…" end to end against the simulator with
// the browser played by an HTTP client. Renders the tab for a look at it.
#include "EsiAccountsEnv.h"

#include "support/NamedWidget.h"
#include "ui/frmOptions.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using tv::test::EsiAccountsEnv;

TEST(EsiOptions, SettingsRoundTripAndRefusals)
{
    // Constructed before the dialog, so by the language's reverse order of destruction it is torn
    // down only after the dialog is gone.
    tv::test::AppEnv env;
    frmOptions dlg;
    cSettings shown;
    shown.EsiClientID = QStringLiteral("0123abcd");
    shown.SsoBaseURL = QStringLiteral("https://login.example.net");
    shown.EsiBaseURL = QStringLiteral("http://127.0.0.1:8080");
    // The fields are found by their object names, so renaming a line edit in the form breaks this
    // test rather than the dialog.
    auto* txtEsiClientID = tv::test::Named<QLineEdit>(dlg, "txtEsiClientID");
    auto* txtSsoBaseURL = tv::test::Named<QLineEdit>(dlg, "txtSsoBaseURL");
    auto* txtEsiBaseURL = tv::test::Named<QLineEdit>(dlg, "txtEsiBaseURL");
    dlg.FillApiKeyTab(shown);
    cSettings read;
    // ASSERT stops the test here because every case below starts from these same values, refilled
    // into the tab.
    ASSERT_TRUE(dlg.ReadApiKeyTab(read));
    EXPECT_EQ(read.EsiClientID, shown.EsiClientID);
    EXPECT_EQ(read.SsoBaseURL, shown.SsoBaseURL);
    EXPECT_EQ(read.EsiBaseURL, shown.EsiBaseURL);

    struct Case {
        const char* name;
        QLineEdit* field;
        QString entered;
        QString expectedText; // empty: refused
    };
    // The first two cases show the tidying an accepted read applies, such as trimming blanks and
    // dropping a trailing slash. The empty client id is accepted, and the last three are refused.
    const std::vector<Case> cases = {
        {"address with a trailing slash", txtEsiBaseURL, QStringLiteral(" https://esi.example.net/ "), QStringLiteral("https://esi.example.net")},
        {"client id with blanks around", txtEsiClientID, QStringLiteral("  abc-1.2_x "), QStringLiteral("abc-1.2_x")},
        {"empty client id (ESI off)", txtEsiClientID, QString(), QString()},
        {"sign-on address without scheme", txtSsoBaseURL, QStringLiteral("login.example.net"), QString()},
        {"ESI address of another scheme", txtEsiBaseURL, QStringLiteral("ftp://esi.example.net"), QString()},
        {"client id with a blank inside", txtEsiClientID, QStringLiteral("abc def"), QString()},
    };
    for (const Case& c : cases) {
        // The tab is refilled each time so that text typed by an earlier case does not carry into
        // this one.
        dlg.FillApiKeyTab(shown);
        c.field->setText(c.entered);
        cSettings out = shown;
        // A marker value: an accepted read overwrites it with the field's text, so finding it
        // still there after a refusal shows that the refused read left the settings alone.
        out.EsiClientID = QStringLiteral("unchanged");
        // An empty expectation means a refusal only when something was typed. The empty client id
        // case has both sides empty, so it must be accepted and the field must stay empty.
        const bool refusedExpected = c.expectedText.isEmpty() && !c.entered.isEmpty();
        const bool ok = dlg.ReadApiKeyTab(out);
        EXPECT_EQ(ok, !refusedExpected) << c.name;
        if (refusedExpected) {
            EXPECT_EQ(out.EsiClientID, QStringLiteral("unchanged")) << c.name;
            // A refusal must also put its reason in the message label; an empty label would leave
            // the user without one.
            EXPECT_FALSE(tv::test::Named<QLabel>(dlg, "lblOptionsMessage")->text().isEmpty()) << c.name;
        } else {
            EXPECT_EQ(c.field->text(), c.expectedText) << c.name;
        }
    }
}

TEST(EsiOptions, SignInCommandAddsTheAccountAndShowsIt)
{
    EsiAccountsEnv sim;
    sim.installXmlAccounts();
    const tv::sim::Character& who = sim.character(0, 1);
    // The simulated sign-on will name this character, so the account the command adds is the one
    // checked below.
    sim.server->sso()->setCharacter(who.characterID, who.name);
    const QString base = sim.base();
    // With the application's client id cleared, the filled tab starts with an empty client id
    // field, as checked below.
    sim.env.app->EsiClientID.clear();

    frmOptions dlg;
    auto* lvwApiKey = tv::test::Named<QTreeWidget>(dlg, "lvwApiKey");
    auto* txtEsiClientID = tv::test::Named<QLineEdit>(dlg, "txtEsiClientID");
    dlg.TabApiKeyFill();
    EXPECT_TRUE(txtEsiClientID->text().isEmpty());
    EsiAccountsEnv::Browser browser;
    // The hook replaces the opener, so the authorise page is fetched on browser.thread by an HTTP
    // client instead of a real browser.
    dlg.BrowserOpener = browser.hook();
    dlg.EsiSignInTimeoutMs = 20000;
    // Without a client id nothing is opened.
    EXPECT_TRUE(dlg.cmdEsiSignIn_Click().startsWith(QStringLiteral("No ESI client id is set")));
    // A thread that was never started is not joinable, which shows the command returned before
    // opening anything.
    EXPECT_FALSE(browser.thread.joinable());

    txtEsiClientID->setText(QStringLiteral("tallyvane-test"));
    const QString text = dlg.cmdEsiSignIn_Click();
    browser.join();
    EXPECT_EQ(text, QString::fromStdString(who.name) + QStringLiteral(" is signed in and was added as an account."));
    // A successful sign-in stores the typed client id and the simulator's ESI address in the
    // application settings.
    EXPECT_EQ(sim.env.app->EsiClientID, QStringLiteral("tallyvane-test"));
    EXPECT_EQ(sim.env.app->EsiBaseURL, base);

    // The list shows the sign-in, selected, with the key fields off.
    const QList<QTreeWidgetItem*> sel = lvwApiKey->selectedItems();
    ASSERT_EQ(sel.size(), 1);
    EXPECT_EQ(sel.first()->text(1), QString::fromStdString(who.name));
    EXPECT_EQ(sel.first()->text(4), QStringLiteral("ESI sign-in"));
    // A sign-in row has no key to edit or test, so these controls are turned off while it is
    // selected.
    EXPECT_FALSE(tv::test::Named<QLineEdit>(dlg, "txtApiKey4")->isEnabled());
    EXPECT_FALSE(tv::test::Named<QPushButton>(dlg, "cmdApiKeyTest")->isEnabled());

    // Saving the selected sign-in (renamed) keeps it a sign-in.
    tv::test::Named<QLineEdit>(dlg, "txtApiKey3")->setText(QStringLiteral("My trader"));
    // txtApiKey3 holds the account name here. After the save the owner is read back to confirm it
    // is still an ESI sign-in and carries the new name.
    dlg.cmdApiKeySave_Click();
    const auto owner = sim.owner(who.characterID);
    ASSERT_TRUE(owner);
    EXPECT_TRUE(owner->Esi);
    EXPECT_EQ(owner->AccountName, QStringLiteral("My trader"));

    // A marked account says so when it is shown.
    ASSERT_TRUE(cEVEAPIKey::MarkSignInNeeded(sim.env.con(), owner->EVEUserID, true));
    dlg.TabApiKeyFill();
    // The refill changes the list, so the row is found again by its new name in column 1 and
    // selected. Selecting it is what sets the message label checked below.
    for (int i = 0; i < lvwApiKey->topLevelItemCount(); ++i)
        if (lvwApiKey->topLevelItem(i)->text(1) == QStringLiteral("My trader"))
            lvwApiKey->setCurrentItem(lvwApiKey->topLevelItem(i));
    EXPECT_EQ(lvwApiKey->selectedItems().value(0)->text(4), QStringLiteral("Sign in again"));
    EXPECT_EQ(tv::test::Named<QLabel>(dlg, "lblOptionsMessage")->text(), tv::api::SignInAgainText(who.characterID));

    // For a look at the tab, at a normal and a small size.
    if (const QByteArray out = qgetenv("TV_RENDER_DIR"); !out.isEmpty()) {
        dlg.resize(760, 640);
        dlg.show();
        // Pending events run first so that layout and painting have settled before the grab.
        QApplication::processEvents();
        dlg.grab().save(QDir(QString::fromLocal8Bit(out)).filePath(QStringLiteral("options-api-tab.png")));
        dlg.resize(560, 480);
        QApplication::processEvents();
        dlg.grab().save(QDir(QString::fromLocal8Bit(out)).filePath(QStringLiteral("options-api-tab-small.png")));
    }
}

} // namespace
