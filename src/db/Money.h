#pragma once
// Fixed-point ISK amount with four decimals, held as a count of 1/10000 ISK so that sums
// and comparisons are exact. Stored in SQLite as INTEGER (declared type CURRENCY).

#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>

class Money final
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { Money m; m.m_units = units; return m; }
    static constexpr Money fromIsk(qint64 isk) { return fromUnits(isk * Scale); }
    // Rounds half away from zero to the nearest 1/10000.
    static Money fromDouble(double isk);
    // Exact decimal parsing of texts such as "1234567.89", "-0.5", "12", "1e3" is refused.
    // Accepts at most four decimals after rounding half away from zero beyond the fourth.
    static std::optional<Money> parse(QStringView text);
    // Like parse, 0 when the text is not a number (the importers' reading rule).
    static Money parseOrZero(QStringView text) { return parse(text).value_or(Money()); }

    constexpr qint64 units() const { return m_units; }
    double toDouble() const { return double(m_units) / double(Scale); }
    // Plain decimal text with the given decimals (0..4), '.' separator, no grouping.
    QString toString(int decimals = 2) const;
    // "#,##0.00" style with thousands separators.
    QString format(int decimals = 2, bool grouping = true) const;

    constexpr Money operator+(Money o) const { return fromUnits(m_units + o.m_units); }
    constexpr Money operator-(Money o) const { return fromUnits(m_units - o.m_units); }
    constexpr Money operator-() const { return fromUnits(-m_units); }
    Money& operator+=(Money o) { m_units += o.m_units; return *this; }
    Money& operator-=(Money o) { m_units -= o.m_units; return *this; }
    // Multiplies by an integer count (price x quantity).
    constexpr Money operator*(qint64 n) const { return fromUnits(m_units * n); }
    // Multiplies by a fraction, rounding half away from zero.
    Money times(double factor) const;
    constexpr auto operator<=>(const Money&) const = default;

private:
    qint64 m_units = 0;
};

// How a trace entry shows an amount (found by the log through argument-dependent lookup).
inline QString tvTraceText(const Money& v, bool)
{
    return v.toString(4) + QStringLiteral("\nVarType: 6");
}
