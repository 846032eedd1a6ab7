/*
 * A test environment and helpers for driving the options dialog: OptionsEnv starts the application
 * environment on the application's log connection with an empty current account, and stores
 * accounts and characters through the model's own Save calls, checking each with EXPECT so a
 * failed save is reported while the test continues. addAccount must come before addChar, since a
 * character copies the EVEUserID of the key that addAccount returns. OptionsUi looks up every
 * dialog widget once by object name and keeps plain pointers into the dialog, so it must not
 * outlive it. Screenshot does nothing unless TV_SCREENSHOT_DIR is set.
 */
#pragma once
// The options-dialog tests' environment: the shared application environment with an empty
// current account and the program's default-account selection, and helpers that store
// accounts and characters.

#include "support/AppTestEnv.h"
#include "support/NamedWidget.h"
#include "ui/frmOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <QDir>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <gtest/gtest.h>
#include <memory>

namespace tv::test {

// Builds on AppEnv and adds the account and character helpers the options tests use.
class OptionsEnv : public AppEnv
{
public:
    // Uses the application's log connection and starts with an empty current account, so tests
    // decide themselves which account becomes current.
    OptionsEnv()
        : AppEnv(LogConnection::App, CurrentAccount::Empty)
    {
    }

    // A stored account; isDefault makes it the current account too.
    cEVEAPIKey addAccount(const QString& name, bool isDefault = false, int keyIDChar = 100, const QString& vCode = QStringLiteral("vcodechar"))
    {
        cEVEAPIKey k;
        k.AccountName = name;
        k.KeyIDChar = keyIDChar;
        k.VCodeChar = vCode;
        // The default flag is stored as 1 or 0.
        k.SetDefaultAccount(isDefault ? 1 : 0);
        EXPECT_TRUE(k.Save(true));
        if (isDefault) {
            // DefaultInit runs again after a default account is saved, so the application picks it
            // up as the current account at once.
            EXPECT_TRUE(app->DefaultInit());
        }
        return k;
    }
    // Adds a character to the account k; a virtual character is stored with EVECharID 0, but its
    // corporation ID is still derived from the passed ID.
    cEVEChar addChar(const cEVEAPIKey& k, int eveCharID, const QString& name, const QString& corp, bool isDefault = false,
                     bool isVirtual = false)
    {
        cEVEChar c;
        c.EVEUserID = k.EVEUserID;
        c.EVECharID = isVirtual ? 0 : eveCharID;
        c.EVECharName = name;
        c.EVECorpName = corp;
        // A corporation ID derived from the character ID, e.g. character 42 gets corporation 5042,
        // so each character has its own corporation.
        c.EVECorpID = 5000 + eveCharID;
        c.IsVirtual = isVirtual ? 1 : 0;
        c.SetDefaultChar(isDefault ? 1 : 0);
        EXPECT_TRUE(c.Save(true));
        return c;
    }
};

// The options dialog's widgets, found by their object names as a user reaches them.
struct OptionsUi {
    // Every widget is looked up by the object name a user reaches it by; the pointers belong to
    // the dialog and stay valid only while w exists.
    explicit OptionsUi(const frmOptions& w)
        : tbsOptions(Named<QTabWidget>(w, "tbsOptions"))
        , cmdClose(Named<QPushButton>(w, "cmdClose"))
        , lblOptionsMessage(Named<QLabel>(w, "lblOptionsMessage"))
        , lvwApiKey(Named<QTreeWidget>(w, "lvwApiKey"))
        , chkApiKeyDefaultAccount(Named<QCheckBox>(w, "chkApiKeyDefaultAccount"))
        , cmdApiKeyNew(Named<QPushButton>(w, "cmdApiKeyNew"))
        , cmdApiKeySave(Named<QPushButton>(w, "cmdApiKeySave"))
        , cmdApiKeyDelete(Named<QPushButton>(w, "cmdApiKeyDelete"))
        , cmdApiKeyTest(Named<QPushButton>(w, "cmdApiKeyTest"))
        , fraEsi(Named<QGroupBox>(w, "fraEsi"))
        , txtEsiClientID(Named<QLineEdit>(w, "txtEsiClientID"))
        , txtSsoBaseURL(Named<QLineEdit>(w, "txtSsoBaseURL"))
        , txtEsiBaseURL(Named<QLineEdit>(w, "txtEsiBaseURL"))
        , cmdEsiSignIn(Named<QPushButton>(w, "cmdEsiSignIn"))
        , cmdGetChars(Named<QPushButton>(w, "cmdGetChars"))
        , fraChar(Named<QGroupBox>(w, "fraChar"))
        , cboChar(Named<QComboBox>(w, "cboChar"))
        , cboCharSkillAccounting(Named<QComboBox>(w, "cboCharSkillAccounting"))
        , cboCharSkillBrokerRelations(Named<QComboBox>(w, "cboCharSkillBrokerRelations"))
        , cboCharSkillMarginTrading(Named<QComboBox>(w, "cboCharSkillMarginTrading"))
        , cmdCharSave(Named<QPushButton>(w, "cmdCharSave"))
        , cmdCharDelete(Named<QPushButton>(w, "cmdCharDelete"))
        , txtWalletOptionsNumDays(Named<QLineEdit>(w, "txtWalletOptionsNumDays"))
        , chkWalletBrokerFees(Named<QCheckBox>(w, "chkWalletBrokerFees"))
        , chkWalletSalesTax(Named<QCheckBox>(w, "chkWalletSalesTax"))
        , chkWTDisableClients(Named<QCheckBox>(w, "chkWTDisableClients"))
        , chkMOImportActiveOnly(Named<QCheckBox>(w, "chkMOImportActiveOnly"))
        , chkMAShowBuy(Named<QCheckBox>(w, "chkMAShowBuy"))
        , chkMAShowSell(Named<QCheckBox>(w, "chkMAShowSell"))
        , cboAssetValueSource(Named<QComboBox>(w, "cboAssetValueSource"))
        , cboAssetValueType(Named<QComboBox>(w, "cboAssetValueType"))
        , chkItemValueRegionLimit(Named<QCheckBox>(w, "chkItemValueRegionLimit"))
        , cboRegion(Named<QComboBox>(w, "cboRegion"))
        , cmdWalletSave(Named<QPushButton>(w, "cmdWalletSave"))
        , chkWalletOptionsSubtotalOnCustomer(Named<QCheckBox>(w, "chkWalletOptionsSubtotalOnCustomer"))
        , chkWalletOptionsColorWTAmounts(Named<QCheckBox>(w, "chkWalletOptionsColorWTAmounts"))
        , chkWalletOptionsColorWJAmounts(Named<QCheckBox>(w, "chkWalletOptionsColorWJAmounts"))
        , chkWalletOptionsOutlineWT(Named<QCheckBox>(w, "chkWalletOptionsOutlineWT"))
        , chkWalletOptionsOutlineWJ(Named<QCheckBox>(w, "chkWalletOptionsOutlineWJ"))
        , chkWalletOptionsOutlineMO(Named<QCheckBox>(w, "chkWalletOptionsOutlineMO"))
        , chkWalletOptionsOutlineMA(Named<QCheckBox>(w, "chkWalletOptionsOutlineMA"))
        , chkWalletOptionsOutlineAssets(Named<QCheckBox>(w, "chkWalletOptionsOutlineAssets"))
        , chkAppearanceSysTray(Named<QCheckBox>(w, "chkAppearanceSysTray"))
        , cmdAppearanceSave(Named<QPushButton>(w, "cmdAppearanceSave"))
        , lblEVEApiBaseURL(Named<QLabel>(w, "lblEVEApiBaseURL"))
        , txtEVEApiBaseURL(Named<QLineEdit>(w, "txtEVEApiBaseURL"))
        , chkProxyUseProxy(Named<QCheckBox>(w, "chkProxyUseProxy"))
        , lblProxyServer(Named<QLabel>(w, "lblProxyServer"))
        , txtProxyServer(Named<QLineEdit>(w, "txtProxyServer"))
        , chkProxyAuth(Named<QCheckBox>(w, "chkProxyAuth"))
        , lblProxyUser(Named<QLabel>(w, "lblProxyUser"))
        , txtProxyUser(Named<QLineEdit>(w, "txtProxyUser"))
        , lblProxyPW(Named<QLabel>(w, "lblProxyPW"))
        , txtProxyPW(Named<QLineEdit>(w, "txtProxyPW"))
        , cmdProxySave(Named<QPushButton>(w, "cmdProxySave"))
        , chkQBShowOnStartup(Named<QCheckBox>(w, "chkQBShowOnStartup"))
        , chkQBShowRevenueTotal(Named<QCheckBox>(w, "chkQBShowRevenueTotal"))
        , txtQBDaysBack(Named<QLineEdit>(w, "txtQBDaysBack"))
        , txtQBTopItems(Named<QLineEdit>(w, "txtQBTopItems"))
        , txtQBTopItemsPastDays(Named<QLineEdit>(w, "txtQBTopItemsPastDays"))
        , cmdQBSave(Named<QPushButton>(w, "cmdQBSave"))
    {
        // The six tab pages picOptions0 to picOptions5.
        for (int i = 0; i < 6; ++i)
            picOptions[size_t(i)] = Named<QWidget>(w, QStringLiteral("picOptions%1").arg(i));
        // txtApiKey0..5: EVE user id, Key ID (Corp), its verification code, account name,
        // Key ID (Char), its verification code.
        for (int i = 0; i < 6; ++i)
            txtApiKey[size_t(i)] = Named<QLineEdit>(w, QStringLiteral("txtApiKey%1").arg(i));
        // The three wallet-transaction import-type radio buttons optWTImportType0 to 2.
        for (int i = 0; i < 3; ++i)
            optWTImportType[size_t(i)] = Named<QRadioButton>(w, QStringLiteral("optWTImportType%1").arg(i));
        // The two radio buttons optQBTopItemsPastDays0 and 1.
        for (int i = 0; i < 2; ++i)
            optQBTopItemsPastDays[size_t(i)] = Named<QRadioButton>(w, QStringLiteral("optQBTopItemsPastDays%1").arg(i));
        // Each colour-box name gives two widgets, e.g. "MOBCActive" gives txtMOBCActive and
        // cmdMOBCActive, held at the same index in txtColor and cmdColor.
        static const char* const boxes[frmOptions::ColorBoxCount] = {"MOBCActive", "MOBCExpired", "MOBCVolFlood",
                                                                     "WTBCCorporation", "MABCBuy", "MABCSell"};
        for (int i = 0; i < frmOptions::ColorBoxCount; ++i) {
            txtColor[size_t(i)] = Named<QLineEdit>(w, QStringLiteral("txt") + QLatin1String(boxes[i]));
            cmdColor[size_t(i)] = Named<QPushButton>(w, QStringLiteral("cmd") + QLatin1String(boxes[i]));
        }
    }

