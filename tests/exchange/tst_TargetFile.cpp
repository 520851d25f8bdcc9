#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/TargetFile.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/TestDatabase.h"
#include "exchange/ExchangeCommands.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/MainLists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// The CSV export and the backup write only regular files: run as root, they replaced a named
// pipe or a device node at the chosen path with a file and said it was done.
class tst_TargetFile : public QObject
{
    Q_OBJECT

private slots:
    void onlyRegularFilesAreWritten_data();
    void onlyRegularFilesAreWritten();
};

void tst_TargetFile::onlyRegularFilesAreWritten_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("written");
    for (const char *command : {"csv", "backup"}) {
        QTest::addRow("%s onto a named pipe", command) << command << "fifo" << false;
        QTest::addRow("%s onto a device node", command) << command << "device" << false;
        QTest::addRow("%s onto a folder", command) << command << "folder" << false;
        QTest::addRow("%s onto a link to a pipe", command) << command << "link to fifo" << false;
        // A link to a regular file is followed: the file behind it is written, the link stays.
        QTest::addRow("%s onto a link to a file", command) << command << "link to file" << true;
        QTest::addRow("%s onto a dangling link", command) << command << "dangling link" << true;
        QTest::addRow("%s onto a file", command) << command << "file" << true;
        QTest::addRow("%s to a new name", command) << command << "new" << true;
    }
}

void tst_TargetFile::onlyRegularFilesAreWritten()
{
    QFETCH(QString, command);
    QFETCH(QString, target);
    QFETCH(bool, written);
    FakeClock clock(QDateTime(QDate(2027, 3, 1), QTime(9, 0)));
    FakeDialogs dialogs;
    TestDatabase db;
    db.AddHoliday(QStringLiteral("劳动节"), QStringLiteral("已启用"), QStringLiteral("2027-05-01"),
                  QStringLiteral("2027-05-05"));
    const QDir dir(db.Folder());
    const QString path = dir.filePath(QStringLiteral("目标"));
    const QString behind = dir.filePath(QStringLiteral("链接后面"));
    const auto makeFile = [](const QString &p) {
        QFile f(p);
        return f.open(QIODevice::WriteOnly) && f.write("old") == 3;
    };
    if (target == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (target == QLatin1String("device")) {
        // The same device as /dev/null, in the test's own folder.
        if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            QSKIP("no permission to make a device node here");
    } else if (target == QLatin1String("folder")) {
        QVERIFY(dir.mkdir(QStringLiteral("目标")));
    } else if (target == QLatin1String("link to fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(behind).constData(), 0600), 0);
        QVERIFY(QFile::link(behind, path));
    } else if (target == QLatin1String("link to file")) {
        QVERIFY(makeFile(behind));
        QVERIFY(QFile::link(behind, path));
    } else if (target == QLatin1String("dangling link")) {
        QVERIFY(QFile::link(behind, path));
    } else if (target == QLatin1String("file")) {
        QVERIFY(makeFile(path));
    }
    struct stat before
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &before);

    dialogs.Files.push_back(path);
    if (command == QLatin1String("csv")) {
        TVirtualTreeAdapter list(true);
        TMainLists::SetupHolidayColumns(list);
        list.AddRows(1);
        list.SetCell(HolidayCol::HolidayName, 0, QStringLiteral("劳动节"));
        ExportListCsv(list, QStringLiteral("节假日.csv"));
    } else {
        // The copy runs on a thread of its own; its box comes when it is done.
        bool done = false;
        BackupDatabaseCommand([&done](bool) { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    }

    if (!written) {
        QCOMPARE(dialogs.Infos, QStringList());
        QCOMPARE(dialogs.Errors.size(), 1);
        QVERIFY2(dialogs.Errors.constFirst().contains(QStringLiteral("不是普通文件")),
                 qPrintable(dialogs.Errors.constFirst()));
        // Still the very same thing at the path.
        struct stat after
        {
        };
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        return;
    }
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join(u'\n')));
    QCOMPARE(dialogs.Infos.size(), 1);
    const QFileInfo info(path);
    QVERIFY(info.isFile());
    QVERIFY(info.size() > 3);
    // The CSV export writes through the link. (The backup writer puts its file in the link's
    // place, leaving the file behind it as it was: also no harm.)
    if (command == QLatin1String("csv") && target.contains(QLatin1String("link"))) {
        QVERIFY(info.isSymLink());
        QVERIFY(QFileInfo(behind).isFile());
    }
}

QTEST_GUILESS_MAIN(tst_TargetFile)
#include "tst_TargetFile.moc"
