/*
 * Exercises cAppLog through a test database and a text folder: which event numbers each trace
 * level lets through, how Trace renders its arguments, where entries go when the log's connection
 * is closed or missing, the layout and permissions of a text log file, masking of registered
 * secrets, reading back and emptying the database log, and log rows written during a transaction.
 * Most tests build a fresh tv::test::TestDatabase, reach the log through db.log() and count rows
 * in tApplicationLog. The text-file test builds its own cAppLog and points it at a temporary
 * folder.
 */
#include "core/AppLog.h"
#include "db/LogTable.h"
#include "db/Schema.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Counts tApplicationLog rows with the given LogEvent. The optional from scalarInt is dereferenced
// directly, so the query must succeed.
qint64 countEvents(tv::db::Connection& con, int eventId)
{
    return *con.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tApplicationLog WHERE LogEvent = %1;").arg(eventId));
}

TEST(AppLog, WhichEventsAreWrittenAtEachTraceLevel)
{
    // Each case gives a trace level, an event number and whether one row should appear. Read from
    // the table, level 0 drops events 1, 7, 101 and 104 but keeps 105, 201 and 9001. Level 1 also
    // keeps 1 and 104, level 2 keeps 101, and level -1 keeps 1001 while dropping 1.
    struct Case {
        int level;
        int event;
        bool written;
    } cases[] = {
        {0, 1, false},   {0, 101, false}, {0, 104, false}, {0, 105, true}, {0, 201, true}, {0, 9001, true}, {0, 7, false},
        {1, 1, true},    {1, 104, true},  {2, 101, true},  {-1, 1001, true}, {-1, 1, false},
    };
    for (const Case& c : cases) {
        // Each case gets a new database, so every count starts at zero and one case's row cannot
        // satisfy another case.
        tv::test::TestDatabase db(false);
        db.log().SetTraceLevel(c.level);
        db.log().WriteLog(c.event, QStringLiteral("x"));
        EXPECT_EQ(countEvents(db.con(), c.event), c.written ? 1 : 0) << "level " << c.level << " event " << c.event;
    }
}

TEST(AppLog, TraceTextByLevel)
{
    tv::test::TestDatabase db(false);
    // Reads the message of the newest row, relying on IDs growing with each insert.
    auto last = [&] { return *db.con().scalarText(QStringLiteral("SELECT LogMsg FROM tApplicationLog ORDER BY ID DESC LIMIT 1;")); };
    db.log().SetTraceLevel(1);
    // At level 1 Trace keeps only the prefix and drops the extra arguments.
    db.log().Trace("cX:Op->", 5, QStringLiteral("text"));
    EXPECT_EQ(last(), QStringLiteral("cX:Op->"));
    db.log().SetTraceLevel(2);
    db.log().Trace("cX:Op->");
    EXPECT_EQ(last(), QStringLiteral("cX:Op->"));
    // At level 2 each argument follows the prefix on its own line, and every argument after the
    // first is followed by a VarType line. A bool prints as True, the qint64 keeps all its digits,
    // and Money prints with four decimals, so 1.5 becomes 1.5000.
    db.log().Trace("cX:Prop->", QStringLiteral("Let"), 5, QStringLiteral("a"), true, qint64(9000000000LL), *Money::parse(u"1.5"));
    EXPECT_EQ(last(), QStringLiteral("cX:Prop->\nLet\n5\nVarType: 3\na\nVarType: 8\nTrue\nVarType: 11\n9000000000\nVarType: 14\n1.5000\nVarType: 6"));
    db.log().SetTraceLevel(0);
    db.log().Trace("cX:Silent->", 1);
    // Trace writes as event 1. The level-1 row and the two level-2 rows make three, and the
    // level-0 call writes nothing.
    EXPECT_EQ(countEvents(db.con(), 1), 3);
}

