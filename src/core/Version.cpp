/*
 * Formats the version from the three TV_VERSION numbers and builds the user agent from it.
 */
#include "core/Version.h"

namespace tv::core {

QString AppVersion()
{
    return QStringLiteral("%1.%2.%3").arg(TV_VERSION_MAJOR).arg(TV_VERSION_MINOR).arg(TV_VERSION_PATCH);
}

QString UserAgent()
{
    return QStringLiteral("Tallyvane ") + AppVersion();
}

} // namespace tv::core
