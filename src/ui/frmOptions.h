#pragma once
// The options dialog: accounts (API keys) and their characters, and the settings of the
// application object, one tab each. Every tab has its own Save button that copies the tab's
// fields into gobjApp at once; the configuration file is written when the program ends.
//
// Opening from the main window (modal, fills every tab first):
//     ShowOptionsWindow(mainWindow);                     // hooks set by SetOptionsWindowHooks
//     ShowOptionsWindow(mainWindow, hooks);              // or given per call
// The hooks let the character panel follow account changes (see cOptionsHooks).

#include <QColor>
#include <QDialog>
#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QUrl;
class QWidget;
class cEVEAPIKey;
class cEVEChars;
class clsNumInput;
struct cSettings;

// What the dialog asks of the rest of the program when accounts or characters change.
struct cOptionsHooks {
    // The account list of the character panel must be refilled (an account was saved or
    // deleted).
    std::function<void()> MainCBOAccountFill;
    // The character panel starts over with the current account (after the characters tab
    // was filled while a current account exists).
    std::function<void()> MainInit;
    // A default character was saved: the "&Wallet" menu may be used. When empty, the menu
    // named mnuWallet of the dialog's parent window is enabled.
    std::function<void()> WalletMenuEnable;
    // The API address or the proxy settings were saved: whatever shows server data asks again.
    std::function<void()> ApiSettingsSaved;
};

class frmOptions final : public QDialog
{
    Q_OBJECT
public:
    explicit frmOptions(QWidget* parent = nullptr, cOptionsHooks hooks = {});
    ~frmOptions() override;

    enum Tab { TabApiKeys, TabCharacters, TabWallet, TabAppearance, TabProxy, TabQuickBriefing };

    // Fills every tab as the opener does.
    void FillAll();
    void SelectTab(int index);

    // Chooses a colour for the "..." buttons: (current, owner) → chosen, invalid when
    // cancelled. Replaceable for tests; the system colour dialog by default.
    std::function<QColor(const QColor&, QWidget*)> ColorChooser;

    // --- API Key(s) tab
    void TabApiKeyFill();
    void OptionsTabApiKeyDetailsFill(int id);
    // id: row id of the account to update, -1 for a new account. False when nothing was saved.
    bool OptionsSaveApiKey(int id);
    bool OptionsApiKeyDelete(int id, bool deleteTransactions, bool deleteJournals);
    void lvwApiKey_Click();
    void cmdApiKeyNew_Click();
    void cmdApiKeySave_Click();
    void cmdApiKeyDelete_Click();
    // "Test key": asks the API for the characters page of the keys in the fields (saved or
    // not) and says what the server answered; the text shown, which names the characters
    // found or the reason for the failure.
    QString cmdApiKeyTest_Click();
    // The ESI settings of the tab (client id, single sign-on and ESI addresses), shown from and
    // read into the given settings as the other tabs do; a refusal says why and changes nothing.
    void FillApiKeyTab(const cSettings& settings);
    bool ReadApiKeyTab(cSettings& settings);
    // "Sign in with EVE…": takes the ESI settings, opens the login page, waits for the
    // browser's answer and adds (or renews) the account of the signed-in character. The text
    // shown: who was signed in, or why not.
    QString cmdEsiSignIn_Click();
    // Shows the login page; the system browser by default. Replaceable for tests.
    std::function<bool(const QUrl&)> BrowserOpener;
    // How long the sign-in waits for the browser's answer.
    int EsiSignInTimeoutMs = 300000;

    // --- Character(s) tab
    void OptionsTabCharacterFill(bool useCurrent);
    bool OptionsGetCharsFromEVE();
    void OptionsCharFillCBOs(int eveCharID);
    bool OptionsCharSave(int eveCharID);
    void OptionsCharDeleteChar();
    void cmdGetChars_Click();
    void cmdCharSave_Click();

