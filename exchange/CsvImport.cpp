#include "exchange/CsvImport.h"

#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/Sqlite/ProfileStore.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/StoredValues.h"
#include "GHelper/TextDecode.h"
#include "GHelper/TextLimits.h"
#include "exchange/CsvRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>

namespace CsvImport {

namespace {

enum Field {
    Kind,
    Status,
    Name,
    PlayDate,
    Begin,
    End,
    Music,
    LimitBegin,
    LimitEnd,
    Profile,
    FieldCount
};

// Captions as CsvExport writes them (trimmed); the ones marked needed must be in the file.
struct Caption
{
    const char16_t *Text;
    int Of; // a Field, or -1 for a column that is read by nobody and not mentioned
    bool Needed;
};
constexpr Caption kCaptions[] = {
    {u"序号", -1, false},
    {u"ID", -1, false},
    {u"计划类型", Kind, false},
    {u"计划状态", Status, false},
    {u"计划名称", Name, true},
    {u"播放日期", PlayDate, true},
    {u"开始时间", Begin, true},
    {u"结束时间", End, true},
    {u"播放内容", Music, true},
    {u"开始限制日期", LimitBegin, false},
    {u"结束限制日期", LimitEnd, false},
    {u"作息方案", Profile, false},
};

QString captionOf(int field)
{
    for (const Caption &c : kCaptions)
        if (c.Of == field)
            return QString::fromUtf16(c.Text);
    return {};
}

// How much of a caption a message shows: a file may have any text there.
constexpr int kShownCaption = 40;

const QString kWeekChars = QStringLiteral("周每星期一二三四五六日、,，");

// A date as the editors write it, or as a spreadsheet writes it back ("2027/3/1").
std::optional<QDate> readDate(QString text)
{
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    return StoredValues::ParseDate(text);
}

bool isWeekText(const QString &text)
{
    if (StoredValues::ParseWeekdays(text) == 0)
        return false;
    for (QChar c : text)
        if (!kWeekChars.contains(c) && !c.isSpace())
            return false;
    return true;
}

int monthDay(const QString &text)
{
    if (!text.startsWith(QStringLiteral("每月")) || !text.endsWith(QStringLiteral("号")))
        return 0;
    return StoredValues::ParseMonthDay(text);
}

// The kind whose play dates look like this text; false when none does.
bool kindOfPlayDate(const QString &text, PlanKind *kind)
{
    if (text == PlanText::EveryDay)
        *kind = PlanKind::Daily;
    else if (readDate(text))
        *kind = PlanKind::Once;
    else if (monthDay(text) > 0)
        *kind = PlanKind::Monthly;
    else if (isWeekText(text))
        *kind = PlanKind::Weekly;
    else
        return false;
    return true;
}

QString quoted(const QString &text)
{
    return QStringLiteral("“%1”").arg(text);
}

// The play date in the form of the list's editor, or the reason it is none.
QString normalPlayDate(PlanKind kind, const QString &text, QString *why)
{
    PlanKind seen;
    if (text.isEmpty()) {
        *why = QStringLiteral("缺少播放日期");
        return {};
    }
    if (kindOfPlayDate(text, &seen) && seen != kind) {
        *why = QStringLiteral("播放日期%1是%2的日期，与本列表（%3）不符")
                   .arg(quoted(text), PlanKindText(seen), PlanKindText(kind));
        return {};
    }
    switch (kind) {
    case PlanKind::Once:
        if (const auto day = readDate(text))
            return StoredValues::DateText(*day);
        *why = QStringLiteral("播放日期%1不是有效日期").arg(quoted(text));
        return {};
    case PlanKind::Daily:
        if (text == PlanText::EveryDay)
            return text;
        *why = QStringLiteral("播放日期%1不是“每天”").arg(quoted(text));
        return {};
    case PlanKind::Weekly:
        if (isWeekText(text))
            return StoredValues::WeekdaysText(StoredValues::ParseWeekdays(text));
        *why = QStringLiteral("播放日期%1不是有效的星期（如“周一、三、五”）").arg(quoted(text));
        return {};
    case PlanKind::Monthly:
        if (const int day = monthDay(text))
            return StoredValues::MonthDayText(day);
        *why =
            QStringLiteral("播放日期%1不是有效的每月日期（每月 1 号至 31 号）").arg(quoted(text));
        return {};
    }
    return {};
}

// The stored texts of a plan the list shows, in the forms of Plan (for DuplicateKey).
QString normalStoredPlayDate(PlanKind kind, const QString &text)
{
    QString why;
    const QString normal = normalPlayDate(kind, text.trimmed(), &why);
    return why.isEmpty() ? normal : text;
}

QString normalLimit(const QString &text)
{
    return text == PlanText::NoLimit ? text : StoredValues::NormalDateText(text);
}

class RowReader
{
public:
    RowReader(PlanKind kind, const FileCheck &isFile)
        : FKind(kind)
        , FIsFile(isFile)
    {}

