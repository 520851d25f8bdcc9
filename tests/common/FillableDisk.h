#pragma once

#include "platform/DurableFile.h"

// A disk that takes nothing while Full is set (the journal's appends fail as on a full disk);
// otherwise the real file. Installed for the lifetime of the object.
class FillableDisk final : public DurableFile
{
public:
    FillableDisk()
        : FReal(DurableFile::Instance())
    {
        DurableFile::SetInstance(this);
    }
    ~FillableDisk() override { DurableFile::SetInstance(nullptr); }
    FillableDisk(const FillableDisk &) = delete;
    FillableDisk &operator=(const FillableDisk &) = delete;

    bool Append(const QString &path, const QByteArray &bytes, QString *error) const override
    {
        if (!Full)
            return FReal.Append(path, bytes, error);
        if (error)
            *error = QStringLiteral("No space left on device");
        return false;
    }
    bool Full = false;

private:
    const DurableFile &FReal;
};
