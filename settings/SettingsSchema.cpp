/*
 * Reads and writes section Main of the settings file through IniHelper, one key per call, so the
 * settings dialog and the shutdown check decode every value the same way. ReadSlot turns a switch
 * key and a time key into one slot; Read builds the whole TSettings from Autorun, InhibitSleep and
 * three shutdown and three restart slots. Write sends fourteen keys in a fixed order, goes on
 * after a failed key and returns false at the end if any write failed.
 */
#include "settings/SettingsSchema.h"

#include "GHelper/StoredValues.h"
#include "settings/IniHelper.h"

using namespace IniHelper;

namespace SettingsSchema {
namespace {

// No stored value can hold a line break, so this default tells an absent key from any value.
const QString kAbsent = QStringLiteral("\n");

// Slots are numbered from 0 here and from 1 in the file: ("ShutTime", 0) gives "ShutTime1", and
// ("ShutTime", 2) gives "ShutTime3".
QString SlotKey(const char *name, int slot)
{
    return QLatin1String(name) + QString::number(slot + 1);
}

} // namespace

QString TPowerSlot::TimeText() const
{
    // When the time does not read, the stored text is returned as it is, so the dialog can show
    // what was in the file.
    return Time ? StoredValues::TimeText(*Time) : StoredTime;
}

QString ShutdownKey(int slot)
{
    return SlotKey("Shutdown", slot);
}
QString ShutTimeKey(int slot)
{
    return SlotKey("ShutTime", slot);
}
QString RestartKey(int slot)
{
    return SlotKey("Restart", slot);
}
QString RestTimeKey(int slot)
{
    return SlotKey("RestTime", slot);
}

TPowerSlot ReadSlot(const QString &onKey, const QString &timeKey, const QString &fileName)
{
    TPowerSlot slot;
    slot.On = IniReadBool(MainSection, onKey, false, fileName);
    // A file that cannot be read returns "" here rather than kAbsent, so it goes to ParseTime
    // instead of becoming midnight.
    const QString stored = IniReadString(MainSection, timeKey, kAbsent, fileName);
    if (stored == kAbsent) {
        // An absent time key is midnight, with the text formatted as "HH:mm:ss".
        slot.Time = QTime(0, 0);
        slot.StoredTime = StoredValues::TimeText(*slot.Time);
    } else {
        // Time stays nullopt when the text does not read, which keeps Armed() false whatever the
        // switch says.
        slot.Time = StoredValues::ParseTime(stored);
        slot.StoredTime = stored;
    }
    return slot;
}

bool ReadInhibitSleep(const QString &fileName)
{
    // A file that cannot be read reads as "off" to IniReadBool; this switch stays on then.
    if (IniReadString(MainSection, InhibitSleepKey, kAbsent, fileName).isEmpty())
        return true;
    // On a readable file, an absent key or one that holds no integer stays on; only an integer 0,
    // such as "InhibitSleep=0", switches it off.
    return IniReadBool(MainSection, InhibitSleepKey, true, fileName);
}

TSettings Read(const QString &fileName)
{
    TSettings s;
    s.Autorun = IniReadBool(MainSection, AutorunKey, false, fileName);
    s.InhibitSleep = ReadInhibitSleep(fileName);
    for (int i = 0; i < 3; ++i) {
        s.Shutdown[i] = ReadSlot(ShutdownKey(i), ShutTimeKey(i), fileName);
        s.Restart[i] = ReadSlot(RestartKey(i), RestTimeKey(i), fileName);
    }
    return s;
}

bool Write(const TSettings &s, const QString &fileName)
{
    bool ok = true;
    const auto write = [&](const QString &key, const QString &value) {
        // The write comes before "&& ok", so one failed key does not stop the keys after it from
        // being written.
        ok = IniWriteString(MainSection, key, value, fileName) && ok;
    };
    const auto timeText = [](const TPowerSlot &slot) {
        // A slot with no readable time is written as 00:00:00. Its switch is written from Armed(),
        // so that midnight is stored switched off.
        return StoredValues::TimeText(slot.Time.value_or(QTime(0, 0)));
    };
    write(AutorunKey, BoolText(s.Autorun));
    for (int i = 0; i < 3; ++i)
        write(ShutdownKey(i), BoolText(s.Shutdown[i].Armed()));
    for (int i = 0; i < 3; ++i)
        write(ShutTimeKey(i), timeText(s.Shutdown[i]));
    for (int i = 0; i < 3; ++i)
        write(RestartKey(i), BoolText(s.Restart[i].Armed()));
    for (int i = 0; i < 3; ++i)
        write(RestTimeKey(i), timeText(s.Restart[i]));
    write(InhibitSleepKey, BoolText(s.InhibitSleep));
    return ok;
}

} // namespace SettingsSchema
