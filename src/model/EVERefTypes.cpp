/*
 * Downloads the journal reference type list through the XML cache, stores it row by row through
 * cEVERefType, and answers look-ups on mvnav_tRefType. Each method first resolves the wallet
 * connection and returns its empty value (false, 0 or an empty string) when none is available.
 */
#include "model/EVERefTypes.h"

#include "api/ApiSettings.h"
#include "api/XMLCacheFile.h"
#include "api/XMLUtil.h"
#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "db/DBLog.h"
#include "db/Database.h"
#include "model/EVERefType.h"
#include "model/ImportPages.h"
#include "model/WalletImportCommon.h"

using tv::db::Connection;
using tv::db::Statement;

bool cEVERefTypes::GetRefTypesXML()
{
    Trace("cEVERefTypes:GetRefTypesXML->");
    Connection* c = tv::model::WalletConnection(m_con);
    // Unlike the look-ups, the download also requires the connection to be open.
    if (!c || !c->isOpen())
        return false;
    cXMLCacheFile cache(c);
    cache.DeferSave = true;
    cache.Schema = &tv::model::RefTypesPage;
    const QString url = tv::api::EVEApiBaseURL() + QStringLiteral("/eve/RefTypes.xml.aspx");
    if (!cache.GetXML(url, QString(), tv::api::Stored(tv::api::QueryType::RefTypes))) {
        const QString text = tv::model::DownloadFailureText(url, cache.Failure());
        WriteLog(cAppLog::XMLError, text);
        ShowStatusText(text);
        return false;
    }
    // A page from the cache is parsed and stored without checking the result, and true is returned
    // either way.
    if (cache.FromCache()) {
        ParseXML(cache.XMLFile);
        return true;
    }
    // The list and its cache row commit together.
    tv::db::Transaction tx(*c);
    pugi::xml_document doc;
    // A downloaded page is checked for a rowset before anything is written. On failure tx is left
    // without commit and, because of DeferSave, the page is not saved to the cache.
    if (!LoadXMLDocument(cache.XMLFile, doc) || !doc.select_node("//eveapi/result/rowset")) {
        ShowStatusText(QStringLiteral("The reference type list could not be read."));
        return false;
    }
    ParseXML(cache.XMLFile);
    cache.SaveDownloaded();
    return tx.commit();
}

int cEVERefTypes::ParseXML(const QString& xml)
{
    Trace("cEVERefTypes:ParseXML->");
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return 0;
    pugi::xml_document doc;
    if (!LoadXMLDocument(xml, doc))
        return 0;
    // A missing rowset gives a null node whose child loop does not run, so the result is 0.
    const pugi::xml_node rowset = doc.select_node("//eveapi/result/rowset").node();
    int last = 0;
    int count = 0;
    tv::db::Transaction tx(*c);
    for (pugi::xml_node row = rowset.first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element)
            continue;
        cEVERefType rt(c);
        rt.RefTypeID = tv::model::ReadInt32(QString::fromUtf8(row.attribute("refTypeID").value()));
        rt.RefTypeName = QString::fromUtf8(row.attribute("refTypeName").value());
        // The result of Save is ignored: a row that failed to store is still counted and shown as
        // progress.
        rt.Save();
        ++count;
        ShowProgress({cProgress::Kind::Row, count, QStringLiteral("Processed ref type #") + QString::number(count)});
        // The result is the code of the last element row in document order, not the count; rows 1,
        // 2 and 85 give 85.
        last = rt.RefTypeID;
    }
    tx.commit();
    return last;
}

QString cEVERefTypes::GetRefNameByID(int refTypeID)
{
    constexpr const char* tag = "cEVERefTypes:GetRefNameByID->";
    Trace(tag, refTypeID);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return QString();
    Statement s = c->prepare(QStringLiteral("SELECT refTypeName FROM mvnav_tRefType WHERE refTypeID = ?;"));
    s.bind(1, refTypeID);
    const QString name = s.step() ? s.text(0) : QString();
    if (tv::db::LogDBErrors(*c, tag))
        return QString();
    return name;
}

int cEVERefTypes::GetRefTypeIDMax()
{
    constexpr const char* tag = "cEVERefTypes:GetRefTypeIDMax->";
    Trace(tag);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return 0;
    // When the query yields no value, the result is 0.
    const auto v = c->scalarInt(QStringLiteral("SELECT MAX(refTypeID) AS RecMax FROM mvnav_tRefType;"));
    if (tv::db::LogDBErrors(*c, tag))
        return 0;
    return int(v.value_or(0));
}

int cEVERefTypes::GetRefTypeCount()
{
    constexpr const char* tag = "cEVERefTypes:GetRefTypeCount->";
    Trace(tag);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return 0;
    const auto v = c->scalarInt(QStringLiteral("SELECT COUNT(refTypeID) AS RecCount FROM mvnav_tRefType;"));
    if (tv::db::LogDBErrors(*c, tag))
        return 0;
    return int(v.value_or(0));
}

int cEVERefTypes::GetRefTypeArray(QStringList& names)
{
    constexpr const char* tag = "cEVERefTypes:GetRefTypeArray->";
    Trace(tag);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return 0;
    Statement s = c->prepare(QStringLiteral("SELECT refTypeID, refTypeName FROM mvnav_tRefType ORDER BY refTypeID;"));
    int count = 0;
    while (s.step()) {
        const int id = s.integer(0);
        // Negative codes cannot index the list and are skipped without being counted.
        if (id < 0)
            continue;
        // The list grows with empty strings, and it is not cleared first. Codes 1 and 4 on an
        // empty list give five entries, with 0, 2 and 3 empty.
        while (names.size() <= id)
            names.append(QString());
        names[id] = s.text(1);
        ++count;
    }
    // On a database error 0 is returned, though names may already be partly filled.
    if (tv::db::LogDBErrors(*c, tag))
        return 0;
    return count;
}
