#pragma once

#include "GHelper/Sqlite/JournalFile.h"

#include <QList>
#include <QString>
#include <QStringList>

// The kept writes of the write journal as the SQL that puts them into plan.dll, each at most
// once: a keyed write only where plan.dll has not taken its key (table quelm_JournalDone); an
// earlier version's write by the batch mark plan.dll took with its writes, or by counting equal
// rows.
namespace JournalDrain {

struct Batch
{
    const QList<JournalEntry> &Entries;
    int Count = 0;           // the first Count of Entries go in
    QString DbId;            // the identity plan.dll is given if it has none
    qint32 BatchMark = 0;    // the mark of an earlier version's file
    bool ForgetDone = false; // no file may still hold a write whose key plan.dll took
};

// The statements of one transaction, in order.
QStringList Statements(const Batch &batch);

} // namespace JournalDrain
