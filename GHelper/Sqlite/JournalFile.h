#pragma once

#include "GHelper/Sqlite/PlanRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>

// How a kept write is known to have gone in, by the form of the file it was read from.
enum class JournalForm {
    // Under its own key, which plan.dll takes with it (quelm_JournalDone).
    Keyed,
    // An earlier version's file that starts with {"batch":<mark>}: its writes went in all
    // together, with plan.dll's user_version set to the mark.
    BatchMarked,
    // An earlier version's file with neither keys nor a mark: a row went in if an equal row is
    // in the log, a status is simply set again.
    Unmarked,
};

// One kept write of the write journal.
struct JournalEntry
{
    QString Key; // empty for writes read from a file of an earlier version
    bool IsLog = false;
    QString Stamp;
    PlanFields Plan; // the log row's plan fields; for a status only its ID
    QString Status;
    bool Saved = false; // in the file
    JournalForm Form = JournalForm::Keyed;
};

// Which database the kept writes are for.
struct JournalIdentity
{
    enum class State { Unknown, Adopt, Known };
    State St = State::Unknown; // Unknown: from a file that names none
    QString Id;
    bool New = false; // plan.dll had none yet: Id is given to it with the first write
};

// The lines of plan.dll.pending: one JSON object a line, so a line cut off by a kill is known
// and dropped. The first names the database ({"journal":2,"db":...}); a later {"db":...} line
// names it anew; each write is {"key","status","log","plan"} or {"key","status","id"}. Files
// of an earlier version start with {"batch":<mark>} or with the writes, which have no key.
namespace JournalFile {

struct Contents
{
    bool Readable = true;
    bool NotAFile = false; // a pipe, a folder or a link is at the path: never waited on
    QString Error;
    JournalIdentity Db;
    qint32 Mark = 0;
    QList<JournalEntry> Entries; // Saved
    int Skipped = 0;             // lines of other forms or types
};

// Reads a file on any thread; headerOnly stops after the line that names the database.
Contents Read(const QString &path, bool headerOnly);

QByteArray HeaderLine(const JournalIdentity &db);
QByteArray IdentityLine(const JournalIdentity &db);
QByteArray EntryLine(const JournalEntry &e);

} // namespace JournalFile
