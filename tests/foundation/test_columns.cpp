/*
 * Checks tv::db::ColumnList, which describes a record's table as a list of member fields and fixed
 * literals, and derives from it the insert, update and select statements, parameter binding and
 * reading. Roles decide each column's part. A Key is left out of the insert and ends the update's
 * WHERE, a NaturalKey is inserted and picks the row to update, ReadOnly columns are only selected,
 * and Fixed columns appear only as literals in insert and update. ColumnMismatches compares a
 * declared list against a live table, and the later tests round-trip the application's record
 * classes through a test database.
 */
#include "db/Columns.h"
#include "model/EVEAPIKey.h"
#include "model/EVEAsset.h"
#include "model/EVEChar.h"
#include "model/EVEItemValue.h"
#include "model/EVEMarketAlert.h"
#include "model/EVEMarketOrder.h"
#include "model/EVEMembers.h"
#include "model/EVEOutpost.h"
#include "model/EVERefType.h"
#include "model/EVEWalletJournal.h"
#include "model/EVEWalletTransaction.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using tv::db::ColumnList;
using tv::db::ColumnRole;
using tv::db::Field;
using tv::db::Fixed;
using tv::db::SqlType;
using tv::db::Statement;

namespace {

// Joins a list into one std::string so gtest can print mismatches and connection errors.
std::string joined(const QStringList& l)
{
    return l.join(QStringLiteral("; ")).toStdString();
}

// A small record over a table of its own: the derived statements and the binding order.
struct Row {
    int id = 0;
    QString name;
    Money price;
    QDateTime when;
    qint64 big = 0;
    // Declared ReadOnly below: filled by read, never bound for insert or update.
    int mark = 0;
};

const ColumnList<Row>& rowColumns()
{
    // Built once on first call and shared by the tests that use the tRow layout.
    static const ColumnList<Row> cols("tRow", {
                                                  Field<&Row::id>("ID", ColumnRole::Key),
                                                  Field<&Row::name>("Name"),
                                                  Field<&Row::price>("Price"),
                                                  Field<&Row::when>("WhenDone"),
                                                  Field<&Row::big>("Big"),
                                                  Field<&Row::mark>("Mark", ColumnRole::ReadOnly),
                                              });
    return cols;
}

TEST(Columns, StatementsAreDerivedFromTheList)
{
    const auto& cols = rowColumns();
    // The Key ID and the ReadOnly Mark are left out of the insert. The update sets the same four
    // columns and binds the key last.
    EXPECT_EQ(cols.insertSql(), QStringLiteral("INSERT INTO tRow (Name, Price, WhenDone, Big) VALUES (?, ?, ?, ?);"));
    EXPECT_EQ(cols.updateSql(), QStringLiteral("UPDATE tRow SET Name = ?, Price = ?, WhenDone = ?, Big = ? WHERE ID = ?;"));
    // Select lists every field column, including ID and Mark, and an empty clause leaves no WHERE.
    EXPECT_EQ(cols.selectSql(QStringLiteral("WHERE ID = ?")),
              QStringLiteral("SELECT ID, Name, Price, WhenDone, Big, Mark FROM tRow WHERE ID = ?;"));
    EXPECT_EQ(cols.selectSql(QString()), QStringLiteral("SELECT ID, Name, Price, WhenDone, Big, Mark FROM tRow;"));
    EXPECT_EQ(cols.keyName(), QStringLiteral("ID"));
    std::vector<SqlType> types;
    for (const auto& c : cols.info())
        types.push_back(c.type);
    // Types follow the member types: int and qint64 map to Integer, QString to Text, Money to
    // Currency and QDateTime to DateTime.
    EXPECT_EQ(types, (std::vector<SqlType>{SqlType::Integer, SqlType::Text, SqlType::Currency, SqlType::DateTime,
                                            SqlType::Integer, SqlType::Integer}));
}

// A record keyed by a value it brings: the key is inserted, and an update finds the row by it.
TEST(Columns, NaturalKeyIsInsertedAndPicksTheRowToUpdate)
{
    struct Member {
        int id = 0;
        QString name;
    };
    static const ColumnList<Member> cols("tMember", {
                                                        Field<&Member::id>("MemberID", ColumnRole::NaturalKey),
                                                        Field<&Member::name>("Name"),
                                                    });
    // Unlike a Key, the NaturalKey is part of the insert, and in the update it appears only in the
    // WHERE.
    EXPECT_EQ(cols.insertSql(), QStringLiteral("INSERT INTO tMember (MemberID, Name) VALUES (?, ?);"));
    EXPECT_EQ(cols.updateSql(), QStringLiteral("UPDATE tMember SET Name = ? WHERE MemberID = ?;"));

    tv::test::TestDatabase db(false);
    auto& con = db.con();
    ASSERT_TRUE(con.exec(QStringLiteral("CREATE TABLE tMember (MemberID INTEGER, Name TEXT);")));
    for (const Member& m : {Member{7, QStringLiteral("seven")}, Member{8, QStringLiteral("eight")}}) {
        Statement ins = con.prepare(cols.insertSql());
        // bindInsert returns the number of values it bound, one per placeholder.
        EXPECT_EQ(cols.bindInsert(ins, m), 2);
        ASSERT_TRUE(ins.exec());
    }
    Statement upd = con.prepare(cols.updateSql());
    // No separate key argument is passed. The update binds Name and then MemberID from the record
    // itself, so only row 8 changes.
    cols.bindUpdate(upd, Member{8, QStringLiteral("renamed")});
    ASSERT_TRUE(upd.exec());
    EXPECT_EQ(con.scalarText(QStringLiteral("SELECT group_concat(m, ',') FROM (SELECT MemberID || '=' || Name AS m FROM tMember ORDER BY MemberID);")),
              QStringLiteral("7=seven,8=renamed"));
}

// Several natural-key columns pick the row together, and fixed columns are written as the
// statements' constants (which may differ between insert and update) and never read.
TEST(Columns, CompositeKeyAndFixedColumns)
{
    struct Price {
        int type = 0;
        int source = 0;
        QString value;
    };
    // Source is declared after Value yet still joins TypeID in the WHERE. Flag has one literal for
    // both statements, while Take has one for insert and another for update.
    static const ColumnList<Price> cols("tPrice", {
                                                      Field<&Price::type>("TypeID", ColumnRole::NaturalKey),
                                                      Field<&Price::value>("Value"),
                                                      Field<&Price::source>("Source", ColumnRole::NaturalKey),
                                                      Fixed<Price>("Flag", SqlType::Integer, "4"),
                                                      Fixed<Price>("Take", SqlType::Real, "0.005", "0.05"),
                                                  });
    EXPECT_EQ(cols.insertSql(), QStringLiteral("INSERT INTO tPrice (TypeID, Value, Source, Flag, Take) VALUES (?, ?, ?, 4, 0.005);"));
    EXPECT_EQ(cols.updateSql(), QStringLiteral("UPDATE tPrice SET Value = ?, Flag = 4, Take = 0.05 WHERE TypeID = ? AND Source = ?;"));
    // Fixed columns are never selected, so read has no field to put them in.
    EXPECT_EQ(cols.selectSql(QString()), QStringLiteral("SELECT TypeID, Value, Source FROM tPrice;"));

    tv::test::TestDatabase db(false);
    auto& con = db.con();
    ASSERT_TRUE(con.exec(QStringLiteral("CREATE TABLE tPrice (TypeID INTEGER, Value TEXT, Source INTEGER, Flag INTEGER, Take REAL);")));
    // An empty result means every declared column exists with its declared type and the table has
    // no other columns.
    EXPECT_EQ(joined(tv::db::ColumnMismatches(con, QStringLiteral("tPrice"), cols.info())), std::string());
    // The same type under two sources: an update touches only the row of both keys.
    for (const Price& p : {Price{34, 0, QStringLiteral("a")}, Price{34, 1, QStringLiteral("b")}, Price{35, 0, QStringLiteral("c")}}) {
        Statement ins = con.prepare(cols.insertSql());
        // Three values are bound because the fixed columns take no placeholders.
        EXPECT_EQ(cols.bindInsert(ins, p), 3);
        ASSERT_TRUE(ins.exec()) << joined(con.errors());
    }
    Statement upd = con.prepare(cols.updateSql());
    // Binding order is Value, then TypeID and Source for the WHERE, matching the set-then-key
    // order of updateSql.
    cols.bindUpdate(upd, Price{34, 1, QStringLiteral("B")});
    ASSERT_TRUE(upd.exec()) << joined(con.errors());
    // Only 34/1 changes and picks up the update's Take of 0.05. The other rows keep the insert's
    // 0.005.
    EXPECT_EQ(con.scalarText(QStringLiteral("SELECT group_concat(r, ',') FROM (SELECT TypeID || '/' || Source || '=' || Value || '/' || Take AS r "
                                            "FROM tPrice ORDER BY TypeID, Source);")),
              QStringLiteral("34/0=a/0.005,34/1=B/0.05,35/0=c/0.005"));

    Statement sel = con.prepare(cols.selectSql(QStringLiteral("WHERE TypeID = ? AND Source = ?")));
    // Positions are 1-based and bind chains, filling the two WHERE placeholders.
    sel.bind(1, 34).bind(2, 1);
    ASSERT_TRUE(sel.step());
    Price out;
    cols.read(sel, out);
    EXPECT_EQ(out.type, 34);
    EXPECT_EQ(out.source, 1);
    EXPECT_EQ(out.value, QStringLiteral("B"));
}

TEST(Columns, RecordRoundTripsAndReadOnlyColumnsAreLeftAlone)
{
    tv::test::TestDatabase db(false);
    auto& con = db.con();
    // The table gives ID autoincrement and gives Mark a default of 7, which the read-only column
    // should surface.
    ASSERT_TRUE(con.exec(QStringLiteral("CREATE TABLE tRow (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, "
                                        "Price CURRENCY, WhenDone DATETIME, Big INTEGER, Mark INTEGER DEFAULT 7);")));
    const auto& cols = rowColumns();
    EXPECT_TRUE(tv::db::ColumnMismatches(con, QStringLiteral("tRow"), cols.info()).isEmpty());

    Row in;
    in.name = QStringLiteral("O'Neil Ünïcode");
    // Money must keep its sign and four decimals through the Currency column. The date is a leap
    // day, and big needs 64 bits.
    in.price = *Money::parse(u"-1234567.8901");
    in.when = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58));
    in.big = 9000000000123LL;
    in.mark = 3; // never written
    Statement ins = con.prepare(cols.insertSql());
    // Four placeholders, because ID and Mark are not bound.
    EXPECT_EQ(cols.bindInsert(ins, in), 4);
    ASSERT_TRUE(ins.exec()) << joined(con.errors());
    const qint64 id = con.lastInsertId();

    // Reads the inserted row by its ID into the given record.
    auto load = [&](Row& out) {
        Statement sel = con.prepare(cols.selectSql(QStringLiteral("WHERE ID = ?")));
        sel.bind(1, id);
        ASSERT_TRUE(sel.step());
        cols.read(sel, out);
    };
    Row out;
    load(out);
    EXPECT_EQ(out.id, int(id));
    EXPECT_EQ(out.name, in.name);
    EXPECT_EQ(out.price, in.price);
    EXPECT_EQ(out.when, in.when);
    EXPECT_EQ(out.big, in.big);
    EXPECT_EQ(out.mark, 7) << "a read-only column keeps its stored value";

    out.name = QStringLiteral("changed");
    out.mark = 1;
    Statement upd = con.prepare(cols.updateSql());
    // With a Key role, the ID to update is passed separately. out.mark = 1 is not written, so the
    // stored 7 stays.
    cols.bindUpdate(upd, out, id);
    ASSERT_TRUE(upd.exec()) << joined(con.errors());
    Row again;
    load(again);
    EXPECT_EQ(again.name, QStringLiteral("changed"));
    EXPECT_EQ(again.price, in.price);
    EXPECT_EQ(again.mark, 7);
}

