/*
 * Imports the conquerable-station list into the station table. cEVEOutposts gets the page, either
 * through the XML cache or through a supplied fetch function, and parses it with pugixml. Each
 * element row becomes a cEVEOutpost whose Save is called, all inside one transaction. Save looks
 * up the region of the outpost's solar system, checks whether the station row already exists and
 * binds the column list for an update or an insert. For the station columns the page does not
 * give, the column list supplies fixed values. The cache path opens its own transaction around
 * ParseXML so that the downloaded page commits together with the rows.
 */
#include "model/EVEOutpost.h"

#include "api/ApiSettings.h"
#include "api/XMLCacheFile.h"
#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "db/Columns.h"
#include "db/DBLog.h"
#include "db/Database.h"
#include "model/EVESolarSystem.h"
#include "model/ImportPages.h"
#include "model/WalletImportCommon.h"
#include "model/StaticDataCommon.h"

#include <QLocale>
#include <cmath>
#include <pugixml.hpp>

namespace {

// A numeric attribute read as the API client reads it: through a floating-point value to a
// 32-bit integer; a missing attribute gives 0, text that is no number gives nullopt.
std::optional<int> IntAttribute(const pugi::xml_node& row, const char* name)
{
    // Blank or missing text counts as 0. The range is checked before llround, so the conversion to
    // int cannot overflow: "12.6" gives 13, while "3e9" and "abc" give nullopt.
    const QString text = QString::fromUtf8(row.attribute(name).value()).trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d) || d < -2147483648.0 || d > 2147483647.0)
        return std::nullopt;
    return int(std::llround(d));
}

} // namespace

const tv::db::ColumnList<cEVEOutpost>& cEVEOutpost::Columns()
{
    using R = cEVEOutpost;
    using tv::db::ColumnRole;
    using tv::db::Field;
    using tv::db::Fixed;
    using tv::db::SqlType;
    using tv::db::Statement;
    // A function-local static, built once on first use and shared by every Save on any connection.
    static const tv::db::ColumnList<R> columns(
        "staStations",
        {
            Field<&R::stationID>("stationID", ColumnRole::NaturalKey),
            Field<&R::stationName>("stationName"),
            Field<&R::stationTypeID>("stationTypeID"),
            Field<&R::solarSystemID>("solarSystemID"),
            Field<&R::corporationID>("corporationID"),
            Field<&R::m_regionID>("regionID"),
            Fixed<R>("security", SqlType::Real, "500"),
            Fixed<R>("dockingCostPerVolume", SqlType::Real, "0"),
            Fixed<R>("maxShipVolumeDockable", SqlType::Real, "50000000"),
            Fixed<R>("officeRentalCost", SqlType::Integer, "10000"),
            Fixed<R>("reprocessingEfficiency", SqlType::Real, "0.5"),
            // A new outpost starts with the lower take; an update sets the usual one.
            Fixed<R>("reprocessingStationsTake", SqlType::Real, "0.005", "0.05"),
            Fixed<R>("reprocessingHangarFlag", SqlType::Integer, "4"),
        });
    return columns;
}

int cEVEOutpost::regionID() const
{
    cEVESolarSystem system(*m_con);
    // An unknown solar system is stored with regionID -1, not 0.
    return system.Load(solarSystemID) ? system.regionID : -1;
}

bool cEVEOutpost::OutpostExistByStationID(int id)
{
    static constexpr const char* tag = "cEVEOutpost:OutpostExistByStationID->";
    Trace(tag, id);
    tv::db::Statement& st =
        m_con->cached(QStringLiteral("SELECT COUNT(stationID) AS RecCount FROM staStations WHERE stationID = ?;"));
    st.bind(1, id);
    // No result row counts as 0. A failed query also returns false, so Save treats it as a new
    // station and tries an insert.
    const qint64 count = st.step() ? st.int64(0) : 0;
    if (!tv::model::FinishQuery(*m_con, st, tag))
        return false;
    return count > 0;
}

bool cEVEOutpost::Save()
{
    static constexpr const char* tag = "cEVEOutpost:Save->";
    Trace(tag);
    // The regionID column is bound from m_regionID, so it must be filled before the column list
    // binds the statement.
    m_regionID = regionID();
    const bool exists = OutpostExistByStationID(stationID);
    const auto& columns = Columns();
    const QString& sql = exists ? columns.updateSql() : columns.insertSql();
    tv::db::Statement& st = m_con->cached(sql);
    if (exists)
        columns.bindUpdate(st, *this);
    else
        columns.bindInsert(st, *this);
    const bool ok = st.exec();
    // The statement is cached on the connection and reused for the next outpost, so it is reset
    // whether or not the exec succeeded.
    st.reset();
    if (!ok || m_con->hasErrors()) {
        tv::db::LogDBErrors(*m_con, tag);
        LogError(tag, 0, QStringLiteral("cEVEOutpost"), sql);
        LogError(tag, 0, QStringLiteral("cEVEOutpost"), sql);
        return false;
    }
    if (exists) {
        WriteLog(cAppLog::DBUpdateRecord, sql);
    } else {
        WriteLog(cAppLog::DBNewRecord, sql);
        WriteLog(cAppLog::DBNewRecord, QString::number(stationID) + QStringLiteral(" ID: ") + sql);
    }
    return true;
}

