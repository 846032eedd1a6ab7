// The options dialog's account tabs: API keys (create, edit, delete with or without the
// account's wallet records) and characters (retrieve from the API, default character and
// skill levels, delete).
#include "ui/frmOptions.h"

#include "api/ApiSettings.h"
#include "api/EVEAPICore.h"
#include "api/EsiSession.h"
#include "core/AppLog.h"
#include "model/Application.h"
#include "core/UserInterface.h"
#include "db/Database.h"
#include "model/EVEAPIKey.h"
#include "model/EVEChar.h"
#include "model/EsiAccount.h"
#include "model/EVEWalletJournals.h"
#include "model/EVEWalletTransactions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTreeWidget>

namespace {

// Backs the options dialog's account tabs. The key list stores each account's row ID in IdRole,
// and selectedApiKeyID reads it back. Edit, save and delete therefore act on the selected row, or
// on a new row when nothing is selected (-1). Saving, signing in or deleting refills the list and
// the main window through the m_hooks callbacks, and showStoredAccount reselects the stored row.
// The character tab reads either the application's current account or the selected row, fills the
// character and skill combos from the database, and writes a default character and its levels
// back.
enum { ColID, ColName, ColUserID, ColDefault, ColKeyChar, ColKeyCorp };
// The account's row ID, read back by selectedApiKeyID and the delete handler.
constexpr int IdRole = Qt::UserRole;
// Holds k->ColID() for each row, next to the row ID.
constexpr int ColIdRole = Qt::UserRole + 1;

// Marks the interface busy for the life of a block. The destructor clears the flag on every exit,
// including an early return or an exception, and copying is forbidden so one object sets and
// clears it exactly once.
struct BusyScope {
    BusyScope() { Ui().SetBusy(true); }
    ~BusyScope() { Ui().SetBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

// Zero or a negative ID shows as an empty field, the same "no key" that ReadKeyID reads back as 0;
// for example 0 gives "" and 4711 gives "4711".
QString KeyIDText(int keyID) { return keyID > 0 ? QString::number(keyID) : QString(); }

// A key ID field: blank is "no key" (0); anything else must be a whole number.
bool ReadKeyID(const QLineEdit* field, int& out)
{
    // Trimmed, so " 12 " reads as 12.
    const QString t = field->text().trimmed();
    if (t.isEmpty()) {
        out = 0;
        return true;
    }
    bool ok = false;
    // A non-number such as "12a" makes ok false. "-3" is accepted here, and callers treat anything
    // not above 0 as no key.
    out = t.toInt(&ok);
    return ok;
}

bool HasCurrentAccount()
{
    // True only when the global application exists, has a current key object and that key reports
    // itself valid; every use of gobjApp->CurrentAPIKey below is guarded by this.
    return gobjApp && gobjApp->CurrentAPIKey && gobjApp->CurrentAPIKey->IsValid();
}

void SetCurrentChar(const cEVEChar& c)
{
    // Creates the current character on first use, then copies c into it, so an existing object is
    // overwritten in place rather than replaced.
    if (!gobjApp->CurrentChar)
        gobjApp->CurrentChar = std::make_unique<cEVEChar>();
    *gobjApp->CurrentChar = c;
}

// Shown in the character combo and in the delete confirmation, as "Name (Corp)".
QString CharCaption(const cEVEChar& c) { return c.EVECharName + QStringLiteral(" (") + c.EVECorpName + u')'; }

// One key against the characters page, asked of the server itself (a cached copy would not
// tell whether the key still works). The answer in a sentence.
QString TestKeyText(int keyID, const QString& vCode, bool& works)
{
    // Cleared first so that every early return reports a failed key.
    works = false;
    cEVEAPICore api;
    api.Log = gobjLog;
    QString xml;
    const QString url = tv::api::EVEApiBaseURL() + QStringLiteral("/account/Characters.xml.aspx");
    // The checks run from the most specific to the least: an API error code, then an HTTP status
    // other than 200, then a 200 answer that could not be read as an API page, and last no answer
    // at all.
    if (!api.GetXML(url, EVEApiParamText(keyID, vCode), xml)) {
        if (api.ErrorCode > 0)
            return QStringLiteral("API error %1: %2").arg(api.ErrorCode).arg(api.ErrorDesc.trimmed());
        if (api.ResponseStatus > 0 && api.ResponseStatus != 200)
            return QStringLiteral("HTTP error %1: %2").arg(api.ResponseStatus).arg(api.ResponseStatusText);
        if (api.ResponseStatus == 200)
            return QStringLiteral("the server's answer is not an EVE API page (") + url + u')';
        return QStringLiteral("no answer from ") + url + QStringLiteral(": ") + api.ResponseStatusText;
    }
    cEVEChars chars;
    chars.Log = gobjLog;
    // The character names are read from the page just fetched; nothing is written to the database.
    chars.GetCharCount(xml);
    QStringList names;
    for (const auto& c : chars.Items)
        names.append(c->EVECharName);
    // Reached only when GetXML succeeded, so a key that shows no characters still counts as
    // working.
    works = true;
    if (names.isEmpty())
        return QStringLiteral("the key works, but it shows no characters.");
    return QStringLiteral("the key works. Characters: ") + names.join(QStringLiteral(", ")) + u'.';
}

} // namespace

// ---------------------------------------------------------------------------------------
// API Key(s)

int frmOptions::selectedApiKeyID() const
{
    const QList<QTreeWidgetItem*> sel = lvwApiKey->selectedItems();
    // -1 when nothing is selected, which callers read as "new account" or "none".
    return sel.isEmpty() ? -1 : sel.first()->data(ColID, IdRole).toInt();
}

void frmOptions::TabApiKeyFill()
{
    Trace("frmOptionsHelper:TabApiKeyFill->");
    // Holds back the tree's signals while it is cleared, refilled and deselected, until the method
    // returns, so handlers tied to those signals do not run for the intermediate states.
    const QSignalBlocker block(lvwApiKey);
    lvwApiKey->clear();
    cEVEAPIKeys keys;
    // On a load failure the message is shown and the list is still filled from whatever keys
    // holds.
    if (!keys.GetEVEAPIKeys())
        ShowOptionsMessage(QStringLiteral("Unable to load API key(s)"));
    for (const auto& k : keys.Items) {
        auto* it = new QTreeWidgetItem(lvwApiKey);
        it->setData(ColID, IdRole, k->IDAPIKey);
        it->setData(ColID, ColIdRole, k->ColID());
        it->setText(ColID, QString::number(k->IDAPIKey));
        it->setText(ColName, k->AccountName);
        it->setText(ColUserID, QString::number(k->EVEUserID));
        it->setText(ColDefault, k->IsDefaultAccount() ? QStringLiteral("x") : QString());
        // ESI rows leave ColKeyCorp empty.
        if (k->IsEsi()) {
            // A sign-in has no key ids; the column says what it is and whether it still works.
            it->setText(ColKeyChar, k->SignInNeeded() ? QStringLiteral("Sign in again") : QStringLiteral("ESI sign-in"));
        } else {
            it->setText(ColKeyChar, KeyIDText(k->KeyIDChar));
            it->setText(ColKeyCorp, KeyIDText(k->KeyIDCorp));
        }
        for (int c : {ColUserID, ColKeyChar, ColKeyCorp})
            it->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        it->setTextAlignment(ColDefault, Qt::AlignCenter);
    }
    // Nothing is selected after a refill, so the details fields no longer follow a row; callers
    // that want a row reselect it afterwards, as showStoredAccount does.
    lvwApiKey->clearSelection();
    lvwApiKey->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
    // The key fields are enabled again because no ESI account is selected.
    setKeyFieldsForEsi(false);
    // Puts the stored ESI settings back into their fields, which drops any unsaved edits there.
    if (gobjApp)
        FillApiKeyTab(*gobjApp);
}

void frmOptions::setKeyFieldsForEsi(bool esi)
{
    // A sign-in has no key ids or verification codes to edit.
    for (int i : {1, 2, 4, 5})
        txtApiKey[size_t(i)]->setEnabled(!esi);
    cmdApiKeyTest->setEnabled(!esi);
}

void frmOptions::FillApiKeyTab(const cSettings& a)
{
    txtEsiClientID->setText(a.EsiClientID);
    txtSsoBaseURL->setText(a.SsoBaseURL);
    txtEsiBaseURL->setText(a.EsiBaseURL);
}

// Both addresses are checked first, and the method returns false at the first bad one, focusing
// it, before anything is written to a. The normalized values are stored and written back only when
// all three fields pass.
bool frmOptions::ReadApiKeyTab(cSettings& a)
{
    struct Address {
        QLineEdit* field;
        const char* what;
    };
    const Address addresses[2] = {{txtSsoBaseURL, "single sign-on"}, {txtEsiBaseURL, "ESI"}};
    QString bases[2];
    for (int i = 0; i < 2; ++i) {
        bases[i] = NormalizedApiBaseURL(addresses[i].field->text().trimmed());
        if (bases[i].isEmpty()) {
            ShowOptionsMessage(QStringLiteral("The %1 address must be a web address beginning with http:// or https:// and a server name.")
                                   .arg(QLatin1String(addresses[i].what)),
                               true);
            addresses[i].field->setFocus();
            addresses[i].field->selectAll();
            return false;
        }
    }
    const QString clientID = txtEsiClientID->text().trimmed();
    // The pattern also accepts an empty client ID.
    static const QRegularExpression clientChars(QStringLiteral("^[A-Za-z0-9_.-]*$"));
    if (!clientChars.match(clientID).hasMatch()) {
        ShowOptionsMessage(QStringLiteral("The ESI client id holds only letters, digits, '-', '_' and '.'."), true);
        txtEsiClientID->setFocus();
        return false;
    }
    // The fields now show what is stored; for example, an address typed with a trailing '/' shows
    // without it.
    txtEsiClientID->setText(clientID);
    txtSsoBaseURL->setText(bases[0]);
    txtEsiBaseURL->setText(bases[1]);
    a.EsiClientID = clientID;
    a.SsoBaseURL = bases[0];
    a.EsiBaseURL = bases[1];
    return true;
}

void frmOptions::showStoredAccount(const cEVEAPIKey* stored)
{
    // A stored default account makes the application run DefaultInit. Otherwise the in-memory
    // current account is reloaded only when it is the row just stored, so it does not keep the old
    // values.
    if (stored && gobjApp) {
        if (stored->IsDefaultAccount())
            gobjApp->DefaultInit();
        else if (HasCurrentAccount() && gobjApp->CurrentAPIKey->IDAPIKey == stored->IDAPIKey)
            gobjApp->CurrentAPIKey->Load(stored->IDAPIKey);
    }
    // The refill drops the selection, which the loop below restores.
    TabApiKeyFill();
    if (m_hooks.MainCBOAccountFill)
        m_hooks.MainCBOAccountFill();
    // The account stays selected, so a second Save updates it instead of adding a copy.
    for (int i = 0; stored && i < lvwApiKey->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = lvwApiKey->topLevelItem(i);
        if (it->data(ColID, IdRole).toInt() == stored->IDAPIKey) {
            lvwApiKey->setCurrentItem(it);
            break;
        }
    }
}

QString frmOptions::cmdEsiSignIn_Click()
{
    Trace("frmOptions:cmdEsiSignIn_Click->");
    // The entered ESI settings are copied into the application first, so the sign-in uses them; a
    // bad field stops here and returns the message ReadApiKeyTab showed.
    if (!gobjApp || !ReadApiKeyTab(*gobjApp))
        return lblOptionsMessage->text();
    ShowOptionsMessage(QStringLiteral("Waiting for the sign-in in your browser ..."));
    tv::model::cEsiSignInHooks hooks;
    // When BrowserOpener is set, it is used instead of opening the system browser.
    hooks.openBrowser = BrowserOpener ? BrowserOpener : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    hooks.timeoutMs = EsiSignInTimeoutMs;
    // The button stays disabled while EsiSignIn runs and is enabled again on success and failure
    // alike.
    cmdEsiSignIn->setEnabled(false);
    const tv::model::cEsiSignInResult r = tv::model::EsiSignIn(*gobjApp, hooks);
    cmdEsiSignIn->setEnabled(true);
    if (!r.ok) {
        ShowOptionsMessage(r.error, true);
        return r.error;
    }
    // The current account follows as well: the mark of a dead sign-in is gone.
    cEVEAPIKey k;
    // The account is looked up by the EVE user ID that the sign-in returned; if that load fails,
    // the list is still refilled, only with nothing reselected.
    showStoredAccount(k.LoadByEVEUserID(r.eveUserID) ? &k : nullptr);
    const QString text = r.renewed ? QStringLiteral("%1 is signed in again.").arg(r.characterName)
                                   : QStringLiteral("%1 is signed in and was added as an account.").arg(r.characterName);
    ShowOptionsMessage(text);
    return text;
}

void frmOptions::OptionsTabApiKeyDetailsFill(int id)
{
    Trace("frmOptionsHelper:OptionsTabApiKeyDetailsFill->", id);
    cEVEAPIKey k;
    if (!k.Load(id)) {
        ShowOptionsMessage(QStringLiteral("Unable to load API key(s)"));
        return;
    }
    // Field order: 0 user ID, 1 corp key ID, 2 corp code, 3 account name, 4 char key ID, 5 char
    // code; KeyIDText leaves absent keys blank.
    txtApiKey[0]->setText(QString::number(k.EVEUserID));
    txtApiKey[1]->setText(KeyIDText(k.KeyIDCorp));
    txtApiKey[2]->setText(k.VCodeCorp);
    txtApiKey[3]->setText(k.AccountName);
    txtApiKey[4]->setText(KeyIDText(k.KeyIDChar));
    txtApiKey[5]->setText(k.VCodeChar);
    chkApiKeyDefaultAccount->setChecked(k.IsDefaultAccount());
    setKeyFieldsForEsi(k.IsEsi());
    // false: the character tab follows the row just shown, not the application's current account.
    OptionsTabCharacterFill(false);
    if (k.IsEsi() && k.SignInNeeded()) {
        // Told on every visit until the character is signed in again.
        cEVEChars chars;
        chars.GetCharsForEVEUserID(k.EVEUserID);
        // The message names only the first non-virtual character.
        for (const auto& c : chars.Items)
            if (!c->IsVirtualChar()) {
                ShowOptionsMessage(tv::api::SignInAgainText(c->EVECharID), true);
                break;
            }
    }
}

void frmOptions::lvwApiKey_Click()
{
    const int id = selectedApiKeyID();
    // A click that leaves nothing selected keeps the fields as they are.
    if (id >= 0)
        OptionsTabApiKeyDetailsFill(id);
}

void frmOptions::clearApiKeyDetails()
{
    for (QLineEdit* e : txtApiKey)
        e->clear();
    chkApiKeyDefaultAccount->setChecked(false);
}

void frmOptions::cmdApiKeyNew_Click()
{
    Trace("frmOptions:cmdApiKeyNew_Click->");
    // Clearing the selection makes selectedApiKeyID return -1, so the next Save inserts a new
    // account.
    clearApiKeyDetails();
    setKeyFieldsForEsi(false);
    const QSignalBlocker block(lvwApiKey);
    lvwApiKey->clearSelection();
    lvwApiKey->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
    txtApiKey[3]->setFocus();
}

void frmOptions::cmdApiKeySave_Click()
{
    Trace("frmOptions:cmdApiKeySave_Click->");
    // Runs even for a blank form, so the ESI settings are stored whenever their fields are valid.
    if (!gobjApp || !ReadApiKeyTab(*gobjApp))
        return;
    const int id = selectedApiKeyID();
    // With no account shown and nothing entered, Save keeps the ESI settings only.
    bool blank = id < 0 && !chkApiKeyDefaultAccount->isChecked();
    // The user ID field (index 0) takes no part in this test. Example: no row selected, default
    // unchecked and fields 1 to 5 empty keeps only the ESI settings and writes no account.
    for (int i : {1, 2, 3, 4, 5})
        blank = blank && txtApiKey[size_t(i)]->text().trimmed().isEmpty();
    if (blank) {
        ShowOptionsMessage(QStringLiteral("The ESI settings were saved."));
        return;
    }
    // An id of -1 inserts; any other id updates the selected row.
    OptionsSaveApiKey(id);
}

QString frmOptions::cmdApiKeyTest_Click()
{
    Trace("frmOptions:cmdApiKeyTest_Click->");
    struct Key {
        const char* label;
        QLineEdit* id;
        QLineEdit* vCode;
    };
    // The char key is tested before the corp key, so its line comes first in the message.
    const Key keys[2] = {{"Key ID (Char)", txtApiKey[4], txtApiKey[5]}, {"Key ID (Corp)", txtApiKey[1], txtApiKey[2]}};
    QStringList lines;
    bool allWork = true;
    for (const Key& k : keys) {
        int keyID = 0;
        const QString label = QString::fromLatin1(k.label);
        // A bad ID adds a line and moves on to the next key instead of stopping.
        if (!ReadKeyID(k.id, keyID)) {
            lines.append(QStringLiteral("The ") + label + QStringLiteral(" must be a whole number."));
            allWork = false;
            continue;
        }
        if (keyID <= 0)
            continue; // no such key on this account
        if (k.vCode->text().trimmed().isEmpty()) {
            lines.append(label + u' ' + QString::number(keyID) + QStringLiteral(": the verification code is missing."));
            allWork = false;
            continue;
        }
        bool works = false;
        QString answer;
        {
            // The interface is busy only for the network call itself.
            const BusyScope busy;
            answer = TestKeyText(keyID, k.vCode->text(), works);
        }
        allWork = allWork && works;
        lines.append(label + u' ' + QString::number(keyID) + QStringLiteral(": ") + answer);
    }
    // With both IDs blank nothing was tested, so a prompt is shown as an error. Example: Char
    // "abc" with Corp blank gives one "must be a whole number" line, also shown as an error.
    if (lines.isEmpty()) {
        lines.append(QStringLiteral("Enter the Key ID (Char) and its verification code first."));
        allWork = false;
    }
    const QString text = lines.join(u'\n');
    // Shown as an error unless every key tested worked.
    ShowOptionsMessage(text, !allWork);
    return text;
}

bool frmOptions::OptionsSaveApiKey(int id)
{
    Trace("frmOptionsHelper:OptionsSaveApiKey->", id);
    int keyChar = 0, keyCorp = 0;
    // Both IDs are checked before the record is built, so one bad ID saves nothing.
    if (!ReadKeyID(txtApiKey[4], keyChar)) {
        ShowOptionsMessage(QStringLiteral("The Key ID (Char) must be a whole number."), true);
        txtApiKey[4]->setFocus();
        return false;
    }
    if (!ReadKeyID(txtApiKey[1], keyCorp)) {
        ShowOptionsMessage(QStringLiteral("The Key ID (Corp) must be a whole number."), true);
        txtApiKey[1]->setFocus();
        return false;
    }
    const bool isNew = id < 0;
    cEVEAPIKey k;
    if (!isNew) {
        k.IDAPIKey = id;
        // An edit carries the row ID and the user ID shown in the first field.
        k.EVEUserID = txtApiKey[0]->text().trimmed().toInt();
        // An edit keeps what the account is: a sign-in stays one.
        cEVEAPIKey stored;
        // If the stored row cannot be loaded, k keeps its default-constructed Kind.
        if (stored.Load(id))
            k.Kind = stored.Kind;
    }
    k.SetDefaultAccount(chkApiKeyDefaultAccount->isChecked() ? 1 : 0);
    k.AccountName = txtApiKey[3]->text().trimmed();
    // An ESI account leaves the key IDs and codes unset in k, so text left in the disabled fields
    // is not saved with it.
    if (!k.IsEsi()) {
        k.VCodeChar = txtApiKey[5]->text();
        k.KeyIDChar = keyChar;
        k.VCodeCorp = txtApiKey[2]->text();
        k.KeyIDCorp = keyCorp;
    }
    // Save(true) inserts; Save(false) updates the row in IDAPIKey.
    if (!k.Save(isNew)) {
        ShowOptionsMessage(QStringLiteral("Error while saving the EVE API credentials. See application log for details."), true);
        return false;
    }
    // Reloads the current account where needed, refills both account lists and reselects the saved
    // row.
    showStoredAccount(&k);
    return true;
}

void frmOptions::cmdApiKeyDelete_Click()
{
    Trace("frmOptions:cmdApiKeyDelete_Click->");
    const QList<QTreeWidgetItem*> sel = lvwApiKey->selectedItems();
    if (sel.isEmpty())
        return;
    const int id = sel.first()->data(ColID, IdRole).toInt();
    // The confirmation names the account by its Name column.
    const QString name = sel.first()->text(ColName);
    const QString title = QStringLiteral("Confirmation");
    if (Ui().MsgBox(QStringLiteral("Are you sure you want to delete the EVE API credentials for User ID ") + name + u'?',
                    IUserInterface::Icon::Question, IUserInterface::Buttons::YesNo, title, IUserInterface::No)
        != IUserInterface::Yes)
        return;
    // One answer covers both the transactions and the journals.
    const bool withData = Ui().MsgBox(QStringLiteral("Delete all wallet transactions/journals for this account as well?"),
                                      IUserInterface::Icon::Question, IUserInterface::Buttons::YesNo, title, IUserInterface::No)
        == IUserInterface::Yes;
    OptionsApiKeyDelete(id, withData, withData);
    clearApiKeyDetails();
    // The character tab is refilled from the current account, which OptionsApiKeyDelete may just
    // have reset.
    TabApiKeyFill();
    OptionsTabCharacterFill(true);
}

bool frmOptions::OptionsApiKeyDelete(int id, bool deleteTransactions, bool deleteJournals)
{
    Trace("frmOptionsHelper:OptionsApiKeyDelete->", id, deleteTransactions, deleteJournals);
    const QString failed = QStringLiteral("Error while deleting the EVE API credentials. See application log for details.");
    tv::db::Connection* con = gobjApp ? gobjApp->DBCon() : nullptr;
    // The key is loaded first because the wallet deletes need its EVE user ID.
    cEVEAPIKey k;
    if (!con || !k.Load(id)) {
        ShowOptionsMessage(failed, true);
        return false;
    }
    bool ok;
    {
        // The records and the account go together or not at all.
        tv::db::Transaction tx(*con);
        // ok chains every step, so the first failure skips the remaining deletes and the commit.
        ok = tx.isActive();
        if (ok && deleteTransactions)
            ok = cEVEWalletTransactions().DeleteEVEWalletTransactionsForEVEUserID(k.EVEUserID);
        if (ok && deleteJournals)
            ok = cEVEWalletJournals().DeleteEVEWalletJournalsForEVEUserID(k.EVEUserID);
        ok = ok && k.Delete(id) && tx.commit();
    }
    if (!ok) {
        ShowOptionsMessage(failed, true);
        return false;
    }
    // The current account must not outlive its row.
    if (HasCurrentAccount() && gobjApp->CurrentAPIKey->IDAPIKey == id) {
        // Replaced by new default-constructed objects, so neither keeps the deleted account or its
        // character.
        gobjApp->CurrentAPIKey = std::make_unique<cEVEAPIKey>();
        gobjApp->CurrentChar = std::make_unique<cEVEChar>();
    }
    // The main window's account list is refilled.
    if (m_hooks.MainCBOAccountFill)
        m_hooks.MainCBOAccountFill();
    return true;
}

// ---------------------------------------------------------------------------------------
// Character(s)

cEVEAPIKey frmOptions::charTabAccount(bool useCurrent) const
{
    // Returns a copy of the current account when asked and one exists. Otherwise it returns the
    // selected row's key, or a default-constructed key when nothing is selected or the row fails
    // to load; callers check IsValid.
    if (useCurrent && HasCurrentAccount())
        return *gobjApp->CurrentAPIKey;
    cEVEAPIKey k;
    const int id = selectedApiKeyID();
    if (id >= 0 && !k.Load(id))
        return cEVEAPIKey();
    return k;
}

void frmOptions::fillCharCombo(const cEVEChars& chars, int selectCharID)
{
    cboChar->clear();
    // The placeholder carries -1, which the save and delete handlers read as "no character"; it
    // stays selected unless a listed character matches selectCharID.
    cboChar->addItem(QStringLiteral("<Select character>"), -1);
    for (const auto& c : chars.Items) {
        // Virtual characters are never offered.
        if (c->IsVirtualChar())
            continue;
        cboChar->addItem(CharCaption(*c), c->EVECharID);
        // With several matches, the last one stays selected.
        if (c->EVECharID == selectCharID)
            cboChar->setCurrentIndex(cboChar->count() - 1);
    }
}

void frmOptions::OptionsTabCharacterFill(bool useCurrent)
{
    Trace("frmOptionsHelper:OptionsTabCharacterFill->", useCurrent);
    // Items 0 to 5 are added in order with the level as data, so each item's index equals its
    // level; OptionsCharFillCBOs relies on this.
    for (QComboBox* c : {cboCharSkillAccounting, cboCharSkillBrokerRelations, cboCharSkillMarginTrading}) {
        c->clear();
        for (int level = 0; level <= 5; ++level)
            c->addItem(QString::number(level), level);
        c->setCurrentIndex(0);
    }
    const cEVEAPIKey account = charTabAccount(useCurrent);
    cEVEChars chars;
    // An invalid account leaves chars empty, so the combo holds only the placeholder.
    if (account.IsValid())
        chars.GetCharsForEVEUserID(account.EVEUserID);
    const cEVEChar* defaultChar = nullptr;
    // If several characters are marked default, the last one wins.
    for (const auto& c : chars.Items)
        if (!c->IsVirtualChar() && c->IsDefaultChar())
            defaultChar = c.get();
    fillCharCombo(chars, defaultChar ? defaultChar->EVECharID : -1);
    if (defaultChar) {
        OptionsCharFillCBOs(defaultChar->EVECharID);
        // Only a character of the current account can be the current character.
        if (HasCurrentAccount() && gobjApp->CurrentAPIKey->EVEUserID == defaultChar->EVEUserID)
            SetCurrentChar(*defaultChar);
    }
    // The main window is reinitialized only when there is a current account.
    if (HasCurrentAccount() && m_hooks.MainInit)
        m_hooks.MainInit();
}

void frmOptions::OptionsCharFillCBOs(int eveCharID)
{
    Trace("frmOptionsHelper:OptionsCharFillCBOs->", eveCharID);
    cEVEChar c;
    // A failed load leaves the skill combos as they are.
    if (!c.LoadByCharID(eveCharID))
        return;
    // qBound keeps a stored level within the six items, so 7 selects 5 and -1 selects 0.
    const auto set = [](QComboBox* box, int level) { box->setCurrentIndex(qBound(0, level, 5)); };
    set(cboCharSkillAccounting, c.SLAccounting);
    set(cboCharSkillBrokerRelations, c.SLBrokerRelations);
    set(cboCharSkillMarginTrading, c.SLMarginTrading);
}

void frmOptions::cmdGetChars_Click()
{
    Trace("frmOptions:cmdGetChars_Click->");
    if (!HasCurrentAccount()) {
        Ui().MsgBox(QStringLiteral("You need to provide your EVE API credentials for an account first and set one account as the default account."),
                    IUserInterface::Icon::Information, IUserInterface::Buttons::Ok,
                    QStringLiteral("Invalid/Missing API credentials"));
        // Sends the user to the key tab to add or choose an account.
        SelectTab(TabApiKeys);
        return;
    }
    if (!OptionsGetCharsFromEVE())
        Ui().MsgBox(QStringLiteral("Unable to retrieve character(s) from EVE API. See application log for details."),
                    IUserInterface::Icon::Information, IUserInterface::Buttons::Ok,
                    QStringLiteral("No character(s) retrieved"));
}

bool frmOptions::OptionsGetCharsFromEVE()
{
    Trace("frmOptionsHelper:OptionsGetCharsFromEVE->");
    if (!HasCurrentAccount())
        return false;
    const BusyScope busy;
    // A copy, so the same key serves both the request and the store.
    const cEVEAPIKey key = *gobjApp->CurrentAPIKey;
    cEVEChars chars;
    chars.Log = gobjLog;
    // Known characters keep the skill levels and default mark the user gave them.
    if (!chars.GetCharsFromAPI(key) || !chars.StoreChars(key)) {
        ShowOptionsMessage(QStringLiteral("Error while retrieving characters for this account. See application log for details."), true);
        return false;
    }
    // The last character marked default is selected; with none, the placeholder stays and the
    // skill combos are left unchanged.
    int selectID = -1;
    for (const auto& c : chars.Items)
        if (c->IsDefaultChar())
            selectID = c->EVECharID;
    fillCharCombo(chars, selectID);
    if (selectID > 0)
        OptionsCharFillCBOs(selectID);
    // The character panel lists the account's characters too.
    if (m_hooks.MainInit)
        m_hooks.MainInit();
    return true;
}

void frmOptions::cmdCharSave_Click()
{
    Trace("frmOptions:cmdCharSave_Click->");
    const int index = cboChar->currentIndex();
    // The placeholder's -1 lands here too, so it counts as no selection.
    const int charID = index >= 0 ? cboChar->itemData(index).toInt() : -1;
    if (charID < 0) {
        ShowOptionsMessage(QStringLiteral("No character selected. Please select character to set as the default character for this account."));
        return;
    }
    OptionsCharSave(charID);
}

bool frmOptions::OptionsCharSave(int eveCharID)
{
    Trace("frmOptionsHelper:OptionsCharSave->", eveCharID);
    // Taken before loading, so a failed load can still name the character as it was listed.
    const QString caption = cboChar->currentText();
    cEVEChar c;
    if (!c.LoadByCharID(eveCharID)) {
        ShowOptionsMessage(QStringLiteral("Error while trying to load the character ") + caption + u'.', true);
        return false;
    }
    c.SetDefaultChar(1);
    // Each combo's data is its level, 0 to 5.
    c.SLAccounting = qint16(cboCharSkillAccounting->currentData().toInt());
    c.SLBrokerRelations = qint16(cboCharSkillBrokerRelations->currentData().toInt());
    c.SLMarginTrading = qint16(cboCharSkillMarginTrading->currentData().toInt());
    if (!c.Save(false)) {
        ShowOptionsMessage(QStringLiteral("Error while trying to save the character ") + c.EVECharName + u'.', true);
        return false;
    }
    // The current character is replaced only when the saved one belongs to the current account,
    // and it is reloaded by its ID so it holds what was stored.
    if (HasCurrentAccount() && gobjApp->CurrentAPIKey->EVEUserID == c.EVEUserID) {
        cEVEChar current;
        if (current.Load(c.ID))
            SetCurrentChar(current);
    }
    // Refilled from the current account, so the combo now follows the application's account rather
    // than the selected row.
    OptionsTabCharacterFill(true);
    // Without the hook, the wallet menu is found by its object name in the parent's window and
    // enabled directly.
    if (m_hooks.WalletMenuEnable) {
        m_hooks.WalletMenuEnable();
    } else if (QWidget* p = parentWidget()) {
        if (auto* menu = p->window()->findChild<QMenu*>(QStringLiteral("mnuWallet")))
            menu->menuAction()->setEnabled(true);
    }
    return true;
}

void frmOptions::OptionsCharDeleteChar()
{
    Trace("frmOptionsHelper:OptionsCharDeleteChar->");
    const int index = cboChar->currentIndex();
    const int charID = index >= 0 ? cboChar->itemData(index).toInt() : -1;
    if (charID < 0) {
        ShowOptionsMessage(QStringLiteral("Please select a character first."));
        return;
    }
    const QString caption = cboChar->currentText();
    cEVEChar c;
    // If the character cannot be loaded, the tab is refilled so the combo matches what is stored.
    if (!c.LoadByCharID(charID)) {
        ShowOptionsMessage(QStringLiteral("Error while trying to load the character ") + caption + u'.', true);
        OptionsTabCharacterFill(true);
        return;
    }
    if (Ui().MsgBox(QStringLiteral("Are you sure you want to delete the character ") + CharCaption(c) + u'?',
                    IUserInterface::Icon::Question, IUserInterface::Buttons::YesNo,
                    QStringLiteral("Please confirm character deletion"), IUserInterface::No)
        != IUserInterface::Yes)
        return;
    // Asked only after the deletion is confirmed; both dialogs default to No.
    const bool withData = Ui().MsgBox(QStringLiteral("Delete also all financial data for this character?"),
                                      IUserInterface::Icon::Question, IUserInterface::Buttons::YesNo,
                                      QStringLiteral("Please confirm"), IUserInterface::No)
        == IUserInterface::Yes;
    bool ok;
    {
        const BusyScope busy;
        ok = c.Delete(withData);
    }
    if (ok) {
        ShowOptionsMessage(QStringLiteral("Character ") + c.EVECharName + QStringLiteral(" has been deleted."));
        // The current character is reset when the deleted one was a default character or is the
        // current one, so it does not remain a deleted character.
        if (gobjApp && gobjApp->CurrentChar && (c.IsDefaultChar() || gobjApp->CurrentChar->ID == c.ID))
            gobjApp->CurrentChar = std::make_unique<cEVEChar>();
    } else {
        ShowOptionsMessage(QStringLiteral("Error while trying to delete character ") + c.EVECharName + u'.', true);
    }
    // Refilled after success and failure alike.
    OptionsTabCharacterFill(true);
}
