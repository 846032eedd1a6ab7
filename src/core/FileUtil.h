#pragma once
// Small file helpers shared by the layers.

#include <QString>

namespace tv {
// Restricts a file the program created to its owner (databases, settings, logs, exports).
void MakeOwnerOnly(const QString& path);
// A folder path with exactly one trailing '/'.
QString WithTrailingSlash(const QString& folder);
}
