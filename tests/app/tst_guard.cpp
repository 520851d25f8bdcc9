// An exception that still reaches the event loop (a fault of the program: storage and the
// commands report their own failures) abandons only its handler: it is logged, no box opens,
// and the program goes on.
#include "app/QuelmApplication.h"
#include "common/FakeDialogs.h"

#include <QTest>
#include <QTimer>

#include <stdexcept>

class TestGuard : public QObject
{
    Q_OBJECT

private slots:
    void errorsOfHandlersAreLoggedAndTheLoopGoesOn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("logged");
        QTest::addRow("standard exception")
            << 1 << "Unhandled exception in an event handler: bad value";
        QTest::addRow("anything else") << 2 << "Unhandled exception in an event handler";
    }
    void errorsOfHandlersAreLoggedAndTheLoopGoesOn()
    {
        QFETCH(int, kind);
        QFETCH(QString, logged);
        FakeDialogs boxes;
        int laterTicks = 0;
        QTimer failing;
        failing.setSingleShot(true);
        connect(&failing, &QTimer::timeout, this, [kind] {
            if (kind == 1)
                throw std::runtime_error("bad value");
            throw 42;
        });
        QTimer later;
        connect(&later, &QTimer::timeout, this, [&laterTicks] { ++laterTicks; });
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(logged));
        failing.start(0);
        later.start(5);
        QTRY_VERIFY(laterTicks >= 3);
        // Nobody may have to close a box before the next bell.
        QVERIFY(boxes.Errors.isEmpty());
        QVERIFY(boxes.Messages.isEmpty());
        QVERIFY(boxes.Infos.isEmpty());
    }
};

int main(int argc, char *argv[])
{
    TQuelmApplication app(argc, argv);
    TestGuard test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_guard.moc"
