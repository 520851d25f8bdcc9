// The files the program keeps beside plan.dll (the write journal, the watch mark) when
// something else stands at their name: a named pipe, a folder, a link. Opening a pipe for
// reading waits for a writer, which never comes: the start would hang before the first bell.
// Each must come back at once, set the entry aside, say so, and go on as if it were absent.
#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/Sqlite/StartedItems.h"
#include "GHelper/Sqlite/WriteJournal.h"
#include "common/FakeClock.h"
#include "common/HeldLock.h"
#include "common/RunLog.h"
#include "common/TestDatabase.h"
#include "platform/OwnFile.h"
#include "schedule/WatchMark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kOtherText = "the operator's own notes\n";

// Runs work on a thread of its own. Should it still wait after a few seconds (blocked in open()
// on the pipe), a writer that comes and goes frees it: the test fails instead of hanging.
bool returnsPromptly(const std::function<void()> &work, const QString &path)
{
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
        return true;
    // It may open the pipe again after each writer: free it as often as it takes.
    for (int i = 0;
         i < 200 && done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready;
         ++i) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            QThread::msleep(20);
            ::close(fd);
        }
    }
    done.wait();
    return false;
}

// Puts the odd entry at path; the file a link points at is written with kOtherText.
void makeEntry(const QString &path, const QString &entry)
{
    const QByteArray name = QFile::encodeName(path);
    if (entry == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else if (entry == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (entry == QLatin1String("link to a file")) {
        QFile other(path + QStringLiteral("-target"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(kOtherText);
        other.close();
        QVERIFY(QFile::link(other.fileName(), path));
    } else if (entry == QLatin1String("dangling link")) {
        QVERIFY(QFile::link(path + QStringLiteral("-target"), path));
    }
}

mode_t typeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

} // namespace

class tst_OwnFiles : public QObject
{
    Q_OBJECT

private slots:
    void oddEntryIsSetAsideWithoutWaiting_data();
    void oddEntryIsSetAsideWithoutWaiting();
};

void tst_OwnFiles::oddEntryIsSetAsideWithoutWaiting_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("type"); // what the entry set aside is

    for (const char *file : {"journal", "watch mark", "start records"}) {
        QTest::addRow("%s: a named pipe", file) << file << "pipe" << int(S_IFIFO);
        QTest::addRow("%s: a folder", file) << file << "folder" << int(S_IFDIR);
        QTest::addRow("%s: a link to another file", file)
            << file << "link to a file" << int(S_IFLNK);
        QTest::addRow("%s: a link to nowhere", file) << file << "dangling link" << int(S_IFLNK);
    }
}

void tst_OwnFiles::oddEntryIsSetAsideWithoutWaiting()
{
    QFETCH(QString, file);
    QFETCH(QString, entry);
    QFETCH(int, type);

    // A second that no pass ticks on by itself: the aside name carries it.
    FakeClock clock(QDateTime(QDate(2026, 3, 9), QTime(7, 59, 58, 431)));
    TestDatabase db;
    OwnFile::TakeNotices();
    const bool journal = file == QLatin1String("journal");
    const bool started = file == QLatin1String("start records");
    const QString path = journal   ? db.DbPath() + QStringLiteral(".pending")
                         : started ? StartedItems::PathFor(db.DbPath())
                                   : db.DbPath() + QStringLiteral(".watched");
    makeEntry(path, entry);

    TWatchMark mark(path);
    QDateTime read;
    const bool prompt = returnsPromptly(
        [&] {
            if (journal)
                TWriteJournal::Instance().Reload();
            else if (started)
                QVERIFY(StartedItems::Read(path).isEmpty());
            else
                read = mark.Read();
        },
        path);
    QVERIFY2(prompt, "the start waited on the entry");

    // Set aside under a name of its own, as it was; nothing is left at the name.
    const QStringList aside =
        QDir(db.Folder())
            .entryList({QFileInfo(path).fileName() + QStringLiteral(".20260309-075958.notafile")},
                       QDir::AllEntries | QDir::System | QDir::Hidden);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(int(typeOf(QDir(db.Folder()).filePath(aside[0]))), type);
    QCOMPARE(int(typeOf(path)), 0);
    const QStringList notes = OwnFile::TakeNotices();
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes[0].contains(QStringLiteral("不是普通文件")), qPrintable(notes[0]));

    // And the program goes on with a file of its own there; what a link led to stays as it was.
    if (journal) {
        TWriteJournal &writes = TWriteJournal::Instance();
        const SqliteHelper::ScopedBusyTimeout noWait(0);
        HeldLock lock(db.DbPath());
        QVERIFY(lock.Take(HeldLock::Write));
        PlanFields plan;
        plan.ID = QStringLiteral("7");
        plan.PlanName = QStringLiteral("早操");
        writes.AddLog(QStringLiteral("2026-03-09 08:00:00"), plan, QStringLiteral("成功完成"));
        QVERIFY(!writes.Flush()); // kept in the file
        QVERIFY(!writes.HeldInMemoryOnly());
        QCOMPARE(int(typeOf(path)), int(S_IFREG));
        lock.Release();
        QVERIFY(writes.Flush());
        QCOMPARE(RunLog::Rows(db.DbPath(), QStringLiteral("PlanName")), QStringList{"早操"});
    } else if (started) {
        StartedItems::TStarted item;
        item.Key = QStringLiteral("k-41");
        item.Plan.ID = QStringLiteral("41");
        item.Plan.PlanName = QStringLiteral("上课铃");
        item.Begin = item.Started = clock.Now();
        QVERIFY(StartedItems::Append(path, item));
        QCOMPARE(int(typeOf(path)), int(S_IFREG));
        QCOMPARE(StartedItems::Read(path).size(), 1);
    } else {
        QVERIFY(!read.isValid());
        QVERIFY(mark.Touch(clock.Now(), true));
        QCOMPARE(int(typeOf(path)), int(S_IFREG));
        QCOMPARE(mark.Read(), QDateTime(QDate(2026, 3, 9), QTime(7, 59, 58)));
    }
    if (entry == QLatin1String("link to a file")) {
        QFile other(path + QStringLiteral("-target"));
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), kOtherText);
    } else if (entry == QLatin1String("dangling link")) {
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-target")));
    }
    QVERIFY(OwnFile::TakeNotices().isEmpty()); // said once
}

QTEST_GUILESS_MAIN(tst_OwnFiles)
#include "tst_ownfiles.moc"
