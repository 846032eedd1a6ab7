#include "model/DataRetrieval.h"

#include "api/ApiSettings.h"
#include "api/EVEAPICore.h"
#include "api/XMLCacheFile.h"
#include "core/AppLog.h"
#include "core/CompanionLock.h"
#include "core/UserInterface.h"
#include "db/Database.h"
#include "model/EVEMarketOrder.h"
#include "model/EsiAccount.h"
#include "model/EsiRetrieval.h"
#include "model/EVEWalletJournals.h"
#include "model/EVEWalletTransactions.h"
#include "model/WalletImportCommon.h"

#include <exception>

namespace {

MarketOrderStep& orderStep()
{
    static MarketOrderStep step;
    return step;
}

MarketOrderCleanup& orderCleanup()
{
    static MarketOrderCleanup cleanup;
    return cleanup;
}

// "#,##0"
QString grouped(qint64 n)
{
    QString digits = QString::number(n < 0 ? -n : n);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return n < 0 ? QStringLiteral("-") + digits : digits;
}

// The highest row id of the table: rows a step adds get higher ones (the ids are never reused),
// so the step's count needs no scan of the whole table.
qint64 lastRowID(tv::db::Connection* c, const char* table)
{
    if (!c)
        return 0;
    const auto n = c->scalarInt(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM %1;").arg(QLatin1String(table)));
    c->clearErrors();
    return n.value_or(0);
}

qint64 rowsAddedSince(tv::db::Connection* c, const char* table, qint64 lastID)
{
    if (!c)
        return 0;
    const auto n = c->scalarInt(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID > %2;").arg(QLatin1String(table)).arg(lastID));
    c->clearErrors();
    return n.value_or(0);
}

// Counts pages and rows from an importer's progress events and shows every tenth row.
struct ProgressCounter {
    QString label; // "Processed wallet transaction #"
    const cRetrievalCallbacks* cb = nullptr;
    bool transactions = true;
    int pages = 0;
    int rows = 0;
    int wallet = 1000;

    void operator()(const cProgress& p)
    {
        (transactions ? cb->wtCount : cb->wjCount)(p);
        switch (p.kind) {
        case cProgress::Kind::Start:
            pages = 0;
            rows = 0;
            break;
        case cProgress::Kind::Page:
            ++pages;
            break;
        case cProgress::Kind::Row:
            ++rows;
            if (rows % 10 == 0) {
                const cProgress shown{cProgress::Kind::Row, rows,
                                      label + grouped(rows) + QStringLiteral(" for wallet ") + QString::number(wallet)};
                ShowProgress(shown);
                cb->progress(shown);
            }
            break;
        case cProgress::Kind::Wallet:
            wallet = p.value;
            break;
        default:
            break;
        }
    }
};

// An ESI sign-in's retrieval, under the caller's lock: the same steps through ESI, the account
// marked when the server no longer honours its sign-in, the 90-day order clean-up as for XML.
cRetrievalResult retrieveEsi(const cWalletOwner& owner, RetrievalKind kind, const cRetrievalCallbacks& callbacks,
                             tv::db::Connection* c, tv::db::Connection* con, const std::function<void(const QString&)>& say)
{
    const cEVEApiSettings& settings = tv::core::Settings();
    const QString notReady = tv::model::EsiNotReadyText(owner, settings);
    if (!notReady.isEmpty()) {
        cRetrievalResult result;
        result.failures.append(notReady);
        say(notReady);
        return result;
    }
    tv::model::cEsiAccess access(owner, settings);
    // The sign-in is checked once before the steps, which would each fail alike without it.
    QString why;
    if (!access.Ready(why)) {
        cRetrievalResult result;
        result.failures.append(why);
        if (c && c->isOpen())
            access.Finish(*c);
        say(QStringLiteral("Retrieving data failed: ") + why);
        return result;
    }
    cRetrievalResult result = RetrieveEsiCharacterData(owner, kind, access.Client(), callbacks, con);
    if (c && c->isOpen() && access.Finish(*c)) {
        const QString again = tv::api::SignInAgainText(owner.EVECharID);
        if (!result.failures.contains(again))
            result.failures.append(again);
    }
    if (result.ordersRun) {
        Ui().ProcessEvents();
        MarketOrderCleanup cleanup = orderCleanup();
        if (cleanup)
            cleanup(QDateTime::currentDateTime().addDays(-90));
        else
            cEVEMarketOrders(con).DeleteMOByValidDate(QDateTime::currentDateTime().addDays(-90));
    }
    say(result.failed() ? QStringLiteral("Retrieving data failed: ") + result.failures.first()
                        : QStringLiteral("Done retrieving data."));
    return result;
}

} // namespace

cProgressHandler WalletProgressCounter(bool transactions, const cRetrievalCallbacks& callbacks)
{
    return ProgressCounter{transactions ? QStringLiteral("Processed wallet transaction #") : QStringLiteral("Processed wallet journal #"),
                           &callbacks, transactions};
}

void SetMarketOrderRetrieval(MarketOrderStep step, MarketOrderCleanup cleanup)
{
    orderStep() = std::move(step);
    orderCleanup() = std::move(cleanup);
}

cRetrievalResult RetrieveCharacterData(const cWalletOwner& owner, RetrievalKind kind,
                                       const cRetrievalCallbacks& callbacks, tv::db::Connection* con)
{
    Trace("frmMain:cmdGetWalletChar_Click->", owner.EVECharID, int(kind));
    cRetrievalResult result;
    auto say = [&](const QString& text) {
        ShowStatusText(text);
        callbacks.progress(cProgress::Kind::Status, 0, text);
    };
    if (owner.IsVirtual) {
        say(QStringLiteral("Can't download API data for virtual characters."));
        result.skipped = true;
        return result;
    }
    tv::db::Connection* c = tv::model::WalletConnection(con);
    // One retrieval per database at a time, whichever program runs it.
    cCompanionLock lock;
    if (c && !lock.Acquire(c->dataSource())) {
        const QString holder = cCompanionLock::Holder(c->dataSource());
        const QString text = QStringLiteral("Another retrieval into this database is running (%1); try again when it has finished.")
                                 .arg(holder.isEmpty() ? cCompanionLock::LockPathFor(c->dataSource()) : holder);
        say(text);
        result.failures.append(text);
        return result;
    }
    // The retrieval's pages go over one connection to the server.
    const cEVEAPICore::KeepConnections keepConnections;
    // After an answer that asks for a pause the remaining steps are not run.
    auto stopHere = [&](const QString& step) {
        const QString message = cEVEAPICore::StopAskingMessage(tv::api::EVEApiBaseURL());
        if (message.isEmpty())
            return false;
        result.stopped = true;
        result.stopMessage = message;
        // The step's own failure text, if any, gives way to the message.
        if (!step.isEmpty() && !result.failures.isEmpty() && result.failures.last().startsWith(step))
            result.failures.last() = step + message;
        else
            result.failures.append(step + message);
        say(message);
        return true;
    };
    try {
        say(QStringLiteral("Retrieving EVE API data ..."));
        // Cached pages that can never answer again go once per retrieval, under the lock, so
        // no walk of another run is between its pages.
        if (c && c->isOpen())
            cXMLCacheFile::PruneXMLCache(*c);
        if (stopHere(QString()))
            return result;
        if (owner.Esi)
            return retrieveEsi(owner, kind, callbacks, c, con, say);
        const bool corp = kind == RetrievalKind::Corporation;
        const tv::model::Owner whose = corp ? tv::model::Owner::Corporation : tv::model::Owner::Character;
        // The server prepares the journal's first page and the orders while the transactions
        // are imported.
        tv::model::SendAhead(c, tv::model::WalletPageRequest(owner, whose, cEVEWalletJournals::WalkKind(),
                                                             tv::model::FirstCorpWalletKey, 0));
        if (!orderStep())
            tv::model::SendAhead(c, tv::model::OwnerListRequest(owner, whose, cEVEMarketOrders::ListKind()));

        const qint64 wtBefore = lastRowID(c, "mvnav_tWalletTransactions");
        cEVEWalletTransactions wts(con);
        wts.WTCount = ProgressCounter{QStringLiteral("Processed wallet transaction #"), &callbacks, true};
        result.transactionsRun = corp ? wts.GetWalletTransactionCorpXML(owner) : wts.GetWalletTransactionCharXML(owner);
        result.transactionPages = wts.LastDownloadPages();
        if (wts.LastDownloadFailed())
            result.failures.append(QStringLiteral("Wallet transactions: ") + wts.LastFailure());
        result.transactionsAdded = rowsAddedSince(c, "mvnav_tWalletTransactions", wtBefore);
        if (stopHere(QStringLiteral("Wallet transactions: ")))
            return result;
        if (result.transactionsRun)
            Ui().ProcessEvents();

        const qint64 wjBefore = lastRowID(c, "mvnav_tWalletJournal");
        cEVEWalletJournals wjs(con);
        wjs.WJCount = ProgressCounter{QStringLiteral("Processed wallet journal #"), &callbacks, false};
        result.journalRun = corp ? wjs.GetWalletJournalCorpXML(owner) : wjs.GetWalletJournalCharXML(owner);
        result.journalPages = wjs.LastDownloadPages();
        if (wjs.LastDownloadFailed())
            result.failures.append(QStringLiteral("Wallet journal: ") + wjs.LastFailure());
        result.journalAdded = rowsAddedSince(c, "mvnav_tWalletJournal", wjBefore);
        if (stopHere(QStringLiteral("Wallet journal: ")))
            return result;
        if (result.journalRun)
            Ui().ProcessEvents();

        // The market order import on this run's database, unless another step is installed.
        MarketOrderStep step = orderStep();
        MarketOrderCleanup cleanup = orderCleanup();
        if (!step) {
            step = [con](const cWalletOwner& o, RetrievalKind k, QString* failure) {
                return RetrieveMarketOrders(o, k == RetrievalKind::Corporation, failure, con);
            };
            cleanup = [con](const QDateTime& before) { cEVEMarketOrders(con).DeleteMOByValidDate(before); };
        }
        if (step) {
            QString failure;
            result.ordersRun = step(owner, kind, &failure);
            if (!failure.isEmpty())
                result.failures.append(QStringLiteral("Market orders: ") + failure);
            if (stopHere(QStringLiteral("Market orders: ")))
                return result;
            if (result.ordersRun) {
                Ui().ProcessEvents();
                if (cleanup)
                    cleanup(QDateTime::currentDateTime().addDays(-90));
            }
        }
        // A failed download must not read as a finished retrieval.
        say(result.failed() ? QStringLiteral("Retrieving data failed: ") + result.failures.first()
                            : QStringLiteral("Done retrieving data."));
    } catch (const std::exception& e) {
        LogError("frmMain:cmdGetWalletChar_Click->", 0, QStringLiteral("Tallyvane"), QString::fromUtf8(e.what()));
        result.failures.append(QString::fromUtf8(e.what()));
        say(QStringLiteral("Retrieving data failed: ") + result.failures.first());
    }
    return result;
}