TEST(Columns, MismatchesNameMissingExtraAndRetypedColumns)
{
    tv::test::TestDatabase db(false);
    auto& con = db.con();
    // Against this table, rowColumns lacks Big, declares Price as CURRENCY where the table has
    // INTEGER, and does not declare Extra.
    ASSERT_TRUE(con.exec(QStringLiteral(
        "CREATE TABLE tRow (ID INTEGER PRIMARY KEY, Name TEXT, Price INTEGER, WhenDone DATETIME, Mark INTEGER, Extra TEXT);")));
    const QStringList m = tv::db::ColumnMismatches(con, QStringLiteral("tRow"), rowColumns().info());
    // An undeclared column is reported under a lowercase name, here extra.
    EXPECT_EQ(m, (QStringList{QStringLiteral("tRow.Big: not in the table"),
                              QStringLiteral("tRow.Price: declared CURRENCY, the table has INTEGER"),
                              QStringLiteral("tRow.extra: not declared")}))
        << joined(m);
    // A table that does not exist gives a non-empty list rather than none.
    EXPECT_FALSE(tv::db::ColumnMismatches(con, QStringLiteral("tNothing"), rowColumns().info()).isEmpty());
}

// Every record's declared columns agree with the table the schema creates.
TEST(Columns, RecordListsMatchTheSchema)
{
    tv::test::TestDatabase db(false);
    struct Case {
        const char* record;
        QString table;
        std::vector<tv::db::ColumnInfo> info;
    };
    const std::vector<Case> cases = {
        {"cEVEWalletTransaction", cEVEWalletTransaction::Columns().table(), cEVEWalletTransaction::Columns().info()},
        {"cEVEWalletJournal", cEVEWalletJournal::Columns().table(), cEVEWalletJournal::Columns().info()},
        {"cEVEMarketOrder", cEVEMarketOrder::Columns().table(), cEVEMarketOrder::Columns().info()},
        {"cEVEAsset", cEVEAsset::Columns().table(), cEVEAsset::Columns().info()},
        {"cEVEMember", cEVEMember::Columns().table(), cEVEMember::Columns().info()},
        {"cEVEMarketAlert", cEVEMarketAlert::Columns().table(), cEVEMarketAlert::Columns().info()},
        {"cEVEItemValue", cEVEItemValue::Columns().table(), cEVEItemValue::Columns().info()},
        {"cEVERefType", cEVERefType::Columns().table(), cEVERefType::Columns().info()},
        {"cEVEOutpost", cEVEOutpost::Columns().table(), cEVEOutpost::Columns().info()},
        {"cEVEAPIKey", cEVEAPIKey::Columns().table(), cEVEAPIKey::Columns().info()},
        {"cEVEChar", cEVEChar::Columns().table(), cEVEChar::Columns().info()},
    };
    // Each record's table name and column info come from its own Columns(), and an empty join
    // means no mismatch.
    for (const Case& c : cases)
        EXPECT_EQ(joined(tv::db::ColumnMismatches(db.con(), c.table, c.info)), std::string()) << c.record;
}

