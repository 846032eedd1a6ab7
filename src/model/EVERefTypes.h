#pragma once
// The journal reference types: download of the list from the EVE API and the look-ups the
// journal windows use.

#include <QString>
#include <QStringList>

namespace tv::db { class Connection; }

class cEVERefTypes final
{
public:
    explicit cEVERefTypes(tv::db::Connection* con = nullptr) : m_con(con) {}

    // Fetches the list (through the cache) and stores it; true when the page was obtained
    // and read.
    bool GetRefTypesXML();
    // Stores every row of the page (in one transaction); the last code processed, 0 when the
    // text is not XML.
    int ParseXML(const QString& xml);
    // Empty when the code is unknown.
    QString GetRefNameByID(int refTypeID);
    int GetRefTypeIDMax();
    int GetRefTypeCount();
    // names[refTypeID] = refTypeName for every stored type; the list is grown to the highest
    // code when it is shorter. Returns the number of types; names untouched when none.
    int GetRefTypeArray(QStringList& names);

private:
    tv::db::Connection* m_con;
};
