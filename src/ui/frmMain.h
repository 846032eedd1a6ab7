#pragma once
// The character panel "Current Character", docked at the left of the main window: selects
// the current account and character, shows the wallet balances (personal, or the seven
// corporation divisions with their names) and the game server status, and runs the one
// command that downloads new data.

#include "db/Money.h"

#include <QHash>
#include <QWidget>
#include <array>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class cEVEChar;

class frmMain final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int RefreshIntervalMs = 360000;

    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Selects the account (select = true picks the default one) and fills the panel; starts
    // the six-minute refresh; gives the first-time advice once per run.
    void MainInit(bool select);
    bool MainFirstTimeUser();
    void MainCBOAccountFill(bool select);
    // preferredCharRowID: the character (tEVEChar.ID) to select when the account lists it,
    // instead of the account's default one.
    void MainCBOCharFill(int preferredCharRowID = -1);
    // Refills both lists after accounts or characters were changed elsewhere (the options
    // window), keeping the current account and character when they still exist.
    void MainFollowCurrent();
    void MainSwitchChar();
    void MainWalletInfoFill();
    void MainTQGetServerStatus();
    // "&Retrieve data from EVE API".
    void cmdGetWalletChar_Click();
    // The companion downloader started or ended.
    void SetCompanionRunning(bool running);
    // True while a retrieval runs.
    bool IsRetrieving() const { return m_retrieving; }

signals:
    void retrievalFinished();

public:

    // Whole days, hours, minutes and seconds of a duration, e.g.
    // "1 day(s), 2 hour(s), 0 minute(s), 5 second(s)".
    static QString DurationText(qint64 seconds);

    // Opens the options window (the first-time advice leads there).
    std::function<void()> m_openOptions;
    // Refreshes an open dashboard after a switch or a retrieval.
    std::function<void()> m_refreshDashboard;

    // Controls, named as the program knows them.
    QGroupBox* fraMainChar[4];
    std::array<QLabel*, 9> lblMainChar{};
    std::array<QLabel*, 9> lblMainCharInfo{};
    QRadioButton* optWalletType[2];
    QPushButton* cmdGetWalletChar;
    QComboBox* cboMainAccount;
    QComboBox* cboMainChar;
    QLabel* lblServerStatus[2];
    QTimer* timRefresh;

    // "C&orporation data" is chosen (the list windows open on that data kind).
    bool CorporationSelected() const;

private:
    void resetWalletRows();
    void showNoCharacter();
    void setBusy(bool busy);
    bool m_companionRunning = false;
    bool m_firstTimeShown = false;
    bool m_retrieving = false;
    // The last balance read per character and wallet: a failed read shows it, never 0.
    QHash<QString, Money> m_lastBalances;
    void showBalance(int row, const QString& wallet, bool read, Money balance, const QString& failure);
    // The balances of an ESI sign-in's character or corporation divisions.
    void esiWalletInfoFill(cEVEChar& ch);
};
