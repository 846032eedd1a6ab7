#pragma once
// The selected character as an SQL condition on the imported tables. A real character
// selects its own rows; a virtual character the rows of all its real characters. Only
// integers read from the database are inlined, so the text is safe to embed.

#include <QString>

class cEVEChar;

// Personal data: "<prefix>CharacterID = id AND CharOrCorp = 1", or "<prefix>CharacterID IN
// (ids) AND CharOrCorp = 1" for a virtual character. prefix is "EVE" for the order alerts.
// A virtual character without real characters gives a condition that matches no row.
QString WhereSQLChar(const cEVEChar& character, const QString& prefix = QString());
// Corporation data, selected by account: "EVEUserID = n AND CharOrCorp = 2", or
// "EVEUserID IN (numbers) AND CharOrCorp = 2" for a virtual character.
QString WhereSQLCorp(const cEVEChar& character);
