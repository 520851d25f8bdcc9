#pragma once

#include "GHelper/MusicFile.h"
#include "lists/PlanRules.h"

#include <functional>

class TVirtualTreeAdapter;

// What became of a draft handed to StorePlanDraft.
enum class TDraftStored {
    Stored,
    Refused,      // Verdict says why: a rule, or a new plan's name taken in its profile
    LookupFailed, // the name could not be looked up; the box has said why
    WriteFailed,  // the statement failed; the box has said why
    Gone,         // the plan to change was deleted meanwhile: nothing was written
};

struct TDraftStoreResult
{
    TDraftStored State = TDraftStored::Refused;
    PlanRules::Verdict Verdict;
    // After a store: the plan is kept whatever the file is (it may arrive later, from a network
    // share or a USB stick), but the operator hears now that it will not sound.
    TMusicFileState Music = TMusicFileState::Playable;
};

// Checks a draft and stores it: a new plan goes into its day profile, where its name
// must be free (two profiles may each have a "第一节"); a change rewrites plan Id and keeps its
// status and profile. A new plan starts "已启用". A failed read or write shows the database's
// message in a box, as the list commands do. `tell` hears the outcome once, before the list of
// the kind is reloaded after a store, so that the operator reads the result first and a reload
// that fails afterwards says in its own box why the list looks old.
TDraftStoreResult StorePlanDraft(const TPlanDraft &draft, TVirtualTreeAdapter *list,
                                 const std::function<void(const TDraftStoreResult &)> &tell = {});
