/*
 * Holds the main window's lists and gets them ready. The constructor gives each list its status
 * colours and ties the holiday and profile-day models' change signals to revision counters,
 * against which the memo answers in the header are kept. PlanList maps a kind text to its plan
 * list. The Setup functions declare each list's columns through one helper, and the FixedTexts
 * functions give, by column position, the sample texts each column must fit. The keys in the
 * FixedTexts tables are positions in the matching Setup arrays, so the two must change together.
 */
#include "lists/MainLists.h"

#include <QAbstractItemModel>

TMainLists::TMainLists(QObject *parent)
    : QObject(parent)
{
    // Every plan list and the holiday and profile-day lists colour rows by plan status; the queue
    // and the log below use the queue's colours instead.
    for (auto *plans : {&vstOnce, &vstDay, &vstWeek, &vstMonth, &vstHoliday, &vstProfileDay})
        plans->SetStatusColours(TStatusColours::PlanStatus);
    vstPlaying.SetStatusColours(TStatusColours::QueueStatus);
    vstLog.SetStatusColours(TStatusColours::QueueStatus);

    const QAbstractItemModel *holidays = vstHoliday.Model();
    // Any change to the holiday model bumps the counter. It starts at 1 and only rises, so the 0
    // of an unfilled memo never equals it; e.g. a memo worked out at revision 3 is stale once a
    // row is inserted and the counter reads 4.
    const auto changed = [this] { ++FHolidayRevision; };
    connect(holidays, &QAbstractItemModel::modelReset, this, changed);
    connect(holidays, &QAbstractItemModel::rowsInserted, this, changed);
    connect(holidays, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(holidays, &QAbstractItemModel::dataChanged, this, changed);
    connect(holidays, &QAbstractItemModel::layoutChanged, this, changed);

    const QAbstractItemModel *days = vstProfileDay.Model();
    // Same scheme for the profile calendar, with its own counter, so an edit there leaves the
    // holiday answer standing.
    const auto daysChanged = [this] { ++FProfileDayRevision; };
    connect(days, &QAbstractItemModel::modelReset, this, daysChanged);
    connect(days, &QAbstractItemModel::rowsInserted, this, daysChanged);
    connect(days, &QAbstractItemModel::rowsRemoved, this, daysChanged);
    connect(days, &QAbstractItemModel::dataChanged, this, daysChanged);
    connect(days, &QAbstractItemModel::layoutChanged, this, daysChanged);
}

TVirtualTreeAdapter *TMainLists::PlanList(const QString &kind)
{
    PlanKind k;
    // Texts that name no kind, and any kind the switch does not name, give nullptr; the holiday,
    // queue, log and profile lists are never returned here.
    if (!PlanKindFromText(kind, &k))
        return nullptr;
    switch (k) {
    case PlanKind::Once:
        return &vstOnce;
    case PlanKind::Daily:
        return &vstDay;
    case PlanKind::Weekly:
        return &vstWeek;
    case PlanKind::Monthly:
        return &vstMonth;
    }
    return nullptr;
}

namespace {
struct ColumnSpec
{
    const char16_t *Caption;
    int Width;
    bool Visible;
};

// N is deduced from the array, so a table can grow without a separate count. Columns are cleared
// first, so a second call replaces them rather than appending, and the whole set sits between
// BeginUpdate and EndUpdate.
template <std::size_t N> void declare(TVirtualTreeAdapter &adapter, const ColumnSpec (&columns)[N])
{
    adapter.BeginUpdate();
    adapter.ClearColumns();
    for (const ColumnSpec &c : columns)
        adapter.AddColumn(QString::fromUtf16(c.Caption), c.Width, c.Visible);
    adapter.EndUpdate();
}
} // namespace

void TMainLists::SetupPlanColumns(TVirtualTreeAdapter &adapter)
{
    static const ColumnSpec columns[] = {
        {u"序号", 70, true},           {u"ID", 80, false},
        {u"计划类型", 120, false},     {u"计划状态", 80, true},
        {u"计划名称", 150, true},      {u"播放日期", 100, true},
        {u"开始时间", 100, true},      {u"结束时间", 100, true},
        {u"播放内容", 270, true},      {u"开始限制日期", 125, true},
        {u"结束限制日期 ", 125, true},
    };
    declare(adapter, columns);
}

void TMainLists::SetupHolidayColumns(TVirtualTreeAdapter &adapter)
{
    static const ColumnSpec columns[] = {
        {u"序号", 70, true},        {u"ID", 70, false},       {u"状态", 70, true},
        {u"节假日名称", 150, true}, {u"开始日期", 160, true}, {u"结束日期", 160, true},
    };
    declare(adapter, columns);
}

void TMainLists::SetupProfileDayColumns(TVirtualTreeAdapter &adapter)
{
    static const ColumnSpec columns[] = {
        {u"序号", 70, true},      {u"ID", 70, false},         {u"状态", 70, true},
        {u"名称", 150, true},     {u"作息方案", 120, true},   {u"开始日期", 160, true},
        {u"结束日期", 160, true}, {u"作息方案ID", 70, false}, {u"规则", 160, true},
        {u"每几周", 50, false},   {u"第几周", 50, false},     {u"周期起始", 100, false},
        {u"按星期", 50, false},
    };
    declare(adapter, columns);
}

void TMainLists::SetupLogColumns(TVirtualTreeAdapter &adapter)
{
    static const ColumnSpec columns[] = {
        {u"序号", 70, true},       {u"ID", 80, false},           {u"消息生成时间", 135, true},
        {u"计划类型", 120, false}, {u"计划状态", 110, true},     {u"计划名称", 150, true},
        {u"播放日期", 100, true},  {u"开始时间", 100, true},     {u"结束时间", 100, true},
        {u"播放内容", 100, true},  {u"开始限制日期", 125, true}, {u"结束限制日期 ", 125, true},
    };
    declare(adapter, columns);
}

void TMainLists::SetupColumns()
{
    // vstPlaying gets the plan columns, so plan column numbers hold for queue rows too.
    for (auto *plans : {&vstOnce, &vstDay, &vstWeek, &vstMonth, &vstPlaying})
        SetupPlanColumns(*plans);
    SetupHolidayColumns(vstHoliday);
    SetupLogColumns(vstLog);
    SetupProfileDayColumns(vstProfileDay);
}

namespace {
// Width samples in the stored date and time shapes, not real dates: a column must show text this
// long whole.
const QString kDate = QStringLiteral("2000-00-00");
const QString kTime = QStringLiteral("00:00:00");

QStringList statusTexts()
{
    QStringList texts;
    for (PlanStatus status :
         {PlanStatus::Enabled, PlanStatus::Disabled, PlanStatus::Waiting, PlanStatus::Playing,
          PlanStatus::Completed, PlanStatus::StoppedByUser, PlanStatus::PlayFailed,
          PlanStatus::NotPlayed, PlanStatus::Interrupted, PlanStatus::ShutdownFailed,
          PlanStatus::RestartFailed, PlanStatus::AbortFailed})
        texts << PlanStatusText(status);
    return texts;
}

QStringList kindTexts()
{
    QStringList texts;
    for (PlanKind kind : {PlanKind::Once, PlanKind::Daily, PlanKind::Weekly, PlanKind::Monthly})
        texts << PlanKindText(kind);
    return texts;
}
} // namespace

// Keys are column positions in SetupPlanColumns: 2 (计划类型) gets every kind text, 3 (计划状态) every
// status text, 5 (播放日期) a date or 每天, and 9 and 10 a date or 不限制.
QHash<int, QStringList> TMainLists::PlanFixedTexts()
{
    return {{0, {QStringLiteral("0000")}},
            {2, kindTexts()},
            {3, statusTexts()},
            {5, {kDate, PlanText::EveryDay}},
            {6, {kTime}},
            {7, {kTime}},
            {9, {kDate, PlanText::NoLimit}},
            {10, {kDate, PlanText::NoLimit}}};
}

QHash<int, QStringList> TMainLists::HolidayFixedTexts()
{
    return {{0, {QStringLiteral("0000")}}, {2, statusTexts()}, {4, {kDate}}, {5, {kDate}}};
}

QHash<int, QStringList> TMainLists::ProfileDayFixedTexts()
{
    return {{0, {QStringLiteral("0000")}}, {2, statusTexts()}, {5, {kDate}}, {6, {kDate}}};
}

// From 消息生成时间 on, the log's columns sit one place to the right of the plan columns, so 计划类型 is 3
// here and 播放日期 is 6.
QHash<int, QStringList> TMainLists::LogFixedTexts()
{
    return {{0, {QStringLiteral("0000")}},
            {2, {kDate + QLatin1Char(' ') + kTime}},
            {3, kindTexts()},
            {4, statusTexts()},
            {6, {kDate, PlanText::EveryDay}},
            {7, {kTime}},
            {8, {kTime}},
            {10, {kDate, PlanText::NoLimit}},
            {11, {kDate, PlanText::NoLimit}}};
}
