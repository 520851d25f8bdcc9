/*
 * Maps plan kinds and statuses to the exact texts stored in the database, and a kind text back to
 * its kind. Builds the ID and name of an item rung by hand from its plan's. Gives PlanFields
 * access by PlanCol index through a table of member pointers, so column numbers and fields are
 * tied in one place.
 */
#include "GHelper/Sqlite/PlanRecords.h"

QString PlanKindText(PlanKind kind)
{
    switch (kind) {
    case PlanKind::Once:
        return QStringLiteral("一次性定时播放");
    case PlanKind::Daily:
        return QStringLiteral("每天定时播放");
    case PlanKind::Weekly:
        return QStringLiteral("每周定时播放");
    case PlanKind::Monthly:
        return QStringLiteral("每月定时播放");
    }
    // Reached only for a value outside the enumerators, which yields an empty text.
    return {};
}

QString PlanStatusText(PlanStatus status)
{
    switch (status) {
    case PlanStatus::Enabled:
        return QStringLiteral("已启用");
    case PlanStatus::Disabled:
        return QStringLiteral("已禁用");
    case PlanStatus::Waiting:
        return QStringLiteral("等待播放");
    case PlanStatus::Playing:
        return QStringLiteral("正在播放");
    case PlanStatus::Completed:
        return QStringLiteral("成功完成");
    case PlanStatus::StoppedByUser:
        return QStringLiteral("用户终止播放");
    case PlanStatus::PlayFailed:
        return QStringLiteral("播放失败");
    case PlanStatus::NotPlayed:
        return QStringLiteral("未播放");
    case PlanStatus::Interrupted:
        return QStringLiteral("播放中断");
    case PlanStatus::ShutdownFailed:
        return QStringLiteral("关机失败");
    case PlanStatus::RestartFailed:
        return QStringLiteral("重启失败");
    case PlanStatus::AbortFailed:
        return QStringLiteral("取消失败");
    }
    return {};
}

namespace HandRung {

namespace {
// The prefix marks hand-rung item IDs, and IsItemId tests for it.
const QString kIdPrefix = QStringLiteral("手动:");
}

QString ItemId(const QString &planId)
{
    return kIdPrefix + planId;
}

bool IsItemId(const QString &id)
{
    return id.startsWith(kIdPrefix);
}

QString ItemName(const QString &planName)
{
    return planName + QStringLiteral("（手动）");
}

} // namespace HandRung

bool PlanKindFromText(const QString &text, PlanKind *kind)
{
    // Tries each of the four kinds in turn. kind may be null to test the text only, and it is left
    // unchanged when nothing matches.
    for (PlanKind k : {PlanKind::Once, PlanKind::Daily, PlanKind::Weekly, PlanKind::Monthly}) {
        if (PlanKindText(k) == text) {
            if (kind)
                *kind = k;
            return true;
        }
    }
    return false;
}

namespace {
// Member for each PlanCol index 1..10, in column order.
constexpr QString PlanFields::*kFieldOfCol[] = {
    nullptr,
    &PlanFields::ID,
    &PlanFields::PlanType,
    &PlanFields::Status,
    &PlanFields::PlanName,
    &PlanFields::PlayDate,
    &PlanFields::BeginTime,
    &PlanFields::EndTime,
    &PlanFields::MusicUrl,
    &PlanFields::LimitBeginDate,
    &PlanFields::LimitEndDate,
};

QString PlanFields::*memberOf(int col)
{
    // Index 0 (No) and anything outside 1..10 give null. For example, col 6 gives
    // &PlanFields::BeginTime, while ProfileID (11) gives null, so Cell returns an empty text and
    // SetCell ignores the value.
    return (col >= PlanCol::ID && col <= PlanCol::LimitEndDate) ? kFieldOfCol[col] : nullptr;
}
} // namespace

QString PlanFields::Cell(int col) const
{
    const auto member = memberOf(col);
    return member ? this->*member : QString();
}

void PlanFields::SetCell(int col, const QString &value)
{
    // A column without a member is silently ignored.
    if (const auto member = memberOf(col))
        this->*member = value;
}
