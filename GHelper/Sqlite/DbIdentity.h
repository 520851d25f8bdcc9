#pragma once

#include "GHelper/Sqlite/DbResult.h"
#include "GHelper/Sqlite/JournalFile.h"

#include <QString>
#include <QStringList>

#include <optional>

class ResultTable;

// Which plan.dll a file is: a random identity in table quelm_DbIdentity, made when missing. The
// write journal names the database its kept writes are for, so a plan.dll copied or restored
// into the folder never takes the writes kept for another.
namespace DbIdentity {

QString NewId();

// plan.dll's identity; "" when it has none yet; nullopt, with the reason, when it cannot be read
// now.
std::optional<QString> Read(const QString &dbPath, DbResult *failure);

// The same within a write's transaction: the statement that lets the query run on a database
// without the table, the query, and the identity in its rows ("" for none).
QString CreateTable();
QString Query();
QString FromRows(const ResultTable &rows);

// Gives plan.dll the identity id unless it has one: for a write's transaction.
QString GiveIfNone(const QString &id);

// Gives plan.dll a new identity when it has none; false when it could not be written now.
bool Ensure(const QString &dbPath);

// Whether the writes kept for journal may go into the database of identity dbId ("" for none).
bool Belongs(const JournalIdentity &journal, const QString &dbId);

// The identity a journal takes for the database of identity dbId: that one, or for a database
// without one a new identity that it is given with the first write.
JournalIdentity Taken(const QString &dbId);

} // namespace DbIdentity