    // The plan of the cells, or the reason in *why.
    Plan Read(const std::array<QString, FieldCount> &cell, QString *why)
    {
        Plan p;
        const auto refuse = [&](const QString &reason) {
            *why = reason;
            return Plan{};
        };
        // Before any check that quotes a cell: a refusal must not carry megabytes into the box.
        if (const QString tooLong = TooLong(cell); !tooLong.isEmpty())
            return refuse(tooLong);
        if (!cell[Kind].isEmpty() && cell[Kind] != PlanKindText(FKind))
            return refuse(QStringLiteral("计划类型%1与本列表（%2）不符")
                              .arg(quoted(cell[Kind]), PlanKindText(FKind)));
        p.Status = cell[Status].isEmpty() ? PlanStatusText(PlanStatus::Enabled) : cell[Status];
        if (p.Status != PlanStatusText(PlanStatus::Enabled)
            && p.Status != PlanStatusText(PlanStatus::Disabled))
            return refuse(QStringLiteral("计划状态%1不是“已启用”或“已禁用”").arg(quoted(p.Status)));
        p.Name = cell[Name];
        if (p.Name.isEmpty())
            return refuse(QStringLiteral("缺少计划名称"));
        if (StoredValues::HasNul(p.Name))
            return refuse(QStringLiteral("计划名称含有无效的空字符"));
        p.PlayDate = normalPlayDate(FKind, cell[PlayDate], why);
        if (!why->isEmpty())
            return {};
        std::optional<QTime> times[2];
        for (int i : {0, 1}) {
            const QString &text = cell[i == 0 ? Begin : End];
            const QString what = i == 0 ? QStringLiteral("开始时间") : QStringLiteral("结束时间");
            if (text.isEmpty())
                return refuse(QStringLiteral("缺少") + what);
            times[i] = StoredValues::ParseTime(text);
            if (!times[i])
                return refuse(QStringLiteral("%1%2不是有效时间").arg(what, quoted(text)));
        }
        if (!(*times[1] > *times[0]))
            return refuse(QStringLiteral("结束时间%1须晚于开始时间%2")
                              .arg(quoted(cell[End]), quoted(cell[Begin])));
        p.BeginTime = StoredValues::TimeText(*times[0]);
        p.EndTime = StoredValues::TimeText(*times[1]);
        if (!ReadLimits(cell[LimitBegin], cell[LimitEnd], &p, why))
            return {};
        p.MusicUrl = cell[Music];
        if (p.MusicUrl.isEmpty())
            return refuse(QStringLiteral("缺少播放内容"));
        if (StoredValues::HasNul(p.MusicUrl))
            return refuse(QStringLiteral("播放内容含有无效的空字符"));
        if (const QString bad = MusicProblem(p.MusicUrl); !bad.isEmpty())
            return refuse(bad);
        // Whether the profile exists is for the store to say: the read does not see plan.dll.
        if (FKind != PlanKind::Once)
            p.Profile = cell[Profile];
        return p;
    }

private:
    // Why a cell is longer than any real one can be; empty when none is.
    static QString TooLong(const std::array<QString, FieldCount> &cell)
    {
        for (int f = 0; f < FieldCount; ++f) {
            const QString what = captionOf(f);
            if (f == Music) {
                const qsizetype bytes = cell[f].toUtf8().size();
                if (bytes > TextLimits::MaxPathBytes)
                    return QStringLiteral("%1的路径长 %2 字节，超过 %3 字节的上限")
                        .arg(what)
                        .arg(bytes)
                        .arg(TextLimits::MaxPathBytes);
                continue;
            }
            const int limit =
                f == Name || f == Profile ? TextLimits::MaxNameLength : TextLimits::MaxCellLength;
            if (cell[f].size() > limit)
                return QStringLiteral("%1长 %2 个字符，超过 %3 个字符的上限")
                    .arg(what)
                    .arg(cell[f].size())
                    .arg(limit);
        }
        return {};
    }