    QTabWidget* tbsOptions;
    // Zero-initialised here and filled in the constructor body, since arrays cannot be set from
    // the initialiser list by name.
    std::array<QWidget*, 6> picOptions{};
    QPushButton* cmdClose;
    QLabel* lblOptionsMessage;

    QTreeWidget* lvwApiKey;
    std::array<QLineEdit*, 6> txtApiKey{};
    QCheckBox* chkApiKeyDefaultAccount;
    QPushButton* cmdApiKeyNew;
    QPushButton* cmdApiKeySave;
    QPushButton* cmdApiKeyDelete;
    QPushButton* cmdApiKeyTest;
    QGroupBox* fraEsi;
    QLineEdit* txtEsiClientID;
    QLineEdit* txtSsoBaseURL;
    QLineEdit* txtEsiBaseURL;
    QPushButton* cmdEsiSignIn;

    QPushButton* cmdGetChars;
    QGroupBox* fraChar;
    QComboBox* cboChar;
    QComboBox* cboCharSkillAccounting;
    QComboBox* cboCharSkillBrokerRelations;
    QComboBox* cboCharSkillMarginTrading;
    QPushButton* cmdCharSave;
    QPushButton* cmdCharDelete;

    QLineEdit* txtWalletOptionsNumDays;
    std::array<QRadioButton*, 3> optWTImportType{};
    QCheckBox* chkWalletBrokerFees;
    QCheckBox* chkWalletSalesTax;
    QCheckBox* chkWTDisableClients;
    QCheckBox* chkMOImportActiveOnly;
    QCheckBox* chkMAShowBuy;
    QCheckBox* chkMAShowSell;
    QComboBox* cboAssetValueSource;
    QComboBox* cboAssetValueType;
    QCheckBox* chkItemValueRegionLimit;
    QComboBox* cboRegion;
    QPushButton* cmdWalletSave;

