// Pages that are real but odd, replayed by the simulator for every kind of imported page:
// renamed or missing attributes, numbers that are text or empty, a fragment without its
// <eveapi> root, an API error page, truncated XML, an HTML page, an empty body. Each one
// fails with a message naming the page and the fault, and leaves every table as it was
// (compared as a dump) — in particular the lists that a fresh page replaces. The kinds that
// tallyvane-fetch downloads are also run through the real process: it exits non-zero.
#include "OrdersTestEnv.h"

#include "Server.h"
#include "api/EVEAPICore.h"
#include "api/PageCheck.h"
#include "model/EVEAPIKey.h"
#include "model/EVEAsset.h"
#include "model/EVEChar.h"
#include "model/EVECorpInfo.h"
#include "model/EVEMarketOrder.h"
#include "model/EVEMembers.h"
#include "model/EVEOutpost.h"
#include "model/EVERefTypes.h"
#include "model/EVEWalletJournals.h"
#include "model/EVEWalletTransactions.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

using namespace tv::test;

namespace {

// Formats a moment offset from now in UTC in the pages' "yyyy-MM-dd HH:mm:ss" form, with a space
// and no "T". For example, utc(-7200) gives a time two hours ago, which is the form the Date case
// below accepts while rejecting "2025-02-28T23:59:59".
QString utc(qint64 secondsFromNow)
{
    return QDateTime::currentDateTimeUtc().addSecs(secondsFromNow).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Wraps a result body in a full eveapi envelope: currentTime is now and cachedUntil is one hour
// ahead. The "fragment without eveapi" and "truncated XML" faults find their cut points by
// searching for the "<result>" and "</result>" written here.
QString page(const QString& result)
{
    return QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n<eveapi version=\"2\">\n  <currentTime>%1</currentTime>\n"
                          "  <result>\n%2\n  </result>\n  <cachedUntil>%3</cachedUntil>\n</eveapi>\n")
        .arg(utc(0), result, utc(3600));
}

// Each string is spliced verbatim between "<row " and " />", so callers must quote their own
// attribute values. The rowset's key and columns are fixed and are not what the faults target.
QString rows(const char* name, const QStringList& rowAttributes)
{
    QString text = QStringLiteral("    <rowset name=\"%1\" key=\"id\" columns=\"\">\n").arg(QLatin1String(name));
    for (const QString& r : rowAttributes)
        text += QStringLiteral("      <row %1 />\n").arg(r);
    return text + QStringLiteral("    </rowset>");
}

// One kind of page: where the simulator serves it, a good page, the value a fault spoils
// (an attribute of the first row, or a result element), and how the program imports it.
struct Kind {
    // Used in SCOPED_TRACE, and by the fetch test to pick a kind by exact name.
    const char* name;
    // Also looked for in the failure text, and used as a LIKE pattern to drop this page's cache
    // row.
    const char* path; // page path below the base address
    std::function<QString()> good;
    // Passed to without() by the "missing required value" fault.
    const char* required; // a required attribute/element
    // Passed to setValue() by the "number holding text" and "empty number" faults.
    const char* number;   // a numeric one
    // Switches setValue() and without() from attribute patterns to "<name>…</name>" patterns.
    bool element;         // the values are result elements, not row attributes
    // Runs the import; true when it reported a failure, *message the importer's own text.
    std::function<bool(AppEnv& env, QString* message)> run;
};

// The same id appears as characterID in the orders, characters and member pages, and is the
// EVECharID the fetch test stores.
constexpr qint64 CharID = 150208955;

// The sample owner moved to EVEUserID 0, the same user id as key() and the key row the fetch test
// inserts.
cWalletOwner owner()
{
    cWalletOwner o = SampleOwner();
    o.EVEUserID = 0;
    return o;
}

// The char key 1001 with "charcode" matches the key row inserted in the fetch test.
cEVEAPIKey key()
{
    cEVEAPIKey k;
    k.EVEUserID = 0;
    k.KeyIDChar = 1001;
    k.VCodeChar = QStringLiteral("charcode");
    k.KeyIDCorp = 1002;
    k.VCodeCorp = QStringLiteral("corpcode");
    return k;
}

cEVEChar pilot()
{
    cEVEChar c;
    c.EVECharID = int(CharID);
    c.EVECharName = QStringLiteral("Sample Pilot");
    c.EVECorpID = 150212025;
    c.EVECorpName = QStringLiteral("Sample Corp");
    return c;
}

std::vector<Kind> kinds()
{
    // Each entry's run lambda turns its importer's own success signal into "failed". Some
    // importers report by bool, some by a negative count, and some by a non-empty LastFailure. Ref
    // types and outposts give no message, so for them the naming is checked only in the status
    // texts and the log.
    return {
        {"transactions", "char/WalletTransactions.xml.aspx",
         [] {
             // The transactionID keeps leading zeros on purpose: the last check in
             // MalformedValuesFailTheirPage expects the stored id 1234567890.
             return page(rows("transactions", {QStringLiteral("transactionDateTime=\"%1\" transactionID=\"000001234567890\" quantity=\"5\" typeName=\"Tritanium\" typeID=\"34\" price=\"4.1200\" clientID=\"77\" clientName=\"C\" stationID=\"60003760\" stationName=\"Jita\" transactionType=\"sell\" transactionFor=\"personal\"").arg(utc(-7200))}));
         },
         "transactionID", "price", false,
         [](AppEnv& env, QString* m) {
             cEVEWalletTransactions wts(&env.con());
             wts.GetWalletTransactionCharXML(owner());
             *m = wts.LastFailure();
             // The failure text is copied before the result is returned, so the caller sees the
             // importer's wording even when the download failed.
             return wts.LastDownloadFailed();
         }},
        {"journal", "char/WalletJournal.xml.aspx",
         [] {
             return page(rows("entries", {QStringLiteral("date=\"%1\" refID=\"9000001\" refTypeID=\"2\" ownerName1=\"A\" ownerID1=\"1\" ownerName2=\"B\" ownerID2=\"2\" argName1=\"1234567890\" argID1=\"0\" amount=\"-20.61\" balance=\"1000.00\" reason=\"\"").arg(utc(-7200))}));
         },
         "refID", "amount", false,
         [](AppEnv& env, QString* m) {
             cEVEWalletJournals wjs(&env.con());
             wjs.GetWalletJournalCharXML(owner());
             *m = wjs.LastFailure();
             return wjs.LastDownloadFailed();
         }},
        {"orders", "char/MarketOrders.xml.aspx",
         [] {
             // The order was issued a day ago, so its issued date is well in the past relative to
             // currentTime.
             return page(rows("orders", {QStringLiteral("orderID=\"5630641\" charID=\"150208955\" stationID=\"60003760\" volEntered=\"10\" volRemaining=\"4\" minVolume=\"1\" orderState=\"0\" typeID=\"34\" range=\"32767\" accountKey=\"1000\" duration=\"90\" escrow=\"0.00\" price=\"5.50\" bid=\"0\" issued=\"%1\"").arg(utc(-86400))}));
         },
         "orderID", "volRemaining", false,
         [](AppEnv&, QString* m) {
             cEVEMarketOrders mos;
             const bool ran = mos.GetMarketOrdersCharXML(owner());
             *m = mos.LastFailure();
             // Either a false return or any non-empty failure text counts as failed. A run that
             // returns true but records a fault is still caught.
             return !ran || !m->isEmpty();
         }},
        {"assets", "char/AssetList.xml.aspx",
         [] {
             // The outer row carries a nested contents rowset. setValue("quantity") hits only the
             // outer quantity="100", because the regex is case-sensitive and "rawQuantity" holds a
             // capital Q.
             return page(QStringLiteral("    <rowset name=\"assets\" key=\"itemID\" columns=\"\">\n"
                                        "      <row itemID=\"1001\" locationID=\"60003760\" typeID=\"34\" quantity=\"100\" flag=\"4\" singleton=\"0\">\n"
                                        "        <rowset name=\"contents\" key=\"itemID\" columns=\"\">\n"
                                        "          <row itemID=\"1002\" typeID=\"35\" quantity=\"7\" flag=\"4\" singleton=\"0\" rawQuantity=\"-2\" />\n"
                                        "        </rowset>\n      </row>\n    </rowset>"));
         },
         "itemID", "quantity", false,
         [](AppEnv&, QString* m) {
             cEVEAssets assets;
             const bool ran = assets.GetAssetListCharXML(owner());
             *m = assets.LastFailure();
             return !ran || !m->isEmpty();
         }},
        {"balances", "char/AccountBalance.xml.aspx",
         [] { return page(rows("accounts", {QStringLiteral("accountID=\"4807144\" accountKey=\"1000\" balance=\"209127923.31\"")})); },
         "balance", "balance", false,
         [](AppEnv&, QString* m) {
             cEVEChars chars;
             const cEVEChar c = pilot();
             bool ok = false;
             // Only the ok flag decides failure here. The return value of GetAccountBalance is
             // ignored.
             chars.GetAccountBalance(key(), &c, 1, 1000, &ok);
             *m = chars.LastFailure();
             return !ok;
         }},
        {"characters", "account/Characters.xml.aspx",
         [] { return page(rows("characters", {QStringLiteral("name=\"Sample Pilot\" characterID=\"150208955\" corporationName=\"Sample Corp\" corporationID=\"150212025\"")})); },
         "characterID", "characterID", false,
         [](AppEnv&, QString* m) {
             cEVEChars chars;
             const bool got = chars.GetCharsFromAPI(key());
             *m = chars.LastFailure();
             return !got;
         }},
        {"corporation sheet", "corp/CorporationSheet.xml.aspx",
         [] {
             // The values here are child elements of result, not row attributes, so this kind sets
             // element to true.
             return page(QStringLiteral("    <corporationID>150212025</corporationID>\n    <corporationName>Sample Corp</corporationName>\n"
                                        "    <ticker>SC</ticker>\n    <memberCount>3</memberCount>"));
         },
         "ticker", "corporationID", true,
         [](AppEnv&, QString*) {
             cEVECorpInfo corp;
             // No message is taken, so the message stays empty and the fault must be named in the
             // status texts.
             return !corp.GetCorpInfoXML(key());
         }},
        {"member list", "corp/MemberTracking.xml.aspx",
         [] { return page(rows("members", {QStringLiteral("characterID=\"150208955\" name=\"Sample Pilot\" baseID=\"0\" base=\"\" title=\"\""), QStringLiteral("characterID=\"150336922\" name=\"Other\"")})); },
         "characterID", "characterID", false,
         [](AppEnv&, QString*) {
             cEVEMembers members;
             const cEVEChar c = pilot();
             members.Char = &c;
             // A negative count means the import failed.
             return members.GetMembersXML(key()) < 0;
         }},
        {"ref types", "eve/RefTypes.xml.aspx",
         [] { return page(rows("refTypes", {QStringLiteral("refTypeID=\"0\" refTypeName=\"Undefined\""), QStringLiteral("refTypeID=\"2\" refTypeName=\"Market Transaction\"")})); },
         "refTypeName", "refTypeID", false,
         [](AppEnv& env, QString*) { return !cEVERefTypes(&env.con()).GetRefTypesXML(); }},
        {"outposts", "eve/ConquerableStationList.xml.aspx",
         [] { return page(rows("outposts", {QStringLiteral("stationID=\"61001046\" stationName=\"W-XY4J X - Deadly Impasse\" stationTypeID=\"21646\" solarSystemID=\"30001105\" corporationID=\"98181032\" corporationName=\"BOT EXECS\"")})); },
         "stationID", "solarSystemID", false,
         [](AppEnv& env, QString*) { return cEVEOutposts(env.con()).GetOutpostsXML() < 0; }},
        {"server status", "server/ServerStatus.xml.aspx",
         [] { return page(QStringLiteral("    <serverOpen>True</serverOpen>\n    <onlinePlayers>38669</onlinePlayers>")); },
         "serverOpen", "onlinePlayers", true,
         [](AppEnv&, QString* m) {
             // The server status reports through the FailureText field rather than LastFailure().
             cEVEAPICore api;
             const bool got = api.GetServerStatusAsXML();
             *m = api.FailureText;
             return !got;
         }},
    };
}

// One way to spoil a page, and what the message must then say.
struct Fault {
    const char* name;
    std::function<QString(const Kind& k, const QString& good)> make;
    const char* says;
};

// In element mode, QString::replace with a regex rewrites every matching element. In attribute
// mode, only the first match changes, so on multi-row pages just the first row is spoiled. For
// example, with name "price" and value "many", price="4.1200" becomes price="many". When nothing
// matches, the text comes back unchanged, which the ASSERT_NE in the main test would catch.
QString setValue(const Kind& k, QString text, const char* name, const QString& value)
{
    if (k.element) {
        const QRegularExpression re(QStringLiteral("<%1>[^<]*</%1>").arg(QLatin1String(name)));
        return text.replace(re, QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), value));
    }
    const QRegularExpression re(QStringLiteral("\\b%1=\"[^\"]*\"").arg(QLatin1String(name)));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? text.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("%1=\"%2\"").arg(QLatin1String(name), value)) : text;
}

