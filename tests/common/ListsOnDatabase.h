#pragma once

#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/PlanTexts.h"
#include "common/TestDatabase.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"

#include <QDateTime>

// "yyyy-MM-dd HH:mm:ss[.zzz]" as a local time; a typo stops the test.
inline QDateTime At(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!t.isValid())
        t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid())
        qFatal("bad test time %s", qPrintable(text));
    return t;
}

// The program's lists over a temporary plan.dll, on a simulated clock; plans and holidays are
// written in a short form and read in as the program reads them.
struct ListsOnDatabase
{
    FakeDialogs dialogs;
    TestDatabase db;
    FakeClock clock;
    TMainLists lists;

    ListsOnDatabase() { lists.SetupColumns(); }

    // "K|name|playDate|begin[|limitBegin|limitEnd][|off]", K one of O D W M; each plan ends a
    // minute after its begin and names a file that is not there.
    qint64 AddPlan(const QString &spec)
    {
        QStringList f = spec.split(QLatin1Char('|'));
        const bool off = f.last() == QLatin1String("off");
        if (off)
            f.removeLast();
        const QString kind = f[0] == QLatin1String("O")   ? kOnce
                             : f[0] == QLatin1String("D") ? kDaily
                             : f[0] == QLatin1String("W") ? kWeekly
                                                          : kMonthly;
        const QString end = QTime::fromString(f[3], PlanText::TimeFormat)
                                .addSecs(60)
                                .toString(PlanText::TimeFormat);
        return db.AddPlan(kind, off ? kDisabled : kEnabled, f[1], f[2], f[3], end,
                          QStringLiteral("/tmp/none.mp3"), f.size() > 4 ? f[4] : PlanText::NoLimit,
                          f.size() > 5 ? f[5] : PlanText::NoLimit);
    }
    // "on|begin|end" or "off|begin|end".
    void AddHoliday(const QString &spec)
    {
        const QStringList f = spec.split(QLatin1Char('|'));
        db.AddHoliday(QStringLiteral("假日"), f[0] == QLatin1String("on") ? kEnabled : kDisabled,
                      f[1], f[2]);
    }
    void Load()
    {
        for (const QString &kind : {kOnce, kDaily, kWeekly, kMonthly})
            Required(LoadPlanList(*lists.PlanList(kind), kind));
        Required(LoadHolidayList(lists.vstHoliday));
    }
};
