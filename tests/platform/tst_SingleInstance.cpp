// One running copy per data folder (TSingleInstance) within this process: which lock files keep a
// start out, waking the running copy, folders side by side. tst_secondstart starts the real
// program twice.
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Each slot makes its own QTemporaryDir, so every case starts from an empty data folder and sees
// no lock file or server name left by another case.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    // Gives one row for each kind of object left at the lock path. The "lock" column picks the
    // setup branch in onlyALiveCopyKeepsAStartOut, and "starts" is whether Acquire must succeed.
    void onlyALiveCopyKeepsAStartOut_data();
    void onlyALiveCopyKeepsAStartOut();

    void secondCopyInSameFolderStepsBackAndWakesTheFirst()
    {
        QTemporaryDir dir;
        TSingleInstance first(dir.path());
        QVERIFY(first.Acquire());
        // The spy is attached before the second copy exists, so the activation request it sends
        // when it steps back is caught. wait() runs the event loop for up to 2000 ms so the first
        // copy can receive it.
        QSignalSpy woken(&first, &TSingleInstance::ActivationRequested);

        TSingleInstance second(dir.path());
        QVERIFY(!second.Acquire());
        QVERIFY(woken.wait(2000));
    }

    void copiesInOtherFoldersRunSideBySide()
    {
        QTemporaryDir a, b;
        TSingleInstance first(a.path());
        TSingleInstance other(b.path());
        QVERIFY(first.Acquire());
        QVERIFY(other.Acquire());
        // Both copies acquire, and the server names they listen on differ, so each folder keeps
        // its own running copy.
        QVERIFY(first.ServerName() != other.ServerName());
    }

    void lockOfACopyThatEndedIsTakenOver()
    {
        QTemporaryDir dir;
        {
            TSingleInstance gone(dir.path());
            QVERIFY(gone.Acquire());
        }
        TSingleInstance next(dir.path());
        QVERIFY(next.Acquire());
    }
};

namespace {

// A lock file as QLockFile writes it: process id, application name, host name.
QByteArray LockText(qint64 pid, const QString &host)
{
    // For pid 1234 and host "other-pc" this gives three newline-ended lines: 1234, the application
    // name, other-pc.
    return QByteArray::number(pid) + "\nquelmChimedeck\n" + host.toUtf8() + "\n";
}

// Runs the system "true" command and waits up to 5 s for it to end, so any id it reports belonged
// to a process that has finished. It returns -1 if the command did not finish in time, which fails
// the caller's pid > 0 check. If no positive id is reported after exit, a fixed id is used.
qint64 DeadPid()
{
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    if (!gone.waitForFinished(5000))
        return -1;
    return gone.processId() > 0 ? gone.processId() : 999999;
}

} // namespace

void TestSingleInstance::onlyALiveCopyKeepsAStartOut_data()
{
    QTest::addColumn<QString>("lock");
    QTest::addColumn<bool>("starts");

    QTest::addRow("no lock file") << "none" << true;
    QTest::addRow("empty file") << "empty" << true;
    QTest::addRow("random bytes") << "garbage" << true;
    QTest::addRow("empty folder") << "folder" << true;
    QTest::addRow("folder with a file") << "full folder" << true;
    QTest::addRow("written on another PC") << "other host" << true;
    QTest::addRow("left by a process that died") << "dead pid" << true;
    QTest::addRow("naming a process that is no copy") << "live pid" << true;
    QTest::addRow("a link to nowhere") << "dangling link" << true;
    QTest::addRow("a link to another file") << "link to a file" << true;
    QTest::addRow("a named pipe") << "pipe" << true;
    // This is the only row where Acquire must fail: a second TSingleInstance in the same folder
    // has already acquired it. Every other row leaves something at the lock path that must not
    // keep a start out.
    QTest::addRow("held by a live copy") << "live copy" << false;
}