// The attribute pattern needs a leading space, not \b. For the assets kind, this skips
// key="itemID" (preceded by '"') and removes the row's own itemID="1001". As in setValue, only the
// first attribute match is removed, while all matching elements are removed.
QString without(const Kind& k, QString text, const char* name)
{
    if (k.element)
        return text.remove(QRegularExpression(QStringLiteral("<%1>[^<]*</%1>").arg(QLatin1String(name))));
    const QRegularExpression re(QStringLiteral(" %1=\"[^\"]*\"").arg(QLatin1String(name)));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? text.remove(m.capturedStart(), m.capturedLength()) : text;
}

// A page saved by a browser: every attribute and element name lower-cased.
QString lowerCased(QString text)
{
    // A name counts only after "<", "</" or whitespace, and only when a space, "=", ">" or "/"
    // follows. So <currentTime> becomes <currenttime> and transactionID="…" becomes
    // transactionid="…". A word inside a value that sits between spaces, such as "X" in the
    // outpost name, is lowered too.
    static const QRegularExpression names(QStringLiteral("(<\\/?|\\s)([A-Za-z]+)(?=[ =>/])"));
    QString out;
    qsizetype last = 0;
    for (auto it = names.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Copies the untouched text between matches and appends only the lowered name from group
        // 2. The prefix from group 1 is kept through the mid() copy.
        out += text.mid(last, m.capturedStart(2) - last) + m.captured(2).toLower();
        last = m.capturedEnd(2);
    }
    return out + text.mid(last);
}

