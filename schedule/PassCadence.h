#pragma once

#include <QDateTime>

// When the scan's next pass runs. Three passes a second, early in each second, only while a
// plan is due soon; otherwise the scan sleeps until shortly before that plan, at most
// MaxQuietMs, since nothing can fall due meanwhile. What could change that wakes the scan on
// its own: a list change, a wake from sleep, a step of the wall clock.
//
// A pass after a quiet wait on which the wall clock kept pace with the steady one stands for
// passes in every second of the wait: the scan and the missed-bell watch take it as such
// (Quiet), so catching up and the gap check behave as with passes three times a second.
class TPassCadence
{
public:
    // From this long before a plan's begin second the passes fall three times a second: the
    // look-ahead opens the file and wakes the output well before the bell.
    static constexpr int SoonMs = 10000;
    // The longest quiet wait: a changed time zone or a slewed clock is seen within it.
    static constexpr int MaxQuietMs = 30000;
    // Where in its second a pass falls: a few milliseconds in, and twice more.
    static constexpr int PassOffsetsMs[] = {5, 338, 671};
    // How far the wall clock may move apart from the steady one over a wait before it counts
    // as stepped.
    static constexpr int ClockStepMs = 100;

    // The delay from now to the next pass; nextDue is the next begin second a plan plays at
    // (invalid: none known). A delay longer than a second lands on PassOffsetsMs[0].
    static int DelayMs(const QDateTime &now, const QDateTime &nextDue);

    // The pass just run at wall/steady armed the next one delayMs later, for nextDue.
    void Armed(const QDateTime &wall, qint64 steadyMs, int delayMs, const QDateTime &nextDue);
    // Whether the time since the last pass was a quiet wait (armed for longer than a second),
    // the wall clock in step with the steady one and still before the plan it waited for:
    // nothing was due in it.
    bool Quiet(const QDateTime &wall, qint64 steadyMs) const;

private:
    QDateTime FWall;
    qint64 FSteadyMs = 0;
    QDateTime FDue;
    bool FQuietWait = false;
};
