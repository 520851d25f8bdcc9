/*
 * Checks a plan draft field by field and turns the findings into data and words. Check trims a
 * copy of the draft, runs one checker per field in Field order, and returns the faults with the
 * normalised copy as a Verdict. Each checker appends its faults and writes the stored form back
 * into the copy. Play dates are recognised by kindOfPlayDate, which NormalPlayDate and
 * checkPlayDate share, so a date of another kind is reported as such rather than as unreadable.
 * Reason words a fault from a draft, and FirstOf lets each caller choose which fault comes first.
 */
#include "lists/PlanRules.h"

#include "GHelper/StoredValues.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTime>

namespace PlanRules {

namespace {

// The only characters, besides blanks, that a weekly play date may hold; digits and other text
// make isWeekText false.
const QString kWeekChars = QStringLiteral("周每星期一二三四五六日、,，");

// A date as the editors write it, or as a spreadsheet writes it back ("2027/3/1").
std::optional<QDate> readDate(QString text)
{
    // Slashes become dashes, so a spreadsheet's "2027/3/1" reaches the same parser as "2027-3-1".
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    return StoredValues::ParseDate(text);
}

bool isWeekText(const QString &text)
{
    // Needs at least one weekday read and no stray character: "周一、三" passes, while "周一 8点" fails
    // whatever ParseWeekdays makes of it, as 8 and 点 are not in kWeekChars.
    if (StoredValues::ParseWeekdays(text) == 0)
        return false;
    for (QChar c : text)
        if (!kWeekChars.contains(c) && !c.isSpace())
            return false;
    return true;
}

int monthDay(const QString &text)
{
    // The prefix and suffix are demanded here, so 0 stands both for a wrong shape and for an
    // unreadable day.
    if (!text.startsWith(QStringLiteral("每月")) || !text.endsWith(QStringLiteral("号")))
        return 0;
    return StoredValues::ParseMonthDay(text);
}

// The kind whose play dates look like this text; nullopt when none does.
std::optional<PlanKind> kindOfPlayDate(const QString &text)
{
    // Shapes are tried in this order and the first match wins: 每天, a date, a monthly form, then
    // weekdays.
    if (text == PlanText::EveryDay)
        return PlanKind::Daily;
    if (readDate(text))
        return PlanKind::Once;
    if (monthDay(text) > 0 || StoredValues::ParseMonthWeekday(text))
        return PlanKind::Monthly;
    if (isWeekText(text))
        return PlanKind::Weekly;
    return std::nullopt;
}

QString quoted(const QString &text)
{
    return QStringLiteral("“%1”").arg(text);
}

QString orNoLimit(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? PlanText::NoLimit : t;
}

QString timeCaption(Field field)
{
    return field == Field::BeginTime ? QStringLiteral("开始时间") : QStringLiteral("结束时间");
}

void checkName(const QString &name, QList<Fault> &faults)
{
    if (name.isEmpty())
        faults << Fault{Field::Name, Problem::Missing};
    else if (StoredValues::HasNul(name))
        faults << Fault{Field::Name, Problem::HasNul};
}

void checkPlayDate(PlanKind kind, const QString &text, TPlanDraft &plan, QList<Fault> &faults)
{
    if (text.isEmpty()) {
        faults << Fault{Field::PlayDate, Problem::Missing};
        return;
    }
    // A text that belongs to another kind gets OtherKind with that kind in Seen, e.g. 每天 in the
    // weekly list. Only a text of no known shape ends up Unreadable.
    if (const auto seen = kindOfPlayDate(text); seen && *seen != kind) {
        faults << Fault{Field::PlayDate, Problem::OtherKind, *seen};
        return;
    }
    if (const auto normal = NormalPlayDate(kind, text))
        plan.PlayDate = *normal;
    else
        faults << Fault{Field::PlayDate, Problem::Unreadable};
}

void checkTimes(TPlanDraft &plan, QList<Fault> &faults)
{
    std::optional<QTime> times[2];
    const Field fields[2] = {Field::BeginTime, Field::EndTime};
    QString *texts[2] = {&plan.BeginTime, &plan.EndTime};
    // Both times are read before any comparison, so a draft with two bad times gets two faults.
    for (int i : {0, 1}) {
        if (texts[i]->isEmpty()) {
            faults << Fault{fields[i], Problem::Missing};
            continue;
        }
        times[i] = StoredValues::ParseTime(*texts[i]);
        if (!times[i])
            faults << Fault{fields[i], Problem::Unreadable};
    }
    if (!times[0] || !times[1])
        return;
    // Equal times fail too: 08:00:00 to 08:00:00 is NotAfterBegin. The texts are still rewritten
    // in stored form, since Plan is whole only when Faults is empty.
    if (!(*times[1] > *times[0]))
        faults << Fault{Field::EndTime, Problem::NotAfterBegin};
    plan.BeginTime = StoredValues::TimeText(*times[0]);
    plan.EndTime = StoredValues::TimeText(*times[1]);
}

void checkLimits(TPlanDraft &plan, QList<Fault> &faults)
{
    // Empty counts as 不限制, so two blank limits are stored as 不限制 in both.
    const QString begin = orNoLimit(plan.LimitBegin);
    const QString end = orNoLimit(plan.LimitEnd);
    if (begin == PlanText::NoLimit && end == PlanText::NoLimit) {
        plan.LimitBegin = plan.LimitEnd = PlanText::NoLimit;
        return;
    }
    // A one-sided pair is reported on LimitEnd only and stops there, while unreadable dates can
    // give one fault on each side.
    if (begin == PlanText::NoLimit || end == PlanText::NoLimit) {
        faults << Fault{Field::LimitEnd, Problem::OneSided};
        return;
    }
    const auto first = readDate(begin);
    const auto last = readDate(end);
    if (!first)
        faults << Fault{Field::LimitBegin, Problem::Unreadable};
    if (!last)
        faults << Fault{Field::LimitEnd, Problem::Unreadable};
    if (!first || !last)
        return;
    // Equal dates pass, giving a range of one day.
    if (*first > *last)
        faults << Fault{Field::LimitEnd, Problem::Reversed};
    plan.LimitBegin = StoredValues::DateText(*first);
    plan.LimitEnd = StoredValues::DateText(*last);
}

void checkMusic(const QString &path, const PlaceLook &look, QList<Fault> &faults)
{
    if (path.isEmpty()) {
        faults << Fault{Field::Music, Problem::Missing};
        return;
    }
    if (StoredValues::HasNul(path)) {
        faults << Fault{Field::Music, Problem::HasNul};
        return;
    }
    // Without a look function only emptiness and NUL are checked, so even a relative path passes.
    if (!look)
        return;
    if (!QDir::isAbsolutePath(path)) {
        faults << Fault{Field::Music, Problem::NotFullPath};
        return;
    }
    switch (look(path)) {
    case Place::RegularFile:
        return;
    case Place::SomethingElse:
        faults << Fault{Field::Music, Problem::NotRegular};
        return;
    case Place::Nothing:
        faults << Fault{Field::Music, Problem::NoSuchFile};
        return;
    }
}

} // namespace

std::optional<Fault> Verdict::FirstOf(std::initializer_list<Field> order) const
{
    // The caller's order decides, not the order of Faults. A field left out of order is never
    // returned, even when its fault is the only one.
    for (Field field : order)
        for (const Fault &fault : Faults)
            if (fault.Of == field)
                return fault;
    return std::nullopt;
}

Place LookAt(const QString &path)
{
    // A folder or any other existing entry that is not a file is SomethingElse; a path that leads
    // nowhere is Nothing.
    const QFileInfo info(path);
    if (info.isFile())
        return Place::RegularFile;
    return info.exists() ? Place::SomethingElse : Place::Nothing;
}

std::optional<QString> NormalPlayDate(PlanKind kind, const QString &text)
{
    // A text of another kind is turned away first, so the kind's own reader below never sees it.
    if (const auto seen = kindOfPlayDate(text); seen && *seen != kind)
        return std::nullopt;
    switch (kind) {
    case PlanKind::Once:
        if (const auto day = readDate(text))
            return StoredValues::DateText(*day);
        break;
    case PlanKind::Daily:
        if (text == PlanText::EveryDay)
            return text;
        break;
    case PlanKind::Weekly:
        if (isWeekText(text))
            return StoredValues::WeekdaysText(StoredValues::ParseWeekdays(text));
        break;
    case PlanKind::Monthly:
        // A monthly date is tried as a day number first, then as a weekday-of-month form.
        if (const int day = monthDay(text))
            return StoredValues::MonthDayText(day);
        if (const auto byWeekday = StoredValues::ParseMonthWeekday(text))
            return StoredValues::MonthWeekdayText(*byWeekday);
        break;
    }
    return std::nullopt;
}

Verdict Check(const TPlanDraft &draft, const Options &options)
{
    Verdict v;
    TPlanDraft &plan = v.Plan;
    plan = draft;
    // Every text field but Id and Profile is trimmed before any check, so a name made only of
    // blanks is Missing.
    for (QString *text : {&plan.Status, &plan.Name, &plan.PlayDate, &plan.BeginTime, &plan.EndTime,
                          &plan.MusicUrl, &plan.LimitBegin, &plan.LimitEnd})
        *text = text->trimmed();
    // An empty status is accepted here and left empty in Plan.
    if (!plan.Status.isEmpty() && plan.Status != PlanStatusText(PlanStatus::Enabled)
        && plan.Status != PlanStatusText(PlanStatus::Disabled))
        v.Faults << Fault{Field::Status, Problem::Unreadable};
    checkName(plan.Name, v.Faults);
    checkPlayDate(plan.Kind, plan.PlayDate, plan, v.Faults);
    checkTimes(plan, v.Faults);
    checkLimits(plan, v.Faults);
    checkMusic(plan.MusicUrl, options.Music, v.Faults);
    // Once-only plans belong to no day profile.
    if (plan.Kind == PlanKind::Once)
        plan.Profile.clear();
    return v;
}

// Quotes the texts of the draft it is given. Given the draft as handed in, the message shows what
// was typed. NameTaken is worded here, but Check itself never adds it.
QString Reason(const Fault &fault, const TPlanDraft &draft)
{
    const QString kind = PlanKindText(draft.Kind);
    switch (fault.Of) {
    case Field::Status:
        return QStringLiteral("计划状态%1不是“已启用”或“已禁用”").arg(quoted(draft.Status));
    case Field::Name:
        if (fault.Why == Problem::HasNul)
            return QStringLiteral("计划名称含有无效的空字符");
        if (fault.Why == Problem::NameTaken)
            return QStringLiteral("计划名称%1已用于另一个%2计划（时间、日期或播放内容不同）")
                .arg(quoted(draft.Name.trimmed()), kind);
        return QStringLiteral("缺少计划名称");
    case Field::PlayDate: {
        const QString text = quoted(draft.PlayDate);
        if (fault.Why == Problem::Missing)
            return QStringLiteral("缺少播放日期");
        if (fault.Why == Problem::OtherKind)
            return QStringLiteral("播放日期%1是%2的日期，与本列表（%3）不符")
                .arg(text, PlanKindText(fault.Seen), kind);
        switch (draft.Kind) {
        case PlanKind::Once:
            return QStringLiteral("播放日期%1不是有效日期").arg(text);
        case PlanKind::Daily:
            return QStringLiteral("播放日期%1不是“每天”").arg(text);
        case PlanKind::Weekly:
            return QStringLiteral("播放日期%1不是有效的星期（如“周一、三、五”）").arg(text);
        case PlanKind::Monthly:
            return QStringLiteral("播放日期%1不是有效的每月日期（每月 1 号至 31 号，或如“每月第一个"
                                  "周一”“每月最后一个周五”）")
                .arg(text);
        }
        return {};
    }
    case Field::BeginTime:
    case Field::EndTime: {
        if (fault.Why == Problem::NotAfterBegin)
            return QStringLiteral("结束时间%1须晚于开始时间%2")
                .arg(quoted(draft.EndTime), quoted(draft.BeginTime));
        const QString what = timeCaption(fault.Of);
        if (fault.Why == Problem::Missing)
            return QStringLiteral("缺少") + what;
        return QStringLiteral("%1%2不是有效时间")
            .arg(what, quoted(fault.Of == Field::BeginTime ? draft.BeginTime : draft.EndTime));
    }
    case Field::LimitBegin:
    case Field::LimitEnd: {
        // Empty limits are quoted as 不限制, the same reading checkLimits gives them.
        const QString begin = orNoLimit(draft.LimitBegin);
        const QString end = orNoLimit(draft.LimitEnd);
        if (fault.Why == Problem::OneSided)
            return QStringLiteral("开始限制日期%1和结束限制日期%2须同为“不限制”或同为日期")
                .arg(quoted(begin), quoted(end));
        if (fault.Why == Problem::Reversed)
            return QStringLiteral("开始限制日期%1晚于结束限制日期%2")
                .arg(quoted(begin), quoted(end));
        return fault.Of == Field::LimitBegin
                   ? QStringLiteral("开始限制日期%1不是有效日期").arg(quoted(begin))
                   : QStringLiteral("结束限制日期%1不是有效日期").arg(quoted(end));
    }
    case Field::Music: {
        const QString path = quoted(draft.MusicUrl.trimmed());
        switch (fault.Why) {
        case Problem::HasNul:
            return QStringLiteral("播放内容含有无效的空字符");
        case Problem::NotFullPath:
            return QStringLiteral("播放内容%1不是完整的文件路径").arg(path);
        case Problem::NotRegular:
            return QStringLiteral("播放内容%1不是普通文件").arg(path);
        case Problem::NoSuchFile:
            return QStringLiteral("音乐文件%1不存在").arg(path);
        // Missing falls to the default, as does any problem not listed for Music.
        default:
            return QStringLiteral("缺少播放内容");
        }
    }
    }
    return {};
}

} // namespace PlanRules
