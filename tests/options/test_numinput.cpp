// The numeric input controller on a real line edit: typed keys accepted or refused for a
// given text and selection, pasted text repaired or put back, the separator rules, the
// events and the error cases.
#include "ui/NumInput.h"

#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The same limits the controller starts with (7 integer digits, 2 decimals, no negatives), with
// the comma set explicitly as the separator.
struct Limits {
    int numPlaces = 7;
    int decimalPlaces = 2;
    bool negatives = false;
    const char* sep = ",";
};

// selStart and selLen give the selection before the key, accepted says whether the KeyPress event
// fires, and result is the text afterwards.
struct KeyCase {
    const char* name;
    Limits limits;
    const char* text;
    int selStart;
    int selLen;
    char key;
    bool accepted;
    const char* result;
};

// The locale decides only the default separator; each case sets its own.
class NumInputTest : public ::testing::Test
{
protected:
    // The C locale fixes the default separator while a test runs; TearDown puts the system locale
    // back so later tests are not affected.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Sets the limits before the separator, fails the test if the separator is refused, and
    // records every KeyPress code and every Change pair in the fixture lists.
    void attach(const Limits& l)
    {
        num = new clsNumInput(&box);
        num->NumPlaces = qint16(l.numPlaces);
        num->DecimalPlaces = qint16(l.decimalPlaces);
        num->NegativeValuesAllowed = l.negatives;
        ASSERT_TRUE(num->SetDecimalSeparator(QString::fromLatin1(l.sep)));
        num->KeyPress = [this](int& code) { keys.append(code); };
        num->Change = [this](const QString& o, const QString& n) { changes.append({o, n}); };
    }
    // Clears the recorded changes after setting the text, so the setup itself is not counted as an
    // event.
    void setText(const QString& t)
    {
        box.setText(t);
        changes.clear();
    }

    QLineEdit box;
    clsNumInput* num = nullptr;
    QList<int> keys;
    QList<QPair<QString, QString>> changes;
};

} // namespace