void TestSingleInstance::onlyALiveCopyKeepsAStartOut()
{
    QFETCH(QString, lock);
    QFETCH(bool, starts);

    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(TSingleInstance::LockFileName);
    // QVERIFY inside the lambda only returns from the lambda. A failed open marks the case failed,
    // but the rest of the slot still runs.
    const auto write = [&path](const QByteArray &bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // Someone else's file, never to be locked, truncated or written through the link.
    const QString otherPath = QDir(dir.path()).filePath(QStringLiteral("notes.txt"));
    const QByteArray otherText = "kept by the operator\n";
    // This stays null except in the "live copy" row. That decides whether a spy is made below.
    std::unique_ptr<TSingleInstance> running;
    if (lock == QLatin1String("empty")) {
        write({});
    } else if (lock == QLatin1String("garbage")) {
        // The explicit length of 16 keeps the bytes after the embedded zero byte. A constructor
        // given only a pointer would stop at that byte.
        write(QByteArray("\xff\xfe\x00\x01garbage\n\n\n\x7f", 16));
    } else if (lock == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(TSingleInstance::LockFileName));
    } else if (lock == QLatin1String("full folder")) {
        QVERIFY(QDir(dir.path()).mkdir(TSingleInstance::LockFileName));
        // The file inside makes the folder non-empty. This row later expects exactly one directory
        // named with the ".folder-*" suffix next to the lock path.
        QFile inside(QDir(path).filePath(QStringLiteral("keep.txt")));
        QVERIFY(inside.open(QIODevice::WriteOnly));
    } else if (lock == QLatin1String("other host")) {
        // A live process id, but on the PC the folder was copied from.
        write(LockText(QCoreApplication::applicationPid(), QStringLiteral("other-pc")));
    } else if (lock == QLatin1String("dead pid")) {
        const qint64 pid = DeadPid();
        QVERIFY(pid > 0);
        // This machine's host name is written, so the finished process id is the only thing that
        // sets this lock apart from a live one.
        write(LockText(pid, QSysInfo::machineHostName()));
    } else if (lock == QLatin1String("live pid")) {
        // After a power cut the old id may belong to another program: it answers nothing.
        write(LockText(QCoreApplication::applicationPid(), QSysInfo::machineHostName()));
    } else if (lock == QLatin1String("dangling link")) {
        // Creates a symbolic link at the lock path whose target "gone" is never created.
        QVERIFY(QFile::link(QDir(dir.path()).filePath(QStringLiteral("gone")), path));
    } else if (lock == QLatin1String("link to a file")) {
        QFile other(otherPath);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(otherText);
        other.close();
        // The lock path becomes a link to notes.txt. Its content is compared after the start to
        // show that nothing was written through the link.
        QVERIFY(QFile::link(otherPath, path));
    } else if (lock == QLatin1String("pipe")) {
        // mkfifo returns 0 on success. A FIFO at the lock path is a file that a plain open could
        // block on until its other end is opened.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (lock == QLatin1String("live copy")) {
        running = std::make_unique<TSingleInstance>(dir.path());
        QVERIFY(running->Acquire());
    }
    std::unique_ptr<QSignalSpy> woken;
    // A spy exists only in the "live copy" row. That row is also the only one with starts false,
    // so the dereference of woken below never meets null.
    if (running)
        woken = std::make_unique<QSignalSpy>(running.get(), &TSingleInstance::ActivationRequested);

    TSingleInstance start(dir.path());
    QCOMPARE(start.Acquire(), starts);
    if (!starts) {
        QVERIFY(woken->wait(2000)); // the running copy comes to the front
        return;
    }
    // This start holds a proper lock now and answers the next start, which steps back.
    QVERIFY(QFileInfo(path).isFile());
    // This second QLockFile on the same path only reads the lock's content. getLockInfo does not
    // take the lock.
    QLockFile held(path);
    qint64 pid = 0;
    QString host, app;
    QVERIFY(held.getLockInfo(&pid, &host, &app));
    // The start ran inside the test process, so its lock must carry this process's id.
    QCOMPARE(pid, QCoreApplication::applicationPid());
    QVERIFY(TSingleInstance::Answers(start.ServerName()));
    TSingleInstance next(dir.path());
    QVERIFY(!next.Acquire());
    if (lock == QLatin1String("link to a file")) {
        QFile other(otherPath);
        QVERIFY(other.open(QIODevice::ReadOnly));
        // The link row passes only if the other file still holds exactly the bytes written before
        // the start.
        QCOMPARE(other.readAll(), otherText);
    }
    // A folder that held something is kept aside, not deleted.
    if (lock == QLatin1String("full folder"))
        QCOMPARE(QDir(dir.path())
                     .entryList({TSingleInstance::LockFileName + QStringLiteral(".folder-*")},
                                QDir::Dirs)
                     .size(),
                 1);
}

// Only a QCoreApplication event loop is needed, for the signal waits.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
