/*
 * Maps one wallet journal entry to its mvnav_tWalletJournal row through a column list built once,
 * and loads, inserts, updates and deletes that row on the connection tv::model::WalletConnection
 * gives for m_con. Both kinds of write go through write(), which stages the date and import times
 * as stored text, logs the statement, copies back the key and then raises OnStored and, for a
 * market-transaction entry, WJOnMarketTransaction. An entry's unique key is its date digits
 * followed directly by its reference id.
 */
#include "model/EVEWalletJournal.h"

#include "core/AppLog.h"
#include "db/DBLog.h"
#include "db/Columns.h"
#include "db/Database.h"
#include "db/DateTime.h"
#include "model/RecordRows.h"
#include "model/WalletImportCommon.h"

#include <charconv>

using tv::db::Connection;
using tv::db::Statement;

const tv::db::ColumnList<cEVEWalletJournal>& cEVEWalletJournal::Columns()
{
    using R = cEVEWalletJournal;
    using tv::db::Field;
    using tv::db::SqlType;
    // Built on first call. The two DateTime columns bind the texts staged in m_dateText and
    // m_importedText, not the QDateTime members; those members are filled only on read.
    static const tv::db::ColumnList<R> columns(
        "mvnav_tWalletJournal",
        {
            Field<&R::ID>("ID", tv::db::ColumnRole::Key),
            Field<&R::journalDateTimeStr>("journalDateTimeStr"),
            {"journalDateTime", SqlType::DateTime, [](Statement& s, int i, const R& r) { s.bind(i, r.m_dateText); },
             [](const Statement& s, int i, R& r) { r.journalDateTime = s.dateTime(i); }},
            Field<&R::refID>("refID"),
            Field<&R::refIDUnique>("refIDUnique"),
            Field<&R::refTypeID>("refTypeID"),
            Field<&R::ownerName1>("ownerName1"),
            Field<&R::ownerID1>("ownerID1"),
            Field<&R::ownerName2>("ownerName2"),
            Field<&R::ownerID2>("ownerID2"),
            Field<&R::argName1>("argName1"),
            Field<&R::argID1>("argID1"),
            Field<&R::amount>("amount"),
            Field<&R::balance>("balance"),
            Field<&R::reason>("reason"),
            {"DateImported", SqlType::DateTime, [](Statement& s, int i, const R& r) { s.bind(i, r.m_importedText); },
             [](const Statement& s, int i, R& r) { r.DateImported = s.dateTime(i); }},
            Field<&R::EVEUserID>("EVEUserID"),
            Field<&R::CharOrCorp>("CharOrCorp"),
            Field<&R::characterID>("characterID"),
            Field<&R::characterName>("characterName"),
            Field<&R::WalletID>("WalletID"),
            Field<&R::corpID>("corpID"),
            Field<&R::corpName>("corpName"),
            Field<&R::HexID>("HexID"),
            // A keyword of SQL, hence quoted.
            Field<&R::Ignore>("\"Ignore\"", tv::db::ColumnRole::ReadOnly),
        });
    return columns;
}

QString cEVEWalletJournal::MakeRefIDUnique(const QDateTime& date, qint64 refID)
{
    const QDateTime d = date.isValid() ? date : tv::ZeroDate();
    // The key is the fourteen time digits followed directly by the decimal refID with no
    // separator; for example, refID 123 appends the three characters 123.
    return d.toString(QStringLiteral("yyyyMMddHHmmss")) + QString::number(refID);
}

QString cEVEWalletJournal::MakeRefIDUnique(const QString& dateText, qint64 refID)
{
    // Building the key from the text avoids a local-time conversion per row.
    if (dateText.size() == 19 && dateText[4] == u'-' && dateText[7] == u'-' && dateText[10] == u' ' && dateText[13] == u':'
        && dateText[16] == u':') {
        // 19 characters with five separators: at most 14 digits, then the id's up to 20.
        char16_t key[14 + 20];
        int n = 0;
        for (QChar ch : dateText)
            if ((ch.unicode() >= u'0' && ch.unicode() <= u'9') || (ch.unicode() >= 0x80 && ch.isDigit()))
                key[n++] = ch.unicode();
        if (n == 14) {
            char digits[20];
            const auto r = std::to_chars(digits, digits + sizeof digits, refID);
            for (const char* p = digits; p != r.ptr; ++p)
                key[n++] = char16_t(*p);
            return QString(reinterpret_cast<const QChar*>(key), n);
        }
    }
    return MakeRefIDUnique(tv::FromSqlText(dateText), refID);
}

