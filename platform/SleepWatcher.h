#pragma once

#include <QObject>

#include <memory>

// Tells when the PC goes to sleep and when it wakes again: no bell sounds in between, and the
// bells of that time are to be recorded as missed.
class TSleepWatcher : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void AboutToSleep();
    void Resumed();
};

// This platform's watcher on the system's own services; it never says anything where they are
// missing.
std::unique_ptr<TSleepWatcher> CreateSleepWatcher(QObject *parent = nullptr);
