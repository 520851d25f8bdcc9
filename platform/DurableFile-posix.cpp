/*
 * Implements DurableFile on POSIX calls. Append opens the file without following links and refuses
 * anything that is not a regular file. It adds a line end when the last byte is not one, writes,
 * and flushes with fdatasync. Any failure truncates the file back to its earlier length and
 * unlinks a file the call created. A new file's folder is synced afterwards, and Instance hands
 * out the static POSIX object unless SetInstance installed another.
 */
#include "platform/DurableFile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool writeAll(int fd, const char *data, qint64 size)
{
    // Short writes continue from where they stopped, and EINTR retries. A write of zero bytes is
    // reported as ENOSPC so the caller's message has a reason.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// A new file's name is on the disk only once its folder is.
void syncFolder(const QString &path)
{
    const int dir = ::open(QFileInfo(path).absolutePath().toLocal8Bit().constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    ::fsync(dir);
    ::close(dir);
}

class PosixDurableFile final : public DurableFile
{
public:
    bool Append(const QString &path, const QByteArray &bytes, QString *error) const override
    {
        const QByteArray name = path.toLocal8Bit();
        // Existence is noted before open, so a failure removes only a file this call created.
        const bool existed = ::access(name.constData(), F_OK) == 0;
        // Made with the permissions the user's umask allows, like any file the user makes.
        // Never through a link, and never waiting on a pipe put in the file's place.
        const int fd =
            ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (fd < 0) {
            if (error)
                *error = lastError();
            return false;
        }
        struct stat st = {};
        // FIFOs, devices and folders are refused here; O_NONBLOCK served only to keep open from
        // blocking and is cleared next.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            if (error)
                *error = QStringLiteral("not a regular file");
            return false;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        bool ok = true;
        // before is the length at open; every failure truncates back to it.
        const off_t before = ok ? st.st_size : 0;
        // An empty file counts as ending in a line end. For example, a file "abc" of size 3 has
        // 'c' read at offset 2, so "\n" goes at offset 3 and the bytes start at 4.
        char last = '\n';
        if (ok && before > 0)
            ok = ::pread(fd, &last, 1, before - 1) == 1;
        // The file is not opened with O_APPEND, so the position is set to the old end explicitly.
        if (ok && ::lseek(fd, before, SEEK_SET) != before)
            ok = false;
        if (ok && last != '\n')
            ok = writeAll(fd, "\n", 1);
        if (ok)
            ok = writeAll(fd, bytes.constData(), bytes.size());
        if (ok)
            ok = ::fdatasync(fd) == 0;
        if (!ok) {
            // The reason is taken before ftruncate, close and unlink can change errno.
            const QString why = lastError();
            // Nothing half-written stays behind: the next append would start after it.
            if (::ftruncate(fd, before) == 0)
                ::fdatasync(fd);
            ::close(fd);
            if (!existed)
                ::unlink(name.constData());
            if (error)
                *error = why;
            return false;
        }
        ::close(fd);
        // The new name is made durable by syncing the folder; a failure there is not reported.
        if (!existed)
            syncFolder(path);
        return true;
    }
};

const PosixDurableFile posixFile;
// SetInstance(nullptr) points this back at posixFile.
const DurableFile *current = &posixFile;

} // namespace

const DurableFile &DurableFile::Instance()
{
    return *current;
}

void DurableFile::SetInstance(const DurableFile *file)
{
    current = file ? file : &posixFile;
}
