#pragma once

#include "common/FakeClock.h"
#include "schedule/DueRules.h"
#include "schedule/LookAhead.h"
#include "schedule/Player.h"
#include "schedule/Scheduler.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

// Runs the scheduler's timed handlers second by second on a simulated clock, as the program's
// timers would: scan passes early in each third of a second, three queue checks and a countdown
// tick at phases drawn from the seed, the end-time cut at the start of each second while armed,
// and the look-ahead's own timer when its moment has come.
// The seconds are walked in real time, so a daylight-saving jump skips the local times it
// skips. stalled: seconds with no scan pass (the thread busy). atSecond runs before each
// second's handlers (a button pressed, a check). Returns how often the look-ahead opened a
// file ahead of its bell.
inline int RunSchedulerSeconds(TScheduler &scheduler, FakeClock &clock, QDateTime second,
                               const QDateTime &end, quint32 seed,
                               const std::function<bool(const QDateTime &)> &stalled = {},
                               const std::function<void(const QDateTime &)> &atSecond = {})
{
    TPlayer &player = scheduler.Player();
    QRandomGenerator rng(seed);
    int armed = 0;
    while (second < end) {
        if (atSecond) {
            clock.Set(second);
            atSecond(second);
        }
        const bool busy = stalled && stalled(second);
        std::vector<std::pair<int, int>> events; // ms into the second, what
        for (int i = 0; i < 3 && !busy; ++i)
            events.push_back({1 + 333 * i + int(rng.bounded(40)), 0});
        const int checkPhase = int(rng.bounded(333));
        for (int i = 0; i < 3; ++i)
            events.push_back({checkPhase + 333 * i, 1});
        if (player.tmrMusicPlayTime.isActive())
            events.push_back({int(rng.bounded(1000)), 2});
        // End times are whole seconds: the cut comes first in its second.
        if (player.tmrEndTime.isActive())
            events.push_back({0, 3});
        std::stable_sort(events.begin(), events.end());
        for (const auto &[ms, what] : events) {
            clock.Set(second.addMSecs(ms));
            TLookAhead &look = player.LookAheadState();
            if (const auto ahead = look.Plan();
                ahead && look.tmrLookAhead.isActive() && !look.FileOpen()) {
                const QDateTime begin = DueRules::Moment(
                    clock.Now().date(), QTime::fromString(ahead->BeginTime, u"HH:mm:ss"));
                if (clock.Now().msecsTo(begin) <= TLookAhead::OpenLeadMs) {
                    look.tmrLookAheadTimer();
                    armed += look.FileOpen();
                }
            }
            if (what == 0)
                scheduler.RunScanPass();
            else if (what == 1)
                scheduler.RunQueueCheck();
            else if (what == 3) {
                if (player.tmrEndTime.isActive())
                    player.tmrEndTimeTimer();
            } else if (player.tmrMusicPlayTime.isActive())
                player.tmrMusicPlayTimeTimer();
        }
        second = second.addSecs(1);
    }
    return armed;
}
