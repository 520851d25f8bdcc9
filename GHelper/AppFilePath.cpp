#include "GHelper/AppFilePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString &overrideFolder()
{
    static QString folder;
    return folder;
}
} // namespace

void SetAppFolder(const QString &folder)
{
    overrideFolder() = folder;
}

QString AppFolder()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    return QCoreApplication::applicationDirPath();
}

QString ChooseDataFolder(const QString &programFolder)
{
    const QString folder = QDir::cleanPath(QFileInfo(programFolder).absoluteFilePath());
    // Root may write anywhere, yet an installed program's folder is no place for its data.
    const bool systemFolder = folder.startsWith(QStringLiteral("/usr/"))
                              || folder == QStringLiteral("/bin")
                              || folder == QStringLiteral("/sbin");
    if (!systemFolder && QFileInfo(folder).isWritable())
        return folder;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A relative XDG_DATA_HOME is invalid and must be ignored; Qt takes it as it stands.
    if (QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString data = QDir::cleanPath(base + QStringLiteral("/quelmChimedeck"));
    // A failure shows later, when plan.dll cannot be created there.
    QDir().mkpath(data);
    return data;
}

QString AppFilePath(const QString &fileName)
{
    QString folder = QDir::toNativeSeparators(AppFolder());
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder + fileName;
}
