#pragma once
// Reading the numbers of price pages: decimal text into exact amounts.

#include "db/Money.h"

#include <QString>

namespace tv::model {

// A price page's number as an amount: exact for plain decimals ("5.78", "22770318895"),
// through a double for other number forms ("1.5e3"); 0 for no number. Never depends on the
// locale.
Money PriceNumber(const QString& text);

} // namespace tv::model