// The statements the records write keep their texts (they are what the log shows).
TEST(Columns, SmallRecordsWriteTheirKnownStatements)
{
    struct Case {
        const char* what;
        QString derived;
        const char* expected;
    };
    // Item value shows natural keys spread through the list: typeID, ValueSource and ValueType
    // pick the row while the other three are set. Outpost shows fixed literals, with
    // reprocessingStationsTake at 0.005 on insert but 0.05 on update.
    const Case cases[] = {
        {"alert insert", cEVEMarketAlert::Columns().insertSql(),
         "INSERT INTO mvnav_tMarketAlert (IDOrder, EVECharacterID, EVECharacterName, EVECorpID, EVECorpName, EVEUserID, "
         "CharOrCorp, HexID, IsACK, orderID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"},
        {"alert update", cEVEMarketAlert::Columns().updateSql(),
         "UPDATE mvnav_tMarketAlert SET IDOrder = ?, EVECharacterID = ?, EVECharacterName = ?, EVECorpID = ?, "
         "EVECorpName = ?, EVEUserID = ?, CharOrCorp = ?, HexID = ?, IsACK = ?, orderID = ? WHERE ID = ?;"},
        {"item value insert", cEVEItemValue::Columns().insertSql(),
         "INSERT INTO mvnav_tItemValue (typeID, ItemValue, ValueSource, ValueType, ValueDateTime, UserSet) "
         "VALUES (?, ?, ?, ?, ?, ?);"},
        {"item value update", cEVEItemValue::Columns().updateSql(),
         "UPDATE mvnav_tItemValue SET ItemValue = ?, ValueDateTime = ?, UserSet = ? "
         "WHERE typeID = ? AND ValueSource = ? AND ValueType = ?;"},
        {"ref type insert", cEVERefType::Columns().insertSql(), "INSERT INTO mvnav_tRefType (refTypeName, refTypeID) VALUES (?, ?);"},
        {"ref type update", cEVERefType::Columns().updateSql(), "UPDATE mvnav_tRefType SET refTypeName = ? WHERE refTypeID = ?;"},
        {"outpost insert", cEVEOutpost::Columns().insertSql(),
         "INSERT INTO staStations (stationID, stationName, stationTypeID, solarSystemID, corporationID, regionID, "
         "security, dockingCostPerVolume, maxShipVolumeDockable, officeRentalCost, reprocessingEfficiency, "
         "reprocessingStationsTake, reprocessingHangarFlag) VALUES (?, ?, ?, ?, ?, ?, 500, 0, 50000000, 10000, 0.5, 0.005, 4);"},
        {"outpost update", cEVEOutpost::Columns().updateSql(),
         "UPDATE staStations SET stationName = ?, stationTypeID = ?, solarSystemID = ?, corporationID = ?, regionID = ?, "
         "security = 500, dockingCostPerVolume = 0, maxShipVolumeDockable = 50000000, officeRentalCost = 10000, "
         "reprocessingEfficiency = 0.5, reprocessingStationsTake = 0.05, reprocessingHangarFlag = 4 WHERE stationID = ?;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.derived, QString::fromLatin1(c.expected)) << c.what;
}

TEST(Columns, WalletTransactionRoundTripsThroughItsColumns)
{
    tv::test::TestDatabase db(true);
    // Each record holds the connection it loads and saves through.
    cEVEWalletTransaction in(&db.con());
    in.TransactionDateTimeStr = QStringLiteral("2015-03-04 05:06:07");
    in.TransactionDateTime = QDateTime(QDate(2015, 3, 4), QTime(5, 6, 7));
    in.TransactionID = 4000000000123LL;
    in.Quantity = 17;
    in.TypeID = 34;
    in.Price = *Money::parse(u"5.25");
    in.ClientID = 77;
    in.ClientName = QStringLiteral("Client");
    in.CharacterID = 90000001;
    in.CharacterName = QStringLiteral("Pilot");
    in.StationID = 60003760;
    in.TransactionType = 2;
    in.TransactionFor = 2;
    in.EVEUserID = 3;
    in.WalletID = 1001;
    in.CharOrCorp = 2;
    in.CorpID = 98000001;
    in.CorpName = QStringLiteral("Corp");
    in.HexID = QStringLiteral("ABC");
    in.SalesTax = *Money::parse(u"0.75");
    in.WTIgnore = 1; // set only by its own operation
    // Insert takes the transaction time string and the import time string, and DateImported is
    // read back from the second.
    ASSERT_TRUE(in.Insert(QStringLiteral("2015-03-04 05:06:07"), QStringLiteral("2016-01-02 03:04:05")));

    cEVEWalletTransaction out(&db.con());
    ASSERT_TRUE(out.Load(in.ID));
    EXPECT_EQ(out.TransactionDateTimeStr, in.TransactionDateTimeStr);
    EXPECT_EQ(out.TransactionDateTime, in.TransactionDateTime);
    EXPECT_EQ(out.DateImported, QDateTime(QDate(2016, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(out.TransactionID, in.TransactionID);
    EXPECT_EQ(out.Quantity, 17);
    EXPECT_EQ(out.TypeID, 34);
    EXPECT_EQ(out.Price, in.Price);
    EXPECT_EQ(out.ClientID, 77);
    EXPECT_EQ(out.ClientName, in.ClientName);
    EXPECT_EQ(out.CharacterID, in.CharacterID);
    EXPECT_EQ(out.CharacterName, in.CharacterName);
    EXPECT_EQ(out.StationID, in.StationID);
    EXPECT_EQ(out.TransactionType, 2);
    EXPECT_EQ(out.TransactionFor, 2);
    EXPECT_EQ(out.EVEUserID, 3);
    EXPECT_EQ(out.WalletID, 1001);
    EXPECT_EQ(out.CharOrCorp, 2);
    EXPECT_EQ(out.CorpID, in.CorpID);
    EXPECT_EQ(out.CorpName, in.CorpName);
    EXPECT_EQ(out.HexID, in.HexID);
    EXPECT_EQ(out.SalesTax, in.SalesTax);
    // Insert does not write WTIgnore, so the stored mark reads 0 despite in.WTIgnore = 1.
    EXPECT_EQ(out.WTIgnore, 0);

    // An update writes every column again, by the row's ID, and keeps the ignore mark.
    ASSERT_TRUE(out.SetIgnore(out.ID, 1));
    out.Quantity = 18;
    out.Price = -*Money::parse(u"6.5"); // stored positive
    // Save(false) updates the loaded row by its ID, while Save(true) inserts, as in the next
    // tests.
    ASSERT_TRUE(out.Save(false));
    cEVEWalletTransaction again(&db.con());
    ASSERT_TRUE(again.Load(out.ID));
    EXPECT_EQ(again.Quantity, 18);
    EXPECT_EQ(again.Price, *Money::parse(u"6.5"));
    EXPECT_EQ(again.WTIgnore, 1);
    EXPECT_EQ(again.TransactionDateTime, in.TransactionDateTime);
    EXPECT_EQ(again.GroupID, out.GroupID);
}

TEST(Columns, WalletJournalEntryRoundTripsThroughItsColumns)
{
    tv::test::TestDatabase db(false);
    cEVEWalletJournal in(&db.con());
    in.journalDateTimeStr = QStringLiteral("2015-03-04 05:06:07");
    in.journalDateTime = QDateTime(QDate(2015, 3, 4), QTime(5, 6, 7));
    in.refID = 5000000000001LL;
    // refIDUnique is made from the date string and refID, and LoadByRefIDUnique finds the row by
    // it below.
    in.refIDUnique = cEVEWalletJournal::MakeRefIDUnique(in.journalDateTimeStr, in.refID);
    in.refTypeID = 54;
    in.ownerName1 = QStringLiteral("A");
    in.ownerID1 = 1;
    in.ownerName2 = QStringLiteral("B");
    in.ownerID2 = 2;
    in.argName1 = QStringLiteral("arg");
    in.argID1 = 9;
    in.amount = -*Money::parse(u"12.3456");
    in.balance = *Money::parse(u"1000");
    in.reason = QStringLiteral("why");
    in.DateImported = QDateTime(QDate(2016, 1, 2), QTime(3, 4, 5));
    in.EVEUserID = 3;
    in.CharOrCorp = 2;
    in.characterID = 90000001;
    in.characterName = QStringLiteral("Pilot");
    in.WalletID = 1002;
    in.corpID = 98000001;
    in.corpName = QStringLiteral("Corp");
    in.HexID = QStringLiteral("ABC");
    // Save(true) inserts and sets in.ID, which is checked against the loaded row.
    ASSERT_TRUE(in.Save(true));

    cEVEWalletJournal out(&db.con());
    ASSERT_TRUE(out.LoadByRefIDUnique(in.refIDUnique));
    EXPECT_EQ(out.ID, in.ID);
    EXPECT_EQ(out.journalDateTimeStr, in.journalDateTimeStr);
    EXPECT_EQ(out.journalDateTime, in.journalDateTime);
    EXPECT_EQ(out.refID, in.refID);
    EXPECT_EQ(out.refTypeID, 54);
    EXPECT_EQ(out.ownerName1, in.ownerName1);
    EXPECT_EQ(out.ownerID1, 1);
    EXPECT_EQ(out.ownerName2, in.ownerName2);
    EXPECT_EQ(out.ownerID2, 2);
    EXPECT_EQ(out.argName1, in.argName1);
    EXPECT_EQ(out.argID1, 9);
    // A negative amount with four decimals comes back unchanged.
    EXPECT_EQ(out.amount, in.amount);
    EXPECT_EQ(out.balance, in.balance);
    EXPECT_EQ(out.reason, in.reason);
    EXPECT_EQ(out.DateImported, in.DateImported);
    EXPECT_EQ(out.EVEUserID, 3);
    EXPECT_EQ(out.CharOrCorp, 2);
    EXPECT_EQ(out.characterID, in.characterID);
    EXPECT_EQ(out.characterName, in.characterName);
    EXPECT_EQ(out.WalletID, 1002);
    EXPECT_EQ(out.corpID, in.corpID);
    EXPECT_EQ(out.corpName, in.corpName);
    EXPECT_EQ(out.HexID, in.HexID);

    // The update writes the name and the id each into its own column.
    out.characterName = QStringLiteral("Other");
    out.characterID = 90000002;
    ASSERT_TRUE(out.Save(false));
    cEVEWalletJournal again(&db.con());
    ASSERT_TRUE(again.Load(out.ID));
    EXPECT_EQ(again.characterName, QStringLiteral("Other"));
    EXPECT_EQ(again.characterID, 90000002);
    // The update leaves refIDUnique as it was inserted.
    EXPECT_EQ(again.refIDUnique, in.refIDUnique);
}

TEST(Columns, MarketOrderRoundTripsWithItsItemAndUpdatesByID)
{
    tv::test::TestDatabase db(true);
    cEVEMarketOrder in(&db.con());
    in.issuedStr = QStringLiteral("2015-03-04 05:06:07");
    in.issuedDateTime = QDateTime(QDate(2015, 3, 4), QTime(5, 6, 7));
    in.orderID = 3000000000077LL;
    in.orderIDUnique = QStringLiteral("20150304050607") + QString::number(in.orderID);
    in.characterID = 90000001;
    in.characterName = QStringLiteral("Pilot");
    in.stationID = 60003760;
    in.volEntered = 100;
    in.volRemaining = 40;
    in.minVolume = 1;
    // typeID is set through SetTypeID. The group, market group and type name are then compared
    // between the saved and the loaded order rather than against literals.
    in.SetTypeID(34);
    in.range = 32767;
    // Stored turns the enum into the number kept in the table: Expired reads back as 2, and so
    // does Owner::Corporation.
    in.orderState = tv::model::Stored(tv::model::OrderState::Expired);
    in.duration = 90;
    in.escrow = *Money::parse(u"12.5");
    in.price = *Money::parse(u"5.2501");
    in.bid = 7; // stored as 1
    in.CharOrCorp = tv::model::Stored(tv::model::Owner::Corporation);
    // DateValidThru is stored and compared as a full datetime, here 90 days after issue.
    in.DateValidThru = in.issuedDateTime.addDays(90);
    in.EVEUserID = 3;
    in.WalletID = 1001;
    in.HexID = QStringLiteral("ABC");
    ASSERT_TRUE(in.Save(true));

    cEVEMarketOrder out(&db.con());
    // The inserted order is found again by its orderID.
    ASSERT_TRUE(out.LoadByOrderID(in.orderID));
    EXPECT_EQ(out.ID, in.ID);
    EXPECT_EQ(out.issuedStr, in.issuedStr);
    EXPECT_EQ(out.issuedDateTime, in.issuedDateTime);
    EXPECT_EQ(out.orderIDUnique, in.orderIDUnique);
    EXPECT_EQ(out.characterID, in.characterID);
    EXPECT_EQ(out.characterName, in.characterName);
    EXPECT_EQ(out.stationID, in.stationID);
    EXPECT_EQ(out.solarSystemID, in.solarSystemID);
    EXPECT_EQ(out.regionID, in.regionID);
    EXPECT_EQ(out.volEntered, 100);
    EXPECT_EQ(out.volRemaining, 40);
    EXPECT_EQ(out.minVolume, 1);
    EXPECT_EQ(out.typeID(), 34);
    EXPECT_EQ(out.groupID(), in.groupID());
    EXPECT_EQ(out.marketGroupID(), in.marketGroupID());
    EXPECT_EQ(out.TypeName(), in.TypeName());
    EXPECT_EQ(out.range, 32767);
    EXPECT_EQ(out.orderState, 2);
    EXPECT_EQ(out.duration, 90);
    EXPECT_EQ(out.escrow, in.escrow);
    EXPECT_EQ(out.price, in.price);
    EXPECT_EQ(out.bid, 1);
    EXPECT_EQ(out.CharOrCorp, 2);
    EXPECT_EQ(out.DateValidThru, in.DateValidThru);
    EXPECT_EQ(out.EVEUserID, 3);
    EXPECT_EQ(out.WalletID, 1001);
    EXPECT_EQ(out.HexID, in.HexID);

    out.volRemaining = 0;
    // The update goes by ID, and orderID survives it.
    ASSERT_TRUE(out.Save(false));
    cEVEMarketOrder again(&db.con());
    ASSERT_TRUE(again.Load(out.ID));
    EXPECT_EQ(again.volRemaining, 0);
    EXPECT_EQ(again.orderID, in.orderID);
}

TEST(Columns, AssetRoundTripsAndKeepsItsMarketMark)
{
    tv::test::TestDatabase db(true);
    cEVEAsset in(&db.con());
    in.itemID = 1000000000123LL;
    in.itemIDParent = 1000000000001LL;
    in.locationID = 0;
    in.stationID = 60003760;
    in.typeID = 34;
    in.quantity = 5;
    // A negative rawQuantity must round-trip as -2.
    in.rawQuantity = -2;
    in.flag = 4;
    in.singleton = 1;
    in.characterID = 90000001;
    in.characterName = QStringLiteral("Pilot");
    in.EVEUserID = 3;
    in.corpID = 98000001;
    in.corpName = QStringLiteral("Corp");
    in.CharOrCorp = 2;
    in.HexID = QStringLiteral("ABC");
    ASSERT_TRUE(in.Save(true));
    // InEVEMarket is set outside the record, so the test can show that Save does not touch it.
    ASSERT_TRUE(db.con().exec(QStringLiteral("UPDATE mvnav_tAssets SET InEVEMarket = 1;")));

    cEVEAsset out(&db.con());
    ASSERT_TRUE(out.Load(in.ID));
    EXPECT_EQ(out.itemID, in.itemID);
    EXPECT_EQ(out.itemIDParent, in.itemIDParent);
    EXPECT_EQ(out.locationID, 0);
    EXPECT_EQ(out.stationID, in.stationID);
    EXPECT_EQ(out.solarSystemID, in.solarSystemID);
    EXPECT_EQ(out.regionID, in.regionID);
    EXPECT_EQ(out.typeID, 34);
    EXPECT_EQ(out.groupID, in.groupID);
    EXPECT_EQ(out.quantity, 5);
    EXPECT_EQ(out.rawQuantity, -2);
    EXPECT_EQ(out.flag, 4);
    EXPECT_EQ(out.singleton, 1);
    EXPECT_EQ(out.characterID, in.characterID);
    EXPECT_EQ(out.characterName, in.characterName);
    EXPECT_EQ(out.EVEUserID, 3);
    EXPECT_EQ(out.corpID, in.corpID);
    EXPECT_EQ(out.corpName, in.corpName);
    EXPECT_EQ(out.CharOrCorp, 2);
    EXPECT_EQ(out.HexID, in.HexID);
    EXPECT_EQ(out.InEVEMarket, 1);

    // A second save of the same item writes over its row and leaves the mark alone.
    out.quantity = 6;
    // Save(true) on an item already stored reuses its row: the ID stays, the quantity changes and
    // the table still has one row.
    ASSERT_TRUE(out.Save(true));
    EXPECT_EQ(out.ID, in.ID);
    cEVEAsset again(&db.con());
    ASSERT_TRUE(again.Load(in.ID));
    EXPECT_EQ(again.quantity, 6);
    EXPECT_EQ(again.InEVEMarket, 1);
    // value_or(-1) turns a failed count into a value that cannot match 1.
    EXPECT_EQ(db.con().scalarInt(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets;")).value_or(-1), 1);
}

} // namespace
