#pragma once

// What every editor and list-command test stands on, made anew for each test function: the
// clock at 08:00 of a Wednesday, recorded boxes, a fresh plan.dll and the list the editor or
// command writes to.

#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/TestDatabase.h"
#include "grid/TVirtualTreeAdapter.h"

#include <QDate>

#include <memory>

// The day the clock stands on.
inline const QDate kToday(2015, 3, 18);

class EditorFixture
{
protected:
    // From init(): columns sets up the list as the window's list of that kind.
    void StartFixture(void (*columns)(TVirtualTreeAdapter &))
    {
        clock = std::make_unique<FakeClock>(QDateTime(kToday, QTime(8, 0, 0)));
        dialogs = std::make_unique<FakeDialogs>();
        db = std::make_unique<TestDatabase>();
        list = std::make_unique<TVirtualTreeAdapter>(true);
        columns(*list);
    }
    // From cleanup(), once the editor is gone: in the reverse order.
    void StopFixture()
    {
        list.reset();
        db.reset();
        dialogs.reset();
        clock.reset();
    }

    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TVirtualTreeAdapter> list;
};
