/*
 * Runs the system power command for each action and compares the arguments it handed to shutdown.
 * initTestCase writes a shell script named shutdown into a temporary folder, makes it executable
 * and makes that folder the only PATH entry. The script appends each argument followed by '|' and
 * then a newline to a record file. init deletes the record before each data row, so each
 * comparison sees one call only; cleanupTestCase restores PATH.
 */
#include "platform/PowerCommand.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The system command runs "shutdown" found on PATH. PATH holds only a temporary folder with a
// stand-in that records its arguments, so the real command can never be reached.
class tst_PowerCommand : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QByteArray FOldPath;
    QString FRecord;

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        FRecord = FDir.path() + u"/record"_s;
        QFile stub(FDir.path() + u"/shutdown"_s);
        QVERIFY(stub.open(QIODevice::WriteOnly));
        // For arguments -h and +1 the script appends the line "-h|+1|\n", the form the data rows
        // expect.
        stub.write("#!/bin/sh\nprintf '%s|' \"$@\" >> '" + FRecord.toUtf8() + "'\necho >> '"
                   + FRecord.toUtf8() + "'\n");
        stub.close();
        QVERIFY(stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        FOldPath = qgetenv("PATH");
        qputenv("PATH", FDir.path().toUtf8());
        // Nothing but the stand-in may answer to the name.
        QCOMPARE(QStandardPaths::findExecutable(u"shutdown"_s), stub.fileName());
    }
    void cleanupTestCase() { qputenv("PATH", FOldPath); }
    void init() { QFile::remove(FRecord); }

    void argumentList_data()
    {
        QTest::addColumn<TPowerCommand::TPowerAction>("action");
        QTest::addColumn<QByteArray>("arguments");
        QTest::addRow("shutdown") << TPowerCommand::TPowerAction::Shutdown
                                  << QByteArray("-h|+1|\n");
        QTest::addRow("restart") << TPowerCommand::TPowerAction::Restart << QByteArray("-r|+1|\n");
        QTest::addRow("abort") << TPowerCommand::TPowerAction::Abort << QByteArray("-c|\n");
    }

    void argumentList()
    {
        QFETCH(TPowerCommand::TPowerAction, action);
        QFETCH(QByteArray, arguments);
        // The command may finish after Run returns, so the record is polled for up to 10 s; a
        // missing file reads as empty.
        CreateSystemPowerCommand()->Run(action);
        const auto record = [this] {
            QFile file(FRecord);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QTRY_COMPARE_WITH_TIMEOUT(record(), arguments, 10000);
    }
};

QTEST_GUILESS_MAIN(tst_PowerCommand)
#include "tst_PowerCommand.moc"
