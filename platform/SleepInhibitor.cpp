/*
 * Builds the reason text for a hold from the plan name and its begin second.
 */
#include "platform/SleepInhibitor.h"

QString TSleepInhibitor::Reason(const QString &planName, const QTime &begin)
{
    return QStringLiteral("等待播放计划“%1”（%2）")
        .arg(planName, begin.toString(QStringLiteral("HH:mm:ss")));
}
