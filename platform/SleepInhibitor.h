#pragma once

#include <QObject>
#include <QString>
#include <QTime>

#include <memory>

// Keeps the PC awake while a bell waits: a sleeping PC plays nothing.
class TSleepInhibitor : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Holds sleep off, saying why (the desktop lists it among what keeps the PC awake). A new
    // reason replaces the hold in force; the same reason again changes nothing. Never waits
    // for the system to answer.
    virtual void Hold(const QString &why) = 0;
    // Lets the PC sleep again.
    virtual void Release() = 0;
    // Whether the system has granted a hold that is still in force.
    virtual bool Holding() const = 0;

    // "等待播放计划“上课铃”（14:30:00）".
    static QString Reason(const QString &planName, const QTime &begin);

signals:
    // Sleep cannot be held off on this PC (no system bus, no logind, refused). Sent once;
    // nothing else is ever said.
    void Unavailable(const QString &message);
};

// This platform's inhibitor on the system's own services.
std::unique_ptr<TSleepInhibitor> CreateSleepInhibitor(QObject *parent = nullptr);
