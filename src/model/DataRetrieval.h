#pragma once
// The retrieval of one character's data from the EVE API, in the order the character panel
// runs it: wallet transactions, wallet journal, market orders (cEVEMarketOrders, unless
// another step is installed), then the clean-up of market orders that ended more than 90 days ago. Used by
// the character panel and by tallyvane-fetch.
//
//     cRetrievalCallbacks cb;
//     cb.progress = [](const cProgress& p) { ... };    // every status report of the run
//     cRetrievalResult r = RetrieveCharacterData(owner, RetrievalKind::Personal, cb);
//     if (r.failed()) ...                               // r.failures names each failed download

#include "core/UserInterface.h"
#include "model/WalletOwner.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace tv::db { class Connection; }

enum class RetrievalKind { Personal, Corporation };

struct cRetrievalCallbacks {
    // The progress reports of the transactions and journal imports (WTCount / WJCount).
    cProgressHandler wtCount;
    cProgressHandler wjCount;
    // Each status report the run shows (also shown through the user interface): the row
    // counters as Row, everything else as Status.
    cProgressHandler progress;
};

struct cRetrievalResult {
    bool skipped = false;      // virtual character: nothing was requested
    bool transactionsRun = false;
    bool journalRun = false;
    bool ordersRun = false;
    int transactionPages = 0;  // pages downloaded and imported
    int journalPages = 0;
    qint64 transactionsAdded = 0; // rows the run stored
    qint64 journalAdded = 0;
    QStringList failures;      // one text per failed download
    // The EVE API asked to stop sending requests for a while: the remaining steps were not
    // run; stopMessage says so and when to retry (also the last failure).
    bool stopped = false;
    QString stopMessage;
    bool failed() const { return !failures.isEmpty(); }
};

// The progress handler of the transactions (or journal) import of a retrieval: passes each
// report on to callbacks.wtCount (wjCount) and shows every tenth row as the run's progress.
// callbacks must outlive it.
cProgressHandler WalletProgressCounter(bool transactions, const cRetrievalCallbacks& callbacks);

// The market order step (by default the market order import; tests may install their own): true when it ran
// (the 90-day clean-up follows then), failure text in *failure when a download failed.
using MarketOrderStep = std::function<bool(const cWalletOwner& owner, RetrievalKind kind, QString* failure)>;
// Deletes the orders whose validity ended before the given time.
using MarketOrderCleanup = std::function<void(const QDateTime& before)>;
void SetMarketOrderRetrieval(MarketOrderStep step, MarketOrderCleanup cleanup);

// Runs the retrieval for one character; the database is the application's unless given.
cRetrievalResult RetrieveCharacterData(const cWalletOwner& owner, RetrievalKind kind,
                                       const cRetrievalCallbacks& callbacks = {},
                                       tv::db::Connection* con = nullptr);
