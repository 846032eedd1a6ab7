#pragma once
// The program's version and the user agent its web clients send.

#include <QString>

namespace tv::core {
// "major.minor.patch"
QString AppVersion();
// "Tallyvane major.minor.patch"
QString UserAgent();
} // namespace tv::core
