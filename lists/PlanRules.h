#pragma once

#include "lists/PlanDraft.h"

#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>

// The rules every plan keeps, whoever hands it in. The verdict is data: each caller words it
// its own way (an editor's "提示: …", an import's "第 N 行：…").
namespace PlanRules {

enum class Field { Status, Name, PlayDate, BeginTime, EndTime, LimitBegin, LimitEnd, Music };

enum class Problem {
    Missing,       // empty, or blanks only
    HasNul,        // an embedded NUL, which SQLite's text would cut
    Unreadable,    // no value of the field (a play date: not in the form of the plan's kind)
    OtherKind,     // a play date of another kind of plan (Fault::Seen)
    NotAfterBegin, // the end time is not later than the begin time
    OneSided,      // one limit date and one "不限制"
    Reversed,      // the first limit date after the last
    NotFullPath,   // a music path that is not absolute
    NotRegular,    // a music path naming a folder, a pipe or a device
    NoSuchFile,    // a music path naming nothing
    NameTaken,     // another plan of the kind in the same day profile has the name
};

struct Fault
{
    Field Of = Field::Name;
    Problem Why = Problem::Missing;
    PlanKind Seen = PlanKind::Once; // with OtherKind: the kind whose play date it is
};

struct Verdict
{
    // At most one a field, in the order of Field.
    QList<Fault> Faults;
    // The draft in stored forms, names and paths trimmed; whole only when Faults is empty.
    TPlanDraft Plan;

    bool Ok() const { return Faults.isEmpty(); }
    // The first fault met when the fields are looked at in `order` (each caller has its own).
    std::optional<Fault> FirstOf(std::initializer_list<Field> order) const;
};

// Where a music path leads.
enum class Place { RegularFile, SomethingElse, Nothing };
using PlaceLook = std::function<Place(const QString &path)>;
// Looks at the file system (symbolic links followed).
Place LookAt(const QString &path);

struct Options
{
    // Set: the music must be a full path to a regular file now (an import refuses a plan whose
    // file is not there). Unset: the path is not looked at; an editor saves the plan all the
    // same, as the file may arrive later, and notes what it found.
    PlaceLook Music;
};

// Checks every field of the draft; names and paths lose the blanks around them (U+3000 and
// U+00A0 included) first. Whether the name is free in its profile needs plan.dll: that is for
// the one who stores the plan to add (Problem::NameTaken).
Verdict Check(const TPlanDraft &draft, const Options &options = {});

// The play date in the form plan.dll holds for the kind, read as leniently as Check reads it
// ("2027/3/1", "周一、周三"); nullopt when it is no play date of the kind.
std::optional<QString> NormalPlayDate(PlanKind kind, const QString &text);

// The reason in plain words, quoting the draft's texts as given: "开始时间“8:60”不是有效时间".
QString Reason(const Fault &fault, const TPlanDraft &draft);

} // namespace PlanRules