TEST(AppLog, DatabaseModeOpensAClosedConnectionForItsInsert)
{
    tv::test::TestDatabase db(false);
    tv::db::Connection closed;
    // The log gets a connection that is not open plus the database path. The insert still reaches
    // that file, and the given connection is left closed.
    tv::db::SetLogDatabase(db.log(), &closed, db.path());
    db.log().WriteLog(cAppLog::InfoMsg, QStringLiteral("while closed"));
    EXPECT_FALSE(closed.isOpen());
    EXPECT_EQ(*db.con().scalarText(QStringLiteral("SELECT LogMsg FROM tApplicationLog;")), QStringLiteral("while closed"));
    // No database at all: the entry is lost silently.
    tv::db::SetLogDatabase(db.log(), nullptr, QStringLiteral("/nonexistent/x.sqlite"));
    db.log().WriteLog(cAppLog::InfoMsg, QStringLiteral("lost"));
    // With no connection and an unreachable path, the write does not create the database file.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/nonexistent/x.sqlite")));
}

TEST(AppLog, TextEntryLayout)
{
    tv::test::TempDir dir;
    cAppLog log;
    // Log type 1 writes entries to text files in the folder set next.
    log.SetLogType(1);
    log.SetLogFolder(dir.path());
    log.WriteLog(cAppLog::InfoMsg, QStringLiteral("first\nsecond line"));
    // At the default trace level event 7 is dropped. Only the call after SetTraceLevel(1) adds an
    // entry, and 7 has no name, so it shows as <Unknown/Other>.
    log.WriteLog(7, QStringLiteral("other"));
    log.SetTraceLevel(1);
    log.WriteLog(7, QStringLiteral("other"));
    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.txt")});
    ASSERT_EQ(files.size(), 1);
    // Both entries land in one file whose name is fourteen digits followed by .txt.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{14}\\.txt$")).match(files.first()).hasMatch());
    const QString text = tv::test::ReadTextFile(dir.file(files.first()));
    const QString sep = QString(100, u'=');
    // Each entry is a Date/Time line, an Event line with the event's name, a dash line, the
    // message with its own line breaks kept, and a line of 100 equals signs.
    const QRegularExpression re(QStringLiteral("^Date/Time: [^\\n]+\\nEvent    : InfoMsg\\n-----\\nfirst\\nsecond line\\n") + sep
                                + QStringLiteral("\\nDate/Time: [^\\n]+\\nEvent    : <Unknown/Other>\\n-----\\nother\\n") + sep + QStringLiteral("\\n$"));
    EXPECT_TRUE(re.match(text).hasMatch()) << text.toStdString();
    // The file must not be readable by other users.
    EXPECT_EQ(QFile::permissions(dir.file(files.first())) & QFileDevice::ReadOther, QFileDevice::Permissions());
}

TEST(AppLog, SecretsAreMaskedInEveryEntry)
{
    tv::test::TestDatabase db(false);
    db.log().SetTraceLevel(2);
    db.log().AddSecret(QStringLiteral("ABCDEFGHverysecret1234"));
    db.log().AddSecret(QStringLiteral("ab")); // too short to be a secret worth masking
    db.log().Trace("cEVEAPICore:GetXML->", QStringLiteral("keyID=1&vCode=ABCDEFGHverysecret1234"));
    db.log().WriteLog(cAppLog::XMLError, QStringLiteral("Params: keyID=1&vCode=ABCDEFGHverysecret1234&x=ab"));
    const QString all = *db.con().scalarText(QStringLiteral("SELECT group_concat(LogMsg, '|') FROM tApplicationLog;"));
    EXPECT_FALSE(all.contains(QStringLiteral("verysecret")));
    // A registered secret is replaced by four asterisks and its last four characters, in Trace and
    // WriteLog rows alike. The two-character secret stays visible.
    EXPECT_TRUE(all.contains(QStringLiteral("vCode=****1234")));
    EXPECT_TRUE(all.contains(QStringLiteral("x=ab")));
}

