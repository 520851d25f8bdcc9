// Every operator command on a plan.dll that is locked, read-only or broken: the command says why
// in the box it always used (a failed change in a plain box, a failed read in an error box),
// stores nothing, and the program goes on: the next command on a healthy file works. 备份数据库
// reads plan.dll too: it says in its own words why the copy failed.
#include "GHelper/Sqlite/SqliteHelper.h"
#include "app/ufrmMain.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/HeldLock.h"
#include "common/RunAsUser.h"
#include "common/RunLog.h"
#include "common/ShownWindow.h"
#include "common/TestDatabase.h"
#include "common/WindowParts.h"
#include "editors/EditorDriver.h"
#include "editors/ufrmEditDay.h"
#include "editors/ufrmEditHoliday.h"
#include "editors/ufrmEditMonth.h"
#include "editors/ufrmEditOnce.h"
#include "editors/ufrmEditWeek.h"
#include "exchange/DatabaseJob.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

enum class Hostility { Locked, ReadOnly, Corrupt };

// What SQLite says of each: the text the boxes must carry.
QString reasonOf(Hostility h)
{
    switch (h) {
    case Hostility::Locked:
        return QStringLiteral("database is locked");
    case Hostility::ReadOnly:
        return QStringLiteral("attempt to write a readonly database");
    case Hostility::Corrupt:
        return QStringLiteral("file is not a database");
    }
    return {};
}

// How a command touches plan.dll, and so which boxes each hostility gives.
enum class Touch {
    ChangeThenReload,   // 删除, 删除全部: the list is read again whatever the change did
    ChangeReloadOnSave, // the status commands: read again only after a change went in
    ChangeOnly,         // 删除全部运行日志
    ReadOnly,           // 显示今天/全部 日志
    None,               // 导出 CSV works from the list shown
    AddInEditor,        // the name is looked up, then the row is added
    SaveInEditor,       // the row is changed
    Backup,             // 备份数据库 copies plan.dll on a thread of its own
};

// The boxes a command gives: "M" a plain box, "E" an error box, "I" an information box.
QStringList expectedBoxes(Touch touch, Hostility h)
{
    const bool reads = h != Hostility::ReadOnly; // a read-only file can still be read
    switch (touch) {
    case Touch::ChangeThenReload:
        return reads ? QStringList{"M", "E"} : QStringList{"M"};
    case Touch::ChangeReloadOnSave:
    case Touch::ChangeOnly:
        return {"M"};
    case Touch::ReadOnly:
        return reads ? QStringList{"E"} : QStringList{};
    case Touch::None:
        return {"I"};
    case Touch::AddInEditor:
        return reads ? QStringList{"E"} : QStringList{"M"};
    case Touch::SaveInEditor:
        return {"M", "I"};
    case Touch::Backup:
        return reads ? QStringList{"E"} : QStringList{"I"};
    }
    return {};
}

struct ListCase
{
    const char *Suffix; // of the menu items' object names
    QString Kind;       // the plan kind, empty for the holidays
};

const ListCase kLists[] = {
    {"Once", QStringLiteral("一次性定时播放")},
    {"Day", QStringLiteral("每天定时播放")},
    {"Week", QStringLiteral("每周定时播放")},
    {"Month", QStringLiteral("每月定时播放")},
    {"Holiday", QString()},
};

// Plans and holidays whose IDs are neither row numbers nor in the order the lists show them.
void seed(const TestDatabase &db)
{
    const QString music = QStringLiteral("/music/bell.mp3");
    struct Plan
    {
        QString Kind, Name, PlayDate, Begin;
    };
    const Plan plans[] = {
        {"一次性定时播放", "升旗", "2015-03-20", "09:15:00"},
        {"每天定时播放", "午休", "每天", "12:30:00"},
        {"每周定时播放", "周会", "周三", "14:00:00"},
        {"每月定时播放", "月考", "每月 05 号", "10:00:00"},
        {"一次性定时播放", "运动会", "2015-04-02", "07:40:00"},
        {"每天定时播放", "早操", "每天", "07:50:00"},
        {"每周定时播放", "班会", "周五", "16:00:00"},
        {"每月定时播放", "大扫除", "每月 28 号", "15:30:00"},
    };
    for (const Plan &p : plans)
        db.AddPlan(p.Kind, QStringLiteral("已启用"), p.Name, p.PlayDate, p.Begin,
                   QTime::fromString(p.Begin, "HH:mm:ss").addSecs(90).toString("HH:mm:ss"), music);
    db.AddHoliday(QStringLiteral("国庆"), QStringLiteral("已启用"), QStringLiteral("2015-10-01"),
                  QStringLiteral("2015-10-07"));
    db.AddHoliday(QStringLiteral("春节"), QStringLiteral("已禁用"), QStringLiteral("2015-02-18"),
                  QStringLiteral("2015-02-24"));
    db.Exec(QStringLiteral("update tb_Plan set ID = 1000 - ID * 37"));
    db.Exec(QStringLiteral("update tb_Holiday set ID = ID * 19 + 5"));
    db.Exec(QStringLiteral(
        "insert into tb_Log (ID, CreateTime, PlanType, Status, PlanName, PlayDate, BeginTime, "
        "EndTime, MusicUrl, LimitBeginDate, LimitEndDate) values (77, '2015-03-18 07:50:40', "
        "'每天定时播放', '播放完成', '早操', '每天', '07:50:00', '07:51:30', '/music/bell.mp3', "
        "'不限制', '不限制')"));
}

