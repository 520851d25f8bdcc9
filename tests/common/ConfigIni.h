#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// The program's Config.ini in a test's program folder, written and read byte for byte (not
// through the settings layer, which is what the tests check; so its name is spelt out here).
namespace ConfigIni {

inline QString Path(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("Config.ini"));
}

// Replaces the whole file; false when it could not be written whole.
[[nodiscard]] inline bool Write(const QString &folder, const QByteArray &bytes)
{
    QFile file(Path(folder));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size() && file.flush();
}

// What the file holds; empty when there is none.
inline QByteArray Read(const QString &folder)
{
    QFile file(Path(folder));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace ConfigIni