// Each fault builds its bad page from the kind's good page, except the API error, HTML and empty
// pages, which ignore it. In the fragment fault, mid() starts at "<result>" and its length reaches
// 9 characters past "</result>" (the length of that tag). So with "<result>" at p and "</result>"
// at q, it keeps q+9−p characters, ending exactly after the closing tag.
std::vector<Fault> faults()
{
    // The lowerCased names are not found case-sensitively, hence "is missing". The truncation cuts
    // at 3 characters before "</result>", dropping the "\n  " and everything after. The text then
    // ends at "</rowset>" or the last element, leaving result and eveapi unclosed.
    return {
        {"renamed attributes", [](const Kind&, const QString& g) { return lowerCased(g); }, "is missing"},
        {"missing required value", [](const Kind& k, const QString& g) { return without(k, g, k.required); }, "is missing"},
        {"number holding text", [](const Kind& k, const QString& g) { return setValue(k, g, k.number, QStringLiteral("many")); }, "which is not"},
        {"empty number", [](const Kind& k, const QString& g) { return setValue(k, g, k.number, QString()); }, "which is not"},
        {"fragment without eveapi",
         [](const Kind&, const QString& g) { return g.mid(g.indexOf(QLatin1String("<result>")), g.indexOf(QLatin1String("</result>")) + 9 - g.indexOf(QLatin1String("<result>"))); },
         "no <eveapi> root"},
        {"API error page",
         [](const Kind&, const QString&) {
             // The error page is the same for every kind. Its code and text must appear verbatim,
             // as "API error 106: …", in the message and the log.
             return QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n<eveapi version=\"2\"><currentTime>%1</currentTime>"
                                   "<error code=\"106\">Must provide userID or keyID parameter for authentication.</error>"
                                   "<cachedUntil>%2</cachedUntil></eveapi>").arg(utc(0), utc(3600));
         },
         "API error 106: Must provide userID or keyID parameter for authentication."},
        {"truncated XML", [](const Kind&, const QString& g) { return g.left(g.indexOf(QLatin1String("</result>")) - 3); }, "not well-formed XML"},
        {"HTML page",
         [](const Kind&, const QString&) {
             // The unclosed <p> and <br> make this page fail as XML, not as a missing eveapi root.
             return QStringLiteral("<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head><body><p>Bad gateway<br></body></html>");
         },
         "not well-formed XML"},
        {"empty body", [](const Kind&, const QString&) { return QString(); }, "empty page"},
    };
}

