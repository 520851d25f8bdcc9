// Writes to plan.dll through the program's own database layer until it is killed: run-log rows,
// once-only plans switched between waiting and enabled, plans added and deleted again.
// Every finished write is reported on stdout, so the test that kills it knows what was committed.
//
//   crashwriter <folder> <tag>
//
// Toggles the once-only plans of the folder's plan.dll whose names begin with "toggle";
// log and scratch rows are named "<tag>-log-<n>" and "<tag>-scratch-<n>".
#include "GHelper/AppFilePath.h"
#include "GHelper/Dialogs.h"
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/Sqlite/SqliteHelper.h"

#include <QCoreApplication>
#include <QMap>

#include <cstdio>
#include <unistd.h>

namespace {

// A write that fails is a fault the test must see: report it and stop at once.
class FailOnMessage final : public IDialogs
{
public:
    void ShowMessage(const QString &text) override { fail(text); }
    void ShowInfo(const QString &text) override { fail(text); }
    void ShowError(const QString &text) override { fail(text); }
    bool AskYesNo(const QString &text) override
    {
        fail(text);
        return false;
    }
    [[noreturn]] static void fail(const QString &text)
    {
        std::fprintf(stderr, "crashwriter: %s\n", text.toUtf8().constData());
        std::fflush(stderr);
        _exit(3);
    }
};

void report(const QString &line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    // Straight to the pipe: nothing reported may sit in a buffer when the process is killed.
    if (write(STDOUT_FILENO, bytes.constData(), bytes.size()) != bytes.size())
        _exit(4);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: crashwriter <folder> <tag>\n");
        return 2;
    }
    FailOnMessage dialogs;
    SetDialogs(&dialogs);
    SetAppFolder(QString::fromLocal8Bit(argv[1]));
    const QString tag = QString::fromLocal8Bit(argv[2]);

    const QString once = PlanKindText(PlanKind::Once);
    const QString daily = PlanKindText(PlanKind::Daily);
    const QString waiting = PlanStatusText(PlanStatus::Waiting);
    const QString enabled = PlanStatusText(PlanStatus::Enabled);

    // A read that fails ends the writer with its message.
    const auto rows = [](const QString &sql) {
        DbRows read = SqliteHelper::QueryTable(sql);
        if (!read)
            FailOnMessage::fail(read.Error());
        return std::move(read).Value();
    };
    {
        QMap<QString, QString> statusOf; // plan ID -> its status as stored
        ResultTable toggles =
            rows(QStringLiteral("select ID, Status from tb_Plan where PlanType = %1 "
                                "and PlanName like 'toggle%' order by ID")
                     .arg(SqliteHelper::Quoted(once)));
        for (; !toggles.Eof(); toggles.Next())
            statusOf.insert(toggles.FieldAsText(QStringLiteral("ID")),
                            toggles.FieldAsText(QStringLiteral("Status")));
        if (statusOf.isEmpty())
            FailOnMessage::fail(QStringLiteral("no plan to toggle"));
        const QStringList ids = statusOf.keys();

        for (qint64 n = 1;; ++n) {
            PlanFields row;
            row.PlanType = once;
            row.PlanName = QStringLiteral("%1-log-%2").arg(tag).arg(n);
            row.PlayDate = QStringLiteral("2015-03-18");
            row.BeginTime = QStringLiteral("08:00:00");
            row.EndTime = QStringLiteral("08:05:00");
            row.MusicUrl = QStringLiteral("/music/bell.mp3");
            row.LimitBeginDate = PlanText::NoLimit;
            row.LimitEndDate = PlanText::NoLimit;
            PlanStore::AppendLog(row, PlanStatusText(PlanStatus::Completed));
            report(QStringLiteral("log %1").arg(n));

            const QString &id = ids[static_cast<int>(n % ids.size())];
            const QString next = statusOf[id] == waiting ? enabled : waiting;
            PlanStore::SetPlanStatus(id, next);
            statusOf[id] = next;
            report(QStringLiteral("status %1 %2").arg(id, next));

            const QString scratch = QStringLiteral("%1-scratch-%2").arg(tag).arg(n);
            PlanStore::InsertPlan(daily, scratch, PlanText::EveryDay, QStringLiteral("09:00:00"),
                                  QStringLiteral("09:01:00"), QStringLiteral("/music/x.mp3"),
                                  PlanText::NoLimit, PlanText::NoLimit);
            const QString scratchId =
                rows(QStringLiteral("select ID from tb_Plan where PlanName = %1")
                         .arg(SqliteHelper::Quoted(scratch)))
                    .FieldAsText(QStringLiteral("ID"));
            PlanStore::DeletePlan(daily, scratchId);
            report(QStringLiteral("scratch %1").arg(n));
        }
    }
}