// The cases check digit counts on both sides of the separator, the sign at position 0, and a
// replaced selection. For example, a separator in "1234" at position 2 gives "12,34" with two
// decimals and is accepted, but at position 1 it would leave three decimals and is refused.
// Selecting "2,3" in "12,34" and typing "," gives "1,4".
TEST_F(NumInputTest, TypedKeysAreAcceptedOrRefusedByTextAndSelection)
{
    const Limits def;                   // 7 digits, 2 decimals, no negatives, ","
    const Limits neg{7, 2, true, ","};
    const Limits noInt{0, 2, false, ","};
    const Limits dot{7, 2, true, "."};
    const KeyCase cases[] = {
        {"digit after decimals", def, "12,3", 4, 0, '4', true, "12,34"},
        {"third decimal", def, "12,34", 5, 0, '5', false, "12,34"},
        {"third decimal in the middle", def, "12,34", 3, 0, '9', false, "12,34"},
        {"decimal replacing a selected one", def, "12,34", 4, 1, '9', true, "12,39"},
        {"eighth integer digit", def, "1234567", 7, 0, '8', false, "1234567"},
        {"integer digit replacing a selected one", def, "1234567", 0, 1, '9', true, "9234567"},
        {"integer digit before the separator", def, "123456,5", 3, 0, '0', true, "1230456,5"},
        {"integer digit before a full integer part", def, "1234567,5", 0, 0, '1', false, "1234567,5"},
        {"letter", def, "12", 2, 0, 'a', false, "12"},
        {"letter on empty text", def, "", 0, 0, 'x', false, ""},
        {"digit before the sign", neg, "-5", 0, 0, '3', false, "-5"},
        {"whole text: zero", def, "123", 0, 3, '0', true, "0"},
        {"whole text: digit", def, "123", 0, 3, '7', true, "7"},
        {"whole text: digit without integer places", noInt, "0,5", 0, 3, '7', false, "0,5"},
        {"whole text: minus refused", def, "12", 0, 2, '-', false, "12"},
        {"whole text: minus allowed", neg, "12", 0, 2, '-', true, "-"},
        {"whole text: plus", def, "12", 0, 2, '+', true, "+"},
        {"whole text: separator", def, "12", 0, 2, ',', true, ","},
        {"whole text: separator without decimals", Limits{7, 0, false, ","}, "12", 0, 2, ',', false, "12"},
        {"empty text: minus allowed", neg, "", 0, 0, '-', true, "-"},
        {"minus not allowed", def, "5", 0, 0, '-', false, "5"},
        {"minus at position 0", neg, "5", 0, 0, '-', true, "-5"},
        {"minus after the first character", neg, "5", 1, 0, '-', false, "5"},
        {"plus replaces the present minus", neg, "-5", 2, 0, '+', true, "+5"},
        {"minus replaces the present plus", neg, "+12,5", 3, 0, '-', true, "-12,5"},
        {"separator at the end", def, "12", 2, 0, ',', true, "12,"},
        {"separator with two characters after it", def, "1234", 2, 0, ',', true, "12,34"},
        {"separator with three characters after it", def, "1234", 1, 0, ',', false, "1234"},
        {"second separator", def, "12,3", 1, 0, ',', false, "12,3"},
        {"separator replacing the selected separator", def, "12,34", 1, 3, ',', true, "1,4"},
        {"separator directly after the sign", neg, "-5", 1, 0, ',', false, "-5"},
        {"other separator", def, "12", 2, 0, '.', false, "12"},
        {"leading zero without integer places", noInt, ",5", 0, 0, '0', true, "0,5"},
        {"leading digit without integer places", noInt, ",5", 0, 0, '3', false, ",5"},
        {"point as separator", dot, "-1", 2, 0, '.', true, "-1."},
        {"comma with point as separator", dot, "1", 1, 0, ',', false, "1"},
    };
    // Each case gets a fresh line edit and controller, so nothing carries over from the previous
    // case.
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit fresh;
        clsNumInput n(&fresh);
        n.NumPlaces = qint16(c.limits.numPlaces);
        n.DecimalPlaces = qint16(c.limits.decimalPlaces);
        n.NegativeValuesAllowed = c.limits.negatives;
        ASSERT_TRUE(n.SetDecimalSeparator(QString::fromLatin1(c.limits.sep)));
        fresh.setText(QString::fromLatin1(c.text));
        // The starting text has to pass the controller's own check, otherwise setText would be put
        // back and the case would test something else.
        ASSERT_EQ(fresh.text(), QString::fromLatin1(c.text)) << "the starting text must be valid";
        fresh.setSelection(c.selStart, c.selLen);
        // With no selection the cursor is placed at selStart explicitly.
        if (c.selLen == 0)
            fresh.setCursorPosition(c.selStart);
        QList<int> raised;
        n.KeyPress = [&](int& code) { raised.append(code); };
        QTest::keyClick(&fresh, c.key);
        EXPECT_EQ(fresh.text().toStdString(), std::string(c.result));
        // Acceptance is judged by whether KeyPress fired, because refused keys raise no event.
        EXPECT_EQ(!raised.isEmpty(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(raised.value(0), int(c.key));
        }
    }
}

// Selecting all and inserting replaces the whole text. Too many decimals are cut ("12,345" becomes
// "12,34"), a missing integer zero after the sign is inserted ("-,5" becomes "-0,5"), and an
// all-zero integer part is cut to one zero even beyond seven digits. Any other invalid text, such
// as "123456789" or "1.5", brings back the previous "7".
TEST_F(NumInputTest, PastedTextIsRepairedOrPutBack)
{
    struct PasteCase {
        const char* name;
        Limits limits;
        const char* before;
        const char* pasted; // replaces the whole text
        const char* result;
    };
    const Limits def;
    const Limits neg{7, 2, true, ","};
    const PasteCase cases[] = {
        {"decimals cut to two", def, "7", "12,345", "12,34"},
        {"letters put back", def, "7", "abc", "7"},
        {"number with letters put back", def, "7", "12a", "7"},
        {"minus without negatives put back", def, "7", "-5", "7"},
        {"minus with negatives kept", neg, "7", "-5", "-5"},
        {"zero inserted after the sign", neg, "7", "-,5", "-0,5"},
        {"too many integer digits put back", def, "7", "123456789", "7"},
        {"zero integer part cut to one zero", def, "7", "000000000,5", "0,5"},
        {"signed zero integer part", neg, "7", "-000000000", "-0"},
        {"lone plus kept", def, "7", "+", "+"},
        {"lone separator kept", def, "7", ",", ","},
        {"lone minus without negatives put back", def, "7", "-", "7"},
        {"empty kept", def, "7", "", ""},
        {"point is not the separator", def, "7", "1.5", "7"},
        {"no decimals allowed", Limits{7, 0, false, ","}, "7", "5,3", "5"},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit b;
        clsNumInput n(&b);
        n.NumPlaces = qint16(c.limits.numPlaces);
        n.DecimalPlaces = qint16(c.limits.decimalPlaces);
        n.NegativeValuesAllowed = c.limits.negatives;
        ASSERT_TRUE(n.SetDecimalSeparator(QString::fromLatin1(c.limits.sep)));
        b.setText(QString::fromLatin1(c.before));
        b.selectAll();
        b.insert(QString::fromLatin1(c.pasted)); // what paste does
        EXPECT_EQ(b.text().toStdString(), std::string(c.result));
    }
}

