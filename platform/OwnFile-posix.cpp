/*
 * Looks at and opens the program's own small files without following a final link or blocking on a
 * pipe, and renames anything at such a path that is not a regular file. Probe only lstats.
 * OpenForReading opens the path and then checks what it actually opened. Read combines the two and
 * sets a NotAFile entry aside. Each SetAside, whether the rename worked or failed, adds a note to
 * one process-wide list behind a mutex, which TakeNotices empties.
 */
#include "platform/Clock.h"
#include "platform/OwnFile.h"

#include <QFileInfo>
#include <QMutex>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OwnFile {
namespace {

// Guards the note list for both appending and the swap in TakeNotices, since notes may come from
// any thread.
QMutex noticeLock;
QStringList &notices()
{
    static QStringList list;
    return list;
}

void notice(const QString &text)
{
    const QMutexLocker locker(&noticeLock);
    notices() << text;
}

QString lastError()
{
    // Reads errno, so it must run before any other call that could change it.
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

State Probe(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? State::Missing : State::Unreadable;
    return S_ISREG(st.st_mode) ? State::Regular : State::NotAFile;
}

TOpened OpenForReading(const QString &path, Links links)
{
    TOpened opened;
    // O_NONBLOCK: opening a named pipe with no writer returns at once instead of waiting.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (links == Links::Refuse)
        flags |= O_NOFOLLOW;
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) {
        const int error = errno;
        opened.Error = lastError();
        // errno is saved before lastError() runs. ELOOP comes from a final link refused by
        // O_NOFOLLOW, while ENXIO and ENODEV come from socket or device entries.
        if (error == ENOENT || error == ENOTDIR)
            opened.St = State::Missing;
        else if (error == ELOOP || error == ENXIO || error == ENODEV)
            opened.St = State::NotAFile;
        else
            opened.St = State::Unreadable;
        return opened;
    }
    struct stat st;
    // Checking the opened descriptor rather than the name catches a pipe that opened at once
    // thanks to O_NONBLOCK, or a folder, and closes it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        opened.St = State::NotAFile;
        opened.Error = QStringLiteral("not a regular file");
        ::close(fd);
        return opened;
    }
    // Reads of a regular file never wait anyway; the file is read as any other.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    opened.File = std::make_unique<QFile>();
    // With AutoCloseHandle the QFile closes fd only once it has opened it, so a failed open is
    // closed here by hand.
    if (!opened.File->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        opened.St = State::Unreadable;
        opened.Error = opened.File->errorString();
        opened.File.reset();
        ::close(fd);
        return opened;
    }
    opened.St = State::Regular;
    return opened;
}

TRead Read(const QString &path, qint64 maxBytes)
{
    TRead read;
    TOpened opened = OpenForReading(path);
    read.St = opened.St;
    // The default Links::Refuse makes a link NotAFile, so it is renamed away and reported as
    // Missing with no data; an Unreadable result passes through with empty Data.
    if (opened.St == State::NotAFile) {
        SetAside(path);
        read.St = State::Missing;
    }
    if (opened.File)
        read.Data = opened.File->read(maxBytes);
    return read;
}

QString SetAside(const QString &path)
{
    // The name is path.<stamp>.notafile; if that name is taken (Probe also counts a link), n gives
    // path.<stamp>-2.notafile, then -3, and so on.
    const QString stamp = Clock::CurrentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QLatin1Char('.') + stamp + QStringLiteral(".notafile");
    for (int n = 2; Probe(target) != State::Missing; ++n)
        target = path + QStringLiteral(".%1-%2.notafile").arg(stamp).arg(n);
    // rename() moves a link itself, never what it points to.
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData())
        != 0) {
        // On failure the entry stays where it is and the caller gets an empty name.
        notice(
            QStringLiteral("%1 不是普通文件，且无法改名（%2）：暂不使用它").arg(path, lastError()));
        return {};
    }
    notice(QStringLiteral("%1 不是普通文件，已改名为 %2，程序不使用它")
               .arg(path, QFileInfo(target).fileName()));
    return target;
}

bool ClearOdd(const QString &path)
{
    // Only a NotAFile probe leads to a rename; every other probe result returns true without
    // touching the path.
    return Probe(path) != State::NotAFile || !SetAside(path).isEmpty();
}

QStringList TakeNotices()
{
    const QMutexLocker locker(&noticeLock);
    // Swapping under the lock hands over the whole list and leaves it empty, so each note is given
    // once.
    QStringList taken;
    taken.swap(notices());
    return taken;
}

} // namespace OwnFile
