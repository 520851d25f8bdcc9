/*
 * Reads today's run log and the once-only list again, each only when the write journal flags it as
 * changed; a failed read hands back its error.
 */
#include "schedule/ListReloads.h"

#include "GHelper/Sqlite/WriteJournal.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"

namespace ListReloads {

DbValue<bool> Log(TMainLists &lists)
{
    TWriteJournal &journal = TWriteJournal::Instance();
    if (!journal.Changed().Log)
        return false;
    if (const DbResult loaded = LoadLogList(lists.vstLog, true); !loaded)
        return loaded;
    // Reached only after a successful load: a failed read returns before this.
    journal.NoteShown();
    return true;
}

DbValue<bool> OnceList(TMainLists &lists)
{
    TWriteJournal &journal = TWriteJournal::Instance();
    if (!journal.Changed().OnceList)
        return false;
    if (const DbResult loaded =
            LoadPlanListAfterWrites(lists.vstOnce, PlanKindText(PlanKind::Once));
        !loaded)
        return loaded;
    return true;
}

} // namespace ListReloads
