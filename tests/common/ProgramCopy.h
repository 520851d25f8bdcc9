#pragma once

#include <QDir>
#include <QFile>
#include <QString>

// A copy of the built program in a folder of the test's own: run from a folder it may write, the
// program keeps its data beside itself, so every run has a data folder of its own. Empty when
// the copy fails.
inline QString CopyProgramInto(const QString &folder, const QString &built)
{
    const QString exe = QDir(folder).filePath(QStringLiteral("quelmChimedeck"));
    if (!QFile::copy(built, exe)
        || !QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    return exe;
}
