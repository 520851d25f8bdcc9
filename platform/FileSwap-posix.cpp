#include "platform/FileSwap.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace FileSwap {
namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A rename is durable once its folder is written out.
void syncFolder(const QString &path)
{
    const int fd = ::open(native(QFileInfo(path).absolutePath()).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool renameOver(const QString &from, const QString &to)
{
    return std::rename(native(from).constData(), native(to).constData()) == 0;
}

} // namespace

bool MoveOver(const QString &fresh, const QString &target, QString *error)
{
    if (!renameOver(fresh, target)) {
        *error = QStringLiteral("无法写入“%1”：%2").arg(target, lastError());
        return false;
    }
    syncFolder(target);
    return true;
}

bool ReplaceKeeping(const QString &fresh, const QString &current, const QString &keep,
                    QString *error)
{
    // A second name for the file in use, then that name over the older `keep`: `current`
    // stays in place throughout.
    const QString link = keep + QStringLiteral(".link-%1").arg(QCoreApplication::applicationPid());
    ::unlink(native(link).constData());
    if (::link(native(current).constData(), native(link).constData()) == 0) {
        if (!renameOver(link, keep)) {
            *error = QStringLiteral("无法写入“%1”：%2").arg(keep, lastError());
            ::unlink(native(link).constData());
            return false;
        }
        if (!renameOver(fresh, current)) {
            *error = QStringLiteral("无法写入“%1”：%2").arg(current, lastError());
            return false;
        }
        syncFolder(current);
        return true;
    }
    // No hard links here (a FAT-formatted stick): two renames.
    if (!renameOver(current, keep)) {
        *error = QStringLiteral("无法写入“%1”：%2").arg(keep, lastError());
        return false;
    }
    if (!renameOver(fresh, current)) {
        *error = QStringLiteral("无法写入“%1”：%2").arg(current, lastError());
        renameOver(keep, current);
        return false;
    }
    syncFolder(current);
    return true;
}

} // namespace FileSwap
