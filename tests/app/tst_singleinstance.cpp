/*
 * The tests drive TSingleInstance, a lock held per program folder: a second Acquire for a folder
 * already held fails and makes the holder emit ActivationRequested, other folders get their own
 * ServerName, and the lock passes on once its holder is destroyed.
 */
#include "app/SingleInstance.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondCopyInSameFolderStepsBackAndWakesTheFirst()
    {
        QTemporaryDir dir;
        TSingleInstance first(dir.path());
        QVERIFY(first.Acquire());
        QSignalSpy woken(&first, &TSingleInstance::ActivationRequested);

        TSingleInstance second(dir.path());
        QVERIFY(!second.Acquire());
        // The request reaches the first copy through the event loop, which the spy runs for up to
        // 2000 ms while it waits.
        QVERIFY(woken.wait(2000));
    }

    void copiesInOtherFoldersRunSideBySide()
    {
        QTemporaryDir a, b;
        TSingleInstance first(a.path());
        TSingleInstance other(b.path());
        QVERIFY(first.Acquire());
        QVERIFY(other.Acquire());
        QVERIFY(first.ServerName() != other.ServerName());
    }

    void lockOfACopyThatEndedIsTakenOver()
    {
        QTemporaryDir dir;
        {
            TSingleInstance gone(dir.path());
            QVERIFY(gone.Acquire());
        }
        TSingleInstance next(dir.path());
        QVERIFY(next.Acquire());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
