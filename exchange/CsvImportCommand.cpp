/*
 * Plugs plan lists into the shared CSV import command. The constructor supplies the texts of its
 * boxes. Reader returns a read step, and that step returns a store step, which adds the plans and
 * then reloads the list.
 */
#include "exchange/CsvImportCommand.h"

#include "GHelper/Dialogs.h"
#include "lists/ListLoaders.h"

TCsvImportCommand::TCsvImportCommand(TVirtualTreeAdapter &list, PlanKind kind, QObject *parent)
    : TCsvSheetImportCommand(
        {QStringLiteral("正在读取另一个 CSV 文件，请等它导入完成后再试。"),
         QStringLiteral("导入 CSV"), QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)")},
        {QStringLiteral("未导入任何计划。"), QStringLiteral("无法读取已有的计划：%1"),
         QStringLiteral("导入计划失败：%1"),
         QStringLiteral("已导入 %1 个计划，跳过 %2 个重复的计划。")},
        parent)
    , FList(list)
    , FKind(kind)
{}

TFileImportCommand::TRead TCsvImportCommand::Reader(const QString &path)
{
    const PlanKind kind = FKind;
    return [this, path, kind](const std::atomic_bool *stop) -> TStep {
        const CsvImport::ReadResult read = CsvImport::ReadPlansFile(path, kind, stop);
        // read is captured by value because this step runs after the outer lambda has returned and
        // its local is gone.
        return [this, path, kind, read] {
            StoreSheet(
                path, read, [kind, read] { return CsvImport::StorePlans(kind, read); },
                [this] { ShownIfLoadFailed(LoadPlanList(FList, PlanKindText(FKind))); });
        };
    };
}
