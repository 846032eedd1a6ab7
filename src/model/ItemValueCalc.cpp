// The item value calculations of cEVEItemValues: prices of every asset type from the own
// transactions, from EVE Central and from EVE Marketdata.
#include "model/EVEItemValue.h"

#include "api/ApiSettings.h"
#include "api/QueryType.h"
#include "api/XMLCacheFile.h"
#include "api/XMLUtil.h"
#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "db/DBLog.h"
#include "db/Database.h"
#include "db/DateTime.h"
#include "model/EVECentral.h"
#include "model/EVEMetrics.h"
#include "model/EVEWalletTransactions.h"
#include "model/WalletImportCommon.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

using tv::db::Connection;
using tv::db::Statement;

namespace {

constexpr int BatchSize = 100;

// A stage begins: its caption, the bar back at 0.
void caption(const cProgressHandler& p, const QString& text)
{
    p(cProgress::Kind::Start, 0, text);
}

// The type at work and the share done.
void step(const cProgressHandler& p, const QString& name, qsizetype done, qsizetype total)
{
    p(cProgress::Kind::Share, total > 0 ? int(done * 100 / total) : 100, name);
}

// The figures of one type for one source, written together: all rows or none. storedTime:
// the time of the rows in its stored form, made once for all types.
bool saveRows(Connection& con, int typeID, int source, const std::vector<std::pair<int, Money>>& rows,
              const QString& storedTime, bool ownTransaction)
{
    std::unique_ptr<tv::db::Transaction> tx;
    if (ownTransaction)
        tx = std::make_unique<tv::db::Transaction>(con);
    cEVEItemValue iv(&con);
    iv.typeID = typeID;
    iv.ValueSource = source;
    iv.UserSet = 0;
    for (const auto& [valueType, value] : rows) {
        iv.ValueType = valueType;
        iv.ItemValue = value;
        if (!iv.SaveAt(storedTime))
            return false; // a transaction of its own rolls back
    }
    return !tx || tx->commit();
}

// The asset types split into pages of at most BatchSize, in the order given.
template <typename T>
std::vector<std::vector<T>> batches(const std::vector<T>& all)
{
    std::vector<std::vector<T>> out;
    for (size_t i = 0; i < all.size(); i += BatchSize)
        out.emplace_back(all.begin() + qsizetype(i), all.begin() + qsizetype(std::min(all.size(), i + BatchSize)));
    return out;
}

} // namespace

std::vector<cEVEItemValues::AssetType> cEVEItemValues::assetTypes(const char* tag)
{
    std::vector<AssetType> out;
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return out;
    Statement s = c->prepare(QStringLiteral(
        "SELECT a.typeID, TRIM(COALESCE(t.typeName, '')) FROM (SELECT DISTINCT typeID FROM mvnav_tAssets WHERE typeID <> 0) a "
        "LEFT JOIN invTypes t ON t.typeID = a.typeID ORDER BY a.typeID;"));
    while (s.step())
        out.push_back({s.integer(0), s.text(1)});
    if (tv::db::LogDBErrors(*c, tag))
        return {};
    return out;
}

int cEVEItemValues::CalculateIVFromQor(const cProgressHandler& progress, int days)
{
    constexpr const char* tag = "cEVEItemValues:CalculateIVFromQor->";
    Trace(tag, days);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return 0;
    const std::vector<AssetType> types = assetTypes(tag);
    if (types.empty())
        return 0;
    caption(progress, QStringLiteral("Updating item values for assets, source: Qor"));
    step(progress, QString(), 0, qsizetype(types.size()));
    // Every traded type's figures from one pass over the transactions, ordered by type.
    const std::vector<tv::model::cWTItemFigures> figures = cEVEWalletTransactions(c).GetWTItemFigures(QString(), days, 0);
    const QString now = tv::ToSqlText(QDateTime::currentDateTime());
    qsizetype done = 0;
    for (const std::vector<AssetType>& page : batches(types)) {
        // A page of types is written together; a database error drops the page, never half
        // a type.
        tv::db::Transaction tx(*c);
        bool ok = true;
        for (const AssetType& t : page) {
            step(progress, t.name, done++, qsizetype(types.size()));
            const auto f = std::lower_bound(figures.begin(), figures.end(), qint64(t.typeID),
                                            [](const tv::model::cWTItemFigures& x, qint64 id) { return x.typeID < id; });
            if (f == figures.end() || f->typeID != t.typeID)
                continue;
            // Only figures above 0: a side never traded leaves its stored price as it is.
            std::vector<std::pair<int, Money>> rows;
            const std::pair<int, Money> all[] = {{0, f->avgAll},    {1, f->avgBuy},    {2, f->avgSell},
                                                 {3, f->medianAll}, {4, f->medianBuy}, {5, f->medianSell}};
            for (const auto& r : all)
                if (r.second > Money())
                    rows.push_back(r);
            if (!rows.empty() && !saveRows(*c, t.typeID, 0, rows, now, false)) {
                ok = false;
                break;
            }
        }
        if (ok)
            tx.commit();
        Ui().ProcessEvents();
    }
    step(progress, QString(), done, qsizetype(types.size()));
    return int(types.size());
}

