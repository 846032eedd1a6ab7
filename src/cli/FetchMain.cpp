// tallyvane-fetch: downloads personal and corporation data of the stored characters without
// the desktop program, holding the retrieval lock of the database for its whole run so the
// desktop program keeps its own retrieval disabled meanwhile (and refuses to run while the
// desktop program retrieves into the same database). It never writes the configuration file.
//
//   tallyvane-fetch [--config FILE] [--personal|--corporation|--all] [--account N] [--character ID]
//                   [--assets]
//   tallyvane-fetch [--config FILE] --sign-in
//
// With --assets the assets of each character (personal) or its corporation are downloaded
// too, after the other data. An account that is an ESI sign-in is retrieved through ESI.
// --sign-in prints the address of the EVE login page to open in a browser, waits for the
// sign-in and stores the character's account (or renews it), then ends.
//
// Progress and a summary per character go to stderr. Exit codes: 0 every requested download
// succeeded or came from the cache; 1 a download failed; 2 bad arguments, configuration or
// database; 3 another retrieval into the same database is running.

#include "api/EVEAPICore.h"
#include "core/AppLog.h"
#include "model/Application.h"
#include "core/CompanionLock.h"
#include "core/UserInterface.h"
#include "model/DataRetrieval.h"
#include "model/EVEAsset.h"
#include "model/EVEWalletTransactions.h"
#include "model/EsiAccount.h"
#include "model/WalletImportCommon.h"
#include "model/WalletOwner.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <memory>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

void say(const QString& text)
{
    err() << text << Qt::endl;
}

// Status texts go to stderr; the row counters, retry waits and cache saves are left to the
// page progress.
class cStderrUi final : public IUserInterface
{
public:
    int MsgBox(const QString& text, Icon, Buttons buttons, const QString&, int defaultAnswer) override
    {
        say(text);
        if (defaultAnswer)
            return defaultAnswer;
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? No : Ok;
    }
    QString BrowseOpenFile(const QString&, const QString&, const QString&) override { return QString(); }
    void ShowStatusText(const QString& text, bool) override
    {
        if (text == m_last)
            return;
        m_last = text;
        say(QStringLiteral("  ") + text);
    }
    void ShowProgress(const cProgress& progress) override
    {
        switch (progress.kind) {
        case cProgress::Kind::Row:
        case cProgress::Kind::Retry:
        case cProgress::Kind::Saving:
            return;
        default:
            if (!progress.text.isEmpty())
                ShowStatusText(progress.text, false);
        }
    }
    void SetBusy(bool) override {}
    void ProcessEvents() override { QCoreApplication::processEvents(); }

private:
    QString m_last;
};

// What was found instead of a usable database, and what to do about it.
QString DatabaseProblemText(const cApplication& app)
{
    using Kind = tv::db::DatabaseFileCheck::Kind;
    const QString ds = app.DataSource();
    if (ds.isEmpty())
        return QStringLiteral("no database is configured in %1 (key Connection in section [Database]). Start Tallyvane once to create one, "
                              "or name an existing database there.").arg(app.IniFile);
    const QString found = app.DBProblemText.isEmpty() ? QStringLiteral("The database could not be opened.") : app.DBProblemText;
    QString todo;
    switch (app.DBProblem) {
    case Kind::Missing:
    case Kind::Folder:
        todo = QStringLiteral("Correct the key Connection in section [Database] of %1, or start Tallyvane to create a new database.").arg(app.IniFile);
        break;
    case Kind::Empty:
    case Kind::Damaged:
        todo = QStringLiteral("Restore the database from a backup, or start Tallyvane, which offers to create a new one and keeps this file.");
        break;
    case Kind::Foreign:
        todo = QStringLiteral("Name a Tallyvane database in the key Connection in section [Database] of %1.").arg(app.IniFile);
        break;
    case Kind::Locked:
        todo = QStringLiteral("Try again when the other program has finished with it.");
        break;
    default:
        todo = QStringLiteral("Check that the file and its folder may be read and written by this user (e.g. chmod u+rw).");
        break;
    }
    return QStringLiteral("cannot use the database %1: %2 %3").arg(ds, found, todo);
}

