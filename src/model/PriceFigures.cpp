#include "model/PriceFigures.h"

#include <cmath>

namespace tv::model {

Money PriceNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (const auto exact = Money::parse(t))
        return *exact;
    bool ok = false;
    const double d = t.toDouble(&ok); // QString::toDouble reads the C locale's form only
    if (!ok || !std::isfinite(d) || std::fabs(d) > 9.0e14)
        return Money();
    return Money::fromDouble(d);
}

} // namespace tv::model
