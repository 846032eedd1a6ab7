/*
 * Drives the docked current-character panel that the main frame shows at its left. Picking an
 * account in the first combo fills the second with that account's characters, and picking a
 * character replaces gobjApp's current key and character. MainWalletInfoFill then shows the name,
 * the corporation and the wallet balances, read through the XML API or, for ESI keys, through the
 * stored wallet owners. Balances that were read are cached per wallet, so a later failed read
 * still shows the last known figure. A timer repeats the wallet and server-status reads while
 * AutoRefresh is set, and the retrieve button runs a full data retrieval for the current
 * character.
 */
#include "ui/frmMain.h"

#include "api/EVEAPICore.h"
#include "api/EVEAPIUtil.h"
#include "api/XMLUtil.h"
#include "core/AppLog.h"
#include "model/Application.h"
#include "core/CompanionLock.h"
#include "core/UserInterface.h"
#include "model/DataRetrieval.h"
#include "model/EVEAPIKey.h"
#include "model/EVEChar.h"
#include "model/EVECorpInfo.h"
#include "model/EsiAccount.h"
#include "model/WalletOwner.h"
#include "db/DBUtil.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const char* const RetrieveCaption = "&Retrieve data from EVE API";
const char* const CompanionCaption = "Qor Dodozizorevedi running";

// Two decimals followed by the unit, so every balance label reads the same way.
QString isk(Money m)
{
    return m.format(2) + QStringLiteral(" ISK");
}

// Restores the pointer however the block is left.
struct BusyPointer {
    // The wait cursor is restored in the destructor, so an early return or exception inside a
    // guarded block cannot leave the override in place.
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};
} // namespace

