#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTime>
#include <QVector>

class TMainLists;

// The next plan that will play, as the status bar and the tray show it: today's, or when none
// is left today, tomorrow's first. Today's and tomorrow's plans are gathered from the lists in
// memory by the scan's own rules when a plan or holiday list changes or the day turns; every
// other look only finds the first begin time after now.
class TNextPlan : public QObject
{
    Q_OBJECT

public:
    explicit TNextPlan(TMainLists &lists, QObject *parent = nullptr);

    // A longer plan name is cut to this many characters, the last of them "…".
    static constexpr int ShownNameLength = 60;

    struct Entry
    {
        QTime Begin;
        QString Name;
        bool Tomorrow = false;
    };

    // The first plan after the clock's current second today; Begin is invalid when none is left.
    Entry Next();
    // Next(), or when nothing is left today the first plan of tomorrow (Tomorrow set); Begin is
    // invalid when tomorrow has none either.
    Entry Upcoming();
    // "下一个计划：08:00:00 早铃（还有 00:12:34）", "下一个计划：明天 00:00:00 早铃（还有
    // 00:00:10）" or "今天没有待播放的计划".
    QString Text();
    // The begin second of Upcoming() on the clock's date or the next; invalid when none.
    QDateTime NextDue();

    // How many times today's plans were gathered (the lists walked).
    int Gathered() const { return FGathered; }

private:
    void Gather(const QDate &day);
    void EnsureGathered(const QDate &day);

    TMainLists &FLists;
    bool FStale = true;
    QDate FDay;
    // By begin time; equal times in the scan's queueing order.
    QVector<Entry> FToday;
    QVector<Entry> FTomorrow;
    int FGathered = 0;
};
