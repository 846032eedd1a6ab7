#pragma once
// Whose data an importer downloads and stores: the account's keys and the character's ids
// and names, as the importers need them. Built from the stored account and character rows
// (LoadWalletOwners) or filled directly by callers that hold their own objects.

#include <QList>
#include <QString>
#include <optional>

namespace tv::db { class Connection; }

struct cWalletOwner {
    // Account (tEVEAPIKeys).
    int EVEUserID = 0;
    QString AccountName;
    qint64 KeyIDChar = -1;
    QString VCodeChar;
    qint64 KeyIDCorp = -1;
    QString VCodeCorp;
    // The account is an ESI sign-in (EVE single sign-on) instead of an XML API key.
    bool Esi = false;
    // The server no longer honours the sign-in: nothing is asked until the user signs in again.
    bool SignInNeeded = false;
    // Character (tEVEChar).
    int CharRecordID = 0; // tEVEChar.ID
    qint64 EVECharID = 0;
    QString EVECharName;
    qint64 EVECorpID = 0;
    QString EVECorpName;
    bool IsVirtual = false;

    // Account number and character id in upper-case hexadecimal, joined (10 and 255 give "AFF").
    QString HexID() const;
};

// Every stored character with its account, ordered by account number, then real characters
// before virtual ones, then by name. eveUserID / eveCharID >= 0 restrict the list.
// nullopt when the tables cannot be read.
std::optional<QList<cWalletOwner>> LoadWalletOwners(tv::db::Connection& con, int eveUserID = -1,
                                                    qint64 eveCharID = -1);
