// An error raised by any handler is shown and abandons only that handler; the program goes on.
#include "GHelper/Sqlite/DatabaseError.h"
#include "app/QuelmApplication.h"
#include "common/FakeDialogs.h"

#include <QTest>
#include <QTimer>

#include <stdexcept>

class TestGuard : public QObject
{
    Q_OBJECT

private slots:
    void errorsOfHandlersAreShownAndTheLoopGoesOn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::addRow("database error") << 0 << "Error executing SQL";
        QTest::addRow("standard exception") << 1 << "bad value";
        QTest::addRow("anything else") << 2 << "未知错误";
    }
    void errorsOfHandlersAreShownAndTheLoopGoesOn()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        FakeDialogs boxes;
        int laterTicks = 0;
        QTimer failing;
        failing.setSingleShot(true);
        connect(&failing, &QTimer::timeout, this, [kind] {
            if (kind == 0)
                throw DatabaseError(QStringLiteral("Error executing SQL"));
            if (kind == 1)
                throw std::runtime_error("bad value");
            throw 42;
        });
        QTimer later;
        connect(&later, &QTimer::timeout, this, [&laterTicks] { ++laterTicks; });
        failing.start(0);
        later.start(5);
        QTRY_VERIFY(laterTicks >= 3);
        QCOMPARE(boxes.Errors, QStringList{shown});
    }
};

int main(int argc, char *argv[])
{
    TQuelmApplication app(argc, argv);
    TestGuard test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_guard.moc"