    // --- Settings tabs: each shows and takes back the settings of its sections. Fill*Tab
    // shows the given settings; Read*Tab checks the fields (a refusal says why in the message
    // line and returns false, changing nothing) and writes them into the given settings. The
    // *Fill and *_Click commands do the same with the application's settings.
    void FillWalletTab(const cSettings& settings);
    bool ReadWalletTab(cSettings& settings);
    void FillAppearanceTab(const cSettings& settings);
    bool ReadAppearanceTab(cSettings& settings);
    void FillProxyTab(const cSettings& settings);
    bool ReadProxyTab(cSettings& settings);
    void FillQBTab(const cSettings& settings);
    bool ReadQBTab(cSettings& settings);
    void OptionsTabWalletFill();
    void cmdWalletSave_Click();
    void OptionsTabAppearanceFill();
    void cmdAppearanceSave_Click();
    void OptionsTabroxyFill();
    void cmdProxySave_Click();
    void OptionsTabQBFill();
    void cmdQBSave_Click();

    // Shows a command's result or refusal in the dialog's own message line (the main
    // window's status bar is hidden behind the dialog).
    void ShowOptionsMessage(const QString& text, bool isError = false);

    // Colour boxes of the appearance tab, in the order MOBCActive, MOBCExpired,
    // MOFloodVolume, WTBCCorporation, MABCBuy, MABCSell, each with its "..." button (object
    // names "txt<box>" and "cmd<box>", e.g. txtMOBCActive).
    enum ColorBox { MOBCActive, MOBCExpired, MOBCVolFlood, WTBCCorporation, MABCBuy, MABCSell, ColorBoxCount };

    // The EVE API base address as saved: an http or https address with a host, without the
    // trailing slash; empty when text is not such an address.
    static QString NormalizedApiBaseURL(const QString& text);

    // Windows colour values (0x00BBGGRR) and colours.
    static QColor FromWinColor(qint32 value);
    static qint32 ToWinColor(const QColor& color);

private:
    // After an account was stored (null: none could be read back): the application's current
    // or default account follows it, the account lists are filled again and it stays selected.
    void showStoredAccount(const cEVEAPIKey* stored);

    // The tabs' widgets and the frame. Tests and users reach them by their object names;
    // the settings go in and out through the Fill*Tab/Read*Tab functions.
    QTabWidget* tbsOptions = nullptr;
    std::array<QWidget*, 6> picOptions{};
    QPushButton* cmdClose = nullptr;
    QLabel* lblOptionsMessage = nullptr;

    // API Key(s) tab; the key fields are named txtApiKey0..5.
    QTreeWidget* lvwApiKey = nullptr;
    std::array<QLineEdit*, 6> txtApiKey{};
    QCheckBox* chkApiKeyDefaultAccount = nullptr;
    QPushButton* cmdApiKeyNew = nullptr;
    QPushButton* cmdApiKeySave = nullptr;
    QPushButton* cmdApiKeyDelete = nullptr;
    QPushButton* cmdApiKeyTest = nullptr;
    QGroupBox* fraEsi = nullptr;
    QLineEdit* txtEsiClientID = nullptr;
    QLineEdit* txtSsoBaseURL = nullptr;
    QLineEdit* txtEsiBaseURL = nullptr;
    QPushButton* cmdEsiSignIn = nullptr;

    QPushButton* cmdGetChars = nullptr;
    QGroupBox* fraChar = nullptr;
    QComboBox* cboChar = nullptr;
    QComboBox* cboCharSkillAccounting = nullptr;
    QComboBox* cboCharSkillBrokerRelations = nullptr;
    QComboBox* cboCharSkillMarginTrading = nullptr;
    QPushButton* cmdCharSave = nullptr;
    QPushButton* cmdCharDelete = nullptr;

