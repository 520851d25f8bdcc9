#include "GHelper/Sqlite/PlanRecords.h"
#include "common/FakeDialogs.h"
#include "common/FakeMediaPlayer.h"
#include "common/FakeSoundVolume.h"
#include "common/PlanTexts.h"
#include "common/RunLog.h"
#include "common/SchedulerServices.h"
#include "common/TestDatabase.h"
#include "exchange/ExchangeCommands.h"
#include "lists/MainLists.h"
#include "platform/Clock.h"
#include "schedule/DuePlanScan.h"
#include "schedule/Scheduler.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

// A clock that runs in real time from a chosen moment: the import takes real seconds.
class RunningClock final : public Clock
{
public:
    explicit RunningClock(QDateTime start)
        : FStart(std::move(start))
    {
        FTimer.start();
        Clock::SetInstance(this);
    }
    ~RunningClock() override { Clock::SetInstance(nullptr); }
    QDateTime Now() const override { return FStart.addMSecs(FTimer.elapsed()); }
    qint64 SteadyMs() const override { return FTimer.elapsed(); }

private:
    QDateTime FStart;
    QElapsedTimer FTimer;
};

// A heavy calendar: 200 events repeating every second since 2000 (which froze the window for
// minutes when it was expanded there), led by rules that libical searches second by second for
// the hour they name, day after day, which keep the reading busy up to the file's time bound.
QByteArray heavyCalendar()
{
    QByteArray out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//T//ZH\r\n";
    const int stepped = IcsImport::MaxStepsPerFile / IcsImport::MaxStepsPerRule;
    for (int i = 0; i < stepped + 200; ++i) {
        out += "BEGIN:VEVENT\r\nUID:" + QByteArray::number(i)
               + "@t\r\nDTSTAMP:20270101T000000Z\r\nDTSTART:20000101T090000\r\n";
        if (i < stepped)
            out +=
                "SUMMARY:九点 " + QByteArray::number(i) + "\r\nRRULE:FREQ=SECONDLY;BYHOUR=23\r\n";
        else
            out += "SUMMARY:每秒 " + QByteArray::number(i)
                   + "\r\nDURATION:PT1H\r\nRRULE:FREQ=SECONDLY\r\n";
        out += "END:VEVENT\r\n";
    }
    return out + "END:VCALENDAR\r\n";
}

} // namespace

class tst_IcsImportBell : public QObject
{
    Q_OBJECT

private slots:
    // While a heavy calendar is read and expanded, the window's thread goes on timing bells:
    // a daily bell due two seconds after the import starts is queued in its second, starts
    // on it, and gets its run-log row. (Once imported, the calendar's holidays cover every day
    // and hold the later bells back, as holidays do.)
    void bellSoundsOnItsSecondDuringAHeavyImport();
};

void tst_IcsImportBell::bellSoundsOnItsSecondDuringAHeavyImport()
{
    FakeDialogs dialogs;
    TestDatabase db;
    const QString music = QDir(db.Folder()).filePath(QStringLiteral("bell.mp3"));
    {
        QFile f(music);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("ID3 not really music");
    }
    db.AddPlan(kDaily, kEnabled, QStringLiteral("上课铃"), PlanText::EveryDay,
               QStringLiteral("09:00:00"), QStringLiteral("09:00:30"), music);
    const QString ics = QDir(db.Folder()).filePath(QStringLiteral("很大的日历.ics"));
    {
        QFile f(ics);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(heavyCalendar());
    }

    // The program's scheduler on a clock that runs from two seconds before the bell.
    const QDateTime bell(QDate(2027, 3, 1), QTime(9, 0));
    RunningClock clock(bell.addMSecs(-2000));
    TMainLists lists;
    lists.SetupColumns();
    FakeMediaPlayer mp;
    FakeMediaPlayer preview;
    FakeSoundVolume volume;
    TScheduler scheduler(lists, TestSchedulerServices(mp, preview, volume, db.Folder()));
    scheduler.LoadAtStart();
    QVERIFY(scheduler.Loaded());
    TIcsImportCommand import(lists.vstHoliday, lists.vstProfileDay);
    QSignalSpy finished(&import, &TIcsImportCommand::Finished);

    QDateTime queuedAt;
    bool readingAtQueue = false;
    QObject::connect(&scheduler.Scan(), &TDuePlanScan::PlansQueued, &scheduler, [&] {
        if (!queuedAt.isValid()) {
            queuedAt = Clock::CurrentDateTime();
            readingAtQueue = import.Reading();
        }
    });
    // The sound starts when the player is told to play, or, armed ahead, after its delay.
    QDateTime soundsAt;
    QObject::connect(&mp, &TMediaPlayer::PlayingStarted, &mp, [&] {
        // PlayAfter plays through Play: the call before the last one.
        const QString call = mp.Calls.value(mp.Calls.size() - 2);
        soundsAt = Clock::CurrentDateTime();
        if (call.startsWith(QLatin1String("PlayAfter:")))
            soundsAt = soundsAt.addMSecs(call.mid(10).toLongLong());
    });
    // Its timers: the scan early in each second with the look-ahead, the queue check.
    scheduler.Start();

    dialogs.Files.push_back(ics);
    QVERIFY(import.Start());
    QTRY_VERIFY_WITH_TIMEOUT(queuedAt.isValid(), 10000);
    QVERIFY2(queuedAt >= bell && queuedAt < bell.addSecs(1),
             qPrintable(queuedAt.toString(Qt::ISODateWithMs)));
    QVERIFY(soundsAt.isValid());
    qInfo("bell queued at %s, sounds at %s",
          qPrintable(queuedAt.toString(QStringLiteral("HH:mm:ss.zzz"))),
          qPrintable(soundsAt.toString(QStringLiteral("HH:mm:ss.zzz"))));
    QVERIFY2(qAbs(soundsAt.msecsTo(bell)) < 100, qPrintable(soundsAt.toString(Qt::ISODateWithMs)));
    // The point of the test: the calendar was still being read when the bell fell due.
    QVERIFY2(readingAtQueue, "the calendar was read before the bell: make it heavier");

    QVERIFY(finished.wait(120000));
    qInfo("import done at %s",
          qPrintable(Clock::CurrentDateTime().toString(QStringLiteral("HH:mm:ss.zzz"))));
    QCOMPARE(dialogs.Infos.size(), 1);
    QVERIFY2(dialogs.Infos.constFirst().contains(QStringLiteral("超过每个文件 10000 个的上限")),
             qPrintable(dialogs.Infos.constFirst()));

    mp.SendFinished();
    QCOMPARE(RunLog::Rows(db.DbPath()), QStringList{QStringLiteral("成功完成 上课铃")});
}

QTEST_GUILESS_MAIN(tst_IcsImportBell)
#include "tst_IcsImportBell.moc"