// Makes plan.dll hostile for the lifetime of the object, and whole again after it.
class HostileFile
{
public:
    HostileFile(const QString &path, Hostility h)
        : FPath(path)
        , FLock(path)
    {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            FBytes = f.readAll();
        switch (h) {
        case Hostility::Locked:
            FLock.Take(HeldLock::Exclusive);
            break;
        case Hostility::ReadOnly:
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
            break;
        case Hostility::Corrupt: {
            QFile w(path);
            if (w.open(QIODevice::ReadWrite)) {
                w.write(QByteArray(100, '\x5a'));
                w.close();
            }
            break;
        }
        }
    }
    ~HostileFile() { Heal(); }
    HostileFile(const HostileFile &) = delete;
    HostileFile &operator=(const HostileFile &) = delete;

    // Whole again: the lock given up, writable, the bytes as they were.
    void Heal()
    {
        FLock.Release();
        QFile::setPermissions(FPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                         | QFile::ReadOther);
        QFile w(FPath);
        if (!FBytes.isEmpty() && w.open(QIODevice::WriteOnly | QIODevice::Truncate))
            w.write(FBytes);
    }

private:
    QString FPath;
    HeldLock FLock;
    QByteArray FBytes;
};

// Every box in the order shown, each as its kind and text.
struct Boxes
{
    QStringList Kinds, Texts;
};

class RecordingDialogs final : public IDialogs
{
public:
    RecordingDialogs() { SetDialogs(this); }
    ~RecordingDialogs() override { SetDialogs(nullptr); }
    void ShowMessage(const QString &text) override { add("M", text); }
    void ShowInfo(const QString &text) override { add("I", text); }
    void ShowError(const QString &text) override { add("E", text); }
    bool AskYesNo(const QString &text) override
    {
        Questions << text;
        return true; // the operator means it
    }
    QString ChooseSaveFile(const QString &, const QString &, const QString &) override
    {
        return SaveTo;
    }
    Boxes Shown;
    QStringList Questions;
    QString SaveTo;

private:
    void add(const char *kind, const QString &text)
    {
        Shown.Kinds << QString::fromLatin1(kind);
        Shown.Texts << text;
    }
};

template <typename T> T *Editor(TfrmMain &w)
{
    T *editor = w.findChild<T *>();
    if (!editor)
        qFatal("no editor of that kind");
    return editor;
}

TfrmEditMaster *PlanEditor(TfrmMain &w, const QString &kind)
{
    if (kind == QStringLiteral("一次性定时播放"))
        return Editor<TfrmEditOnce>(w);
    if (kind == QStringLiteral("每天定时播放"))
        return Editor<TfrmEditDay>(w);
    if (kind == QStringLiteral("每周定时播放"))
        return Editor<TfrmEditWeek>(w);
    return Editor<TfrmEditMonth>(w);
}

QString menuItem(const char *name, const char *suffix)
{
    return QString::fromLatin1(name) + QString::fromLatin1(suffix);
}

QAction *Action(TfrmMain &w, const QString &name)
{
    QAction *action = Part<QAction>(w, name.toLatin1().constData());
    if (!action)
        qFatal("no menu item %s", qPrintable(name));
    return action;
}

TVirtualTreeAdapter &listOf(TfrmMain &w, const ListCase &l)
{
    return l.Kind.isEmpty() ? w.Lists.vstHoliday : *w.Lists.PlanList(l.Kind);
}

using Command = std::function<void(TfrmMain &)>;

} // namespace

