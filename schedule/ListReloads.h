#pragma once

#include "GHelper/Sqlite/DbResult.h"

class TMainLists;

// The lists the write journal's writes changed, each read again once: whoever reads one first
// takes the change, the others find nothing left to read (TWriteJournal::Changed). Reads after
// the journal's own writes: plan.dll's identity came with the write and is not read again.
namespace ListReloads {

// Today's run log, when rows went in since it was read. True when it was read.
DbValue<bool> Log(TMainLists &lists);
// The once-only list, when a plan's status was kept or written since it was read. True when it
// was read.
DbValue<bool> OnceList(TMainLists &lists);

} // namespace ListReloads
