#pragma once

#include <QString>

// logind's manager on the system bus, as the sleep hold, the sleep watch and the timed shutdown
// ask it.
namespace Logind {

inline const QString Service = QStringLiteral("org.freedesktop.login1");
inline const QString Path = QStringLiteral("/org/freedesktop/login1");
inline const QString Manager = QStringLiteral("org.freedesktop.login1.Manager");
// logind answers in milliseconds (polkit's check included); a bus that does not answer at all
// is given up on.
inline constexpr int CallTimeoutMs = 10000;

} // namespace Logind
