#include "GHelper/Sqlite/DbIdentity.h"

#include "GHelper/Sqlite/RandomHex.h"
#include "GHelper/Sqlite/ResultTable.h"
#include "GHelper/Sqlite/SqliteHelper.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace DbIdentity {

namespace {

const QString kTable = QStringLiteral("quelm_DbIdentity");
const QString kId = QStringLiteral("Id");

QString tr(const char *text)
{
    return QCoreApplication::translate("TWriteJournal", text);
}

} // namespace

QString NewId()
{
    return RandomHex(2);
}

std::optional<QString> Read(const QString &dbPath, DbResult *failure)
{
    // Opening a missing file would leave an empty one behind.
    if (!QFileInfo::exists(dbPath)) {
        *failure = DbResult::Failure(0, tr("找不到数据库文件 %1").arg(dbPath));
        return std::nullopt;
    }
    const DbRows identity = SqliteHelper::QueryTable(Query());
    if (identity && identity->RowCount() > 0)
        return FromRows(*identity);
    // Most often a database that has no identity yet.
    const DbRows tables = SqliteHelper::QueryTable(
        QStringLiteral(
            "select count(*) as N from sqlite_master where type = 'table' and name = '%1'")
            .arg(kTable));
    if (!tables) {
        *failure = DbResult::Failure(SQLITE_BUSY, tables.Error());
        return std::nullopt;
    }
    if (tables->FieldAsText(QStringLiteral("N")).toInt() <= 0)
        return QString();
    // The table is there but could not be read: try again later.
    *failure = DbResult::Failure(0, tr("无法读取数据库的标识"));
    return std::nullopt;
}

QString CreateTable()
{
    return QStringLiteral("create table if not exists %1 (Id text not null)").arg(kTable);
}

QString Query()
{
    return QStringLiteral("select Id from %1 limit 1").arg(kTable);
}

QString FromRows(const ResultTable &rows)
{
    return rows.RowCount() > 0 ? rows.FieldAsText(kId) : QString();
}

QString GiveIfNone(const QString &id)
{
    return QStringLiteral("insert into %1 (Id) select %2 where not exists (select 1 from %1)")
        .arg(kTable, SqliteHelper::Quoted(id));
}

bool Ensure(const QString &dbPath)
{
    if (!QFileInfo::exists(dbPath))
        return false;
    return bool(SqliteHelper::ExecInTransaction({CreateTable(), GiveIfNone(NewId())}));
}

bool Belongs(const JournalIdentity &journal, const QString &dbId)
{
    using State = JournalIdentity::State;
    switch (journal.St) {
    case State::Adopt:
        return true;
    case State::Unknown:
        // An earlier version's file, or one written before the program could read plan.dll:
        // only a database that was never given an identity can be its own.
        return dbId.isEmpty();
    case State::Known:
        return dbId == journal.Id || (journal.New && dbId.isEmpty());
    }
    return false;
}

JournalIdentity Taken(const QString &dbId)
{
    using State = JournalIdentity::State;
    return dbId.isEmpty() ? JournalIdentity{State::Known, NewId(), true}
                          : JournalIdentity{State::Known, dbId, false};
}

} // namespace DbIdentity
