/*
 * Builds the SQL text for plans, holidays and the run log in PlanStore::Sql, and runs it through
 * SqliteHelper in the PlanStore functions of the same names. Each runner returns rows, a yes/no
 * answer or a DbResult as SqliteHelper gives them. Values are embedded with SqliteHelper::Quoted,
 * and IDs with IdLiteral. Plans are selected by status text: the plan lists take only 已启用 and 已禁用
 * rows, while the once-only queue takes 等待播放 and 正在播放 rows. The conditional log inserts let a
 * caller write a log row or a status only when a condition on the tables holds.
 */
#include "GHelper/Sqlite/PlanStore.h"

#include "GHelper/Sqlite/ProfileStore.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "platform/Clock.h"

using SqliteHelper::JoinLines;

namespace {

QString q(const QString &value)
{
    return SqliteHelper::Quoted(value);
}

QString id(const QString &value)
{
    return SqliteHelper::IdLiteral(value);
}

// The lines of a run-log insert of a plan: its columns, then lead, the values and tail.
QStringList logInsert(const QString &lead, const QString &now, const PlanFields &plan,
                      const QString &status, const QString &tail)
{
    // The column list and the value list must stay in the same order: CreateTime first, then the
    // ten plan fields minus ID, with the status given by the caller in place of the plan's own.
    const QString comma = QStringLiteral(",");
    return {
        QStringLiteral(" insert into tb_Log (CreateTime, "),
        QStringLiteral(" PlanType, Status,"),
        QStringLiteral(" PlanName, PlayDate, "),
        QStringLiteral(" BeginTime, EndTime, "),
        QStringLiteral(" MusicUrl, "),
        QStringLiteral(" LimitBeginDate, LimitEndDate ) "),
        lead + q(now) + comma,
        q(plan.PlanType) + comma + q(status) + comma,
        q(plan.PlanName) + comma + q(plan.PlayDate) + comma,
        q(plan.BeginTime) + comma + q(plan.EndTime) + comma,
        q(plan.MusicUrl) + comma,
        q(plan.LimitBeginDate) + comma + q(plan.LimitEndDate) + tail,
    };
}

QString holidayStatus(bool enabled)
{
    // Holidays reuse the plan status texts for enabled and disabled.
    return PlanStatusText(enabled ? PlanStatus::Enabled : PlanStatus::Disabled);
}

} // namespace