// Every table but the log, row by row, as text.
QString dump(tv::db::Connection& con)
{
    QStringList tables;
    {
        // The braces end this statement before the per-table statements are prepared.
        tv::db::Statement s = con.prepare(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'tApplicationLog' ORDER BY name;"));
        while (s.step())
            tables.append(s.text(0));
    }
    QString out;
    for (const QString& t : tables) {
        out += QStringLiteral("== ") + t + u'\n';
        // The log's own counter grows with the messages, as it should.
        const QString where = t == QLatin1String("sqlite_sequence") ? QStringLiteral(" WHERE name <> 'tApplicationLog'") : QString();
        // Rows are ordered by rowid and columns joined with "|", so a changed value, an added row
        // or a reordered insert all change the dump.
        tv::db::Statement s = con.prepare(QStringLiteral("SELECT * FROM \"%1\"%2 ORDER BY rowid;").arg(t, where));
        while (s.step()) {
            for (int i = 0; i < s.columnCount(); ++i)
                out += s.text(i) + u'|';
            out += u'\n';
        }
    }
    return out;
}

// The lines of after that are not in before and the other way round, for a readable failure.
std::string difference(const QString& before, const QString& after)
{
    // A line-set comparison that ignores order and repeats, so a duplicated or moved line does not
    // appear. It only explains a failure; the equality check itself compares the whole dumps.
    // Output is capped at 3000 characters.
    const QStringList b = before.split(u'\n');
    const QStringList a = after.split(u'\n');
    QStringList out;
    for (const QString& l : a)
        if (!b.contains(l))
            out.append(QStringLiteral("+ ") + l);
    for (const QString& l : b)
        if (!a.contains(l))
            out.append(QStringLiteral("- ") + l);
    return out.join(u'\n').left(3000).toStdString();
}

// Holds the directory given to the simulator as pagesDir. Each kind's page lives at
// <dir>/<path>.xml.
struct PageDir {
    TempDir dir;
    void write(const Kind& k, const QString& text)
    {
        const QString file = dir.file(QString::fromLatin1(k.path) + QStringLiteral(".xml"));
        // mkpath creates the char/, account/, corp/, eve/ and server/ subdirectories before the
        // first write into them.
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        // ASSERT_TRUE in a void function returns from write() only; the calling test goes on but
        // is already marked failed.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
};

} // namespace

TEST(BadPages, EveryKindFailsWithItsFaultNamedAndChangesNothing)
{
    // All good pages are written before the server starts, so every path exists from the first
    // request.
    const std::vector<Kind> all = kinds();
    PageDir pages;
    for (const Kind& k : all)
        pages.write(k, k.good());
    tv::sim::ServerOptions options;
    options.pagesDir = pages.dir.path().toStdString();
    tv::sim::Server server(nullptr, options);
    ASSERT_TRUE(server.start());

    for (const Kind& k : all) {
        for (const Fault& f : faults()) {
            SCOPED_TRACE(std::string(k.name) + " / " + f.name);
            // A fresh AppEnv for every kind and fault pair, so no state carries over between
            // pairs.
            AppEnv env;
            env.app->EVEApiBaseURL = QString::fromStdString(server.baseUrl());
            // Something stored first: the good page imported (the replace-style lists hold a row).
            pages.write(k, k.good());
            QString message;
            // The good import must succeed first. This way the "before" dump holds real rows, and
            // a bad page that wrongly clears a replace-style list would show as a difference.
            ASSERT_FALSE(k.run(env, &message)) << message.toStdString() << env.ui.statusTexts.join(u'\n').toStdString();
            // Asked again for the bad page, not served from the cache.
            ASSERT_TRUE(env.exec(QStringLiteral("DELETE FROM mvnav_tXMLCache WHERE URL LIKE '%%/%1%%';").arg(QLatin1String(k.path))));
            const QString before = dump(env.con());

            const QString bad = f.make(k, k.good());
            // Guards against a fault that left the page unchanged, for example setValue finding no
            // match.
            ASSERT_NE(bad, k.good());
            pages.write(k, bad);
            // Status texts from the good run are cleared, so the checks below see only what the
            // bad run showed.
            env.ui.statusTexts.clear();
            EXPECT_TRUE(k.run(env, &message));
            const QString after = dump(env.con());
            EXPECT_TRUE(after == before) << difference(before, after);

            // Named: the page and the fault, where the user sees it and in the log.
            const QString shown = env.ui.statusTexts.join(u'\n');
            // The page and the fault may be named either in the importer's message or in the
            // status texts, so both are searched together.
            const QString said = message + u'\n' + shown;
            EXPECT_TRUE(said.contains(QLatin1String(k.path))) << said.toStdString();
            EXPECT_TRUE(said.contains(QLatin1String(f.says))) << said.toStdString();
            EXPECT_TRUE(env.allLogText().contains(QLatin1String(f.says))) << env.allLogText().right(2000).toStdString();
            // A success marker next to the failure would mislead the user, so none may appear.
            EXPECT_FALSE(said.contains(QLatin1String(": OK"))) << said.toStdString();
        }
    }
    server.stop();
}

TEST(BadPages, MalformedValuesFailTheirPage)
{
    struct ValueCase { const char* value; PageValue kind; bool valid; };
    // Boundaries: 9223372036854775807 is the largest signed 64-bit value and passes, while one
    // more fails. 2147483648 is one past the signed 32-bit maximum and fails as Id32. "-2" passes
    // as Int32 but not as Id32, and "-0" fails as both Int32 and Id64.
    const ValueCase cases[] = {
        {"000001234567890", PageValue::Id64, true},
        {"9223372036854775807", PageValue::Id64, true},
        {"9223372036854775808", PageValue::Id64, false},
        {"", PageValue::Id64, false},
        {"-0", PageValue::Id64, false},
        {"-0", PageValue::Int32, false},
        {"-2", PageValue::Int32, true},
        {"-2", PageValue::Id32, false},
        {"2147483648", PageValue::Id32, false},
        {"NaN", PageValue::Id64, false},
        {"1e309", PageValue::Int32, false},
        {"12.5", PageValue::Int32, false},
        {"1e309", PageValue::Money, false},
        {"NaN", PageValue::Money, false},
        {"", PageValue::Money, false},
        {"-20.61", PageValue::Money, true},
        {"4.1200", PageValue::Money, true},
        {"92233720368547.58", PageValue::Money, true},
        {"2025-02-28 23:59:59", PageValue::Date, true},
        {"0000-00-00 00:00:00", PageValue::Date, false},
        {"", PageValue::Date, false},
        {"2025-02-30 25:61:61", PageValue::Date, false},
        {"2025-02-28T23:59:59", PageValue::Date, false},
        {"True", PageValue::Bool, true},
        {"yes", PageValue::Bool, false},
    };
    for (const ValueCase& c : cases)
        EXPECT_EQ(IsValidPageValue(c.value, c.kind), c.valid) << c.value << " as kind " << int(c.kind);
    // 400 digits overflow both Money and Id64, and the check must reject them rather than wrap
    // around or round.
    const std::string digits400(400, '7');
    EXPECT_FALSE(IsValidPageValue(digits400.c_str(), PageValue::Money));
    EXPECT_FALSE(IsValidPageValue(digits400.c_str(), PageValue::Id64));

    // Through a whole import: the transaction page with each bad value stores nothing.
    const Kind k = kinds()[0];
    PageDir pages;
    tv::sim::ServerOptions options;
    options.pagesDir = pages.dir.path().toStdString();
    tv::sim::Server server(nullptr, options);
    ASSERT_TRUE(server.start());
    struct PageCase { const char* attribute; QString value; };
    // Each bad value goes into the first (only) transaction row while the rest of the page stays
    // good. So the failure must come from value checking, not from the page's structure.
    const PageCase pageCases[] = {
        {"price", QStringLiteral("1e309")}, {"price", QString::fromStdString(digits400)}, {"quantity", QStringLiteral("1e309")},
        {"transactionID", QString()}, {"transactionID", QStringLiteral("-0")}, {"transactionID", QStringLiteral("NaN")},
        {"transactionDateTime", QStringLiteral("0000-00-00 00:00:00")}, {"transactionDateTime", QString()},
        {"transactionDateTime", QStringLiteral("2025-02-30 25:61:61")},
    };
    for (const PageCase& c : pageCases) {
        SCOPED_TRACE(std::string(c.attribute) + "=" + c.value.left(20).toStdString());
        AppEnv env;
        env.app->EVEApiBaseURL = QString::fromStdString(server.baseUrl());
        pages.write(k, setValue(k, k.good(), c.attribute, c.value));
        QString message;
        EXPECT_TRUE(k.run(env, &message));
        // The message must quote the attribute, as in "price" holds, which ties the failure to the
        // value that caused it.
        EXPECT_TRUE(message.contains(QStringLiteral("\"%1\" holds").arg(QLatin1String(c.attribute)))) << message.toStdString();
        EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), 0);
        // The cache is empty too, so a page that failed its checks is not kept and is fetched
        // again next time.
        EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tXMLCache;")), 0);
    }
    // An unknown extra attribute and a missing optional one are fine; the id keeps its digits.
    AppEnv env;
    env.app->EVEApiBaseURL = QString::fromStdString(server.baseUrl());
    // The value closes typeName's quote and adds extraNew="x" as a new attribute, giving
    // typeName="Tritanium" extraNew="x". clientID is then removed entirely.
    pages.write(k, without(k, setValue(k, k.good(), "typeName", QStringLiteral("Tritanium\" extraNew=\"x")), "clientID"));
    QString message;
    EXPECT_FALSE(k.run(env, &message)) << message.toStdString();
    // A worked result: "000001234567890" is stored as 1234567890, price "4.1200" as 41200, and the
    // missing clientID as 0.
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions WHERE transactionID = 1234567890 AND Price = 41200 AND ClientID = 0;")), 1);
    server.stop();
}

