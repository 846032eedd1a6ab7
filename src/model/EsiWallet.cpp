// The wallet steps of an ESI retrieval: the transactions (walked back with from_id, newest
// first) and the journal (X-Pages) of the character or of each corporation division. Each
// JSON row is read into the same record the XML importer fills and stored by the same page
// store, one transaction per page together with its page-cache row.
#include "model/EsiRetrieval.h"
#include "model/EsiWallet.h"

#include "api/EsiClient.h"
#include "api/QueryType.h"
#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "db/DBLog.h"
#include "db/Database.h"
#include "model/EVEWalletJournals.h"
#include "model/EVEWalletTransactions.h"
#include "model/EsiListPages.h"
#include "model/RecordCodes.h"
#include "model/WalletImportCommon.h"

#include <QSet>
#include <algorithm>
#include <functional>
#include <vector>

namespace tv::model {

// --- reading ESI's JSON ----------------------------------------------------------------------

cEsiJsonRows::cEsiJsonRows(const QByteArray& json) : m_json(json)
{
    m_pos = skipBlanks(0);
    if (m_pos >= m_json.size() || m_json[m_pos] != '[')
        m_failed = true;
    else
        ++m_pos;
}

qsizetype cEsiJsonRows::skipBlanks(qsizetype i) const
{
    while (i < m_json.size() && (m_json[i] == ' ' || m_json[i] == '\n' || m_json[i] == '\r' || m_json[i] == '\t'))
        ++i;
    return i;
}

// The end of the string starting at i (its opening quote); -1 when it does not end.
qsizetype cEsiJsonRows::stringEnd(qsizetype i, bool& escaped) const
{
    for (++i; i < m_json.size(); ++i) {
        if (m_json[i] == '\\') {
            escaped = true;
            ++i;
        } else if (m_json[i] == '"') {
            return i;
        }
    }
    return -1;
}

bool cEsiJsonRows::Next()
{
    m_fields.clear();
    if (m_failed || m_done)
        return false;
    qsizetype i = skipBlanks(m_pos);
    if (i < m_json.size() && m_json[i] == ']') {
        m_done = true;
        return false;
    }
    if (m_rows > 0) {
        // Objects after the first follow a comma.
        if (i >= m_json.size() || m_json[i] != ',')
            return fail();
        i = skipBlanks(i + 1);
    }
    if (i >= m_json.size() || m_json[i] != '{')
        return fail();
    i = skipBlanks(i + 1);
    if (i < m_json.size() && m_json[i] == '}') {
        m_pos = i + 1;
        ++m_rows;
        return true;
    }
    for (;;) {
        if (i >= m_json.size() || m_json[i] != '"')
            return fail();
        bool keyEscaped = false;
        const qsizetype keyEnd = stringEnd(i, keyEscaped);
        if (keyEnd < 0)
            return fail();
        Field f;
        f.key = QByteArrayView(m_json).sliced(i + 1, keyEnd - i - 1);
        i = skipBlanks(keyEnd + 1);
        if (i >= m_json.size() || m_json[i] != ':')
            return fail();
        i = skipBlanks(i + 1);
        if (i >= m_json.size())
            return fail();
        if (m_json[i] == '"') {
            const qsizetype end = stringEnd(i, f.escaped);
            if (end < 0)
                return fail();
            f.value = QByteArrayView(m_json).sliced(i + 1, end - i - 1);
            f.quoted = true;
            i = end + 1;
        } else if (m_json[i] == '{' || m_json[i] == '[') {
            // A nested value: skipped, no wallet field is one.
            int depth = 0;
            for (; i < m_json.size(); ++i) {
                const char c = m_json[i];
                if (c == '"') {
                    bool esc = false;
                    i = stringEnd(i, esc);
                    if (i < 0)
                        return fail();
                } else if (c == '{' || c == '[') {
                    ++depth;
                } else if ((c == '}' || c == ']') && --depth == 0) {
                    ++i;
                    break;
                }
            }
            if (depth != 0)
                return fail();
        } else {
            const qsizetype start = i;
            while (i < m_json.size() && m_json[i] != ',' && m_json[i] != '}' && m_json[i] != ' ' && m_json[i] != '\n'
                   && m_json[i] != '\r' && m_json[i] != '\t')
                ++i;
            f.value = QByteArrayView(m_json).sliced(start, i - start);
            if (f.value.isEmpty())
                return fail();
        }
        m_fields.push_back(f);
        i = skipBlanks(i);
        if (i < m_json.size() && m_json[i] == ',') {
            i = skipBlanks(i + 1);
            continue;
        }
        if (i < m_json.size() && m_json[i] == '}') {
            m_pos = i + 1;
            ++m_rows;
            return true;
        }
        return fail();
    }
}

bool cEsiJsonRows::fail()
{
    m_failed = true;
    m_fields.clear();
    return false;
}

const cEsiJsonRows::Field* cEsiJsonRows::find(const char* key) const
{
    const QByteArrayView k(key);
    for (const Field& f : m_fields)
        if (f.key == k)
            return &f;
    return nullptr;
}

bool cEsiJsonRows::Has(const char* key) const
{
    const Field* f = find(key);
    return f && f->value != QByteArrayView("null");
}

QByteArray cEsiJsonRows::Raw(const char* key) const
{
    const Field* f = find(key);
    return f ? f->value.toByteArray() : QByteArray();
}

qint64 cEsiJsonRows::Int64(const char* key) const
{
    const Field* f = find(key);
    return f ? ReadInt64(f->value.toByteArray().constData()) : 0;
}

Money cEsiJsonRows::Amount(const char* key) const
{
    const Field* f = find(key);
    if (!f)
        return Money();
    const QByteArray raw = f->value.toByteArray();
    // Exponent forms are valid JSON but never what ESI sends; read through a double then.
    if (raw.contains('e') || raw.contains('E'))
        return Money::fromUnits(qRound64(raw.toDouble() * 10000.0));
    return ReadMoney(raw.constData());
}

bool cEsiJsonRows::Bool(const char* key) const
{
    const Field* f = find(key);
    return f && f->value == QByteArrayView("true");
}

QString cEsiJsonRows::Text(const char* key) const
{
    const Field* f = find(key);
    if (!f || !f->quoted)
        return QString();
    if (!f->escaped)
        return QString::fromUtf8(f->value);
    QString out;
    out.reserve(f->value.size());
    const QByteArrayView v = f->value;
    QByteArray plain;
    auto flush = [&]() {
        out += QString::fromUtf8(plain);
        plain.clear();
    };
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 >= v.size()) {
            plain.append(v[i]);
            continue;
        }
        const char c = v[++i];
        switch (c) {
        case 'n': plain.append('\n'); break;
        case 't': plain.append('\t'); break;
        case 'r': plain.append('\r'); break;
        case 'b': plain.append('\b'); break;
        case 'f': plain.append('\f'); break;
        case 'u':
            if (i + 4 < v.size()) {
                bool ok = false;
                const ushort code = v.sliced(i + 1, 4).toByteArray().toUShort(&ok, 16);
                if (ok) {
                    flush();
                    out += QChar(code); // surrogate halves join up in the QString
                }
                i += 4;
            }
            break;
        default: plain.append(c); break;
        }
    }
    flush();
    return out;
}

