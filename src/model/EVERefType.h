#pragma once
// One journal reference type (a row of mvnav_tRefType): the API's code and its name.

#include <QString>

namespace tv::db {
class Connection;
template <typename R>
class ColumnList;
} // namespace tv::db

class cEVERefType final
{
public:
    explicit cEVERefType(tv::db::Connection* con = nullptr) : m_con(con) {}

    int RefTypeID = 0;
    QString RefTypeName;

    bool RefTypeIDExists(int refTypeID);
    bool Load(int refTypeID);
    // Updates the name of a known code, inserts an unknown one.
    bool Save();

    // The stored columns; the code is the key.
    static const tv::db::ColumnList<cEVERefType>& Columns();

private:
    tv::db::Connection* m_con;
};
