#pragma once

#include <QString>
#include <QTime>

#include <array>
#include <optional>

// The keys of Config.ini and how each is read and written, for both the settings dialog and the
// shutdown check: a value reads the same to both, so what the dialog shows is what will run.
namespace SettingsSchema {

// One daily shutdown or restart slot.
struct TPowerSlot
{
    bool On = false;           // the stored switch
    std::optional<QTime> Time; // nullopt: the stored time does not read as a time of day
    QString StoredTime;        // the stored text (00:00:00 when the key is absent)

    // Only a slot with a time that reads can run: a time that does not read never becomes an
    // armed midnight.
    bool Armed() const { return On && Time.has_value(); }
    // "HH:mm:ss" when the time reads, the stored text when it does not.
    QString TimeText() const;
};

struct TSettings
{
    bool Autorun = false;
    // "有待播放的计划时阻止电脑休眠"; on unless switched off.
    bool InhibitSleep = true;
    std::array<TPowerSlot, 3> Shutdown;
    std::array<TPowerSlot, 3> Restart;
};

// Section Main of the settings file ("Config.ini": the one beside the executable). Times are
// read leniently ("HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm"); an absent time key is 00:00:00, an
// empty or unreadable one no time at all.
TSettings Read(const QString &fileName);
TPowerSlot ReadSlot(const QString &onKey, const QString &timeKey, const QString &fileName);
// Writes the fourteen keys in their order (Autorun, Shutdown1..3, ShutTime1..3, Restart1..3,
// RestTime1..3, InhibitSleep); times as "HH:mm:ss", and a slot that is not armed as switched off.
// False when any write failed.
bool Write(const TSettings &settings, const QString &fileName);

QString ShutdownKey(int slot); // slot 0..2: "Shutdown1".."Shutdown3"
QString ShutTimeKey(int slot);
QString RestartKey(int slot);
QString RestTimeKey(int slot);
inline const QString AutorunKey = QStringLiteral("Autorun");
inline const QString InhibitSleepKey = QStringLiteral("InhibitSleep");
// Whether sleep is to be held off while a plan waits (the scheduler reads it at each change).
bool ReadInhibitSleep(const QString &fileName);

} // namespace SettingsSchema