// --- journal reference types ------------------------------------------------------------------

namespace {

struct RefTypeName {
    const char* name;
    int id;
};

// ESI's names of the journal reference types with the numbers the journal stores.
constexpr RefTypeName kRefTypes[] = {
    {"player_trading", 1},
    {"market_transaction", 2},
    {"gm_cash_transfer", 3},
    {"mission_reward", 7},
    {"clone_activation", 8},
    {"inheritance", 9},
    {"player_donation", 10},
    {"corporation_payment", 11},
    {"docking_fee", 12},
    {"office_rental_fee", 13},
    {"factory_slot_rental_fee", 14},
    {"repair_bill", 15},
    {"bounty", 16},
    {"bounty_prize", 17},
    {"insurance", 19},
    {"mission_expiration", 20},
    {"mission_completion", 21},
    {"shares", 22},
    {"courier_mission_escrow", 23},
    {"mission_cost", 24},
    {"agent_miscellaneous", 25},
    {"lp_store", 26},
    {"agent_location_services", 27},
    {"agent_donation", 28},
    {"agent_security_services", 29},
    {"agent_mission_collateral_paid", 30},
    {"agent_mission_collateral_refunded", 31},
    {"agents_preward", 32},
    {"agent_mission_reward", 33},
    {"agent_mission_time_bonus_reward", 34},
    {"cspa", 35},
    {"cspaofflinerefund", 36},
    {"corporation_account_withdrawal", 37},
    {"corporation_dividend_payment", 38},
    {"corporation_registration_fee", 39},
    {"corporation_logo_change_cost", 40},
    {"release_of_impounded_property", 41},
    {"market_escrow", 42},
    {"agent_services_rendered", 43},
    {"market_fine_paid", 44},
    {"corporation_liquidation", 45},
    {"brokers_fee", 46},
    {"corporation_bulk_payment", 47},
    {"alliance_registration_fee", 48},
    {"war_fee", 49},
    {"alliance_maintainance_fee", 50},
    {"contraband_fine", 51},
    {"clone_transfer", 52},
    {"acceleration_gate_fee", 53},
    {"transaction_tax", 54},
    {"jump_clone_installation_fee", 55},
    {"manufacturing", 56},
    {"researching_technology", 57},
    {"researching_time_productivity", 58},
    {"researching_material_productivity", 59},
    {"copying", 60},
    {"reverse_engineering", 62},
    {"contract_auction_bid", 63},
    {"contract_auction_bid_refund", 64},
    {"contract_collateral", 65},
    {"contract_reward_refund", 66},
    {"contract_auction_sold", 67},
    {"contract_reward", 68},
    {"contract_collateral_refund", 69},
    {"contract_collateral_payout", 70},
    {"contract_price", 71},
    {"contract_brokers_fee", 72},
    {"contract_sales_tax", 73},
    {"contract_deposit", 74},
    {"contract_deposit_sales_tax", 75},
    {"contract_auction_bid_corp", 77},
    {"contract_collateral_deposited_corp", 78},
    {"contract_price_payment_corp", 79},
    {"contract_brokers_fee_corp", 80},
    {"contract_deposit_corp", 81},
    {"contract_deposit_refund", 82},
    {"contract_reward_deposited", 83},
    {"contract_reward_deposited_corp", 84},
    {"bounty_prizes", 85},
    {"advertisement_listing_fee", 86},
    {"medal_creation", 87},
    {"medal_issued", 88},
    {"dna_modification_fee", 90},
    {"sovereignity_bill", 91},
    {"bounty_prize_corporation_tax", 92},
    {"agent_mission_reward_corporation_tax", 93},
    {"agent_mission_time_bonus_reward_corporation_tax", 94},
    {"upkeep_adjustment_fee", 95},
    {"planetary_import_tax", 96},
    {"planetary_export_tax", 97},
    {"planetary_construction", 98},
    {"corporate_reward_payout", 99},
    {"bounty_surcharge", 101},
    {"contract_reversal", 102},
    {"corporate_reward_tax", 103},
    {"store_purchase", 106},
    {"store_purchase_refund", 107},
    {"datacore_fee", 112},
    {"war_fee_surrender", 113},
    {"war_ally_contract", 114},
    {"bounty_reimbursement", 115},
    {"kill_right_fee", 116},
    {"security_processing_fee", 117},
    {"industry_job_tax", 120},
    {"infrastructure_hub_maintenance", 122},
    {"asset_safety_recovery_tax", 123},
    {"opportunity_reward", 124},
    {"project_discovery_reward", 125},
    {"project_discovery_tax", 126},
    {"reprocessing_tax", 127},
    {"jump_clone_activation_fee", 128},
    {"operation_bonus", 129},
    {"resource_wars_reward", 131},
    {"duel_wager_escrow", 132},
    {"duel_wager_payment", 133},
    {"duel_wager_refund", 134},
    {"reaction", 135},
};

} // namespace

