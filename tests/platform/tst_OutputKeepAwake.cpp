// The output kept awake on the test sound server: a stream of its own on the default output
// while held, none once released, whatever the order of the calls.
#include "SoundServer.h"
#include "platform/OutputKeepAwake.h"

#include <QProcess>
#include <QTest>

namespace {

// Streams on the output that say they keep it awake.
int KeepAwakeStreams()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    pactl.waitForFinished(5000);
    return int(QString::fromUtf8(pactl.readAllStandardOutput())
                   .count(QStringLiteral("quelmChimedeck keep-awake")));
}

} // namespace

class tst_OutputKeepAwake : public QObject
{
    Q_OBJECT

private slots:
    void aStreamWhileHeldAndNoneAfter();
};

void tst_OutputKeepAwake::aStreamWhileHeldAndNoneAfter()
{
    if (!SoundServerAnswers())
        QSKIP("no sound server (scripts/sound-server)");
    QCOMPARE(KeepAwakeStreams(), 0);
    auto awake = CreateOutputKeepAwake();
    QVERIFY(!awake->Held());

    awake->Hold();
    QVERIFY(awake->Held());
    QTRY_COMPARE(KeepAwakeStreams(), 1);
    // Held twice is held once.
    awake->Hold();
    QTest::qWait(300);
    QCOMPARE(KeepAwakeStreams(), 1);

    awake->Release();
    QVERIFY(!awake->Held());
    QTRY_COMPARE(KeepAwakeStreams(), 0);
    awake->Release();

    // Again for the next bell, and gone with the object.
    awake->Hold();
    QTRY_COMPARE(KeepAwakeStreams(), 1);
    awake.reset();
    QTRY_COMPARE(KeepAwakeStreams(), 0);
}

QTEST_GUILESS_MAIN(tst_OutputKeepAwake)
#include "tst_OutputKeepAwake.moc"
