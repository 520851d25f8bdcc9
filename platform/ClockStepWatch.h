#pragma once

#include <QObject>

#include <memory>

// Tells at once when the wall clock was set (stepped by hand, by network time, or on a wake
// from sleep), so the scan need not look at the clock several times a second to notice.
class TClockStepWatch : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void Stepped();
};

// This platform's watch; it never says anything where the system cannot tell.
std::unique_ptr<TClockStepWatch> CreateClockStepWatch(QObject *parent = nullptr);