int EsiRefTypeID(const QString& name)
{
    const QByteArray n = name.toLatin1();
    for (const RefTypeName& r : kRefTypes)
        if (n == r.name)
            return r.id;
    return -1;
}

QString EsiRefTypeName(int refTypeID)
{
    for (const RefTypeName& r : kRefTypes)
        if (r.id == refTypeID)
            return QString::fromLatin1(r.name);
    return QString();
}

int EsiUnknownRefTypeID(const QString& name)
{
    // FNV-1a of the name: the same unknown name always gets the same number, far above the
    // game's own numbers.
    quint32 h = 2166136261u;
    for (const char c : name.toUtf8()) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    return EsiUnknownRefTypeBase + int(h % 900000u);
}

QString EsiRefTypeDisplayName(const QString& name)
{
    QStringList words = name.split(u'_', Qt::SkipEmptyParts);
    for (QString& w : words)
        w[0] = w[0].toUpper();
    return words.join(u' ');
}

namespace {

// The stored number of an ESI reference type; an unknown name gets its own number, a row in
// the reference type table with the ESI name (so the journal window shows it) and one log entry.
int RefTypeOf(tv::db::Connection& con, const QString& name, QSet<QString>& reported)
{
    const int id = EsiRefTypeID(name);
    if (id >= 0) {
        // Without the XML list of reference types the window would show bare numbers: a
        // readable name from ESI's, which a downloaded list replaces.
        if (!reported.contains(name)) {
            reported.insert(name);
            tv::db::Statement s = con.prepare(QStringLiteral("INSERT OR IGNORE INTO mvnav_tRefType (refTypeID, refTypeName) VALUES (?, ?);"));
            s.bind(1, id).bind(2, EsiRefTypeDisplayName(name));
            s.exec();
            con.clearErrors();
        }
        return id;
    }
    const int unknown = EsiUnknownRefTypeID(name);
    if (!reported.contains(name)) {
        reported.insert(name);
        WriteLog(cAppLog::XMLError, QStringLiteral("ESI journal reference type \"%1\" is not known; its entries are stored with type %2.")
                                        .arg(name)
                                        .arg(unknown));
        tv::db::Statement s = con.prepare(QStringLiteral("INSERT OR IGNORE INTO mvnav_tRefType (refTypeID, refTypeName) VALUES (?, ?);"));
        s.bind(1, unknown).bind(2, name);
        s.exec();
        con.clearErrors();
    }
    return unknown;
}

QString DateText(const QString& iso)
{
    // "2026-12-13T09:00:00Z" -> "2026-12-13 09:00:00", the form the XML pages give.
    if (iso.size() >= 19 && iso[10] == u'T')
        return iso.left(10) + u' ' + iso.mid(11, 8);
    return iso;
}

// Context ids whose name the XML journal gives in argName1.
bool NamedContext(const QString& type)
{
    return type == QLatin1String("system_id") || type == QLatin1String("character_id")
           || type == QLatin1String("corporation_id") || type == QLatin1String("station_id");
}

QString NumberText(qint64 id) { return id == 0 ? QString() : QString::number(id); }

} // namespace

