#pragma once

#include "app/ufrmMain.h"
#include "common/FakeServices.h"
#include "common/WindowParts.h"

#include <QTimer>

// A main window on fake services whose timers stay still, so a test decides what ticks.
struct ShownWindow
{
    explicit ShownWindow(bool show = true)
    {
        w.CreateOtherWindows();
        for (QTimer *t : {Part<QTimer>(w, "tmrDateTime"), Part<QTimer>(w, "tmrCheckPlan"),
                          Part<QTimer>(w, "tmrCheckPlaying"), Part<QTimer>(w, "tmrShutdown")})
            t->stop();
        if (show)
            w.show();
    }
    FakeServices fakes;
    TfrmMain w{fakes.Take()};
};
