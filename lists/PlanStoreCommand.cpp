/*
 * Checks a plan draft against the rules and writes it to the database, then reports the outcome
 * and refreshes the list. StorePlanDraft turns the kind into text and hands the draft to settle.
 * settle runs the rules, checks that a new plan's name is free, then inserts or updates, and
 * finally checks the music file. Each failing step stops it with its own State. The caller's tell
 * hears the result before the list reloads, and the list reloads only after Stored.
 */
#include "lists/PlanStoreCommand.h"

#include "GHelper/Dialogs.h"
#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/Sqlite/ProfileStore.h"
#include "lists/ListLoaders.h"

namespace {

// Names are unique within a profile; once-only plans belong to none.
bool inProfile(const TPlanDraft &plan)
{
    // A plan with an empty Profile, or of kind Once, is written and name-checked through PlanStore
    // without any profile.
    return !plan.Profile.isEmpty() && plan.Kind != PlanKind::Once;
}

DbResult insert(const TPlanDraft &p, const QString &kind)
{
    return inProfile(p)
               ? ProfileStore::InsertPlanInProfile(kind, p.Name, p.PlayDate, p.BeginTime, p.EndTime,
                                                   p.MusicUrl, p.LimitBegin, p.LimitEnd, p.Profile)
               : PlanStore::InsertPlan(kind, p.Name, p.PlayDate, p.BeginTime, p.EndTime, p.MusicUrl,
                                       p.LimitBegin, p.LimitEnd);
}

// The outcome of everything but the write itself; State stays Stored when the write may go.
TDraftStoreResult settle(const TPlanDraft &draft, const QString &kind)
{
    TDraftStoreResult r;
    // r starts as Refused, so a draft that breaks a rule comes back Refused with the rule faults
    // in Verdict.
    r.Verdict = PlanRules::Check(draft);
    if (!r.Verdict.Ok())
        return r;
    // Later steps use the plan as the rules handed it back, not the raw draft.
    const TPlanDraft &p = r.Verdict.Plan;
    if (p.New) {
        const DbValue<bool> taken =
            inProfile(p) ? ProfileStore::PlanNameExistsInProfile(kind, p.Name, p.Profile)
                         : PlanStore::PlanNameExists(kind, p.Name);
        // False means the lookup itself failed; the outcome is then LookupFailed, not a name
        // fault.
        if (!ShownIfLoadFailed(taken.Result())) {
            r.State = TDraftStored::LookupFailed;
            return r;
        }
        // State stays Refused, and NameTaken joins the verdict's faults on the Name field.
        if (*taken) {
            r.Verdict.Faults << PlanRules::Fault{PlanRules::Field::Name,
                                                 PlanRules::Problem::NameTaken};
            return r;
        }
        if (!ShownIfFailed(insert(p, kind))) {
            r.State = TDraftStored::WriteFailed;
            return r;
        }
    } else {
        // An update goes by Id through PlanStore whatever the profile; profile and status are not
        // passed.
        const DbResult result = PlanStore::UpdatePlan(
            p.Id, p.Name, p.PlayDate, p.BeginTime, p.EndTime, p.MusicUrl, p.LimitBegin, p.LimitEnd);
        if (!ShownIfFailed(result)) {
            r.State = TDraftStored::WriteFailed;
            return r;
        }
        // The statement succeeded but touched no row, so no plan has that Id any more.
        if (result.Changes == 0) {
            r.State = TDraftStored::Gone;
            return r;
        }
    }
    r.State = TDraftStored::Stored;
    // The music file is checked only after a store, and a file that will not play does not undo
    // it.
    r.Music = CheckMusicFile(p.MusicUrl);
    return r;
}

} // namespace

TDraftStoreResult StorePlanDraft(const TPlanDraft &draft, TVirtualTreeAdapter *list,
                                 const std::function<void(const TDraftStoreResult &)> &tell)
{
    const QString kind = PlanKindText(draft.Kind);
    const TDraftStoreResult r = settle(draft, kind);
    if (tell)
        tell(r);
    // A failed reload does not change r, which tell has already heard.
    if (r.State == TDraftStored::Stored && list)
        ShownIfLoadFailed(LoadPlanList(*list, kind));
    return r;
}
