#pragma once

#include <QString>

class TVirtualTreeAdapter;

// The commands of the plan and holiday lists' menus. Each acts on the list's focused row (or on
// the whole kind) through PlanStore and reloads the list from plan.dll. A failed statement shows
// its message in a plain box, a failed reload in an error box; after a failed deletion the list
// is reloaded anyway, after a failed status change it is not. The focused record keeps the focus
// across the reload; after "删除" the row that takes the deleted one's place gets it.

// "删除" (selectedOnly, no question) and "删除全部" (asks first) of a plan list of kind `kind`.
void DeletePlanRows(const QString &kind, TVirtualTreeAdapter &list, bool selectedOnly);
// "删除" and "删除全部" of the holiday list.
void DeleteHolidayRows(TVirtualTreeAdapter &list, bool selectedOnly);
// "启用" / "禁用": status "已启用" or "已禁用" for the focused plan.
void SetSelectedPlanStatus(const QString &kind, TVirtualTreeAdapter &list, const QString &status);
// "启用全部" / "禁用全部": every enabled or disabled plan of the kind; no question.
void SetKindStatus(const QString &kind, TVirtualTreeAdapter &list, const QString &status);
// The four status items of the holiday list.
void SetHolidayRowsStatus(TVirtualTreeAdapter &list, bool enabled, bool selectedOnly);

// The questions asked before "删除全部".
QString DeleteAllPlansQuestion(const QString &kind);
QString DeleteAllHolidaysQuestion();
// Asked before "删除全部运行日志".
QString DeleteAllLogQuestion();