namespace PlanStore::Sql {

QString SelectPlansOfKind(const QString &kind)
{
    // Only enabled and disabled plans of the kind are selected, so queued once-only rows never
    // reach a plan list. BeginTime is ordered as text.
    return JoinLines({
        QStringLiteral(" select * "),
        QStringLiteral(" from tb_Plan "),
        QStringLiteral(" where PlanType =") + q(kind),
        QStringLiteral(" and Status in('已启用','已禁用')"),
        QStringLiteral(" order by BeginTime asc "),
    });
}

QString SelectOnceQueue()
{
    // These are the once-only plans that are waiting or playing.
    return JoinLines({
        QStringLiteral(" select * "),
        QStringLiteral(" from tb_Plan "),
        QStringLiteral(" where PlanType =") + q(PlanKindText(PlanKind::Once)),
        QStringLiteral(" and Status in('等待播放','正在播放')"),
        QStringLiteral(" order by BeginTime asc "),
    });
}

QString PlanNameExists(const QString &kind, const QString &name)
{
    // Plans in queue or final states are not counted, so their names can be used again.
    return JoinLines({
        QStringLiteral(" select PlanName "),
        QStringLiteral(" from tb_Plan "),
        QStringLiteral(" where Status in ('已启用','已禁用')"),
        QStringLiteral(" and PlanName =") + q(name),
        QStringLiteral(" and PlanType =") + q(kind),
    });
}

QString InsertPlan(const QString &kind, const QString &name, const QString &playDate,
                   const QString &beginTime, const QString &endTime, const QString &musicUrl,
                   const QString &limitBegin, const QString &limitEnd)
{
    const QString comma = QStringLiteral(",");
    // A new plan always starts enabled; its ID is left to the table.
    return JoinLines({
        QStringLiteral(" insert into tb_Plan "),
        QStringLiteral("(PlanType,       Status, "),
        QStringLiteral(" PlanName,       PlayDate, "),
        QStringLiteral(" BeginTime,      EndTime,  MusicUrl ,"),
        QStringLiteral(" LimitBeginDate, LimitEndDate )"),
        QStringLiteral(" values(") + q(kind) + comma + QStringLiteral("'已启用'") + comma,
        q(name) + comma + q(playDate) + comma,
        q(beginTime) + comma + q(endTime) + comma + q(musicUrl) + comma,
        q(limitBegin) + comma + q(limitEnd) + QStringLiteral(")"),
    });
}

QString UpdatePlan(const QString &planId, const QString &name, const QString &playDate,
                   const QString &beginTime, const QString &endTime, const QString &musicUrl,
                   const QString &limitBegin, const QString &limitEnd)
{
    // Kind and status are not touched here; SetPlanStatus changes the status.
    return JoinLines({
        QStringLiteral(" update tb_Plan set "),
        QStringLiteral("  PlanName =") + q(name),
        QStringLiteral(" ,PlayDate =") + q(playDate),
        QStringLiteral(" ,BeginTime =") + q(beginTime),
        QStringLiteral(" ,EndTime =") + q(endTime),
        QStringLiteral(" ,MusicUrl =") + q(musicUrl),
        QStringLiteral(" ,LimitBeginDate =") + q(limitBegin),
        QStringLiteral(" ,LimitEndDate=") + q(limitEnd),
        QStringLiteral(" where ID=") + id(planId),
    });
}

QString DeletePlan(const QString &kind, const QString &planId)
{
    // The kind is part of the match, so an ID of another kind deletes nothing.
    return JoinLines({
        QStringLiteral(" delete from tb_Plan "),
        QStringLiteral(" where PlanType =") + q(kind),
        QStringLiteral(" and ID =") + id(planId),
    });
}

QString DeleteAllPlansOfKind(const QString &kind)
{
    return JoinLines({
        QStringLiteral(" delete from tb_Plan "),
        QStringLiteral(" where PlanType =") + q(kind),
    });
}

QString SetPlanStatus(const QString &planId, const QString &status)
{
    return JoinLines({
        QStringLiteral(" update tb_Plan set "),
        QStringLiteral(" Status=") + q(status),
        QStringLiteral(" where ID =") + id(planId),
    });
}

QString SetAllPlansStatusOfKind(const QString &kind, const QString &status)
{
    // Only enabled and disabled rows change, so queued or finished once-only rows keep their
    // status.
    return JoinLines({
        QStringLiteral(" update tb_Plan set "),
        QStringLiteral(" Status=") + q(status),
        QStringLiteral(" where Status in('已禁用','已启用') "),
        QStringLiteral(" and PlanType =") + q(kind),
    });
}

QString SelectHolidays()
{
    return JoinLines({
        QStringLiteral(" select * "),
        QStringLiteral(" from tb_Holiday "),
        QStringLiteral(" order by BeginDate asc "),
    });
}

QString HolidayNameExists(const QString &name)
{
    return JoinLines({
        QStringLiteral(" select HolidayName "),
        QStringLiteral(" from tb_Holiday"),
        QStringLiteral(" where HolidayName =") + q(name),
    });
}

QString InsertHoliday(const QString &name, const QString &beginDate, const QString &endDate)
{
    const QString comma = QStringLiteral(",");
    return JoinLines({
        QStringLiteral(" insert into tb_Holiday"),
        QStringLiteral("(HolidayName, Status, BeginDate, EndDate )"),
        QStringLiteral(" values(") + q(name) + comma,
        q(PlanStatusText(PlanStatus::Enabled)) + comma + q(beginDate) + comma + q(endDate)
            + QStringLiteral(")"),
    });
}

QString UpdateHoliday(const QString &holidayId, const QString &name, const QString &beginDate,
                      const QString &endDate)
{
    return JoinLines({
        QStringLiteral(" update tb_Holiday set "),
        QStringLiteral(" HolidayName =") + q(name),
        QStringLiteral(",BeginDate   =") + q(beginDate),
        QStringLiteral(",EndDate=") + q(endDate),
        QStringLiteral(" where ID =") + id(holidayId),
    });
}

QString DeleteHoliday(const QString &holidayId)
{
    return JoinLines({
        QStringLiteral(" delete from tb_Holiday "),
        QStringLiteral(" where ID =") + id(holidayId),
    });
}

QString DeleteAllHolidays()
{
    // With no where clause, every holiday row is deleted.
    return JoinLines({QStringLiteral(" delete from tb_Holiday ")});
}

QString SetHolidayStatus(const QString &holidayId, bool enabled)
{
    return JoinLines({
        QStringLiteral(" update tb_Holiday set "),
        QStringLiteral(" Status=") + q(holidayStatus(enabled)),
        QStringLiteral(" where ID =") + id(holidayId),
    });
}

QString SetAllHolidaysStatus(bool enabled)
{
    // With no where clause, every holiday gets the same status.
    return JoinLines({
        QStringLiteral(" update tb_Holiday set "),
        QStringLiteral(" Status=") + q(holidayStatus(enabled)),
    });
}

QString AppendLog(const QString &now, const PlanFields &plan, const QString &status)
{
    return JoinLines(logInsert(QStringLiteral(" values("), now, plan, status, QStringLiteral(")")));
}

QString AppendLogIf(const QString &now, const PlanFields &plan, const QString &status,
                    const QString &condition)
{
    // Uses insert ... select with constant values, so the row goes in only when the condition is
    // true. There is no from clause, so the select yields at most one row.
    return JoinLines(logInsert(QStringLiteral(" select "), now, plan, status, QString())
                     << QStringLiteral(" where ") + condition);
}

// The row is inserted only while fewer than occurrence rows with exactly these values exist. With
// occurrence 1, running the same statement twice leaves one row; with occurrence 2, a second
// identical row is allowed and a third is not.
QString AppendLogOnce(const QString &now, const PlanFields &plan, const QString &status,
                      int occurrence)
{
    const auto is = [](const char *column, const QString &value) {
        // is rather than = is used, so NULL columns count as equal in the count.
        return QStringLiteral(" and %1 is ").arg(QLatin1String(column)) + q(value);
    };
    return AppendLogIf(
        now, plan, status,
        JoinLines({
            QStringLiteral("(select count(*) from tb_Log where CreateTime is ") + q(now),
            is("PlanType", plan.PlanType) + is("Status", status) + is("PlanName", plan.PlanName),
            is("PlayDate", plan.PlayDate) + is("BeginTime", plan.BeginTime)
                + is("EndTime", plan.EndTime) + is("MusicUrl", plan.MusicUrl),
            is("LimitBeginDate", plan.LimitBeginDate) + is("LimitEndDate", plan.LimitEndDate)
                + QStringLiteral(") < ") + QString::number(occurrence),
        }));
}

QString SetPlanStatusIf(const QString &planId, const QString &status, const QString &condition)
{
    // The condition is appended to the where clause that SetPlanStatus ends with, so the update
    // needs both the ID and the condition.
    return SetPlanStatus(planId, status) + QStringLiteral(" and (") + condition
           + QStringLiteral(")");
}

QString SelectLog(bool todayOnly, const QString &today)
{
    QStringList lines{QStringLiteral(" select * "), QStringLiteral(" from tb_Log ")};
    if (todayOnly)
        lines << QStringLiteral(" where CreateTime like ") + q(today + QLatin1Char('%'));
    // The newest rows come first.
    lines << QStringLiteral(" order by CreateTime desc ");
    return JoinLines(lines);
}

QString DeleteAllLog()
{
    return JoinLines({QStringLiteral(" delete from tb_Log ")});
}

} // namespace PlanStore::Sql