// --- names of ids ------------------------------------------------------------------------------

bool cEsiNames::Resolve(const QList<qint64>& ids, QString& failure)
{
    QList<qint64> wanted;
    for (qint64 id : ids)
        if (id > 0 && !m_names.contains(id) && !wanted.contains(id))
            wanted.append(id);
    for (qsizetype i = 0; i < wanted.size(); i += 1000)
        if (!ask(wanted.mid(i, 1000), failure))
            return false;
    return true;
}

bool cEsiNames::ask(const QList<qint64>& ids, QString& failure)
{
    if (ids.isEmpty())
        return true;
    QByteArray body = "[";
    for (qint64 id : ids) {
        if (body.size() > 1)
            body.append(',');
        body.append(QByteArray::number(id));
    }
    body.append(']');
    tv::api::cEsiPage page;
    if (m_client.PostJson(QStringLiteral("/latest/universe/names/"), body, page)) {
        cEsiJsonRows rows(page.body);
        while (rows.Next())
            m_names.insert(rows.Int64("id"), rows.Text("name"));
        if (rows.Failed()) {
            failure = QStringLiteral("The names of ids could not be read.");
            return false;
        }
        // Ids the answer leaves out have no name.
        for (qint64 id : ids)
            if (!m_names.contains(id))
                m_names.insert(id, QString());
        return true;
    }
    if (m_client.Failure().contains(QLatin1String("HTTP 404"))) {
        // One id ESI does not know refuses the whole request: halve it until the unknown
        // ones are found; they stay without a name.
        if (ids.size() == 1) {
            WriteLog(cAppLog::XMLError, QStringLiteral("ESI has no name for id %1.").arg(ids.first()));
            m_names.insert(ids.first(), QString());
            return true;
        }
        const qsizetype half = ids.size() / 2;
        return ask(ids.mid(0, half), failure) && ask(ids.mid(half), failure);
    }
    failure = m_client.Failure();
    return false;
}

