#pragma once
// The running program's data folder (configuration, logs, sign-in tokens), for the layers
// below the application object; the application installs where it comes from.

#include <QString>

namespace tv::core {
// Ends in a slash; empty when no source is installed or it gives none.
QString DataFolder();
using DataFolderSource = QString (*)();
void SetDataFolderSource(DataFolderSource source);
} // namespace tv::core
