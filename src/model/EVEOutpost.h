#pragma once
// Player-owned outposts (conquerable stations) as the EVE API lists them. The import stores
// them in the station table so that they resolve to names and regions like the game's own
// stations.

#include "api/QueryType.h"
#include "model/StaticDataConnection.h"

#include <QString>
#include <functional>
#include <optional>

namespace tv::db {
class Connection;
template <typename R>
class ColumnList;
} // namespace tv::db

class cEVEOutpost final
{
public:
    // On the application's database connection.
    cEVEOutpost() : m_con(&tv::model::AppConnection()) {}
    explicit cEVEOutpost(tv::db::Connection& con) : m_con(&con) {}

    int stationID = 0;
    QString stationName;
    int stationTypeID = 0;
    int solarSystemID = 0;
    int corporationID = 0;
    QString corporationName;
    // The region of the outpost's solar system; -1 when the solar system is unknown.
    int regionID() const;

    // True when the station table holds a row with this stationID.
    bool OutpostExistByStationID(int id);
    // Inserts the outpost into the station table, or updates its row; true on success.
    bool Save();

    // The columns of the station table an outpost is written to; those the API does not give
    // are written as the constants of a plain station.
    static const tv::db::ColumnList<cEVEOutpost>& Columns();

private:
    tv::db::Connection* m_con;
    int m_regionID = 0; // regionID() as Save writes it
};

class cEVEOutposts final
{
public:
    // Asks the XML cache for a page: (address, form parameters, cache query type) → the XML
    // text, or nullopt when no page could be had.
    using PageFetch = std::function<std::optional<QString>(const QString& url, const QString& params, int queryType)>;

    // The API page of the outpost list and its cache query type.
    static constexpr const char* PagePath = "/eve/ConquerableStationList.xml.aspx";
    static constexpr int QueryType = tv::api::Stored(tv::api::QueryType::Outposts);

    // On the application's database connection.
    cEVEOutposts() : m_con(&tv::model::AppConnection()) {}
    explicit cEVEOutposts(tv::db::Connection& con) : m_con(&con) {}

    // Fetches the outpost list through the XML cache on this connection, under the
    // configured API base address, and imports it (also when the page comes from the
    // cache); a downloaded page is stored together with the imported rows. The number of
    // outposts processed, -1 when no page was obtained.
    int GetOutpostsXML();
    // The same with another page source (tests, tools without a cache).
    int GetOutpostsXML(const QString& apiBaseURL, const PageFetch& fetch);
    // Imports an outpost list page in one transaction; the number of outposts processed,
    // 0 when the page is not well-formed or has no rows.
    int ParseXML(const QString& xml);

private:
    tv::db::Connection* m_con;
};
