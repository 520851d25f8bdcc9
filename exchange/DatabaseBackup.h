#pragma once

#include <QString>

// Copies of plan.dll made with SQLite's online backup API: consistent while the program
// reads and writes the file, and never a file half-written in the place of another.
namespace DatabaseBackup {

// Copies the database at source to target. The copy is built beside target and takes its
// place only when whole. False with the reason in *error; target is then as it was.
bool Backup(const QString &source, const QString &target, QString *error);

// Empty when the file is an SQLite database that passes its quick check and holds tb_Plan,
// tb_Holiday and tb_Log with all their columns (names without regard to case); else why not.
QString CheckPlanDatabase(const QString &path);

// Keeps current as current + ".bak" and puts chosen's contents in place of current, through
// the backup API, so connections to current see either the old or the new database whole.
// chosen is checked first; false with the reason in *error and nothing changed when it does
// not pass or a copy fails.
bool Restore(const QString &chosen, const QString &current, QString *error);

inline QString BakPath(const QString &current)
{
    return current + QStringLiteral(".bak");
}

} // namespace DatabaseBackup
