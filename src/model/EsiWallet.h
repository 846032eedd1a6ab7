#pragma once
// The reading side of the ESI wallet steps: ESI's JSON rows read into the wallet records the
// XML importers fill, and ESI's journal reference type names.

#include "db/Money.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <vector>

class cEVEWalletTransaction;
class cEVEWalletJournal;
namespace tv::api { class cEsiClient; }

namespace tv::model {

// Rows of transactions ESI gives per page (a shorter page is the oldest).
inline constexpr int EsiTransactionPageRows = 2500;
// Unknown reference type names are stored with numbers from here on.
inline constexpr int EsiUnknownRefTypeBase = 100000;

// The rows of an ESI answer, a JSON array of flat objects, one at a time and without a
// document in memory: values are read from their text, amounts exactly to 1/10000 ISK.
// The json must outlive the reader.
class cEsiJsonRows final
{
public:
    explicit cEsiJsonRows(const QByteArray& json);
    // The next object; false at the end of the array or when the text is not such an array.
    bool Next();
    // The text ended before the array did, or is not an array of objects.
    bool Failed() const { return m_failed; }

    // The value of a field of the current object (0, false, empty when it is absent).
    bool Has(const char* key) const; // present and not null
    QByteArray Raw(const char* key) const;
    qint64 Int64(const char* key) const;
    Money Amount(const char* key) const;
    bool Bool(const char* key) const;
    QString Text(const char* key) const;

private:
    struct Field {
        QByteArrayView key;
        QByteArrayView value; // without the quotes of a string
        bool quoted = false;
        bool escaped = false;
    };
    qsizetype skipBlanks(qsizetype i) const;
    qsizetype stringEnd(qsizetype i, bool& escaped) const;
    const Field* find(const char* key) const;
    bool fail();
    const QByteArray& m_json;
    qsizetype m_pos = 0;
    int m_rows = 0;
    bool m_failed = false;
    bool m_done = false;
    std::vector<Field> m_fields;
};

// Names of characters, corporations, systems and stations by ESI's look-up of ids, each id
// asked for once for the life of the object.
class cEsiNames final
{
public:
    explicit cEsiNames(tv::api::cEsiClient& client) : m_client(client) {}
    // Looks up the ids not known yet; false (with the reason) when ESI could not be asked. Ids
    // ESI does not know get an empty name.
    bool Resolve(const QList<qint64>& ids, QString& failure);
    QString Name(qint64 id) const { return m_names.value(id); }

private:
    bool ask(const QList<qint64>& ids, QString& failure);
    tv::api::cEsiClient& m_client;
    QHash<qint64, QString> m_names;
};

// The stored reference type number of ESI's name ("market_transaction" -> 2); -1 when the
// name is not known.
int EsiRefTypeID(const QString& name);
// ESI's name of a stored reference type number; empty when there is none.
QString EsiRefTypeName(int refTypeID);
// The number an unknown name is stored with: the same for the same name, from
// EsiUnknownRefTypeBase on.
int EsiUnknownRefTypeID(const QString& name);
// The name shown for an ESI reference type name: "market_transaction" gives "Market Transaction".
QString EsiRefTypeDisplayName(const QString& name);

// The row's own columns of an ESI transaction (owner columns are the page store's). For a
// corporation the member who traded is not known (CharacterID 0, no name); the client's name
// is not given.
void EsiReadTransaction(const cEsiJsonRows& row, bool corporation, cEVEWalletTransaction& wt);
// The entry's own columns of an ESI journal row with its stored reference type. The parties'
// names are not given; a market transaction's id goes to argName1 as in the XML journal, any
// other context id to argID1.
void EsiReadJournalEntry(const cEsiJsonRows& row, int refTypeID, cEVEWalletJournal& wj);

} // namespace tv::model
