/*
 * Builds the WHERE fragments that limit imported tables to the selected character's personal rows
 * or to its account's corporation rows, using the id list of a virtual character in place of a
 * single id.
 */
#include "model/CharSelection.h"

#include "core/AppLog.h"
#include "model/EVEChar.h"

QString WhereSQLChar(const cEVEChar& character, const QString& prefix)
{
    Trace("modApp:WhereSQLChar->", character.EVECharID, prefix);
    // The prefix names a column; only letters are accepted so it cannot carry other SQL.
    QString column;
    // Example: prefix "EVE" gives EVECharacterID, while "E.x" gives ExCharacterID because the dot
    // is dropped.
    for (QChar ch : prefix)
        if (ch.isLetter() && ch.unicode() < 128)
            column.append(ch);
    column += QStringLiteral("CharacterID");
    const QString what = character.IsVirtualChar() ? column + QStringLiteral(" IN ") + character.CharIDListSQL()
                                                   : column + QStringLiteral(" = ") + QString::number(character.EVECharID);
    return what + QStringLiteral(" AND CharOrCorp = 1");
}

QString WhereSQLCorp(const cEVEChar& character)
{
    Trace("modApp:WhereSQLCorp->", character.EVEUserID);
    const QString what = character.IsVirtualChar() ? QStringLiteral("EVEUserID IN ") + character.UserIDListSQL()
                                                   : QStringLiteral("EVEUserID = ") + QString::number(character.EVEUserID);
    return what + QStringLiteral(" AND CharOrCorp = 2");
}
