#pragma once
// Display formats of numeric grid columns ("#,##0", "#,##0.00", "#,##0.00 ISK",
// "#,##0.00%"): parsed once per column, applied to exact values when a cell is shown.

#include "db/Money.h"

#include <QString>

namespace tv::grid {

class cNumberFormat final
{
public:
    cNumberFormat() = default;
    explicit cNumberFormat(const QString& pattern);

    const QString& pattern() const { return m_pattern; }
    bool isEmpty() const { return m_pattern.isEmpty(); }
    int decimals() const { return m_decimals; }
    bool percent() const { return m_percent; }

    // A value scaled by 10^scaleDigits (Money: 4), formatted exactly.
    QString formatScaled(qint64 value, int scaleDigits) const;
    QString formatInt(qint64 v) const { return formatScaled(v, 0); }
    QString formatMoney(Money m) const { return formatScaled(m.units(), 4); }
    QString formatReal(double v) const;

private:
    QString m_pattern;
    QString m_prefix, m_suffix;
    int m_decimals = -1; // -1: no pattern (general number)
    bool m_grouping = false;
    bool m_percent = false;
};

// "1234567" -> "1,234,567" (digits only, no sign).
QString GroupDigits(const QString& digits);

} // namespace tv::grid