// Value parses the text with the set separator, e.g. "12,5" gives 12.5; the first Change pair has
// an empty old text.
TEST_F(NumInputTest, ValueAndChangeEventFollowTheText)
{
    attach(Limits{7, 2, true, ","});
    box.setText(QStringLiteral("12,5"));
    EXPECT_DOUBLE_EQ(num->Value().toDouble(), 12.5);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].first, QString());
    EXPECT_EQ(changes[0].second, QStringLiteral("12,5"));

    // A put-back change raises no event: the text did not change in the end.
    changes.clear();
    // "x" is refused and the old text comes back, so old and new are equal and no Change is
    // raised.
    box.setText(QStringLiteral("x"));
    EXPECT_EQ(box.text(), QStringLiteral("12,5"));
    EXPECT_TRUE(changes.isEmpty());

    // A repaired paste reports the repaired text once.
    box.selectAll();
    // One paste needs two repairs, an inserted zero and a cut third decimal, yet raises a single
    // Change from "12,5" to "-0,25".
    box.insert(QStringLiteral("-,256"));
    EXPECT_EQ(box.text(), QStringLiteral("-0,25"));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].first, QStringLiteral("12,5"));
    EXPECT_EQ(changes[0].second, QStringLiteral("-0,25"));
    EXPECT_DOUBLE_EQ(num->Value().toDouble(), -0.25);

    // A lone sign or empty text has no number, so Value returns an invalid variant.
    box.setText(QStringLiteral("-"));
    EXPECT_FALSE(num->Value().isValid());
    box.clear();
    EXPECT_FALSE(num->Value().isValid());
}

// A cursor key stores the position (2 minus 1 gives 1); when a later edit is put back, the cursor
// returns to 1 rather than to where the insert left it.
TEST_F(NumInputTest, PutBackRestoresTheRememberedCursor)
{
    attach(Limits{});
    box.setText(QStringLiteral("1234"));
    box.setCursorPosition(2);
    QTest::keyClick(&box, Qt::Key_Left); // cursor keys remember the position
    EXPECT_EQ(box.cursorPosition(), 1);
    box.setSelection(0, 4);
    box.insert(QStringLiteral("zz"));
    EXPECT_EQ(box.text(), QStringLiteral("1234"));
    EXPECT_EQ(box.cursorPosition(), 1);
}

// Enter and Backspace reach KeyPress as 13 and 8; Enter stops there, so returnPressed is never
// emitted, while Backspace still deletes, leaving "1".
TEST_F(NumInputTest, KeyPressEventSeesEnterAndBackspaceAndMayDropKeys)
{
    attach(Limits{});
    bool returned = false;
    QObject::connect(&box, &QLineEdit::returnPressed, [&] { returned = true; });
    box.setText(QStringLiteral("12"));
    box.setCursorPosition(2);
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(keys, (QList<int>{13, 8}));
    EXPECT_FALSE(returned) << "Enter goes no further than the event";
    EXPECT_EQ(box.text(), QStringLiteral("1"));

    // A handler that sets the code to 0 drops the key; refused keys raise nothing.
    keys.clear();
    // Setting the code to 0 drops '5'; 'q' is refused before the handler, so keys holds only '5'
    // and '6', and the text becomes "16".
    num->KeyPress = [this](int& code) {
        keys.append(code);
        if (code == '5')
            code = 0;
    };
    QTest::keyClick(&box, '5');
    QTest::keyClick(&box, 'q');
    QTest::keyClick(&box, '6');
    EXPECT_EQ(keys, (QList<int>{'5', '6'}));
    EXPECT_EQ(box.text(), QStringLiteral("16"));
}

