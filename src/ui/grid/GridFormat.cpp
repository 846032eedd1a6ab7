/*
 * Turns column display patterns into a literal prefix, a numeric part and a literal suffix, then
 * formats values from them. The constructor reads decimals, grouping and percent from the pattern
 * once. formatScaled does all digit work on an integer scaled by 10^scaleDigits. formatReal scales
 * a double to such an integer and hands it to formatScaled, so exact and real values round alike.
 * Horizontal and GroupDigits are small helpers for alignment and thousands separators.
 */
#include "ui/grid/GridFormat.h"
#include "ui/grid/GridTypes.h"

#include <cmath>

namespace tv::grid {

// Reduces the combined alignment to its horizontal part. Any value that is not one of the Center
// or Right variants, General included, gives Left.
HAlign Horizontal(GridAlign a)
{
    switch (a) {
    case GridAlign::CenterTop: case GridAlign::CenterCenter: case GridAlign::CenterBottom:
        return HAlign::Center;
    case GridAlign::RightTop: case GridAlign::RightCenter: case GridAlign::RightBottom:
        return HAlign::Right;
    default:
        return HAlign::Left;
    }
}

QString GroupDigits(const QString& digits)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const int n = int(digits.size());
    // A comma goes before each digit whose count of remaining digits is a multiple of three. For
    // "1234567", n = 7, so commas go before i = 1 and i = 4, giving "1,234,567".
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out.append(QLatin1Char(','));
        out.append(digits.at(i));
    }
    return out;
}

cNumberFormat::cNumberFormat(const QString& pattern) : m_pattern(pattern)
{
    // The numeric part runs from the first '#' or '0' to the last '0' or '#';
    // everything around it is literal text (" ISK", "%").
    int first = -1, last = -1;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('#') || c == QLatin1Char('0')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // A pattern with no '#' or '0' leaves m_decimals at -1, so formatting falls back to general
    // numbers.
    if (first < 0)
        return;
    const QString num = pattern.mid(first, last - first + 1);
    m_prefix = pattern.left(first);
    m_suffix = pattern.mid(last + 1);
    m_grouping = num.contains(QLatin1Char(','));
    const int dot = int(num.indexOf(QLatin1Char('.')));
    // For "#,##0.00 ISK": first = 0, last = 7, num = "#,##0.00", suffix " ISK", grouping on, dot =
    // 5, decimals = 8 - 5 - 1 = 2.
    m_decimals = dot < 0 ? 0 : int(num.size()) - dot - 1;
    m_percent = m_prefix.contains(QLatin1Char('%')) || m_suffix.contains(QLatin1Char('%'));
}

QString cNumberFormat::formatScaled(qint64 value, int scaleDigits) const
{
    // Moving the point two places left multiplies by 100. Money units 12345 (1.2345) at scale 4
    // become scale 2, which shows as "123.45%".
    if (m_percent)
        scaleDigits -= 2; // value * 100
    int decimals = m_decimals;
    const bool general = decimals < 0;
    if (general)
        decimals = std::max(scaleDigits, 0);
    const bool neg = value < 0;
    // Work on the magnitude as unsigned to survive INT64_MIN.
    quint64 mag = neg ? quint64(0) - quint64(value) : quint64(value);
    QString digits;
    // Drops surplus digits with div = 10^(scaleDigits - decimals). For 12355 at scale 4 with 2
    // decimals, div = 100, 12355 / 100 = 123, and 55 * 2 >= 100 rounds up to 124, giving "1.24".
    // The other branch pads with zeros, so integer 5 with 2 decimals becomes "500".
    if (scaleDigits >= decimals) {
        quint64 div = 1;
        for (int i = decimals; i < scaleDigits; ++i)
            div *= 10;
        // Round half away from zero.
        mag = mag / div + ((mag % div) * 2 >= div ? 1 : 0);
        digits = QString::number(mag);
    } else {
        digits = QString::number(mag) + QString(decimals - scaleDigits, QLatin1Char('0'));
    }
    // Keeps at least one integer digit: "5" with 2 decimals becomes "005", shown as "0.05".
    if (digits.size() <= decimals)
        digits = QString(decimals - digits.size() + 1, QLatin1Char('0')) + digits;
    QString intPart = digits.left(digits.size() - decimals);
    QString frac = digits.right(decimals);
    // General output trims trailing zeros, and when the fraction empties the point is dropped as
    // well.
    if (general) {
        while (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
    }
    if (m_grouping)
        intPart = GroupDigits(intPart);
    // The zero test uses the rounded magnitude, so -0.001 shown with 2 decimals prints "0.00", not
    // "-0.00". The sign goes before the prefix.
    const bool isZero = (mag == 0);
    QString out;
    out.reserve(intPart.size() + frac.size() + m_prefix.size() + m_suffix.size() + 2);
    if (neg && !isZero)
        out.append(QLatin1Char('-'));
    out.append(m_prefix);
    out.append(intPart);
    if (!frac.isEmpty()) {
        out.append(QLatin1Char('.'));
        out.append(frac);
    }
    out.append(m_suffix);
    return out;
}

QString cNumberFormat::formatReal(double v) const
{
    if (!std::isfinite(v))
        return QString::number(v);
    if (m_decimals < 0 && !m_percent)
        return QString::number(v, 'g', 15);
    // Through a scaled integer so that rounding matches the exact paths.
    const int dec = std::max(m_decimals, 0) + (m_percent ? 2 : 0);
    const double scaled = std::round(v * std::pow(10.0, dec));
    // Values beyond about 9e18 cannot be converted to qint64, so they are printed in fixed
    // notation with the pattern's decimals instead.
    if (std::fabs(scaled) > 9.0e18)
        return QString::number(v, 'f', std::max(m_decimals, 0));
    return formatScaled(qint64(scaled), dec);
}

} // namespace tv::grid