    bool ReadLimits(const QString &beginText, const QString &endText, Plan *p, QString *why)
    {
        const QString begin = beginText.isEmpty() ? PlanText::NoLimit : beginText;
        const QString end = endText.isEmpty() ? PlanText::NoLimit : endText;
        if (begin == PlanText::NoLimit && end == PlanText::NoLimit) {
            p->LimitBegin = p->LimitEnd = PlanText::NoLimit;
            return true;
        }
        if (begin == PlanText::NoLimit || end == PlanText::NoLimit) {
            *why = QStringLiteral("开始限制日期%1和结束限制日期%2须同为“不限制”或同为日期")
                       .arg(quoted(begin), quoted(end));
            return false;
        }
        const auto first = readDate(begin);
        const auto last = readDate(end);
        if (!first || !last) {
            *why = QStringLiteral("%1%2不是有效日期")
                       .arg(first ? QStringLiteral("结束限制日期") : QStringLiteral("开始限制日期"),
                            quoted(first ? end : begin));
            return false;
        }
        if (*first > *last) {
            *why =
                QStringLiteral("开始限制日期%1晚于结束限制日期%2").arg(quoted(begin), quoted(end));
            return false;
        }
        p->LimitBegin = StoredValues::DateText(*first);
        p->LimitEnd = StoredValues::DateText(*last);
        return true;
    }

    // Each path is looked at once: a school's hundred bells use a handful of files, perhaps on
    // a slow network share.
    QString MusicProblem(const QString &path)
    {
        const auto seen = FMusic.constFind(path);
        if (seen != FMusic.cend())
            return *seen;
        QString problem;
        if (!QDir::isAbsolutePath(path))
            problem = QStringLiteral("播放内容%1不是完整的文件路径").arg(quoted(path));
        else if (!FIsFile(path))
            problem = QFileInfo::exists(path)
                          ? QStringLiteral("播放内容%1不是普通文件").arg(quoted(path))
                          : QStringLiteral("音乐文件%1不存在").arg(quoted(path));
        FMusic.insert(path, problem);
        return problem;
    }

