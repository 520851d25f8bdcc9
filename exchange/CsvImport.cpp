#include "exchange/CsvImport.h"

#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/Sqlite/ProfileStore.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/StoredValues.h"
#include "GHelper/TextLimits.h"
#include "lists/PlanRules.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <span>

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
// 作息方案 comes last: a once-only list reads the others.
constexpr CsvSheet::Column kColumns[] = {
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
    return CsvSheet::CaptionOf(kColumns, field);
}

using CsvSheet::Quoted;

// The stored texts of a plan the list shows, in the forms of Plan (for DuplicateKey).
QString normalStoredPlayDate(PlanKind kind, const QString &text)
{
    return PlanRules::NormalPlayDate(kind, text.trimmed()).value_or(text);
}

QString normalLimit(const QString &text)
{
    return text == PlanText::NoLimit ? text : StoredValues::NormalDateText(text);
}

// The order in which a row's faults are met: the first is the reason given.
constexpr std::initializer_list<PlanRules::Field> kFieldOrder = {
    PlanRules::Field::Status,    PlanRules::Field::Name,    PlanRules::Field::PlayDate,
    PlanRules::Field::BeginTime, PlanRules::Field::EndTime, PlanRules::Field::LimitBegin,
    PlanRules::Field::LimitEnd,  PlanRules::Field::Music};

class RowReader
{
public:
    RowReader(PlanKind kind, const FileCheck &isFile)
        : FKind(kind)
        , FIsFile(isFile)
    {}

    // The plan of the cells, or the reason in *why.
    Plan Read(const QStringList &cell, QString *why)
    {
        const auto refuse = [&](const QString &reason) {
            *why = reason;
            return Plan{};
        };
        // Before any check that quotes a cell: a refusal must not carry megabytes into the box.
        // Only imports are bounded: the editors keep a name of any length whole.
        if (const QString tooLong = TooLong(cell); !tooLong.isEmpty())
            return refuse(tooLong);
        if (!cell[Kind].isEmpty() && cell[Kind] != PlanKindText(FKind))
            return refuse(QStringLiteral("计划类型%1与本列表（%2）不符")
                              .arg(Quoted(cell[Kind]), PlanKindText(FKind)));
        TPlanDraft draft;
        draft.Kind = FKind;
        draft.Status = cell[Status].isEmpty() ? PlanStatusText(PlanStatus::Enabled) : cell[Status];
        draft.Name = cell[Name];
        draft.PlayDate = cell[PlayDate];
        draft.BeginTime = cell[Begin];
        draft.EndTime = cell[End];
        draft.MusicUrl = cell[Music];
        draft.LimitBegin = cell[LimitBegin];
        draft.LimitEnd = cell[LimitEnd];
        // Whether the profile exists is for the store to say: the read does not see plan.dll.
        draft.Profile = cell[Profile];
        const PlanRules::Verdict verdict =
            PlanRules::Check(draft, {[this](const QString &path) { return MusicPlace(path); }});
        if (const auto fault = verdict.FirstOf(kFieldOrder))
            return refuse(PlanRules::Reason(*fault, draft));
        Plan p;
        static_cast<TPlanDraft &>(p) = verdict.Plan;
        return p;
    }

private:
    // Why a cell is longer than any real one can be; empty when none is.
    static QString TooLong(const QStringList &cell)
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

    // Each path is looked at once: a school's hundred bells use a handful of files, perhaps on
    // a slow network share.
    PlanRules::Place MusicPlace(const QString &path)
    {
        const auto seen = FMusic.constFind(path);
        if (seen != FMusic.cend())
            return *seen;
        const PlanRules::Place place = FIsFile(path)             ? PlanRules::Place::RegularFile
                                       : QFileInfo::exists(path) ? PlanRules::Place::SomethingElse
                                                                 : PlanRules::Place::Nothing;
        FMusic.insert(path, place);
        return place;
    }

    PlanKind FKind;
    const FileCheck &FIsFile;
    QHash<QString, PlanRules::Place> FMusic;
};

} // namespace

QString DuplicateKey(const Plan &p)
{
    return QStringList{p.Name,     p.PlayDate,   p.BeginTime, p.EndTime,
                       p.MusicUrl, p.LimitBegin, p.LimitEnd,  p.Profile}
        .join(QChar(0));
}

bool IsRegularFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

ReadResult ReadPlans(const QByteArray &bytes, PlanKind kind, const FileCheck &isFile,
                     const std::atomic_bool *stop)
{
    // Once-only plans belong to no day profile: their file's 作息方案 is not read.
    std::span<const CsvSheet::Column> columns = kColumns;
    if (kind == PlanKind::Once)
        columns = columns.first(columns.size() - 1);
    const CsvSheet::Sheet sheet =
        CsvSheet::Read(bytes, columns, FieldCount,
                       {QStringLiteral("计划"), PlanKindText(kind) + QStringLiteral("列表")});
    ReadResult result;
    RowReader reader(kind, isFile);
    const bool read =
        CsvSheet::ReadRows(sheet, result, stop, [&](const CsvSheet::Row &row, QString *why) {
            Plan plan = reader.Read(row.Fields, why);
            plan.Row = row.Number;
            if (why->isEmpty())
                result.Plans << plan;
        });
    if (!read)
        result.Plans.clear();
    return result;
}

ReadResult ReadPlansFile(const QString &path, PlanKind kind, const std::atomic_bool *stop)
{
    return CsvSheet::ReadFileWith<ReadResult>(
        path, [&](const QByteArray &bytes) { return ReadPlans(bytes, kind, IsRegularFile, stop); });
}

DbValue<QHash<QString, QString>> ProfileIds()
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

namespace {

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
        DbValue<QHash<QString, QString>> ids = ProfileIds();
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
                    p.Row, QStringLiteral("作息方案%1不存在").arg(Quoted(p.Profile))};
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
                p.Row,
                PlanRules::Reason({PlanRules::Field::Name, PlanRules::Problem::NameTaken}, p)};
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
    result.Refused = CsvSheet::ByRow(result.Refused, read.Refused);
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
