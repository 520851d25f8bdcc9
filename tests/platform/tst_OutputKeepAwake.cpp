// The output kept awake on a real sound server: a stream of its own on the default output
// while held, none once released, whatever the order of the calls; and the output, which the
// server suspends when idle, stays running while held.
#include "SoundServer.h"
#include "platform/OutputKeepAwake.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace {

QJsonArray PactlList(const QString &what)
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("--format=json"), QStringLiteral("list"), what});
    pactl.waitForFinished(5000);
    return QJsonDocument::fromJson(pactl.readAllStandardOutput()).array();
}

// Streams on the output that say they keep it awake.
int KeepAwakeStreams()
{
    int count = 0;
    for (const QJsonValue &input : PactlList(QStringLiteral("sink-inputs")))
        if (input[QLatin1String("properties")][QLatin1String("application.name")].toString()
            == QLatin1String("quelmChimedeck keep-awake"))
            ++count;
    return count;
}

// The default output's state as the server reports it: RUNNING, IDLE or SUSPENDED.
QString OutputState()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("get-default-sink")});
    pactl.waitForFinished(5000);
    const QString name = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
    for (const QJsonValue &sink : PactlList(QStringLiteral("sinks")))
        if (sink[QLatin1String("name")].toString() == name)
            return sink[QLatin1String("state")].toString();
    return {};
}

} // namespace

class tst_OutputKeepAwake : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aStreamWhileHeldAndNoneAfter();
    void theOutputStaysAwakeWhileHeld();
};

void tst_OutputKeepAwake::initTestCase()
{
    if (!SoundServerAnswers())
        QSKIP("no sound server (scripts/sound-server)");
}

void tst_OutputKeepAwake::aStreamWhileHeldAndNoneAfter()
{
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

// PulseAudio's module-suspend-on-idle and WirePlumber (PipeWire) suspend an output some seconds
// after its last stream stopped; the test servers do after one. How long this server takes is
// measured on the first release, then the hold has to outlast it twice over.
void tst_OutputKeepAwake::theOutputStaysAwakeWhileHeld()
{
    auto awake = CreateOutputKeepAwake();
    awake->Hold();
    QTRY_COMPARE(OutputState(), QStringLiteral("RUNNING"));
    awake->Release();
    QElapsedTimer idle;
    idle.start();
    QTRY_VERIFY_WITH_TIMEOUT(OutputState() == QLatin1String("SUSPENDED") || idle.elapsed() > 8000,
                             10000);
    if (OutputState() != QLatin1String("SUSPENDED"))
        QSKIP("this sound server does not suspend an idle output within 8 s");
    const qint64 suspendAfterMs = idle.elapsed();
    qInfo("the idle output was suspended after %lld ms", suspendAfterMs);

    awake->Hold();
    QTRY_COMPARE(OutputState(), QStringLiteral("RUNNING"));
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < 2 * suspendAfterMs + 1000) {
        QCOMPARE(OutputState(), QStringLiteral("RUNNING"));
        QTest::qWait(200);
    }
    awake->Release();
    QTRY_COMPARE_WITH_TIMEOUT(OutputState(), QStringLiteral("SUSPENDED"),
                              int(suspendAfterMs) + 3000);
}

QTEST_GUILESS_MAIN(tst_OutputKeepAwake)
#include "tst_OutputKeepAwake.moc"