    PlanKind FKind;
    const FileCheck &FIsFile;
    QHash<QString, QString> FMusic;
};

} // namespace

QString DuplicateKey(const Plan &p)
{
    return QStringList{p.Name,     p.PlayDate,   p.BeginTime, p.EndTime,
                       p.MusicUrl, p.LimitBegin, p.LimitEnd,  p.Profile}
        .join(QChar(0));
}

QString Refusal::Text() const
{
    return QStringLiteral("第 %1 行：%2").arg(Row).arg(Reason);
}

bool IsRegularFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

ReadResult ReadPlans(const QByteArray &bytes, PlanKind kind, const FileCheck &isFile,
                     const std::atomic_bool *stop)
{
    ReadResult result;
    const auto decoded = TextDecode::Decode(bytes);
    if (!decoded) {
        result.Status = ReadStatus::NotCsv;
        result.Error = QStringLiteral("文件既不是 UTF-8 编码，也不是 GB18030（GBK）编码。");
        return result;
    }
    result.ReadAsGb18030 = decoded->ReadAs == TextDecode::Encoding::Gb18030;
    const auto rows = CsvRead::ReadCsv(decoded->Text.toUtf8(), &result.Error);
    if (!rows) {
        result.Status = ReadStatus::NotCsv;
        return result;
    }
    if (rows->isEmpty()) {
        result.Status = ReadStatus::NoHeader;
        result.Error = QStringLiteral("文件是空的。");
        return result;
    }

    // Which column of the file each field is in (-1: not there).
    std::array<int, FieldCount> columnOf;
    columnOf.fill(-1);
    const QStringList &header = rows->constFirst();
    QSet<QString> seen;
    for (int col = 0; col < header.size(); ++col) {
        const QString caption = header[col].trimmed();
        if (caption.isEmpty())
            continue;
        if (seen.contains(caption)) {
            result.Status = ReadStatus::NoHeader;
            result.Error = QStringLiteral("标题行中%1列出现了两次。")
                               .arg(quoted(TextLimits::Elided(caption, kShownCaption)));
            return result;
        }
        seen.insert(caption);
        const Caption *known = nullptr;
        for (const Caption &c : kCaptions)
            if (caption == QStringView(c.Text))
                known = &c;
        // Once-only plans belong to no day profile.
        const bool unused = known && known->Of == Profile && kind == PlanKind::Once;
        if (!known || unused)
            result.Ignored << TextLimits::Elided(caption, kShownCaption);
        else if (known->Of >= 0)
            columnOf[known->Of] = col;
    }
    QStringList missing;
    for (const Caption &c : kCaptions)
        if (c.Needed && columnOf[c.Of] < 0)
            missing << quoted(QString::fromUtf16(c.Text));
    if (!missing.isEmpty()) {
        result.Status = ReadStatus::NoHeader;
        result.Error = QStringLiteral("第 1 行（标题行）中没有%1列，它不是%2列表导出的文件。")
                           .arg(missing.join(QChar(u'、')), PlanKindText(kind));
        return result;
    }

    if (rows->size() - 1 > MaxRowsPerFile) {
        result.Status = ReadStatus::TooManyRows;
        result.Error = QStringLiteral("文件中有 %1 行计划，一次最多导入 %2 行。")
                           .arg(rows->size() - 1)
                           .arg(MaxRowsPerFile);
        return result;
    }
    RowReader reader(kind, isFile);
    for (qsizetype i = 1; i < rows->size(); ++i) {
        if (stop && stop->load()) {
            result = ReadResult{};
            result.Status = ReadStatus::CannotOpen;
            result.Error = QStringLiteral("读取已中止。");
            return result;
        }
        const QStringList &cells = rows->at(i);
        const int row = int(i) + 1;
        // A row a spreadsheet leaves blank is no plan.
        if (std::all_of(cells.cbegin(), cells.cend(),
                        [](const QString &c) { return c.trimmed().isEmpty(); }))
            continue;
        if (cells.size() > header.size()) {
            result.Refused << Refusal{row, QStringLiteral("有 %1 个单元格，比标题行多 %2 个")
                                               .arg(cells.size())
                                               .arg(cells.size() - header.size())};
            continue;
        }
        // Names and paths lose the blanks around them as in the editors (U+3000 included).
        std::array<QString, FieldCount> cell;
        for (int f = 0; f < FieldCount; ++f)
            if (columnOf[f] >= 0 && columnOf[f] < cells.size())
                cell[f] = cells[columnOf[f]].trimmed();
        QString why;
        Plan plan = reader.Read(cell, &why);
        if (!why.isEmpty()) {
            result.Refused << Refusal{row, why};
            continue;
        }
        plan.Row = row;
        result.Plans << plan;
    }
    result.Status = ReadStatus::Ok;
    return result;
}

ReadResult ReadPlansFile(const QString &path, PlanKind kind, const std::atomic_bool *stop)
{
    ReadResult result;
    result.Status = ReadStatus::CannotOpen;
    // A named pipe or a device would block the read or never end; a folder is no file.
    const QFileInfo info(path);
    if (!info.exists()) {
        result.Error = QStringLiteral("文件不存在。");
        return result;
    }
    if (!info.isFile()) {
        result.Error = QStringLiteral("它不是普通文件。");
        return result;
    }
    if (info.size() > MaxFileBytes) {
        result.Error = QStringLiteral("文件大于 %1 MB。").arg(MaxFileBytes / (1024 * 1024));
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.Error = file.errorString();
        return result;
    }
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes) {
        result.Error = QStringLiteral("文件大于 %1 MB。").arg(MaxFileBytes / (1024 * 1024));
        return result;
    }
    return ReadPlans(bytes, kind, IsRegularFile, stop);
}

namespace {

// The profile IDs by name. The regular profile goes by its current name; its first name
// "常规作息" (what an older file or one written before a rename holds) also names it, unless
// another profile is called so now.
DbValue<QHash<QString, QString>> profileIds()
{
    const DbValue<QList<ProfileStore::TProfile>> profiles = ProfileStore::SelectProfiles();
    if (!profiles)
        return profiles.Result();
    QHash<QString, QString> ids;
    for (const ProfileStore::TProfile &f : *profiles)
        if (!ids.contains(f.Name))
            ids.insert(f.Name, f.ID);
    if (!ids.contains(ProfileStore::RegularName))
        ids.insert(ProfileStore::RegularName, ProfileStore::RegularId);
    return ids;
}

// A plan's name is taken within its profile: two profiles may each have a "第一节".
QString nameInProfile(const Plan &p)
{
    return p.Profile + QChar(0) + p.Name;
}

} // namespace

