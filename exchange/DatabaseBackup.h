#pragma once

#include <QString>

// Backups and restores of plan.dll. The slow parts (checking, copying) run on any thread with
// connections of their own; only SwapIn touches the database in use and is short.
namespace DatabaseBackup {

// How each step below ended.
enum class Verdict {
    Done,
    Unfit,  // the chosen file cannot be used as plan.dll
    InUse,  // a file is held by another program; a later try may succeed
    Failed, // anything else (a folder that cannot be written, a full disk)
};

struct TOutcome
{
    Verdict Is = Verdict::Done;
    QString Reason; // in Chinese; empty when Done
    explicit operator bool() const { return Is == Verdict::Done; }
};

// A clean copy (no free pages, no write-ahead log) of the database at source, written under
// a temporary name beside target and moved over target when whole. When it fails, target is
// as it was.
TOutcome Backup(const QString &source, const QString &target);

// Done when a restore would accept the file; else why not. Runs every check of BuildRestore,
// on a copy that it throws away.
TOutcome CheckPlanDatabase(const QString &path);

// Builds the database a restore of chosen puts in place of current: a new file beside current,
// made from the program's own schema, holding the rows of tb_Plan, tb_Holiday and tb_Log of
// chosen as text, in the columns the schema knows (names without regard to case), and those of
// the day-profile tables (quelm_Profile, quelm_PlanProfile, quelm_ProfileDay,
// quelm_ProfileDayRule) where chosen has them: a file without them is restored without them.
// Membership rows of plans that chosen does not have are left behind. Nothing else of chosen comes
// along: no trigger, view, index or setting. chosen is read only and left as it was. Refused
// (Unfit) when a table is missing or is not a table, a column is missing, a value is not text,
// chosen fails its integrity check, a day profile has no name or the name of another, or a
// membership or calendar row names no profile there by its ID. *staged names the new file when
// Done; it is the caller's to SwapIn or Discard.
TOutcome BuildRestore(const QString &chosen, const QString &current, QString *staged);

// Keeps current as BakPath(current) and moves staged into its place in one step. Short: meant
// for the thread that also writes plan.dll, between two of its writes.
TOutcome SwapIn(const QString &staged, const QString &current);

// Removes a built file that is not to be used.
void Discard(const QString &staged);

// BuildRestore and SwapIn in one call; nothing is changed when the file does not pass or a
// step fails.
TOutcome Restore(const QString &chosen, const QString &current);

// Running checks and copies give up soon (at the next few thousand steps of SQLite) while set.
void RequestStop(bool stop);

inline QString BakPath(const QString &current)
{
    return current + QStringLiteral(".bak");
}

} // namespace DatabaseBackup
