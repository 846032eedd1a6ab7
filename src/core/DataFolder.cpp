/*
 * Keeps one installed function pointer; DataFolder calls it, giving empty when none is installed.
 */
#include "core/DataFolder.h"

namespace tv::core {

namespace {
DataFolderSource g_source = nullptr;
}

QString DataFolder()
{
    return g_source ? g_source() : QString();
}

void SetDataFolderSource(DataFolderSource source)
{
    g_source = source;
}

} // namespace tv::core