bool cEVEWalletJournal::Load(qint64 id)
{
    constexpr const char* tag = "cEVEWalletJournal:Load->";
    Trace(tag, id);
    const qint64 key = id == -1 ? qint64(ID) : id;
    return tv::model::LoadRecordRow(tv::model::WalletConnection(m_con), Columns(), key, *this, tag);
}

bool cEVEWalletJournal::LoadByRefIDUnique(const QString& key)
{
    constexpr const char* tag = "cEVEWalletJournal:LoadByRefIDUnique->";
    Trace(tag, key);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    // The SQL is built once per process. The cached statement is reset after the step so that the
    // next lookup can bind it again.
    static const QString sql = Columns().selectSql(QStringLiteral("WHERE refIDUnique = ?"));
    Statement& s = c->cached(sql);
    if (!s.isValid()) {
        tv::db::LogDBErrors(*c, tag);
        return false;
    }
    // The key is trimmed before binding, so surrounding blanks from the caller do not cause a
    // miss.
    s.bind(1, key.trimmed());
    const bool found = s.step();
    if (found)
        Columns().read(s, *this);
    s.reset();
    if (tv::db::LogDBErrors(*c, tag))
        return false;
    return found;
}

bool cEVEWalletJournal::Save(bool isNew)
{
    constexpr const char* tag = "cEVEWalletJournal:Save->";
    Trace(tag, isNew);
    // Save formats both QDateTime members into stored text. Insert differs: its caller supplies
    // those texts.
    return write(isNew, tv::ToSqlText(journalDateTime), tv::ToSqlText(DateImported));
}

bool cEVEWalletJournal::Insert(const QString& dateTimeText, const QString& importedText)
{
    return write(true, dateTimeText, importedText);
}

bool cEVEWalletJournal::write(bool insert, const QString& dateTimeText, const QString& importedText)
{
    constexpr const char* tag = "cEVEWalletJournal:Save->";
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    // These must be set before Columns().write, because its DateTime binders read them.
    m_dateText = dateTimeText;
    m_importedText = importedText;
    qint64 id = ID;
    // The callback logs the expanded SQL of a written statement: for inserts only when the log
    // takes DBNewRecord entries, for updates through WriteLog every time.
    const bool ok = Columns().write(*c, *this, insert, id, [&](bool written, const Statement& s) {
        if (written && insert && gobjLog && gobjLog->IsWritten(cAppLog::DBNewRecord)) {
            WriteLog(cAppLog::DBNewRecord, s.expandedSql());
            WriteLog(cAppLog::DBNewRecord, QStringLiteral(" ID: ") + QString::number(id));
        } else if (written && !insert) {
            WriteLog(cAppLog::DBUpdateRecord, s.expandedSql());
        }
    });
    // ID takes the key back, narrowed to int, even when the write failed.
    ID = int(id);
    if (tv::db::LogDBErrors(*c, tag) || !ok)
        return false;
    // The events fire only after a successful write with no logged database error.
    afterStore();
    return true;
}

void cEVEWalletJournal::afterStore()
{
    if (OnStored)
        OnStored(*this);
    // For a market-transaction entry the listener gets the next reference id and its key at the
    // same second, plus argName1 read as a transaction id. For example, refID 500 gives 501 and
    // the date digits followed by 501.
    if (refTypeID == tv::model::Stored(tv::model::RefType::MarketTransaction) && WJOnMarketTransaction)
        WJOnMarketTransaction(refID + 1, MakeRefIDUnique(journalDateTimeStr, refID + 1), tv::model::ReadInt64(argName1));
}

bool cEVEWalletJournal::Delete(qint64 id)
{
    constexpr const char* tag = "cEVEWalletJournal:Delete->";
    Trace(tag, id);
    return tv::model::DeleteRecordRow(tv::model::WalletConnection(m_con), Columns(), id == -1 ? ID : id, tag);
}