// Under a German locale the default separator is the comma. Typing ",", "3", "4", "5" after "12"
// refuses the third decimal and leaves "12,34"; a pasted "12,345" is cut the same way. The US
// locale then gives ".".
TEST_F(NumInputTest, LocaleWithCommaGivesTheDefaultSeparator)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(clsNumInput::SystemDecimalSeparator(), QStringLiteral(","));
    QLineEdit b;
    clsNumInput n(&b);
    EXPECT_EQ(n.DecimalSeparator(), QStringLiteral(","));
    EXPECT_EQ(n.NumPlaces, 7);
    EXPECT_EQ(n.DecimalPlaces, 2);
    EXPECT_FALSE(n.NegativeValuesAllowed);
    b.setText(QStringLiteral("12"));
    b.setCursorPosition(2);
    QTest::keyClick(&b, ',');
    QTest::keyClick(&b, '3');
    QTest::keyClick(&b, '4');
    QTest::keyClick(&b, '5');
    EXPECT_EQ(b.text(), QStringLiteral("12,34"));
    EXPECT_DOUBLE_EQ(n.Value().toDouble(), 12.34);
    b.selectAll();
    b.insert(QStringLiteral("12,345"));
    EXPECT_EQ(b.text(), QStringLiteral("12,34"));

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(clsNumInput::SystemDecimalSeparator(), QStringLiteral("."));
}

// ";" is set first as a baseline, so each refused separator can be shown to leave it in place.
// Wrong length and disallowed characters give different error numbers and German descriptions; a
// tab is named "ASC 9" in the message.
TEST_F(NumInputTest, SeparatorAndValueErrors)
{
    QLineEdit b;
    clsNumInput n(&b);
    struct SepCase {
        QString sep;
        qint64 number;
        QString text;
    };
    const QString notAllowed = QStringLiteral(" als Dezimaltrennzeichen nicht erlaubt.");
    const SepCase cases[] = {
        {QStringLiteral("ab"), 0x80041002LL, QStringLiteral("Nur 1 Zeichen als Dezimaltrennzeichen erlaubt.")},
        {QString(), 0x80041002LL, QStringLiteral("Nur 1 Zeichen als Dezimaltrennzeichen erlaubt.")},
        {QStringLiteral("5"), 0x80041003LL, QStringLiteral("5") + notAllowed},
        {QStringLiteral("-"), 0x80041003LL, QStringLiteral("-") + notAllowed},
        {QStringLiteral("e"), 0x80041003LL, QStringLiteral("e") + notAllowed},
        {QStringLiteral("D"), 0x80041003LL, QStringLiteral("D") + notAllowed},
        {QStringLiteral("f"), 0x80041003LL, QStringLiteral("f") + notAllowed},
        {QStringLiteral("\t"), 0x80041003LL, QStringLiteral("ASC 9") + notAllowed},
        {QStringLiteral(" "), 0x80041003LL, QStringLiteral(" ") + notAllowed},
        {QString(QChar(255)), 0x80041003LL, QString(QChar(255)) + notAllowed},
    };
    ASSERT_TRUE(n.SetDecimalSeparator(QStringLiteral(";")));
    for (const SepCase& c : cases) {
        SCOPED_TRACE(c.sep.toStdString());
        EXPECT_FALSE(n.SetDecimalSeparator(c.sep));
        EXPECT_EQ(n.LastError().Number, c.number);
        EXPECT_EQ(n.LastError().Source, QStringLiteral("clsNumInput"));
        EXPECT_EQ(n.LastError().Description, c.text);
        EXPECT_EQ(n.DecimalSeparator(), QStringLiteral(";")) << "a refused separator changes nothing";
    }
    // A successful call resets the error number to 0.
    EXPECT_TRUE(n.SetDecimalSeparator(QStringLiteral("/")));
    EXPECT_EQ(n.LastError().Number, 0);

    // Value cannot be set: SetValue(5) fails with its own error number and description.
    EXPECT_FALSE(n.SetValue(5));
    EXPECT_EQ(n.LastError().Number, 0x80041001LL);
    EXPECT_EQ(n.LastError().Description, QStringLiteral("Eigenschaft \"Value\" kann nur gelesen werden"));
}