int cEVEOutposts::GetOutpostsXML()
{
    static constexpr const char* tag = "cEVEOutposts:GetOutpostsXML->";
    Trace(tag);
    // With DeferSave the downloaded page is not written until SaveDownloaded runs, inside the
    // transaction below, so the page and the rows commit or roll back together.
    cXMLCacheFile cache(m_con);
    cache.DeferSave = true;
    cache.Schema = &tv::model::OutpostsPage;
    const QString url = tv::api::EVEApiBaseURL() + QString::fromLatin1(PagePath);
    // No page, whether from the server or from the cache, means -1. The failure text goes to both
    // the log and the status bar.
    if (!cache.GetXML(url, QString(), QueryType)) {
        const QString text = tv::model::DownloadFailureText(url, cache.Failure());
        WriteLog(cAppLog::XMLError, text);
        ShowStatusText(text);
        return -1;
    }
    tv::db::Transaction tx(*m_con);
    const int count = ParseXML(cache.XMLFile);
    // A page that imported nothing is not kept, so the next request fetches it again.
    if (count > 0 && cache.HasUnsavedPage())
        cache.SaveDownloaded();
    // A failed commit returns 0 even though rows were parsed.
    if (!tx.commit()) {
        tv::db::LogDBErrors(*m_con, tag);
        return 0;
    }
    return count;
}

int cEVEOutposts::GetOutpostsXML(const QString& apiBaseURL, const PageFetch& fetch)
{
    static constexpr const char* tag = "cEVEOutposts:GetOutpostsXML->";
    Trace(tag, apiBaseURL);
    // An empty function and a fetch that gives no page both return -1. This path has no cache, so
    // nothing beyond the rows is stored.
    if (!fetch)
        return -1;
    const std::optional<QString> page = fetch(apiBaseURL + QString::fromLatin1(PagePath), QString(), QueryType);
    if (!page)
        return -1;
    return ParseXML(*page);
}

int cEVEOutposts::ParseXML(const QString& xml)
{
    static constexpr const char* tag = "cEVEOutposts:ParseXML->";
    Trace(tag);
    const QByteArray bytes = xml.toUtf8();
    pugi::xml_document doc;
    // The default parse options expand no external entities and read no DTD.
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), size_t(bytes.size()),
                                                          pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        WriteLog(cAppLog::XMLError, QStringLiteral("%1 %2 at offset %3")
                                        .arg(QString::fromUtf8(tag), QString::fromUtf8(parsed.description()))
                                        .arg(qint64(parsed.offset)));
        ShowStatusText(QStringLiteral("The outpost list is not valid XML: %1").arg(QString::fromUtf8(parsed.description())));
        return 0;
    }
    pugi::xml_node rowset;
    try {
        // An exception from the XPath query is logged and the import stops with 0, before any
        // transaction is opened.
        rowset = doc.select_node("//eveapi/result/rowset").node();
    } catch (const std::exception& e) {
        LogError(tag, 0, QStringLiteral("pugixml"), QString::fromUtf8(e.what()));
        return 0;
    }
    // A missing or childless rowset returns 0 without touching the table.
    if (!rowset || !rowset.first_child())
        return 0;

    // The whole list is one page: it is stored completely or not at all.
    tv::db::Transaction tx(*m_con);
    // A fixed locale keeps the progress text the same on every system; 1234 shows as "1,234".
    const QLocale numbers(QLocale::English, QLocale::UnitedStates);
    int count = 0;
    for (const pugi::xml_node& row : rowset.children()) {
        // Comments and text between rows are skipped, so they neither count nor shift the row
        // number in the log.
        if (row.type() != pugi::node_element)
            continue;
        cEVEOutpost outpost(*m_con);
        const auto corpID = IntAttribute(row, "corporationID");
        const auto systemID = IntAttribute(row, "solarSystemID");
        const auto stationID = IntAttribute(row, "stationID");
        const auto typeID = IntAttribute(row, "stationTypeID");
        // One row with a non-numeric id aborts the whole list: rows already saved are undone
        // because tx is left without commit. The logged number count + 1 is the bad row's position
        // among the element rows.
        if (!corpID || !systemID || !stationID || !typeID) {
            WriteLog(cAppLog::XMLError, QStringLiteral("%1 an outpost row holds a value that is no number (row %2)")
                                            .arg(QString::fromUtf8(tag)).arg(count + 1));
            ShowStatusText(QStringLiteral("The outpost list holds invalid values; nothing was stored."));
            return 0; // the transaction rolls back
        }
        outpost.corporationID = *corpID;
        // corporationName is kept only on the object; the column list has no column for it.
        outpost.corporationName = QString::fromUtf8(row.attribute("corporationName").value());
        outpost.solarSystemID = *systemID;
        outpost.stationID = *stationID;
        outpost.stationName = QString::fromUtf8(row.attribute("stationName").value());
        outpost.stationTypeID = *typeID;
        outpost.Save(); // a failed save is logged and counted all the same
        ++count;
        ShowProgress({cProgress::Kind::Row, count, QStringLiteral("Processed outpost #") + numbers.toString(count)});
    }
    // The rows become visible only through this commit; when it fails, 0 is returned and no
    // outpost counts as stored.
    if (!tx.commit()) {
        tv::db::LogDBErrors(*m_con, tag);
        ShowStatusText(QStringLiteral("The outpost list could not be stored."));
        return 0;
    }
    return count;
}