Q_DECLARE_METATYPE(Hostility)
Q_DECLARE_METATYPE(Touch)
Q_DECLARE_METATYPE(Command)

class TestCommandFailures : public QObject
{
    Q_OBJECT

private slots:
    void commandOnHostileDatabase_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<Touch>("touch");
        QTest::addColumn<Hostility>("hostility");

        QList<std::tuple<QString, Command, Touch>> commands;
        for (const ListCase &l : kLists) {
            const QString list = QString::fromLatin1(l.Suffix);
            const auto item = [l](const char *name) {
                return [l, name](TfrmMain &w) {
                    listOf(w, l).SetFocusedRow(1);
                    Action(w, menuItem(name, l.Suffix))->trigger();
                };
            };
            commands.append({list + " 删除", item("mniDelete"), Touch::ChangeThenReload});
            commands.append({list + " 删除全部", item("mniDeleteAll"), Touch::ChangeThenReload});
            commands.append({list + " 启用", item("mniEnable"), Touch::ChangeReloadOnSave});
            commands.append({list + " 禁用", item("mniDisable"), Touch::ChangeReloadOnSave});
            commands.append({list + " 启用全部", item("mniEnableAll"), Touch::ChangeReloadOnSave});
            commands.append({list + " 禁用全部", item("mniDisableAll"), Touch::ChangeReloadOnSave});
            commands.append({list + " 导出 CSV", item("mniExportCsv"), Touch::None});
            // "添加" and "修改" open the editor; its OK is what touches plan.dll.
            commands.append({list + " 添加, 确定",
                             [l](TfrmMain &w) {
                                 Action(w, menuItem(l.Kind == QStringLiteral("一次性定时播放")
                                                        ? "mniNAdd"
                                                        : "mniAdd",
                                                    l.Suffix))
                                     ->trigger();
                                 fillAndConfirm(w, l, QStringLiteral("新铃声"));
                             },
                             Touch::AddInEditor});
            commands.append({list + " 修改, 确定",
                             [l](TfrmMain &w) {
                                 listOf(w, l).SetFocusedRow(1);
                                 Action(w, menuItem("mniEdit", l.Suffix))->trigger();
                                 fillAndConfirm(w, l, QStringLiteral("改过的"));
                             },
                             Touch::SaveInEditor});
        }
        commands.append({"显示今天日志",
                         [](TfrmMain &w) { Action(w, "mniShowTodayLog")->trigger(); },
                         Touch::ReadOnly});
        commands.append({"显示全部日志", [](TfrmMain &w) { Action(w, "mniShowAllLog")->trigger(); },
                         Touch::ReadOnly});
        commands.append({"删除全部运行日志",
                         [](TfrmMain &w) { Action(w, "mniDeleteAllLog")->trigger(); },
                         Touch::ChangeOnly});
        commands.append({"日志 导出 CSV",
                         [](TfrmMain &w) { Action(w, "mniExportCsvLog")->trigger(); },
                         Touch::None});

        commands.append({"备份数据库",
                         [](TfrmMain &w) {
                             QTest::mouseClick(Part<QPushButton>(w, "btnBackup"), Qt::LeftButton);
                             QTRY_VERIFY_WITH_TIMEOUT(!TDatabaseJob::Instance().Busy(), 20000);
                         },
                         Touch::Backup});