namespace {

// --- the walk over ESI pages -----------------------------------------------------------------

struct EsiWalkResult {
    int pages = 0;
    qint64 added = 0;
    bool failed = false;
    bool forbidden = false;
    QString failure;
};

// One walk over the pages of a wallet. nextPath(pageNumber, lowestOfLastPage) gives the path
// of the next page, empty when the walk is complete; importPage(json, rows, lowest, added)
// stores a page's rows (false when it could not be read or stored). Each new page commits
// with its cache row; the pages before the last are stored pending until the last page is
// stored, so a walk cut short is fetched in full next time.
struct EsiWalk {
    tv::db::Connection& con;
    tv::api::cEsiClient& client;
    tv::api::QueryType queryType;
    std::function<QString(int page, qint64 lowest, int pages)> nextPath;
    std::function<bool(const QByteArray& json, int& rows, qint64& lowest, qint64& added)> importPage;
    std::function<void(int page)> onPage;

    EsiWalkResult Run()
    {
        EsiWalkResult result;
        std::vector<std::pair<QString, QDateTime>> pending; // address, the page's own cache time
        QByteArray lastTag;
        // The pending pages made valid, in the caller's transaction.
        auto validate = [&]() {
            bool ok = true;
            for (const auto& [url, until] : pending)
                ok = EsiValidatePage(con, url, until) && ok;
            pending.clear();
            return ok;
        };
        auto fail = [&](const QString& why) {
            result.failed = true;
            result.failure = why;
        };
        int pages = 1;
        qint64 lowest = 0;
        for (int number = 1;; ++number) {
            if (number > MaxWalkPages) {
                fail(QStringLiteral("The walk over %1 stopped after %2 pages, more than any real wallet has; the older rows were not requested.")
                         .arg(client.BaseURL() + nextPath(1, 0, 1))
                         .arg(MaxWalkPages));
                break;
            }
            const QString path = nextPath(number, lowest, pages);
            if (path.isEmpty())
                break;
            cEsiCachedPage page;
            QString why;
            if (!EsiFetchPage(con, client, path, queryType, page, why)) {
                result.forbidden = client.Forbidden();
                fail(why);
                break;
            }
            const QString& key = page.url;
            if (page.fromCache || page.notModified) {
                // Imported when it was downloaded, or unchanged since, with the rest of its
                // walk: it and the pages waiting for the end of this walk are valid (again).
                if (!pending.empty() || page.notModified) {
                    con.forgetFailure();
                    tv::db::Transaction tx(con);
                    if (!validate() || !EsiStorePage(con, page) || !tx.commit())
                        fail(QStringLiteral("The downloaded pages of %1 could not be stored%2.")
                                 .arg(key, tv::db::FailureReason(con)));
                }
                break;
            }
            if (number > 1 && !page.etag.isEmpty() && page.etag == lastTag) {
                fail(QStringLiteral("The server repeated the page before instead of %1; the walk was stopped.").arg(key));
                break;
            }
            lastTag = page.etag;
            pages = page.pages;
            ++result.pages;
            if (onPage)
                onPage(result.pages);

            con.forgetFailure();
            tv::db::Transaction tx(con);
            int rows = -1;
            qint64 pageLowest = -1;
            qint64 added = 0;
            if (!importPage(page.body, rows, pageLowest, added)) {
                tx.rollback();
                fail(rows < 0 ? QStringLiteral("The page %1 could not be read; nothing of it was stored.").arg(key)
                              : QStringLiteral("The rows of page %1 could not be stored%2; nothing of it was stored.")
                                    .arg(key, tv::db::FailureReason(con)));
                break;
            }
            if (number > 1 && lowest > 0 && pageLowest >= lowest && queryType != tv::api::QueryType::EsiCharJournal
                && queryType != tv::api::QueryType::EsiCorpJournal) {
                tx.rollback();
                fail(QStringLiteral("The server repeated the page before instead of %1; the walk was stopped.").arg(key));
                break;
            }
            const QString nextOne = nextPath(number + 1, pageLowest, pages);
            const bool more = !nextOne.isEmpty() && rows > 0;
            bool stored = EsiStorePage(con, page, more ? EsiPageState::Pending : EsiPageState::Valid);
            if (more)
                pending.emplace_back(page.url, page.cachedUntil);
            else
                stored = validate() && stored;
            if (!stored || !tx.commit()) {
                tx.rollback();
                fail(QStringLiteral("The page %1 could not be stored%2; nothing of it was stored.")
                         .arg(key, tv::db::FailureReason(con)));
                break;
            }
            result.added += added;
            if (!more)
                break;
            lowest = pageLowest;
            Ui().ProcessEvents();
        }
        if (result.failed) {
            WriteLog(cAppLog::XMLError, result.failure);
            ShowStatusText(result.failure);
        }
        return result;
    }
};

} // namespace

