/*
 * Fetches a corporation's sheet with the account's corporation key and reads its id, name, ticker
 * and wallet division names into the object. GetCorpInfoXML fetches the page through the XML cache
 * and passes its text to ParseXML. ParseXML fills the fields that WalletDivisionName later reads
 * when it turns an account key into a division label.
 */
#include "model/EVECorpInfo.h"

#include "api/ApiSettings.h"
#include "api/EVEAPICore.h"
#include "api/XMLCacheFile.h"
#include "api/XMLUtil.h"
#include "core/UserInterface.h"
#include "model/AccountsCommon.h"
#include "model/EVEAPIKey.h"
#include "model/ImportPages.h"

#include <cstring>
#include <pugixml.hpp>

using tv::model::LogTarget;

namespace {
constexpr const char* kSheetPage = "/corp/CorporationSheet.xml.aspx";
constexpr tv::api::QueryType kSheetQueryType = tv::api::QueryType::CorpSheet;
}

bool cEVECorpInfo::GetCorpInfoXML(const cEVEAPIKey& key)
{
    static constexpr const char* tag = "cEVECorpInfo:GetCorpInfoXML->";
    const LogTarget log(Log);
    log.trace(tag, key.EVEUserID);
    // Without a corporation key no request is made and every field keeps its value.
    if (!key.HasCorpKey())
        return false;
    ShowStatusText(QStringLiteral("Attempting to download ") + tv::api::EVEApiBaseURL() + QString::fromLatin1(kSheetPage)
                   + QStringLiteral(" ..."));
    cXMLCacheFile cache;
    if (!tv::model::FetchApiPage(cache, kSheetPage, EVEApiParamText(key.KeyIDCorp, key.VCodeCorp), kSheetQueryType, log,
                                 &tv::model::CorporationSheetPage))
        return false;
    // The parse result is returned, so a page that downloads but lacks an id, name or ticker still
    // gives false.
    return ParseXML(cache.XMLFile);
}

bool cEVECorpInfo::ParseXML(const QString& xml)
{
    static constexpr const char* tag = "cEVECorpInfo:ParseXML->";
    const LogTarget log(Log);
    log.trace(tag);
    pugi::xml_document doc;
    if (!LoadXMLDocument(xml, doc)) {
        log.write(cAppLog::XMLError, QString::fromUtf8(tag) + QStringLiteral(" The corporation sheet is not well-formed XML."));
        return false;
    }
    const pugi::xml_node result = doc.child("eveapi").child("result");
    const pugi::xml_node id = result.child("corporationID");
    const pugi::xml_node name = result.child("corporationName");
    const pugi::xml_node ticker = result.child("ticker");
    if (!id || !name || !ticker) {
        log.write(cAppLog::XMLError, QString::fromUtf8(tag) + QStringLiteral(" The corporation sheet lacks its id, name or ticker."));
        return false;
    }
    bool ok = false;
    const qint32 corpID = XMLNodeText(id).trimmed().toInt(&ok);
    if (!ok) {
        log.write(cAppLog::XMLError, QString::fromUtf8(tag) + QStringLiteral(" The corporation id is no number."));
        return false;
    }
    CorporationID = corpID;
    CorporationName = XMLNodeText(name);
    Ticker = XMLNodeText(ticker);

    pugi::xml_node divisions;
    // The division rowset is found by its name attribute, not by element name; the first child
    // with that name is used.
    for (const pugi::xml_node& n : result.children())
        if (std::strcmp(n.attribute("name").value(), "walletDivisions") == 0) {
            divisions = n;
            break;
        }
    // Cleared first so that names from an earlier sheet do not survive; when this sheet has fewer
    // than seven rows, the remaining slots stay empty.
    m_divisions.fill(QString());
    if (!divisions) {
        // With no rowset, each slot gets a generic label numbered from 1: slot 0 is "Wallet 1" and
        // slot 6 is "Wallet 7", the same labels WalletDivisionName gives.
        for (int i = 0; i < DivisionCount; ++i)
            m_divisions[size_t(i)] = QStringLiteral("Wallet ") + QString::number(i + 1);
        return true;
    }
    // Rows in document order name the keys 1000, 1001, ...; rows beyond the seventh are ignored.
    int i = 0;
    for (const pugi::xml_node& row : divisions.children()) {
        // Text and other non-element nodes between rows do not use up a slot.
        if (row.type() != pugi::node_element)
            continue;
        if (i >= DivisionCount)
            break;
        // A row without a description attribute stores an empty name.
        m_divisions[size_t(i++)] = QString::fromUtf8(row.attribute("description").value());
    }
    return true;
}

QString cEVECorpInfo::WalletDivisionName(int accountKey) const
{
    // Key 1003 gives index 3, the fourth division. A key outside 1000..1006 gets the generic
    // label, so 1010 gives "Wallet 11".
    const int i = accountKey - FirstAccountKey;
    if (i >= 0 && i < DivisionCount)
        return m_divisions[size_t(i)];
    return QStringLiteral("Wallet ") + QString::number(accountKey - 999);
}
