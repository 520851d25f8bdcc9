#pragma once

#include <QByteArray>
#include <QString>

// Appends to a small file so that what was appended is on the disk when the call returns, and
// a failed append leaves the file as it was. The write journal keeps its rows this way.
class DurableFile
{
public:
    virtual ~DurableFile() = default;
    // Appends bytes at the end of the file (created when missing) and forces them to the disk.
    // A file whose last line was cut off (a kill in the middle of an append) gets a line end
    // first, so the bytes start a line of their own. On failure (a full disk, a short write, an
    // error forcing them to the disk) the file is cut back to its earlier length, a file this
    // call created is removed, and error says why.
    virtual bool Append(const QString &path, const QByteArray &bytes, QString *error) const = 0;

    // The implementation in force: the operating system's unless a test installed another.
    static const DurableFile &Instance();
    // nullptr restores the operating system's. The caller keeps ownership.
    static void SetInstance(const DurableFile *file);
};