// --- the wallet steps ------------------------------------------------------------------------

void EsiReadTransaction(const cEsiJsonRows& row, bool corporation, cEVEWalletTransaction& wt)
{
    using tv::model::Stored;
    if (corporation) {
        // ESI does not say which member traded.
        wt.CharacterID = 0;
        wt.CharacterName.clear();
    }
    wt.TransactionDateTimeStr = DateText(row.Text("date"));
    wt.TransactionID = row.Int64("transaction_id");
    wt.Quantity = int(row.Int64("quantity"));
    wt.TypeID = int(row.Int64("type_id"));
    wt.Price = row.Amount("unit_price");
    wt.ClientID = int(row.Int64("client_id"));
    // ESI gives the id only.
    wt.ClientName.clear();
    wt.StationID = int(row.Int64("location_id"));
    wt.TransactionType = Stored(row.Bool("is_buy") ? TransactionKind::Buy : TransactionKind::Sell);
    wt.TransactionFor = Stored(row.Bool("is_personal") ? TransactionFor::Personal : TransactionFor::Corporation);
}

void EsiReadJournalEntry(const cEsiJsonRows& row, int refTypeID, cEVEWalletJournal& wj)
{
    wj.journalDateTimeStr = DateText(row.Text("date"));
    wj.refID = row.Int64("id");
    wj.refTypeID = refTypeID;
    wj.ownerID1 = int(row.Int64("first_party_id"));
    wj.ownerID2 = int(row.Int64("second_party_id"));
    // ESI gives the parties' ids only.
    wj.ownerName1.clear();
    wj.ownerName2.clear();
    wj.argName1.clear();
    wj.argID1 = 0;
    const QString context = row.Text("context_id_type");
    const qint64 contextID = row.Int64("context_id");
    if (context == QLatin1String("market_transaction_id")) {
        // The XML journal names the transaction in argName1.
        wj.argName1 = NumberText(contextID);
    } else if (row.Has("context_id")) {
        wj.argID1 = int(contextID);
    }
    wj.amount = row.Amount("amount");
    wj.balance = row.Amount("balance");
    wj.reason = row.Text("reason");
}