        const std::pair<const char *, Hostility> hostilities[] = {
            {"locked", Hostility::Locked},
            {"read-only", Hostility::ReadOnly},
            {"corrupt", Hostility::Corrupt},
        };
        for (const auto &[name, command, touch] : commands)
            for (const auto &[hostile, h] : hostilities)
                QTest::addRow("%s, %s", qPrintable(name), hostile) << command << touch << h;
    }

    void commandOnHostileDatabase()
    {
        QFETCH(Command, command);
        QFETCH(Touch, touch);
        QFETCH(Hostility, hostility);

        TestDatabase db;
        seed(db);
        FakeClock clock(QDateTime(QDate(2015, 3, 18), QTime(8, 20, 13)));
        // Another program's lock is waited out only briefly here.
        SqliteHelper::ScopedBusyTimeout quick(40);
        RecordingDialogs boxes;
        boxes.SaveTo = db.Folder() + QStringLiteral("/导出.csv");
        ShownWindow s;
        TfrmMain &w = s.w;
        QCOMPARE(boxes.Shown.Kinds, QStringList());
        QCOMPARE(w.Lists.vstDay.GetRowCount(), 2);
        const QString stored = QStringLiteral(
            "select ID || '|' || Status || '|' || PlanName || '|' || BeginTime from tb_Plan "
            "union all select ID || '|' || Status || '|' || HolidayName from tb_Holiday "
            "union all select ID || '|' || PlanName from tb_Log order by 1");
        const QStringList before = db.Column(stored);

        {
            HostileFile hostile(db.DbPath(), hostility);
            command(w);
            QApplication::processEvents();
        }

        QCOMPARE(boxes.Shown.Kinds, expectedBoxes(touch, hostility));
        for (int i = 0; i < boxes.Shown.Kinds.size(); ++i) {
            if (boxes.Shown.Kinds[i] == QLatin1String("I"))
                continue;
            if (touch == Touch::Backup) {
                QVERIFY2(boxes.Shown.Texts[i].startsWith(QStringLiteral("备份数据库失败：")),
                         qPrintable(boxes.Shown.Texts[i]));
                continue;
            }
            QVERIFY2(boxes.Shown.Texts[i].contains(reasonOf(hostility)),
                     qPrintable(boxes.Shown.Texts[i]));
            QVERIFY2(boxes.Shown.Texts[i].startsWith(QStringLiteral("Error executing SQL"))
                         || boxes.Shown.Texts[i].startsWith(QStringLiteral("Could not retrieve")),
                     qPrintable(boxes.Shown.Texts[i]));
        }
        if (touch == Touch::SaveInEditor)
            QCOMPARE(boxes.Shown.Texts.last(), QStringLiteral("修改失败！"));
        if (touch == Touch::AddInEditor && hostility == Hostility::ReadOnly)
            QVERIFY2(openEditorMessage(w).endsWith(QStringLiteral("添加失败！")),
                     qPrintable(openEditorMessage(w)));
        if (touch == Touch::None || (touch == Touch::Backup && hostility == Hostility::ReadOnly))
            QVERIFY(QFile::exists(boxes.SaveTo));
        // Nothing stored changed.
        QCOMPARE(db.Column(stored), before);

        // The program goes on: the editors close, and the next command on the healthy file
        // does its work without a box.
        for (QWidget *editor : w.findChildren<TfrmEditMaster *>())
            editor->close();
        Editor<TfrmEditHoliday>(w)->close();
        boxes.Shown = {};
        Action(w, "mniDisableAllDay")->trigger();
        Action(w, "mniShowAllLog")->trigger();
        QCOMPARE(boxes.Shown.Kinds, QStringList());
        QCOMPARE(db.Column(QStringLiteral(
                     "select distinct Status from tb_Plan where PlanType = '每天定时播放'")),
                 QStringList{"已禁用"});
        QCOMPARE(w.Lists.vstDay.GetCell(PlanCol::Status, 0), QStringLiteral("已禁用"));
        QCOMPARE(w.Lists.vstLog.GetRowCount(),
                 RunLog::Rows(db.DbPath(), QStringLiteral("ID")).size());
        QVERIFY(w.isVisible());
    }

private:
    // Fills the open editor as an operator would and presses its OK.
    static void fillAndConfirm(TfrmMain &w, const ListCase &l, const QString &name)
    {
        if (l.Kind.isEmpty()) {
            TfrmEditHoliday *editor = Editor<TfrmEditHoliday>(w);
            editor->edtHolidayName->setText(name);
            QTest::mouseClick(editor->btnOk, Qt::LeftButton);
            return;
        }
        TfrmEditMaster *editor = PlanEditor(w, l.Kind);
        editor->edtPlanName->setText(name);
        editor->edtMusicUrl->setText(QStringLiteral("/music/新.mp3"));
        QVERIFY(PickTimes(*editor, QStringLiteral("11:05:00"), QStringLiteral("11:06:30")));
        if (auto *week = qobject_cast<TfrmEditWeek *>(editor))
            week->chk4->setChecked(true);
        QTest::mouseClick(editor->btnOK, Qt::LeftButton);
    }

    static QString openEditorMessage(TfrmMain &w)
    {
        for (TfrmEditMaster *editor : w.findChildren<TfrmEditMaster *>())
            if (editor->isVisible())
                return editor->lblMsg->text();
        TfrmEditHoliday *holiday = Editor<TfrmEditHoliday>(w);
        return holiday->isVisible() ? holiday->lblMsg->text() : QString();
    }
};

int main(int argc, char *argv[])
{
    // Read-only files are read-only for an operator; root would write them all the same.
    DropRootRights();
    QApplication app(argc, argv);
    TestCommandFailures test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_commandfailures.moc"