namespace PlanStore {

DbRows SelectPlansOfKind(const QString &kind)
{
    return SqliteHelper::QueryTable(Sql::SelectPlansOfKind(kind));
}

DbRows SelectOnceQueue()
{
    return SqliteHelper::QueryTable(Sql::SelectOnceQueue());
}

DbValue<bool> PlanNameExists(const QString &kind, const QString &name)
{
    return SqliteHelper::RecordExists(Sql::PlanNameExists(kind, name));
}

DbResult InsertPlan(const QString &kind, const QString &name, const QString &playDate,
                    const QString &beginTime, const QString &endTime, const QString &musicUrl,
                    const QString &limitBegin, const QString &limitEnd)
{
    return SqliteHelper::InsertSql(
        Sql::InsertPlan(kind, name, playDate, beginTime, endTime, musicUrl, limitBegin, limitEnd));
}

DbResult UpdatePlan(const QString &planId, const QString &name, const QString &playDate,
                    const QString &beginTime, const QString &endTime, const QString &musicUrl,
                    const QString &limitBegin, const QString &limitEnd)
{
    return SqliteHelper::UpdateSql(Sql::UpdatePlan(planId, name, playDate, beginTime, endTime,
                                                   musicUrl, limitBegin, limitEnd));
}

DbResult DeletePlan(const QString &kind, const QString &planId)
{
    const DbResult r = SqliteHelper::DeleteSql(Sql::DeletePlan(kind, planId));
    // ProfileStore is told only after a delete that succeeded.
    if (r)
        ProfileStore::ForgetDeletedPlans();
    return r;
}

DbResult DeleteAllPlansOfKind(const QString &kind)
{
    const DbResult r = SqliteHelper::DeleteSql(Sql::DeleteAllPlansOfKind(kind));
    // As in DeletePlan, ProfileStore is told only on success.
    if (r)
        ProfileStore::ForgetDeletedPlans();
    return r;
}

DbResult SetPlanStatus(const QString &planId, const QString &status)
{
    return SqliteHelper::UpdateSql(Sql::SetPlanStatus(planId, status));
}

DbResult SetAllPlansStatusOfKind(const QString &kind, const QString &status)
{
    return SqliteHelper::UpdateSql(Sql::SetAllPlansStatusOfKind(kind, status));
}

DbRows SelectHolidays()
{
    return SqliteHelper::QueryTable(Sql::SelectHolidays());
}

DbValue<bool> HolidayNameExists(const QString &name)
{
    return SqliteHelper::RecordExists(Sql::HolidayNameExists(name));
}

DbResult InsertHoliday(const QString &name, const QString &beginDate, const QString &endDate)
{
    return SqliteHelper::InsertSql(Sql::InsertHoliday(name, beginDate, endDate));
}

DbResult UpdateHoliday(const QString &holidayId, const QString &name, const QString &beginDate,
                       const QString &endDate)
{
    return SqliteHelper::UpdateSql(Sql::UpdateHoliday(holidayId, name, beginDate, endDate));
}

DbResult DeleteHoliday(const QString &holidayId)
{
    return SqliteHelper::DeleteSql(Sql::DeleteHoliday(holidayId));
}

DbResult DeleteAllHolidays()
{
    return SqliteHelper::DeleteSql(Sql::DeleteAllHolidays());
}

DbResult SetHolidayStatus(const QString &holidayId, bool enabled)
{
    return SqliteHelper::UpdateSql(Sql::SetHolidayStatus(holidayId, enabled));
}

DbResult SetAllHolidaysStatus(bool enabled)
{
    return SqliteHelper::UpdateSql(Sql::SetAllHolidaysStatus(enabled));
}

DbResult AppendLog(const QString &stamp, const PlanFields &plan, const QString &status)
{
    return SqliteHelper::InsertSql(Sql::AppendLog(stamp, plan, status));
}

DbResult AppendLog(const PlanFields &plan, const QString &status)
{
    // The stamp is the clock's current second in StampFormat, the same form that MissedBellStore
    // parses.
    return AppendLog(Clock::CurrentDateTime().toString(PlanText::StampFormat), plan, status);
}

DbRows SelectLog(bool todayOnly)
{
    // Today's date is taken even when todayOnly is false; it is then unused in the SQL.
    const QString today = Clock::Today().toString(PlanText::DateFormat);
    return SqliteHelper::QueryTable(Sql::SelectLog(todayOnly, today));
}

DbResult DeleteAllLog()
{
    return SqliteHelper::DeleteSql(Sql::DeleteAllLog());
}

} // namespace PlanStore