namespace {

struct WalletTarget {
    Owner owner;
    int walletID;  // account key 1000..1006
    QString path;  // "/latest/characters/<id>/wallet/" or "/latest/corporations/<id>/wallets/<division>/"
};

std::vector<WalletTarget> Targets(const cEsiRun& run)
{
    std::vector<WalletTarget> t;
    if (run.kind == RetrievalKind::Corporation) {
        for (int key = FirstCorpWalletKey; key <= LastCorpWalletKey; ++key)
            t.push_back({Owner::Corporation, key,
                         QStringLiteral("/latest/corporations/%1/wallets/%2/").arg(run.owner.EVECorpID).arg(key - 999)});
    } else {
        t.push_back({Owner::Character, CharWalletKey, QStringLiteral("/latest/characters/%1/wallet/").arg(run.owner.EVECharID)});
    }
    return t;
}

// One step of the wallet retrieval (transactions or journal): a walk per wallet of the owner.
struct EsiWalletStep {
    const char* pathSuffix; // "transactions/" or "journal/" after the wallet's path
    tv::api::QueryType charQuery;
    tv::api::QueryType corpQuery;
    const cProgressHandler& progress;
    // The path of page number after a page with this lowest id and lastRows rows (none yet:
    // -1), of pages in all (X-Pages); empty when the walk is complete.
    std::function<QString(const QString& path, int number, qint64 lowest, int pages, int lastRows)> nextPath;
    // Adds the ids whose names a row needs (looked up before the page's rows are stored).
    std::function<void(const cEsiJsonRows& row, QList<qint64>& ids)> namedIDs;
    // Stores a page's rows into the wallet: false when they could not be read or stored.
    std::function<bool(const QByteArray& json, const WalletTarget& wallet, int& rows, qint64& lowest, qint64& added)> store;
};

// Reads each row of a page into the page store's row (read) and stores it; false when the page
// could not be read or a row not stored.
template <typename PageStore, typename Read>
bool StoreEsiRows(PageStore& page, const QByteArray& json, const Read& read, int& rows, qint64& lowest, qint64& added)
{
    cEsiJsonRows reader(json);
    while (reader.Next()) {
        read(reader, page.Row);
        page.Store();
        // The page goes back whole: the rows after a failed one need not be tried.
        if (!page.AllStored())
            break;
    }
    if (reader.Failed())
        return false;
    rows = page.Rows();
    lowest = page.Lowest();
    added = page.Added();
    return page.AllStored();
}

// Walks the step over the wallets, adding to the run's page and row counts; the first failure
// (with the names look-up's reason when that ended the walk) becomes the run's failure,
// after failurePrefix.
void RunWalletStep(cEsiRun& run, const std::vector<WalletTarget>& wallets, cEsiNames& names, const EsiWalletStep& step,
                   int& pagesDone, qint64& rowsAdded, const QString& failurePrefix)
{
    QString firstFailure;
    const bool corp = run.kind == RetrievalKind::Corporation;
    const QString base = run.client.BaseURL();
    for (const WalletTarget& wallet : wallets) {
        const QString path = wallet.path + QLatin1String(step.pathSuffix);
        ShowStatusText(QStringLiteral("Attempting to download ") + base + path + QStringLiteral(" ..."));
        step.progress(cProgress::Kind::Start, 0);
        step.progress(cProgress::Kind::Wallet, wallet.walletID);
        EsiWalk walk{run.con, run.client, corp ? step.corpQuery : step.charQuery, {}, {}, {}};
        int lastRows = -1;
        QString nameFailure;
        walk.nextPath = [&](int number, qint64 lowest, int pages) { return step.nextPath(path, number, lowest, pages, lastRows); };
        walk.importPage = [&](const QByteArray& json, int& rows, qint64& lowest, qint64& added) {
            QList<qint64> ids;
            for (cEsiJsonRows scan(json); scan.Next();)
                step.namedIDs(scan, ids);
            QString why;
            if (!names.Resolve(ids, why)) {
                nameFailure = why;
                return false;
            }
            const bool ok = step.store(json, wallet, rows, lowest, added);
            lastRows = rows;
            return ok;
        };
        walk.onPage = [&](int page) { step.progress(cProgress::Kind::Page, page); };
        const EsiWalkResult r = walk.Run();
        if (r.failed && firstFailure.isEmpty())
            firstFailure = nameFailure.isEmpty() ? r.failure : r.failure + QStringLiteral(" (the names of its parties: ") + nameFailure + u')';
        pagesDone += r.pages;
        rowsAdded += r.added;
        if (r.forbidden)
            break; // the other divisions need the same permission
    }
    if (!firstFailure.isEmpty())
        run.result.failures.append(failurePrefix + firstFailure);
    Ui().ProcessEvents();
}

} // namespace

