/*
 * Owner-only read/write permissions, and a slash appended only to a non-empty folder that lacks
 * one.
 */
#include "core/FileUtil.h"

#include <QFile>

namespace tv {

void MakeOwnerOnly(const QString& path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString WithTrailingSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

} // namespace tv