frmMain::frmMain(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Current Character"));

    auto* outer = new QVBoxLayout(this);
    const char* captions[4] = {"General information", "Actions", "Switch Accounts/Characters", "Tranquility server status"};
    // Four frames in a fixed order: fraMainChar[1] (actions) and fraMainChar[2] (switching) are
    // the ones setBusy disables.
    for (int i = 0; i < 4; ++i) {
        fraMainChar[i] = new QGroupBox(QString::fromLatin1(captions[i]), this);
        fraMainChar[i]->setObjectName(QStringLiteral("fraMainChar%1").arg(i));
        outer->addWidget(fraMainChar[i]);
    }
    outer->addStretch(1);

    auto* g0 = new QGridLayout(fraMainChar[0]);
    g0->setColumnStretch(1, 1);
    const char* heads[2] = {"Name:", "Corporation:"};
    // Nine label rows: 0 is the name, 1 is the corporation, and 2 to 8 are wallets numbered i - 1,
    // so row 2 reads "Wallet 1:" and row 8 reads "Wallet 7:".
    for (int i = 0; i < 9; ++i) {
        lblMainChar[size_t(i)] = new QLabel(i < 2 ? QString::fromLatin1(heads[i]) : QStringLiteral("Wallet %1:").arg(i - 1), this);
        lblMainCharInfo[size_t(i)] = new QLabel(this);
        lblMainCharInfo[size_t(i)]->setObjectName(QStringLiteral("lblMainCharInfo%1").arg(i));
        lblMainCharInfo[size_t(i)]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (i >= 2)
            lblMainCharInfo[size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g0->addWidget(lblMainChar[size_t(i)], i, 0);
        g0->addWidget(lblMainCharInfo[size_t(i)], i, 1);
    }

    auto* g1 = new QVBoxLayout(fraMainChar[1]);
    optWalletType[0] = new QRadioButton(QStringLiteral("&Personal data (Wallet and Journal)"), this);
    optWalletType[1] = new QRadioButton(QStringLiteral("C&orporation data (Wallet and Journal)"), this);
    optWalletType[0]->setChecked(true);
    cmdGetWalletChar = new QPushButton(QString::fromLatin1(RetrieveCaption), this);
    cmdGetWalletChar->setObjectName(QStringLiteral("cmdGetWalletChar"));
    cmdGetWalletChar->setDefault(true);
    g1->addWidget(optWalletType[0]);
    g1->addWidget(optWalletType[1]);
    g1->addWidget(cmdGetWalletChar);

    auto* g2 = new QGridLayout(fraMainChar[2]);
    cboMainAccount = new QComboBox(this);
    cboMainAccount->setObjectName(QStringLiteral("cboMainAccount"));
    cboMainChar = new QComboBox(this);
    cboMainChar->setObjectName(QStringLiteral("cboMainChar"));
    auto* la = new QLabel(QStringLiteral("Select &account:"), this);
    la->setBuddy(cboMainAccount);
    auto* lc = new QLabel(QStringLiteral("Select &character:"), this);
    lc->setBuddy(cboMainChar);
    g2->addWidget(la, 0, 0);
    g2->addWidget(cboMainAccount, 1, 0);
    g2->addWidget(lc, 2, 0);
    g2->addWidget(cboMainChar, 3, 0);

    auto* g3 = new QGridLayout(fraMainChar[3]);
    g3->setColumnStretch(1, 1);
    for (int i = 0; i < 2; ++i) {
        lblServerStatus[i] = new QLabel(this);
        lblServerStatus[i]->setObjectName(QStringLiteral("lblServerStatus%1").arg(i));
        lblServerStatus[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    g3->addWidget(new QLabel(QStringLiteral("Status:"), this), 0, 0);
    g3->addWidget(lblServerStatus[0], 0, 1);
    g3->addWidget(new QLabel(QStringLiteral("Pilots online:"), this), 1, 0);
    g3->addWidget(lblServerStatus[1], 1, 1);

    // Sized from the longest radio caption plus a margin, so that caption is never clipped.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("C&orporation data (Wallet and Journal)")) + 60);
    // The wallet rows start disabled with a placeholder until a balance is read.
    resetWalletRows();

    timRefresh = new QTimer(this);
    timRefresh->setObjectName(QStringLiteral("timRefresh"));
    timRefresh->setInterval(RefreshIntervalMs);
    connect(timRefresh, &QTimer::timeout, this, [this] {
        // AutoRefresh only becomes true once MainInit has started the timer, so early ticks do
        // nothing.
        if (!AutoRefresh || !gobjApp)
            return;
        MainWalletInfoFill();
        // Letting events run between the two reads keeps the window responsive while each request
        // is waiting.
        QApplication::processEvents();
        MainTQGetServerStatus();
        QApplication::processEvents();
    });

    // QComboBox::activated fires only on a user choice, so the setCurrentIndex calls in the fill
    // methods do not re-enter these handlers.
    connect(cboMainAccount, &QComboBox::activated, this, [this] {
        BusyPointer busy;
        MainCBOCharFill();
    });
    connect(cboMainChar, &QComboBox::activated, this, [this] {
        BusyPointer busy;
        MainSwitchChar();
        MainWalletInfoFill();
        if (m_refreshDashboard)
            m_refreshDashboard();
    });
    for (QRadioButton* opt : optWalletType)
        connect(opt, &QRadioButton::clicked, this, [this] {
            BusyPointer busy;
            MainWalletInfoFill();
            if (m_refreshDashboard)
                m_refreshDashboard();
        });
    connect(cmdGetWalletChar, &QPushButton::clicked, this, &frmMain::cmdGetWalletChar_Click);
}

frmMain::~frmMain() = default;

bool frmMain::CorporationSelected() const
{
    // Index 1 is the corporation radio; index 0 (personal) is the one checked at construction.
    return optWalletType[1]->isChecked();
}

void frmMain::resetWalletRows()
{
    // Only rows 2 to 8 are reset; the name and corporation rows are rewritten by the callers.
    for (int i = 2; i <= 8; ++i) {
        lblMainChar[size_t(i)]->setText(QStringLiteral("Wallet %1:").arg(i - 1));
        lblMainCharInfo[size_t(i)]->setText(QStringLiteral("<Wallet balance>"));
        lblMainChar[size_t(i)]->setEnabled(false);
        lblMainCharInfo[size_t(i)]->setEnabled(false);
    }
}

void frmMain::SetCompanionRunning(bool running)
{
    m_companionRunning = running;
    // While a retrieval runs, the state is only stored; cmdGetWalletChar_Click applies it to the
    // button once setBusy(false) has cleared m_retrieving.
    if (m_retrieving)
        return;
    cmdGetWalletChar->setEnabled(!running);
    cmdGetWalletChar->setText(QString::fromLatin1(running ? CompanionCaption : RetrieveCaption));
}

void frmMain::MainInit(bool select)
{
    Trace("frmMainHelper:MainInit->", select);
    // Only the running case is pushed here; MainWalletInfoFill clears the caption again when the
    // downloader is no longer found.
    if (CompanionDownloaderRunning()) {
        SetCompanionRunning(true);
        QApplication::processEvents();
    }
    MainWalletInfoFill();
    MainCBOAccountFill(select);
    MainTQGetServerStatus();
    if (!timRefresh->isActive()) {
        timRefresh->start();
        AutoRefresh = true;
    }
    // m_firstTimeShown keeps the advice to one showing per panel, even though MainInit may run
    // again.
    if (!m_firstTimeShown && MainFirstTimeUser()) {
        m_firstTimeShown = true;
        // The arrow cursor overrides any wait cursor the caller set, so the message box can be
        // used normally; the override is popped straight after.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        Ui().MsgBox(QStringLiteral("It appears that this is the first time that you use Tallyvane on this machine. ")
                        + QStringLiteral("In order to use this application, you need to enter your EVE API credentials. ")
                        + QStringLiteral("You can do this in the following screen.") + QStringLiteral("\n\n")
                        + QStringLiteral("The following screen can also be accessed via Extras -> Options"),
                    IUserInterface::Icon::Information, IUserInterface::Buttons::Ok, QStringLiteral("First time user advice"));
        QApplication::restoreOverrideCursor();
        if (m_openOptions)
            m_openOptions();
    }
}

bool frmMain::MainFirstTimeUser()
{
    Trace("frmMainHelper:MainFirstTimeUser->");
    cEVEAPIKeys keys;
    // A failed key load answers false, so a read error never triggers the first-time advice.
    if (!keys.GetEVEAPIKeys())
        return false;
    return keys.Items.isEmpty();
}

void frmMain::MainCBOAccountFill(bool select)
{
    Trace("frmMainHelper:MainCBOAccountFill->", select);
    cboMainAccount->clear();
    cEVEAPIKeys keys;
    keys.GetEVEAPIKeys();
    int defaultPos = 0;
    for (const auto& key : keys.Items) {
        if (key->IsDefaultAccount())
            defaultPos = cboMainAccount->count();
        cboMainAccount->addItem(key->AccountName, key->EVEUserID);
    }
    // Selecting with an empty list would leave index -1, so the character fill only runs when at
    // least one account exists.
    if (select && cboMainAccount->count() > 0) {
        cboMainAccount->setCurrentIndex(defaultPos);
        MainCBOCharFill();
    }
}

void frmMain::MainCBOCharFill(int preferredCharRowID)
{
    Trace("frmMainHelper:MainCBOCharFill->");
    // With no account selected, the character list is cleared and the current key and character
    // are replaced by empty ones.
    if (cboMainAccount->currentIndex() < 0) {
        cboMainChar->clear();
        showNoCharacter();
        return;
    }
    cEVEChars chars;
    chars.GetCharsForEVEUserID(cboMainAccount->currentData().toInt());
    cboMainChar->clear();
    int defaultPos = 0;
    int preferredPos = -1;
    for (const auto& c : chars.Items) {
        QString name = c->EVECharName;
        if (c->IsDefaultChar()) {
            defaultPos = cboMainChar->count();
            name += QStringLiteral(" (Default)");
        }
        if (c->IsVirtualChar())
            name += QStringLiteral(" (Virtual)");
        // Only positive row ids are matched, so -1 from MainFollowCurrent falls back to the
        // default character.
        if (preferredCharRowID > 0 && c->ID == preferredCharRowID)
            preferredPos = cboMainChar->count();
        cboMainChar->addItem(name, c->ID);
    }
    if (cboMainChar->count() > 0) {
        // The preferred character wins over the default one; if neither is found, the first item
        // (index 0) is selected.
        cboMainChar->setCurrentIndex(preferredPos >= 0 ? preferredPos : defaultPos);
        MainSwitchChar();
        MainWalletInfoFill();
        if (m_refreshDashboard)
            m_refreshDashboard();
    } else {
        showNoCharacter();
    }
}

void frmMain::showNoCharacter()
{
    // The selected account (possibly none) is current, without a character: nothing of the
    // previous character may stay on show or be retrieved for.
    if (!gobjApp)
        return;
    // The key is loaded only when an account is selected; otherwise gobjApp gets an unloaded key
    // object.
    auto key = std::make_unique<cEVEAPIKey>();
    if (cboMainAccount->currentIndex() >= 0)
        key->LoadByEVEUserID(cboMainAccount->currentData().toInt());
    gobjApp->CurrentAPIKey = std::move(key);
    gobjApp->CurrentChar = std::make_unique<cEVEChar>();
    lblMainCharInfo[0]->setToolTip(QString());
    MainWalletInfoFill();
    if (m_refreshDashboard)
        m_refreshDashboard();
}

void frmMain::MainFollowCurrent()
{
    Trace("frmMainHelper:MainFollowCurrent->");
    // -1 marks "nothing valid"; findData is skipped for it, so the default account is chosen
    // instead.
    const int user = gobjApp && gobjApp->CurrentAPIKey && gobjApp->CurrentAPIKey->IsValid() ? gobjApp->CurrentAPIKey->EVEUserID : -1;
    const int charRow = gobjApp && gobjApp->CurrentChar && gobjApp->CurrentChar->IsValid() ? gobjApp->CurrentChar->ID : -1;
    MainCBOAccountFill(false);
    const int at = user >= 0 ? cboMainAccount->findData(user) : -1;
    // If the account list is empty, at stays -1, and MainCBOCharFill then takes its no-account
    // branch.
    if (at < 0 && cboMainAccount->count() > 0) {
        // The current account is gone (or there was none): the default one takes over.
        MainCBOAccountFill(true);
        return;
    }
    cboMainAccount->setCurrentIndex(at);
    MainCBOCharFill(charRow);
}

void frmMain::MainSwitchChar()
{
    Trace("frmMainHelper:MainSwitchChar->");
    // The combos hold the EVEUserID and the character row id as item data; without a selection in
    // both, the current objects are left as they are.
    if (!gobjApp || cboMainAccount->currentIndex() < 0 || cboMainChar->currentIndex() < 0)
        return;
    auto key = std::make_unique<cEVEAPIKey>();
    key->LoadByEVEUserID(cboMainAccount->currentData().toInt());
    gobjApp->CurrentAPIKey = std::move(key);
    auto ch = std::make_unique<cEVEChar>();
    ch->Load(cboMainChar->currentData().toInt());
    gobjApp->CurrentChar = std::move(ch);
}

void frmMain::MainWalletInfoFill()
{
    Trace("frmMainHelper:MainWalletInfoFill->");
    if (!gobjApp || !gobjApp->CurrentChar || !gobjApp->CurrentAPIKey)
        return;
    cEVEChar& ch = *gobjApp->CurrentChar;
    const cEVEAPIKey& key = *gobjApp->CurrentAPIKey;
    lblMainCharInfo[0]->setText(ch.EVECharName);
    lblMainCharInfo[1]->setText(ch.IsVirtualChar() ? QStringLiteral("None - Virtual character") : ch.EVECorpName);
    // Only clears the companion caption here; setting it is left to MainInit and the mutex timer.
    if (!CompanionDownloaderRunning())
        SetCompanionRunning(false);
    resetWalletRows();
    // Invalid and virtual characters keep the reset placeholders, since there is no wallet to read
    // for them.
    if (!ch.IsValid() || ch.IsVirtualChar())
        return;
    if (key.IsEsi()) {
        esiWalletInfoFill(ch);
        return;
    }
    cEVEChars chars;
    if (!CorporationSelected()) {
        bool ok = false;
        // Personal wallets use kind 1 and account key 1000; a failed read keeps the cached figure
        // in ch.WalletBalance.
        const Money balance = chars.GetAccountBalance(key, &ch, 1, 1000, &ok);
        const QString wallet = QStringLiteral("%1/char/1000").arg(ch.EVECharID);
        if (ok)
            ch.WalletBalance = balance;
        else if (m_lastBalances.contains(wallet))
            ch.WalletBalance = m_lastBalances.value(wallet);
        lblMainChar[2]->setEnabled(true);
        lblMainCharInfo[2]->setEnabled(true);
        showBalance(2, wallet, ok, balance, chars.LastFailure());
        // The account-status call only adds the tooltip on the name; if it fails, the tooltip
        // keeps its previous text.
        if (chars.GetAccountStatus(key, &ch) && ch.PaidUntil.isValid()) {
            const QLocale loc;
            lblMainCharInfo[0]->setToolTip(
                QStringLiteral("Account paid until: ") + loc.toString(ch.PaidUntil.toLocalTime(), QLocale::ShortFormat)
                + QStringLiteral(", ") + QStringLiteral("Account created: ")
                + loc.toString(ch.CreateDate.toLocalTime(), QLocale::ShortFormat) + QStringLiteral(", ")
                + QStringLiteral("Logins: ") + Money::fromIsk(ch.LogonCount).format(0) + QStringLiteral(", ")
                + QStringLiteral("Time played: ") + DurationText(ch.LogonMinutes.units() / Money::Scale * 60) + QStringLiteral("."));
        }
        return;
    }
    cEVECorpInfo corp;
    // If the corporation info cannot be read, all seven rows stay at their reset placeholders.
    if (!corp.GetCorpInfoXML(key))
        return;
    for (int row = 2; row <= 8; ++row) {
        // Rows 2 to 8 map to corporate account keys 1000 to 1006; for example, row 4 gives key
        // 1002.
        const int accountKey = row + 998;
        bool ok = false;
        const Money balance = chars.GetAccountBalance(key, &ch, 2, accountKey, &ok);
        lblMainChar[size_t(row)]->setText(corp.WalletDivisionName(accountKey) + u':');
        showBalance(row, QStringLiteral("%1/corp/%2").arg(ch.EVECorpID).arg(accountKey), ok, balance, chars.LastFailure());
        lblMainChar[size_t(row)]->setEnabled(true);
        lblMainCharInfo[size_t(row)]->setEnabled(true);
    }
    update();
}

void frmMain::esiWalletInfoFill(cEVEChar& ch)
{
    tv::db::Connection* con = gobjApp->DBCon();
    // Without a database connection, this is treated the same as having no wallet owners, and the
    // rows stay reset.
    const auto owners = con ? LoadWalletOwners(*con, ch.EVEUserID, ch.EVECharID) : std::nullopt;
    if (!owners || owners->isEmpty())
        return;
    // Only the first owner stored for this user and character is read.
    const cWalletOwner& owner = owners->first();
    if (!CorporationSelected()) {
        QString failure;
        const std::optional<Money> balance = tv::model::EsiOwnerBalance(*con, owner, RetrievalKind::Personal, 1, failure);
        const QString wallet = QStringLiteral("%1/char/1000").arg(ch.EVECharID);
        if (balance)
            ch.WalletBalance = *balance;
        else if (m_lastBalances.contains(wallet))
            ch.WalletBalance = m_lastBalances.value(wallet);
        lblMainChar[2]->setEnabled(true);
        lblMainCharInfo[2]->setEnabled(true);
        showBalance(2, wallet, balance.has_value(), balance.value_or(Money()), failure);
        return;
    }
    for (int row = 2; row <= 8; ++row) {
        // Division 1 to 7 for rows 2 to 8; the cache key uses division + 999 (1000 to 1006), the
        // same keys the XML path uses, so cached balances carry over between the two kinds of key.
        const int division = row - 1;
        QString failure;
        const std::optional<Money> balance = tv::model::EsiOwnerBalance(*con, owner, RetrievalKind::Corporation, division, failure);
        lblMainChar[size_t(row)]->setText(QStringLiteral("Division %1:").arg(division));
        showBalance(row, QStringLiteral("%1/corp/%2").arg(ch.EVECorpID).arg(division + 999), balance.has_value(),
                    balance.value_or(Money()), failure);
        lblMainChar[size_t(row)]->setEnabled(true);
        lblMainCharInfo[size_t(row)]->setEnabled(true);
        // A sign-in the server refused is not asked again for every division.
        if (!balance && failure == tv::api::SignInAgainText(ch.EVECharID))
            break;
    }
    update();
}

// read decides the path: a successful value replaces the cache entry, while a failure shows the
// cached value or the placeholder and reports the failure in the status bar and the tooltip.
void frmMain::showBalance(int row, const QString& wallet, bool read, Money balance, const QString& failure)
{
    QLabel* value = lblMainCharInfo[size_t(row)];
    if (read) {
        m_lastBalances.insert(wallet, balance);
        value->setText(isk(balance));
        value->setToolTip(QString());
        return;
    }
    const auto last = m_lastBalances.constFind(wallet);
    value->setText(last != m_lastBalances.constEnd() ? isk(*last) : QStringLiteral("<Wallet balance>"));
    const QString text = QStringLiteral("The wallet balance could not be read: ") + failure;
    // The tooltip marks a cached figure so it is not taken as current.
    value->setToolTip(last != m_lastBalances.constEnd() ? text + QStringLiteral(" (the last balance read is shown)") : text);
    ShowStatusText(text);
}

void frmMain::MainTQGetServerStatus()
{
    Trace("frmMainHelper:MainTQGetServerStatus->");
    bool online = false;
    qint64 players = 0;
    cEVEAPICore api;
    api.Log = gobjLog;
    // Without gobjApp, or when the request fails, the panel shows Offline with 0 pilots.
    if (gobjApp && api.GetServerStatusAsXML()) {
        const QString open = GetXMLNodeText(QStringLiteral("//eveapi/result/serverOpen"), api.ServerStatusXML).trimmed();
        // serverOpen counts as online for "True" in any letter case or for "1".
        online = open.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || open == QStringLiteral("1");
        players = GetXMLNodeText(QStringLiteral("//eveapi/result/onlinePlayers"), api.ServerStatusXML).trimmed().toLongLong();
    }
    lblServerStatus[0]->setText(online ? QStringLiteral("Online") : QStringLiteral("Offline"));
    // The pilot count is shown only while the server is online and is formatted with no decimals.
    lblServerStatus[1]->setText(Money::fromIsk(online ? players : 0).format(0));
}

void frmMain::setBusy(bool busy)
{
    // m_retrieving makes SetCompanionRunning hold back its button changes until the run ends.
    m_retrieving = busy;
    fraMainChar[1]->setEnabled(!busy);
    fraMainChar[2]->setEnabled(!busy);
}

void frmMain::cmdGetWalletChar_Click()
{
    Trace("frmMain:cmdGetWalletChar_Click->");
    if (!gobjApp || !gobjApp->CurrentChar || !gobjApp->CurrentAPIKey || !gobjApp->DBCon())
        return;
    // Virtual characters have nothing to download, so the retrieval is refused with a status
    // message.
    if (gobjApp->CurrentChar->IsVirtualChar()) {
        ShowStatusText(QStringLiteral("Can't download API data for virtual characters."));
        return;
    }
    // The two frames are disabled, and then painted by processEvents, before the blocking
    // retrieval starts, so a switch or a second click cannot happen mid-run.
    setBusy(true);
    QApplication::processEvents();
    {
        // The inner block ends before setBusy(false), so the wait cursor is gone before the frames
        // come back.
        BusyPointer busy;
        ShowStatusText(QStringLiteral("Retrieving EVE API data ..."));
        bool failed = false;
        const auto owners = LoadWalletOwners(*gobjApp->DBCon(), gobjApp->CurrentAPIKey->EVEUserID, gobjApp->CurrentChar->EVECharID);
        if (owners && !owners->isEmpty()) {
            // The radio choice picks a personal or corporation run for the first wallet owner.
            const RetrievalKind kind = CorporationSelected() ? RetrievalKind::Corporation : RetrievalKind::Personal;
            const cRetrievalResult result = RetrieveCharacterData(owners->first(), kind);
            failed = result.failed(); // the run's status text says what failed
            for (const QString& f : result.failures)
                WriteLog(cAppLog::InfoMsg, QStringLiteral("frmMain:cmdGetWalletChar_Click->") + f);
            // New rows change which index serves the list windows' filters best.
            if (result.transactionsAdded > 0)
                tv::db::UpdateStatisticsIfGrown(*gobjApp->DBCon(), QStringLiteral("mvnav_tWalletTransactions"));
            if (result.journalAdded > 0)
                tv::db::UpdateStatisticsIfGrown(*gobjApp->DBCon(), QStringLiteral("mvnav_tWalletJournal"));
        }
        if (!failed)
            ShowStatusText(QStringLiteral("Done retrieving data."));
        if (m_refreshDashboard)
            m_refreshDashboard();
    }
    setBusy(false);
    // Applies a downloader state that was noted during the run, or one that started meanwhile, now
    // that m_retrieving is false.
    SetCompanionRunning(m_companionRunning || CompanionDownloaderRunning());
    emit retrievalFinished();
    QApplication::processEvents();
}

// Each unit is shown modulo the next larger one and prefixed only when the total reaches it; for
// example, 90061 gives "1 day(s), 1 hour(s), 1 minute(s), 1 second(s)", and 59 gives "59
// second(s)".
QString frmMain::DurationText(qint64 seconds)
{
    const qint64 s = seconds % 60;
    const qint64 totalMinutes = seconds / 60;
    const qint64 totalHours = seconds / 3600;
    const qint64 days = seconds / 86400;
    QString text = QStringLiteral("%1 second(s)").arg(s);
    if (totalMinutes > 0)
        text = QStringLiteral("%1 minute(s), ").arg(totalMinutes % 60) + text;
    if (totalHours > 0)
        text = QStringLiteral("%1 hour(s), ").arg(totalHours % 24) + text;
    if (days > 0)
        text = QStringLiteral("%1 day(s), ").arg(days) + text;
    return text;
}