int cEVEItemValues::CalculateIVFromEVECentral(const cProgressHandler& progress, int days)
{
    constexpr const char* tag = "cEVEItemValues:CalculateIVFromEVECentral->";
    Trace(tag, days);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return 0;
    const std::vector<AssetType> types = assetTypes(tag);
    if (types.empty())
        return 0;
    cEVECentral central;
    const QString path = central.BaseURL + QLatin1String(cEVECentral::MarketStatPath);
    const int region = tv::api::ItemValueRegionLimit();
    const auto pages = batches(types);
    std::vector<QString> xml(pages.size());
    bool anyPage = false;
    for (size_t b = 0; b < pages.size(); ++b) {
        // Numbers as plain decimal digits, whatever the locale.
        QStringList parts;
        if (days != -1)
            parts << QStringLiteral("hours=") + QString::number(qint64(days) * 24);
        for (const AssetType& t : pages[b])
            parts << QStringLiteral("typeid=") + QString::number(t.typeID);
        QString params = parts.join(u'&');
        if (region != -1)
            params += QStringLiteral("&regionlimit=") + QString::number(region);
        ShowStatusText(QStringLiteral("Retrieving data from EVE Central ... part ") + QString::number(b + 1));
        Ui().ProcessEvents();
        cXMLCacheFile cache(c);
        cache.PriceClient = &central;
        if (cache.GetXML(path, params, tv::api::Stored(tv::api::QueryType::EVECentral))) {
            xml[b] = cache.XMLFile;
            anyPage = true;
        } else {
            ShowStatusText(QStringLiteral("Unable to retrieve EVE Central data: part ") + QString::number(b + 1));
            WriteLog(cAppLog::InfoMsg, QStringLiteral("Unable to retrieve EVE Central data (URL, Param String): ") + path
                                           + QStringLiteral(", ") + params);
        }
    }
    if (!anyPage)
        return 0;
    caption(progress, QStringLiteral("Updating item values for assets, source: EVE Central"));
    const QString now = tv::ToSqlText(QDateTime::currentDateTime());
    int processed = 0;
    qsizetype done = 0;
    for (size_t b = 0; b < pages.size(); ++b) {
        if (xml[b].isEmpty()) {
            done += qsizetype(pages[b].size());
            continue;
        }
        pugi::xml_document doc;
        const bool readable = LoadXMLDocument(xml[b], doc);
        const cEVECentral::TypeIndex index = readable ? cEVECentral::IndexTypes(doc) : cEVECentral::TypeIndex();
        // The page's types are written in one transaction, each type in a savepoint of its
        // own: a type whose rows cannot all be written keeps its old ones, the others go on.
        tv::db::Transaction pageTx(*c);
        for (const AssetType& t : pages[b]) {
            step(progress, t.name, done, qsizetype(types.size()));
            if (++done % 10 == 0)
                Ui().ProcessEvents();
            ++processed;
            if (!readable || !central.ParseXML(index, t.typeID)) {
                const QString why = readable ? central.Failure() : QStringLiteral("the page is not well-formed XML");
                WriteLog(cAppLog::XMLError, QStringLiteral("EVE Central prices of type %1 not read: %2").arg(t.typeID).arg(why));
                ShowStatusText(QStringLiteral("EVE Central API Error: ") + why);
                continue;
            }
            // A type the page does not name has no prices there; its rows (perhaps set by
            // hand) stay as they are.
            if (!central.TypeFound())
                continue;
            const std::vector<std::pair<int, Money>> rows = {
                {0, central.All.avg},        {1, central.Buy.avg},        {2, central.Sell.avg},
                {3, central.All.median},     {4, central.Buy.median},     {5, central.Sell.median},
                {6, central.All.percentile}, {7, central.Buy.percentile}, {8, central.Sell.percentile}};
            saveRows(*c, t.typeID, 1, rows, now, true);
        }
        pageTx.commit();
    }
    step(progress, QString(), done, qsizetype(types.size()));
    return processed;
}

