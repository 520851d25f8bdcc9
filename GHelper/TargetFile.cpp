#include "GHelper/TargetFile.h"

#include <QFileInfo>

namespace TargetFile {

QString WhyNotWritable(const QString &path)
{
    // QFileInfo follows links: a dangling one does not exist, and writing creates its target.
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return {};
    if (info.isDir())
        return QStringLiteral("所选的目标是文件夹，不是普通文件");
    return QStringLiteral("所选的目标不是普通文件（而是设备、管道或其他特殊文件），没有改动它");
}

} // namespace TargetFile
