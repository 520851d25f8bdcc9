#pragma once

#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeMediaPlayer.h"
#include "common/FakeSoundVolume.h"
#include "common/PlanTexts.h"
#include "common/RunLog.h"
#include "common/SchedulerServices.h"
#include "common/TestDatabase.h"
#include "lists/MainLists.h"
#include "schedule/Scheduler.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTest>

#include <memory>

// Plans over a test plan.dll, fake players whose music lasts what each plan says, a simulated
// clock and the scheduler over them, made by Load() once the plans are in.
struct TSchedulerRig
{
    FakeDialogs dialogs;
    TestDatabase db;
    FakeClock clock;
    TMainLists lists;
    FakeMediaPlayer mp, preview;
    // The second queue player, handed to the scheduler when UseStandby is set before Load().
    FakeMediaPlayer standby;
    bool UseStandby = false;
    FakeSoundVolume volume;
    QHash<QString, qint64> lengths;
    std::unique_ptr<TScheduler> scheduler;
    QStringList statuses; // what the scheduler said in the status bar

    // firstId > 1: the plans' IDs start there, so they are no row numbers.
    explicit TSchedulerRig(const QDateTime &start, int firstId = 1)
        : clock(start)
    {
        lists.SetupColumns();
        if (firstId > 1)
            db.Exec(QStringLiteral("insert into sqlite_sequence (name, seq) values ('tb_Plan', %1)")
                        .arg(firstId - 1));
        for (FakeMediaPlayer *p : {&mp, &standby}) {
            p->FailMissingFiles = true;
            p->LengthOf = [this](const QString &file) { return lengths.value(file, 0); };
        }
    }

    QString Music(const QString &name) const
    {
        return QDir(db.Folder()).filePath(name + QStringLiteral(".mp3"));
    }

    // A plan whose music (a file of its name) lasts lengthMs.
    qint64 Add(const QString &kind, const QString &name, const QString &playDate,
               const QString &begin, const QString &end, qint64 lengthMs)
    {
        QFile f(Music(name));
        if (f.open(QIODevice::WriteOnly))
            f.write("ID3");
        lengths.insert(Music(name), lengthMs);
        return db.AddPlan(kind, kEnabled, name, playDate, begin, end, Music(name));
    }

    void Load()
    {
        TSchedulerServices services = TestSchedulerServices(mp, preview, volume, db.Folder());
        if (UseStandby)
            services.Standby = &standby;
        scheduler = std::make_unique<TScheduler>(lists, services);
        QObject::connect(scheduler.get(), &TScheduler::Status,
                         [this](const QString &text) { statuses << text; });
        scheduler->LoadAtStart();
        QVERIFY(scheduler->Loaded());
    }

    // The run log as "status name", in the order written.
    QStringList Log() const { return RunLog::Rows(db.DbPath()); }
};
