#pragma once

class QWidget;
class TMainLists;
class TfrmSetting;
struct TMainMenus;

// Moving data in and out: "导出 CSV" at the end of every list's menu, "导入 CSV" before it in the
// four plan lists' menus and the calendar's (作息日历), "导入节假日 (.ics)" in the holiday menu,
// and what keeps a restore from replacing plan.dll under a playing bell or under writes still kept
// for it. owner parents the commands.
void AddExchangeCommands(const TMainMenus &menus, TMainLists &lists, TfrmSetting &setting,
                         QWidget &owner);
