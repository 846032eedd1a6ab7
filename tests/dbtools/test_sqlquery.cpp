// The SQL window's database side: catalogue lists, column type texts and the preparation of
// a user's statement (one statement, classified as reading or changing).
#include "tools/SqlQuery.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(SqlQuery, StatementsArePreparedOrRefusedWithTheirReason)
{
    tv::test::TestDatabase db;
    struct Case {
        const char* sql;
        bool valid;
        bool changes;
        const char* kind;
        const char* errorPart; // part of the error text when refused
    };
    const Case cases[] = {
        {"SELECT typeID, typeName FROM invTypes ORDER BY typeID", true, false, "SELECT", ""},
        {"  -- the items\nSELECT * FROM invTypes;  -- done\n", true, false, "SELECT", ""},
        {"WITH t AS (SELECT 1 AS x) SELECT x FROM t", true, false, "WITH", ""},
        {"SELEC * FROM invTypes", false, false, "", "syntax error"},
        {"SELECT * FROM noSuchTable", false, false, "", "no such table: noSuchTable"},
        {"", false, false, "", "The query is empty."},
        {"   \n ", false, false, "", "The query is empty."},
        {"-- nothing but a comment", false, false, "", "The query is empty."},
        {"SELECT 1; SELECT 2", false, false, "", "more than one statement"},
        {"SELECT 1; DELETE FROM mvnav_tAssets", false, false, "", "more than one statement"},
        {"SELECT 1; garbage", false, false, "", "more than one statement"},
        {"UPDATE mvnav_tEVEChar SET EVECharName = 'x'", true, true, "UPDATE", ""},
        {"delete from mvnav_tAssets", true, true, "DELETE", ""},
        {"INSERT INTO mvnav_tRefType (refTypeName, refTypeID) VALUES ('a', 1)", true, true, "INSERT", ""},
        {"DROP TABLE mvnav_tAssets", true, true, "DROP", ""},
        {"PRAGMA journal_mode=DELETE", true, true, "PRAGMA", ""},
        {"ATTACH 'other.sqlite' AS other", true, true, "ATTACH", ""},
        {"BEGIN", false, false, "", "BEGIN cannot be run here"},
        {"commit", false, false, "", "COMMIT cannot be run here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // The statement is only prepared and classified here; it is not run.
        const tv::tools::UserQuery q = tv::tools::PrepareUserQuery(db.con(), QString::fromUtf8(c.sql));
        ASSERT_EQ(q.isValid(), c.valid) << q.error.toStdString();
        if (c.valid) {
            EXPECT_EQ(q.changesData, c.changes);
            EXPECT_EQ(q.kind, QLatin1String(c.kind));
        } else {
            EXPECT_TRUE(q.error.contains(QLatin1String(c.errorPart))) << q.error.toStdString();
            // Every refused statement names the source of its error.
            EXPECT_FALSE(q.errorSource.isEmpty());
        }
    }
    // Nothing of the refused or only prepared statements ran.
    EXPECT_EQ(db.con().scalarInt(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'mvnav_tAssets';")), 1);
    EXPECT_FALSE(db.con().inTransaction());
}

TEST(SqlQuery, CatalogueListsAndColumnTypeTexts)
{
    tv::test::TestDatabase db;
    const QStringList tables = tv::tools::CatalogueTables(db.con());
    EXPECT_TRUE(tables.contains(QStringLiteral("mvnav_tWalletTransactions")));
    EXPECT_TRUE(tables.contains(QStringLiteral("invTypes")));
    // SQLite's own sqlite_ tables are not listed.
    for (const QString& t : tables)
        EXPECT_FALSE(t.startsWith(QStringLiteral("sqlite_"))) << t.toStdString();
    // Catalogue order: the layout's order of creation.
    EXPECT_LT(tables.indexOf(QStringLiteral("mvnav_tDBInfo")), tables.indexOf(QStringLiteral("invTypes")));

    const auto alert = tv::tools::CatalogueColumns(db.con(), QStringLiteral("mvnav_tMarketAlert"));
    ASSERT_FALSE(alert.isEmpty());
    // Columns come in declared order, from ID first to orderID last.
    EXPECT_EQ(alert.first().name, QStringLiteral("ID"));
    EXPECT_EQ(alert.last().name, QStringLiteral("orderID"));
    EXPECT_TRUE(tv::tools::CatalogueColumns(db.con(), QStringLiteral("noSuchTable")).isEmpty());
    // A name with quotes and a second statement gives an empty list, just like an unknown name.
    EXPECT_TRUE(tv::tools::CatalogueColumns(db.con(), QStringLiteral("x'); DROP TABLE invTypes; --")).isEmpty());

    struct TypeCase {
        const char* decl;
        const char* text;
    };
    // Each declared type maps to a fixed text. Precision and scale appear only for numeric kinds,
    // and NUMERIC(18,0) takes both from its declaration. A length such as TEXT(32) is ignored, and
    // both an empty type and an unknown type give the same fallback text.
    const TypeCase types[] = {
        {"INTEGER", "Column type: adInteger, Precision: 10, Numeric scale:0"},
        {"CURRENCY", "Column type: adCurrency, Precision: 19, Numeric scale:4"},
        {"NUMERIC(18,0)", "Column type: adNumeric, Precision: 18, Numeric scale:0"},
        {"REAL", "Column type: adDouble, Precision: 15, Numeric scale:0"},
        {"TEXT", "Column type: adVarWChar"},
        {"TEXT(32)", "Column type: adVarWChar"},
        {"DATETIME", "Column type: adDate"},
        {"BLOB", "Column type: adLongVarBinary"},
        {"", "Column type: Other/Unknwon"},
        {"WEIRDTYPE", "Column type: Other/Unknwon"},
    };
    for (const TypeCase& t : types)
        EXPECT_EQ(tv::tools::ColumnTypeText({QStringLiteral("c"), QLatin1String(t.decl)}), QLatin1String(t.text)) << t.decl;
    // A column read from the catalogue gives the same text as the NUMERIC(18,0) case built from
    // its declaration.
    EXPECT_EQ(tv::tools::ColumnTypeText(alert.last()), QStringLiteral("Column type: adNumeric, Precision: 18, Numeric scale:0"));
}

} // namespace