#ifdef TV_FETCH_EXE
// The kinds tallyvane-fetch downloads, through the real process: it exits non-zero, names the
// page and the fault in its summary, and the database stays as it was.
TEST(BadPages, FetchExitsNonZeroAndChangesNothing)
{
    const std::vector<Kind> all = kinds();
    PageDir pages;
    for (const Kind& k : all)
        pages.write(k, k.good());
    tv::sim::ServerOptions options;
    options.pagesDir = pages.dir.path().toStdString();
    tv::sim::Server server(nullptr, options);
    ASSERT_TRUE(server.start());
    TempDir home;
    QDir().mkpath(home.file(QStringLiteral("run")));
    // The run directory is given owner-only permissions (0700), which Qt expects of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(home.file(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The child gets HOME and the XDG directories inside the temp home, so it reads only the ini
    // passed with --config. The function returns the exit code, or -1 if the process did not exit
    // normally. Only stderr is kept, and it becomes the output the checks search.
    auto fetch = [&](const QString& ini, QString* output) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.file(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TV_FETCH_EXE), {QStringLiteral("--config"), ini, QStringLiteral("--personal"), QStringLiteral("--assets")});
        p.waitForFinished(120000);
        *output = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };

    // Only these four kinds are downloaded by a --personal --assets run, so only they can make the
    // process fail.
    const char* fetched[] = {"transactions", "journal", "orders", "assets"};
    for (const char* name : fetched) {
        // Dereferencing assumes every name here exists in kinds(); a typo would dereference end().
        const Kind& k = *std::find_if(all.begin(), all.end(), [&](const Kind& x) { return std::string(x.name) == name; });
        for (const Fault& f : faults()) {
            SCOPED_TRACE(std::string(k.name) + " / " + f.name);
            TestDatabase db;
            const QString ini = home.file(QStringLiteral("Tallyvane.ini"));
            // The ini points the fetcher at this iteration's fresh TestDatabase and at the
            // simulator.
            ASSERT_TRUE(WriteTextFile(ini, QStringLiteral("[Database]\r\nConnection=Provider=SQLite;Data Source=%1;\r\n[EVEApi]\r\nEVEApiBaseURL=%2\r\n")
                                               .arg(db.path(), QString::fromStdString(server.baseUrl()))));
            // The corporation key is left unset (empty vCode, keyIDCorp -1). The char key 1001 and
            // "charcode" match key() and the stored character uses CharID.
            ASSERT_TRUE(db.con().exec(QStringLiteral(
                "INSERT INTO mvnav_tEVEAPIKeys (EVEUserID, AccountName, vCodeChar, keyIDChar, vCodeCorp, keyIDCorp) VALUES (0, 'Main', 'charcode', 1001, '', -1);"
                "INSERT INTO mvnav_tEVEChar (EVEUserID, EVECharID, EVECharName, EVECorpID, EVECorpName, IsVirtual) VALUES (0, %1, 'Sample Pilot', 150212025, 'Sample Corp', 0);")
                                          .arg(CharID)));
            // All pages are reset to good, because the previous fault left one kind's page bad.
            for (const Kind& x : all)
                pages.write(x, x.good());
            QString output;
            // A clean first run fills the tables and the cache, so the second run has rows it
            // could wrongly change.
            ASSERT_EQ(fetch(ini, &output), 0) << output.toStdString();
            // Only this page is asked for again; the others come from the cache.
            ASSERT_TRUE(db.con().exec(QStringLiteral("DELETE FROM mvnav_tXMLCache WHERE URL LIKE '%%/%1%%';").arg(QLatin1String(k.path))));
            const QString before = dump(db.con());

            pages.write(k, f.make(k, k.good()));
            // Exactly 1 is expected, not just non-zero.
            EXPECT_EQ(fetch(ini, &output), 1) << output.toStdString();
            EXPECT_TRUE(output.contains(QLatin1String(k.path))) << output.toStdString();
            EXPECT_TRUE(output.contains(QLatin1String(f.says))) << output.toStdString();
            // The summary's failure word depends on the step, so either form is accepted.
            EXPECT_TRUE(output.contains(QLatin1String("FAILED")) || output.contains(QLatin1String("failed: Assets"))) << output.toStdString();
            const QString after = dump(db.con());
            EXPECT_TRUE(after == before) << difference(before, after);
        }
    }
    server.stop();
}
#endif