    QCheckBox* chkWalletOptionsSubtotalOnCustomer;
    QCheckBox* chkWalletOptionsColorWTAmounts;
    QCheckBox* chkWalletOptionsColorWJAmounts;
    QCheckBox* chkWalletOptionsOutlineWT;
    QCheckBox* chkWalletOptionsOutlineWJ;
    QCheckBox* chkWalletOptionsOutlineMO;
    QCheckBox* chkWalletOptionsOutlineMA;
    QCheckBox* chkWalletOptionsOutlineAssets;
    QCheckBox* chkAppearanceSysTray;
    // Parallel arrays: index i of txtColor and cmdColor belong to the same colour box, in the
    // order of the names in the constructor.
    std::array<QLineEdit*, frmOptions::ColorBoxCount> txtColor{};
    std::array<QPushButton*, frmOptions::ColorBoxCount> cmdColor{};
    QPushButton* cmdAppearanceSave;

    QLabel* lblEVEApiBaseURL;
    QLineEdit* txtEVEApiBaseURL;
    QCheckBox* chkProxyUseProxy;
    QLabel* lblProxyServer;
    QLineEdit* txtProxyServer;
    QCheckBox* chkProxyAuth;
    QLabel* lblProxyUser;
    QLineEdit* txtProxyUser;
    QLabel* lblProxyPW;
    QLineEdit* txtProxyPW;
    QPushButton* cmdProxySave;

    QCheckBox* chkQBShowOnStartup;
    QCheckBox* chkQBShowRevenueTotal;
    QLineEdit* txtQBDaysBack;
    QLineEdit* txtQBTopItems;
    std::array<QRadioButton*, 2> optQBTopItemsPastDays{};
    QLineEdit* txtQBTopItemsPastDays;
    QPushButton* cmdQBSave;
};

// With TV_SCREENSHOT_DIR set, saves the widget as <name>.png there (for looking at layouts).
inline void Screenshot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("TV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // mkpath creates the folder and any missing parent folders.
    QDir().mkpath(dir);
    w.grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

} // namespace tv::test