void EsiRetrieveWallets(cEsiRun& run)
{
    const bool corp = run.kind == RetrievalKind::Corporation;
    // A character without a corporation has no corporation wallets to ask for.
    if (corp && run.owner.EVECorpID <= 0)
        return;
    const std::vector<WalletTarget> wallets = Targets(run);
    cEsiNames names(run.client);

    // Transactions, walked back from the newest with from_id.
    cEVEWalletTransactions wts(&run.con);
    wts.WTCount = WalletProgressCounter(true, run.callbacks);
    run.result.transactionsRun = true;
    const EsiWalletStep transactions{
        "transactions/", tv::api::QueryType::EsiCharTransactions, tv::api::QueryType::EsiCorpTransactions, wts.WTCount,
        [](const QString& path, int number, qint64 lowest, int, int lastRows) {
            if (number == 1)
                return path;
            // A page shorter than ESI's page size is the oldest.
            if (lastRows < EsiTransactionPageRows || lowest <= 1)
                return QString();
            return path + QStringLiteral("?from_id=") + QString::number(lowest - 1);
        },
        [](const cEsiJsonRows& row, QList<qint64>& ids) { ids.append(row.Int64("client_id")); },
        [&](const QByteArray& json, const WalletTarget& wallet, int& rows, qint64& lowest, qint64& added) {
            cWTPageStore page(wts, run.con, run.owner, Stored(wallet.owner), wallet.walletID);
            return StoreEsiRows(page, json, [&](const cEsiJsonRows& row, cEVEWalletTransaction& wt) {
                EsiReadTransaction(row, corp, wt);
                wt.ClientName = names.Name(wt.ClientID);
            }, rows, lowest, added);
        }};
    RunWalletStep(run, wallets, names, transactions, run.result.transactionPages, run.result.transactionsAdded,
                  QStringLiteral("Wallet transactions: "));

    // The journal, page by page as X-Pages counts them (page 1 the newest).
    cEVEWalletJournals wjs(&run.con);
    wjs.WJCount = WalletProgressCounter(false, run.callbacks);
    QSet<QString> reported;
    run.result.journalRun = true;
    const EsiWalletStep journal{
        "journal/", tv::api::QueryType::EsiCharJournal, tv::api::QueryType::EsiCorpJournal, wjs.WJCount,
        [](const QString& path, int number, qint64, int pages, int) {
            return number > pages ? QString() : path + QStringLiteral("?page=") + QString::number(number);
        },
        [](const cEsiJsonRows& row, QList<qint64>& ids) {
            ids.append(row.Int64("first_party_id"));
            ids.append(row.Int64("second_party_id"));
            if (NamedContext(row.Text("context_id_type")))
                ids.append(row.Int64("context_id"));
        },
        [&](const QByteArray& json, const WalletTarget& wallet, int& rows, qint64& lowest, qint64& added) {
            cWJPageStore page(wjs, run.con, run.owner, Stored(wallet.owner), wallet.walletID);
            return StoreEsiRows(page, json, [&](const cEsiJsonRows& row, cEVEWalletJournal& wj) {
                EsiReadJournalEntry(row, RefTypeOf(run.con, row.Text("ref_type"), reported), wj);
                wj.ownerName1 = names.Name(wj.ownerID1);
                wj.ownerName2 = names.Name(wj.ownerID2);
                if (NamedContext(row.Text("context_id_type")))
                    wj.argName1 = names.Name(wj.argID1);
            }, rows, lowest, added);
        }};
    RunWalletStep(run, wallets, names, journal, run.result.journalPages, run.result.journalAdded,
                  QStringLiteral("Wallet journal: "));
}

} // namespace tv::model