DbValue<StoreResult> StorePlans(PlanKind kind, const ReadResult &read)
{
    const QString kindText = PlanKindText(kind);
    const bool profiled = kind != PlanKind::Once;
    QHash<QString, QString> idOfProfile;
    QHash<QString, ProfileStore::TProfile> profileOfPlan;
    if (profiled) {
        DbValue<QHash<QString, QString>> ids = profileIds();
        if (!ids)
            return ids.Result();
        idOfProfile = *ids;
        DbValue<QHash<QString, ProfileStore::TProfile>> of =
            ProfileStore::SelectPlanProfiles(kindText);
        if (!of)
            return of.Result();
        profileOfPlan = *of;
    }
    // Keys and names below hold the profile's ID, not its name.
    QSet<QString> stored;
    QHash<QString, QString> keyOfName;
    DbRows rows = PlanStore::SelectPlansOfKind(kindText);
    if (!rows)
        return rows.Result();
    ResultTable &table = *rows;
    for (; !table.Eof(); table.Next()) {
        const auto text = [&table](const char *field) {
            return StoredValues::WithoutNul(table.FieldAsText(QString::fromLatin1(field)));
        };
        Plan p;
        p.Name = text("PlanName").trimmed();
        p.PlayDate = normalStoredPlayDate(kind, text("PlayDate"));
        p.BeginTime = StoredValues::NormalTimeText(text("BeginTime"));
        p.EndTime = StoredValues::NormalTimeText(text("EndTime"));
        p.MusicUrl = text("MusicUrl").trimmed();
        p.LimitBegin = normalLimit(text("LimitBeginDate"));
        p.LimitEnd = normalLimit(text("LimitEndDate"));
        if (profiled)
            p.Profile = profileOfPlan
                            .value(text("ID"), {ProfileStore::RegularId, ProfileStore::RegularName})
                            .ID;
        const QString key = DuplicateKey(p);
        stored.insert(key);
        keyOfName.insert(nameInProfile(p), key);
    }

    StoreResult result;
    QStringList statements;
    const QString disable = QStringLiteral("update tb_Plan set Status = %1 where ID = "
                                           "last_insert_rowid()")
                                .arg(SqliteHelper::Quoted(PlanStatusText(PlanStatus::Disabled)));
    bool placed = false;
    for (Plan p : read.Plans) {
        if (profiled) {
            // An empty cell (or no column): the regular profile, whatever its name now.
            const QString profileId =
                p.Profile.isEmpty() ? ProfileStore::RegularId : idOfProfile.value(p.Profile);
            if (profileId.isEmpty()) {
                result.Refused << Refusal{
                    p.Row, QStringLiteral("作息方案%1不存在").arg(quoted(p.Profile))};
                continue;
            }
            p.Profile = profileId;
        }
        const QString key = DuplicateKey(p);
        if (stored.contains(key)) {
            ++result.Skipped;
            continue;
        }
        if (keyOfName.contains(nameInProfile(p))) {
            result.Refused << Refusal{
                p.Row, QStringLiteral("计划名称%1已用于另一个%2计划（时间、日期或播放内容不同）")
                           .arg(quoted(p.Name), kindText)};
            continue;
        }
        stored.insert(key);
        keyOfName.insert(nameInProfile(p), key);
        statements << PlanStore::Sql::InsertPlan(kindText, p.Name, p.PlayDate, p.BeginTime,
                                                 p.EndTime, p.MusicUrl, p.LimitBegin, p.LimitEnd);
        // Both find the plan by last_insert_rowid(). The update leaves it as it is; the
        // membership row's rowid is the plan's ID, so it does too, but it stays last so that
        // it need not.
        if (p.Status == PlanStatusText(PlanStatus::Disabled))
            statements << disable;
        if (profiled && p.Profile != ProfileStore::RegularId) {
            statements << ProfileStore::Sql::PlaceLastInsertedPlan(p.Profile);
            placed = true;
        }
    }
    if (!read.Refused.isEmpty()) {
        result.Refused += read.Refused;
        std::stable_sort(result.Refused.begin(), result.Refused.end(),
                         [](const Refusal &a, const Refusal &b) { return a.Row < b.Row; });
    }
    if (!result.Refused.isEmpty() || statements.isEmpty())
        return result;
    // The profile tables (when missing) in the same transaction: all of it or nothing.
    if (placed)
        statements = ProfileStore::Sql::Schema() + statements;
    result.Db = SqliteHelper::ExecInTransaction(statements);
    if (result.Db)
        result.Imported = int(read.Plans.size()) - result.Skipped;
    return result;
}

} // namespace CsvImport
