/*
 * Converts, parses and prints Money amounts held as integer units of 1/Scale. parse builds the
 * amount from whole and fractional digits in integer arithmetic and refuses text that would
 * overflow. toString rounds to the requested decimals, and format adds thousands separators to
 * toString's output.
 */
#include "db/Money.h"

#include <cmath>
#include <limits>

Money Money::fromDouble(double isk)
{
    return fromUnits(qint64(std::llround(isk * double(Scale))));
}

Money Money::times(double factor) const
{
    return fromUnits(qint64(std::llround(double(m_units) * factor)));
}

std::optional<Money> Money::parse(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    qsizetype i = 0;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++i;
    }
    // Any decimal digit counts (as QChar::isDigit); ASCII ones, nearly all, without a table look-up.
    const auto digit = [&text](qsizetype at) {
        const char16_t c = text[at].unicode();
        if (c >= u'0' && c <= u'9')
            return int(c - u'0');
        return c < 0x80 || !text[at].isDigit() ? -1 : text[at].digitValue();
    };
    qint64 whole = 0;
    int digits = 0;
    for (int d; i < text.size() && (d = digit(i)) >= 0; ++i, ++digits) {
        // Checked before each digit: it caps whole at 922337203685469, so whole * Scale plus four
        // decimals and the round-up unit still fit in qint64.
        if (whole > (std::numeric_limits<qint64>::max() / Scale - 9) / 10)
            return std::nullopt;
        whole = whole * 10 + d;
    }
    qint64 frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        for (int d; i < text.size() && (d = digit(i)) >= 0; ++i, ++fracDigits) {
            // Four fractional digits are kept, the fifth only decides rounding, and later digits
            // are read and ignored: "0.12345" gives 1234 plus round-up, 1235 units.
            if (fracDigits < 4)
                frac = frac * 10 + d;
            else if (fracDigits == 4)
                roundUp = d >= 5;
        }
    }
    // Rejects trailing text such as "1e3" or "1,000", and a bare sign or ".".
    if (i != text.size() || (digits == 0 && fracDigits == 0))
        return std::nullopt;
    // Short fractions are padded to four digits: "0.5" gives frac 5, then 5000 units.
    for (int k = std::min(fracDigits, 4); k < 4; ++k)
        frac *= 10;
    qint64 units = whole * Scale + frac + (roundUp ? 1 : 0);
    // The sign is applied after rounding, so rounding goes away from zero for negatives too.
    return fromUnits(negative ? -units : units);
}

QString Money::toString(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    qint64 div = 1;
    for (int k = decimals; k < 4; ++k)
        div *= 10;
    // Round half away from zero to the requested decimals.
    qint64 a = m_units < 0 ? -m_units : m_units;
    // Example: 12345 units at 2 decimals gives div 100, r = (12345 + 50) / 100 = 123 and scaleD
    // 100, so the text is "1.23".
    qint64 r = (a + div / 2) / div;
    qint64 scaleD = Scale / div;
    QString s = QString::number(r / scaleD);
    if (decimals > 0)
        s += u'.' + QString::number(r % scaleD).rightJustified(decimals, u'0');
    // The sign is dropped when the rounded value is zero: -10 units at 2 decimals gives r 0 and
    // prints "0.00", not "-0.00".
    if (m_units < 0 && r != 0)
        s.prepend(u'-');
    return s;
}

QString Money::format(int decimals, bool grouping) const
{
    QString plain = toString(decimals);
    if (!grouping)
        return plain;
    const bool neg = plain.startsWith(u'-');
    if (neg)
        plain.remove(0, 1);
    qsizetype dot = plain.indexOf(u'.');
    QString whole = dot < 0 ? plain : plain.left(dot);
    const QString rest = dot < 0 ? QString() : plain.mid(dot);
    // Commas are inserted from the right: "1234567" gets them at positions 4 and 1, giving
    // "1,234,567".
    for (qsizetype pos = whole.size() - 3; pos > 0; pos -= 3)
        whole.insert(pos, u',');
    return (neg ? QStringLiteral("-") : QString()) + whole + rest;
}