struct Owned {
    cAppLog log;
    std::unique_ptr<cApplication> app;
    ~Owned()
    {
        gobjApp = nullptr;
        app.reset();
        gobjLog = nullptr;
    }
};

} // namespace

int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    // Downloaded pages pass through buffers of a few MB, on the threads of the network managers
    // too. glibc raises its threshold for mapping such blocks after the first ones are freed and
    // then keeps them in arenas, one per thread, that only grow: the memory grew with the number
    // of pages downloaded. Large blocks mapped always, and few arenas, keep it flat.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_ARENA_MAX, 2);
#endif
    QCoreApplication qapp(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tallyvane"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Downloads EVE API data of the stored characters into the Tallyvane database."));
    parser.addHelpOption();
    const QCommandLineOption configOpt(QStringLiteral("config"), QStringLiteral("Configuration file to use."), QStringLiteral("FILE"));
    const QCommandLineOption personalOpt(QStringLiteral("personal"), QStringLiteral("Personal data only."));
    const QCommandLineOption corpOpt(QStringLiteral("corporation"), QStringLiteral("Corporation data only."));
    const QCommandLineOption allOpt(QStringLiteral("all"), QStringLiteral("Personal and corporation data (default)."));
    const QCommandLineOption accountOpt(QStringLiteral("account"), QStringLiteral("Only this account number."), QStringLiteral("N"));
    const QCommandLineOption charOpt(QStringLiteral("character"), QStringLiteral("Only this EVE character id."), QStringLiteral("ID"));
    const QCommandLineOption assetsOpt(QStringLiteral("assets"), QStringLiteral("Also download the assets."));
    const QCommandLineOption signInOpt(QStringLiteral("sign-in"),
                                       QStringLiteral("Sign a character in with EVE (ESI): prints the login address to open, "
                                                      "waits for the sign-in and stores the account."));
    parser.addOptions({configOpt, personalOpt, corpOpt, allOpt, accountOpt, charOpt, assetsOpt, signInOpt});
    if (!parser.parse(QCoreApplication::arguments())) {
        say(QStringLiteral("tallyvane-fetch: ") + parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        say(parser.helpText());
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        say(QStringLiteral("tallyvane-fetch: unexpected argument ") + parser.positionalArguments().first());
        return 2;
    }
    if (parser.isSet(signInOpt)
        && (parser.isSet(personalOpt) || parser.isSet(corpOpt) || parser.isSet(allOpt) || parser.isSet(accountOpt)
            || parser.isSet(charOpt) || parser.isSet(assetsOpt))) {
        say(QStringLiteral("tallyvane-fetch: --sign-in takes no other option than --config."));
        return 2;
    }
    const int kinds = int(parser.isSet(personalOpt)) + int(parser.isSet(corpOpt)) + int(parser.isSet(allOpt));
    if (kinds > 1) {
        say(QStringLiteral("tallyvane-fetch: choose one of --personal, --corporation, --all."));
        return 2;
    }
    const bool wantPersonal = !parser.isSet(corpOpt);
    const bool wantCorp = !parser.isSet(personalOpt);
    const bool explicitKind = parser.isSet(personalOpt) || parser.isSet(corpOpt);
    int account = -1;
    qint64 character = -1;
    bool ok = true;
    if (parser.isSet(accountOpt) && ((account = parser.value(accountOpt).toInt(&ok)), !ok || account < 0)) {
        say(QStringLiteral("tallyvane-fetch: --account needs an account number."));
        return 2;
    }
    if (parser.isSet(charOpt) && ((character = parser.value(charOpt).toLongLong(&ok)), !ok || character <= 0)) {
        say(QStringLiteral("tallyvane-fetch: --character needs an EVE character id."));
        return 2;
    }

    cStderrUi ui;
    SetUi(&ui);
    Owned owned;
    gobjLog = &owned.log;
    owned.app = std::make_unique<cApplication>(&owned.log);
    gobjApp = owned.app.get();
    owned.app->SaveOnExit = false;
    if (parser.isSet(configOpt)) {
        const QString config = parser.value(configOpt);
        if (!QFileInfo(config).isFile()) {
            say(QStringLiteral("tallyvane-fetch: the configuration file %1 does not exist.").arg(config));
            SetUi(nullptr);
            return 2;
        }
        owned.app->SetIniFile(config);
    }
    const int rc = owned.app->InitApplication(&owned.log);
    if (rc != 0 || !owned.app->DBCon() || !owned.app->DBCon()->isOpen()) {
        say(QStringLiteral("tallyvane-fetch: ") + DatabaseProblemText(*owned.app));
        SetUi(nullptr);
        return 2;
    }

    if (parser.isSet(signInOpt)) {
        tv::model::cEsiSignInHooks hooks;
        hooks.openBrowser = [](const QUrl& url) {
            say(QStringLiteral("Open this address in a browser and sign in with EVE:"));
            say(url.toString(QUrl::FullyEncoded));
            say(QStringLiteral("Waiting for the sign-in ..."));
            return true;
        };
        const tv::model::cEsiSignInResult r = tv::model::EsiSignIn(*owned.app, hooks);
        SetUi(nullptr);
        if (!r.ok) {
            say(QStringLiteral("tallyvane-fetch: ") + r.error);
            return 1;
        }
        say(QStringLiteral("%1 (%2) is signed in: account %3%4.")
                .arg(r.characterName)
                .arg(r.characterID)
                .arg(r.eveUserID)
                .arg(r.renewed ? QStringLiteral(" (renewed)") : QString()));
        return 0;
    }

    cCompanionLock lock;
    if (!lock.Acquire(owned.app->DataSource())) {
        say(QStringLiteral("tallyvane-fetch: another retrieval into the database %1 is running (%2); try again when it has finished.")
                .arg(owned.app->DataSource(), cCompanionLock::Holder(owned.app->DataSource())));
        SetUi(nullptr);
        return 3;
    }

    // An import touches each page of the growing tables a few times, then no more: a small page
    // cache keeps this program's memory the same whatever the size of the wallets (items and
    // stations it looks up are held by the importers themselves).
    owned.app->DBCon()->setCacheSizeKiB(8192);

    const auto owners = LoadWalletOwners(*owned.app->DBCon(), account, character);
    if (!owners) {
        say(QStringLiteral("tallyvane-fetch: the characters could not be read from the database."));
        SetUi(nullptr);
        return 2;
    }
    if (owners->isEmpty()) {
        say(QStringLiteral("tallyvane-fetch: no stored character matches."));
        SetUi(nullptr);
        return 2;
    }

    bool anyFailure = false;
    bool stopped = false; // the EVE API asked for a pause: nothing more is requested
    // One connection for all owners; a page asked for ahead waits for its step.
    const cEVEAPICore::KeepConnections keepConnections;
    const auto whose = [](RetrievalKind kind) {
        return kind == RetrievalKind::Corporation ? tv::model::Owner::Corporation : tv::model::Owner::Character;
    };
    // The first transactions page of the retrieval after the given one (owner, run 0 personal /
    // 1 corporation), asked for ahead while the given one is imported; empty when none follows.
    const auto firstPageAfter = [&](qsizetype o, int run) {
        for (;;) {
            if (++run > 1) {
                run = 0;
                if (++o >= owners->size())
                    return tv::model::cPageRequest();
            }
            const cWalletOwner& next = owners->at(o);
            const RetrievalKind kind = run == 1 ? RetrievalKind::Corporation : RetrievalKind::Personal;
            if (next.IsVirtual || next.Esi || !(run == 1 ? wantCorp : wantPersonal))
                continue;
            const tv::model::cPageRequest first = tv::model::WalletPageRequest(
                next, whose(kind), cEVEWalletTransactions::WalkKind(), tv::model::FirstCorpWalletKey, 0);
            if (first.isValid())
                return first;
        }
    };
    for (qsizetype ownerIndex = 0; ownerIndex < owners->size(); ++ownerIndex) {
        const cWalletOwner& owner = owners->at(ownerIndex);
        if (stopped)
            break;
        if (owner.IsVirtual) {
            say(QStringLiteral("Skipping virtual character %1 (account %2): its data comes from its real characters.")
                    .arg(owner.EVECharName).arg(owner.EVEUserID));
            continue;
        }
        say(QStringLiteral("Character %1 (%2), account %3").arg(owner.EVECharName).arg(owner.EVECharID).arg(owner.EVEUserID));
        struct Run { RetrievalKind kind; const char* name; bool wanted; bool hasKey; };
        // A sign-in stands for both; ESI says which corporation data the character may see.
        const Run runs[] = {
            {RetrievalKind::Personal, "personal", wantPersonal, owner.Esi || owner.KeyIDChar > 0},
            {RetrievalKind::Corporation, "corporation", wantCorp, owner.Esi || owner.KeyIDCorp > 0},
        };
        for (const Run& run : runs) {
            if (!run.wanted || stopped)
                continue;
            if (!run.hasKey) {
                say(QStringLiteral("  no %1 API key stored, %1 data skipped.").arg(QLatin1String(run.name)));
                if (explicitKind) {
                    anyFailure = true;
                }
                continue;
            }
            cRetrievalCallbacks cb;
            cb.wtCount = [&](const cProgress& p) {
                if (p.kind == cProgress::Kind::Page)
                    say(QStringLiteral("  transactions page %1").arg(p.value));
            };
            cb.wjCount = [&](const cProgress& p) {
                if (p.kind == cProgress::Kind::Page)
                    say(QStringLiteral("  journal page %1").arg(p.value));
            };
            // The server prepares the asset page and the next retrieval's first page while the
            // wallets are imported.
            if (!owner.Esi) {
                if (parser.isSet(assetsOpt))
                    tv::model::SendAhead(owned.app->DBCon(),
                                         tv::model::OwnerListRequest(owner, whose(run.kind), cEVEAssets::ListKind()));
                tv::model::SendAhead(owned.app->DBCon(), firstPageAfter(ownerIndex, run.kind == RetrievalKind::Corporation ? 1 : 0));
            }
            const cRetrievalResult r = RetrieveCharacterData(owner, run.kind, cb);
            say(QStringLiteral("Summary %1 / %2: %3 new transactions (%4 pages downloaded), %5 new journal entries (%6 pages downloaded)%7")
                    .arg(owner.EVECharName, QLatin1String(run.name))
                    .arg(r.transactionsAdded).arg(r.transactionPages)
                    .arg(r.journalAdded).arg(r.journalPages)
                    .arg(r.failed() ? QStringLiteral(", FAILED") : QStringLiteral(", ok")));
            for (const QString& f : r.failures)
                say(QStringLiteral("  failed: ") + f);
            if (r.failed())
                anyFailure = true;
            if (r.stopped) {
                say(QStringLiteral("Stopped: ") + r.stopMessage);
                stopped = true;
                continue;
            }

            // --assets: the asset page of the same key.
            if (parser.isSet(assetsOpt) && owner.Esi) {
                QString failure;
                if (!tv::model::EsiOwnerAssets(*owned.app->DBCon(), owner, run.kind, failure)) {
                    say(QStringLiteral("  failed: Assets: ") + (failure.isEmpty() ? QStringLiteral("the download failed.") : failure));
                    anyFailure = true;
                } else {
                    say(QStringLiteral("Assets %1 / %2: ok").arg(owner.EVECharName, QLatin1String(run.name)));
                }
            } else if (parser.isSet(assetsOpt)) {
                cEVEAssets assets;
                const bool got = run.kind == RetrievalKind::Corporation ? assets.GetAssetListCorpXML(owner)
                                                                        : assets.GetAssetListCharXML(owner);
                const QString failure = assets.LastFailure();
                if (!got || !failure.isEmpty()) {
                    say(QStringLiteral("  failed: Assets: ") + (failure.isEmpty() ? QStringLiteral("the download failed.") : failure));
                    anyFailure = true;
                } else {
                    say(QStringLiteral("Assets %1 / %2: %3 nodes parsed, ok")
                            .arg(owner.EVECharName, QLatin1String(run.name))
                            .arg(assets.AssetCount));
                }
            }
        }
    }
    SetUi(nullptr);
    lock.Release();
    return anyFailure ? 1 : 0;
}