int cEVEItemValues::CalculateIVFromEVEMetrics(const cProgressHandler& progress)
{
    constexpr const char* tag = "cEVEItemValues:CalculateIVFromEVEMetrics->";
    Trace(tag);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return 0;
    const std::vector<AssetType> types = assetTypes(tag);
    if (types.empty())
        return 0;
    cEVEMetrics metrics;
    const QString path = metrics.BaseURL + QLatin1String(cEVEMetrics::ItemOrdersPath);
    const auto pages = batches(types);
    std::vector<QString> xml(pages.size());
    ShowStatusText(QStringLiteral("Retrieving data from EVE Marketdata ..."));
    for (size_t b = 0; b < pages.size(); ++b) {
        QStringList ids;
        for (const AssetType& t : pages[b])
            ids << QString::number(t.typeID);
        const QString params = QStringLiteral("char_name=Velkarn&buysell=a&type_ids=") + ids.join(u',');
        ShowStatusText(QStringLiteral("Retrieving data from EVE Marketdata ... part ") + QString::number(b + 1));
        Ui().ProcessEvents();
        cXMLCacheFile cache(c);
        cache.PriceClient = &metrics;
        if (!cache.GetXML(path, params, tv::api::Stored(tv::api::QueryType::EVEMarketdata))) {
            ShowStatusText(QStringLiteral("Unable to retrieve EVE Marketdata data."));
            WriteLog(cAppLog::InfoMsg, QStringLiteral("Unable to retrieve EVE Marketdata data (URL, Param String): ") + path
                                           + QStringLiteral(", ") + params);
            return -1;
        }
        xml[b] = cache.XMLFile;
    }
    caption(progress, QStringLiteral("Updating item values for assets, source: EVE Marketdata"));
    const QString now = tv::ToSqlText(QDateTime::currentDateTime());
    int processed = 0;
    qsizetype done = 0;
    for (size_t b = 0; b < pages.size(); ++b) {
        pugi::xml_document doc;
        const bool readable = LoadXMLDocument(xml[b], doc);
        // One transaction per page, a savepoint per type (as for EVE Central).
        tv::db::Transaction pageTx(*c);
        for (const AssetType& t : pages[b]) {
            step(progress, t.name, done, qsizetype(types.size()));
            if (++done % 10 == 0)
                Ui().ProcessEvents();
            ++processed;
            // A type without orders on the page keeps its rows.
            if (!readable || !metrics.ParseXML(doc, t.typeID))
                continue;
            const std::vector<std::pair<int, Money>> rows = {{1, metrics.Buy.average}, {2, metrics.Sell.average},
                                                             {4, metrics.Buy.median},  {5, metrics.Sell.median},
                                                             {0, metrics.Average()},   {3, metrics.Median()}};
            saveRows(*c, t.typeID, 2, rows, now, true);
        }
        pageTx.commit();
    }
    step(progress, QString(), done, qsizetype(types.size()));
    return processed;
}

std::optional<Money> cEVEItemValues::ReadPriceAnswer(const QString& answer)
{
    const QString t = answer.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The user's own way of writing amounts comes first: where "." groups thousands, "1.500"
    // is fifteen hundred. The plain form ("1500.25") is still taken where the locale's is not.
    const QLocale locale;
    bool ok = false;
    const double d = locale.toDouble(t, &ok);
    if (!ok)
        return Money::parse(t);
    if (!std::isfinite(d) || std::fabs(d) > 9.0e14)
        return std::nullopt;
    // Exact to the cent: the same text without its group separators and with a "." point.
    QString plain = t;
    plain.remove(locale.groupSeparator());
    plain.replace(locale.decimalPoint(), QLatin1String("."));
    if (const auto exact = Money::parse(plain))
        return exact;
    return Money::fromDouble(d);
}

bool cEVEItemValues::SetPriceByHand(int typeID, const QString& answer)
{
    Trace("cEVEItemValues:SetPriceByHand->", typeID, answer);
    const std::optional<Money> price = ReadPriceAnswer(answer);
    if (!price || *price <= Money() || typeID == 0)
        return false;
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    // The old prices go only when the new ones are written.
    tv::db::Transaction tx(*c);
    if (!DeleteIVForTypeID(typeID) || !SetIVForTypeID(typeID, *price))
        return false;
    return tx.commit();
}
