#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// Whether the PC's clock follows network time: bells ring by it, and a clock that drifts rings
// them early or late.
class TClockSync : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    inline static const QString NotSynchronizedText = QStringLiteral("系统时钟未与网络时间同步");

    // nullopt while not known (no time service on this PC): then nothing is to be shown.
    virtual std::optional<bool> Synchronized() const = 0;
    // The note for the status bar: NotSynchronizedText when known not to follow network time,
    // else empty.
    QString Note() const { return Synchronized() == false ? NotSynchronizedText : QString(); }

signals:
    // Synchronized() has become known or has changed.
    void Changed();
};

// This platform's watcher on the system's own services, reading at once and then now and then.
std::unique_ptr<TClockSync> CreateClockSync(QObject *parent = nullptr);