TEST(AppLog, ReadingTheDatabaseLog)
{
    tv::test::TestDatabase db(false);
    // On the empty log IDDigits is 1. After twelve rows the highest ID, 12, has two digits.
    EXPECT_EQ(db.log().IDDigits(), 1);
    for (int i = 0; i < 12; ++i)
        db.log().WriteLog(cAppLog::InfoMsg, QStringLiteral("m%1").arg(i));
    EXPECT_EQ(db.log().IDDigits(), 2);
    // The argument is used as the query's WHERE clause. IDs start at 1, so the first entry
    // returned is ID 11 and holds m10.
    const auto entries = db.log().GetLogEntries(QStringLiteral("WHERE ID > 10"));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->ID, 11);
    EXPECT_EQ(entries[0]->LogMsg, QStringLiteral("m10"));
    EXPECT_EQ(entries[0]->EventName(), QStringLiteral("InfoMsg"));
    // PaddedID pads the ID with leading zeros to the given width, so 11 becomes 0011.
    EXPECT_EQ(entries[0]->PaddedID(4), QStringLiteral("0011"));
    // With false as the second argument, the entries come back without their message text.
    EXPECT_TRUE(db.log().GetLogEntries(QString(), false).first()->LogMsg.isEmpty());
    // EmptyLog reports success and leaves the table with no rows.
    EXPECT_TRUE(db.log().EmptyLog());
    EXPECT_TRUE(db.log().GetLogEntries().isEmpty());
}

TEST(AppLog, AppendMsgBuildsAnIndentedBuffer)
{
    cAppLog log;
    // The first message is kept as is. Each later one is added after a line break and a tab, and
    // LogEvent takes the latest event number.
    log.AppendMsg(QStringLiteral("one"), 201);
    log.AppendMsg(QStringLiteral("two"), 1001);
    EXPECT_EQ(log.LogMsg, QStringLiteral("one\n\ttwo"));
    EXPECT_EQ(log.LogEvent, 1001);
    EXPECT_EQ(cAppLog::EventNameOf(105), QStringLiteral("DBError"));
    // ErrorText joins the prefix directly to the number, then adds the source and the description
    // after commas.
    EXPECT_EQ(ErrorText("cXMLCacheFile:Load->", 3021, QStringLiteral("DAO"), QStringLiteral("No current record.")),
              QStringLiteral("cXMLCacheFile:Load->3021, DAO, No current record."));
}

} // namespace

namespace {

TEST(AppLog, EntriesWrittenInsideARolledBackTransactionSurvive)
{
    tv::test::TestDatabase db(false);
    auto& con = db.con();
    {
        // While a transaction is open, log rows are held back rather than written through it. The
        // rollback at the closing brace therefore removes the other insert but not the log entry,
        // which is written afterwards.
        tv::db::Transaction tx(con);
        con.exec(QStringLiteral("INSERT INTO mvnav_tRefType VALUES ('x', 1);"));
        db.log().WriteLog(cAppLog::XMLError, QStringLiteral("page 3 was cut off"));
        EXPECT_EQ(countEvents(con, cAppLog::XMLError), 0) << "held back while the transaction is open";
    } // rolled back
    EXPECT_EQ(*con.scalarInt(QStringLiteral("SELECT COUNT(*) FROM mvnav_tRefType;")), 0);
    EXPECT_EQ(countEvents(con, cAppLog::XMLError), 1);
    {
        tv::db::Transaction tx(con);
        db.log().WriteLog(cAppLog::InfoMsg, QStringLiteral("first"));
        db.log().WriteLog(cAppLog::InfoMsg, QStringLiteral("second"));
        EXPECT_TRUE(tx.commit());
    }
    // After a commit, held entries are written in the order they were logged. InfoMsg is stored as
    // event 9001.
    EXPECT_EQ(*con.scalarText(QStringLiteral("SELECT group_concat(LogMsg, ',') FROM tApplicationLog WHERE LogEvent = 9001;")),
              QStringLiteral("first,second"));
}

} // namespace