    QLineEdit* txtWalletOptionsNumDays = nullptr;
    clsNumInput* numWalletOptionsNumDays = nullptr;
    std::array<QRadioButton*, 3> optWTImportType{};
    QCheckBox* chkWalletBrokerFees = nullptr;
    QCheckBox* chkWalletSalesTax = nullptr;
    QCheckBox* chkWTDisableClients = nullptr;
    QCheckBox* chkMOImportActiveOnly = nullptr;
    QCheckBox* chkMAShowBuy = nullptr;
    QCheckBox* chkMAShowSell = nullptr;
    QComboBox* cboAssetValueSource = nullptr;
    QComboBox* cboAssetValueType = nullptr;
    QCheckBox* chkItemValueRegionLimit = nullptr;
    QComboBox* cboRegion = nullptr;
    QPushButton* cmdWalletSave = nullptr;

    QCheckBox* chkWalletOptionsSubtotalOnCustomer = nullptr;
    QCheckBox* chkWalletOptionsColorWTAmounts = nullptr;
    QCheckBox* chkWalletOptionsColorWJAmounts = nullptr;
    QCheckBox* chkWalletOptionsOutlineWT = nullptr;
    QCheckBox* chkWalletOptionsOutlineWJ = nullptr;
    QCheckBox* chkWalletOptionsOutlineMO = nullptr;
    QCheckBox* chkWalletOptionsOutlineMA = nullptr;
    QCheckBox* chkWalletOptionsOutlineAssets = nullptr;
    QCheckBox* chkAppearanceSysTray = nullptr;
    std::array<QLineEdit*, ColorBoxCount> txtColor{};
    std::array<QPushButton*, ColorBoxCount> cmdColor{};
    QPushButton* cmdAppearanceSave = nullptr;

    QLabel* lblEVEApiBaseURL = nullptr;
    QLineEdit* txtEVEApiBaseURL = nullptr;
    QCheckBox* chkProxyUseProxy = nullptr;
    QLabel* lblProxyServer = nullptr;
    QLineEdit* txtProxyServer = nullptr;
    QCheckBox* chkProxyAuth = nullptr;
    QLabel* lblProxyUser = nullptr;
    QLineEdit* txtProxyUser = nullptr;
    QLabel* lblProxyPW = nullptr;
    QLineEdit* txtProxyPW = nullptr;
    QPushButton* cmdProxySave = nullptr;

    QCheckBox* chkQBShowOnStartup = nullptr;
    QCheckBox* chkQBShowRevenueTotal = nullptr;
    QLineEdit* txtQBDaysBack = nullptr;
    QLineEdit* txtQBTopItems = nullptr;
    std::array<QRadioButton*, 2> optQBTopItemsPastDays{};
    QLineEdit* txtQBTopItemsPastDays = nullptr;
    QPushButton* cmdQBSave = nullptr;

    QWidget* buildApiKeyTab();
    QWidget* buildCharacterTab();
    QWidget* buildWalletTab();
    QWidget* buildAppearanceTab();
    QWidget* buildProxyTab();
    QWidget* buildQBTab();
    void tabChanged(int index);
    void proxyEnable();
    void qbTopItemsEnable();
    void setColorBox(int box, qint32 winColor);
    void chooseColor(int box);
    // The row id of the selected account, -1 when none.
    int selectedApiKeyID() const;
    void clearApiKeyDetails();
    // Enables the key fields for an XML key, disables them for an ESI sign-in.
    void setKeyFieldsForEsi(bool esi);
    // The account the characters tab shows; empty (not valid) when there is none.
    cEVEAPIKey charTabAccount(bool useCurrent) const;
    void fillCharCombo(const cEVEChars& chars, int selectCharID);

    cOptionsHooks m_hooks;
    std::array<QPushButton*, 6> m_tabDefault{};
};

// Process-wide hooks used by ShowOptionsWindow(parent); the main window installs them.
void SetOptionsWindowHooks(cOptionsHooks hooks);
// The "&Options" command: fills every tab under the busy pointer and shows the dialog modally
// over parent.
void ShowOptionsWindow(QWidget* parent);
void ShowOptionsWindow(QWidget* parent, const cOptionsHooks& hooks);
