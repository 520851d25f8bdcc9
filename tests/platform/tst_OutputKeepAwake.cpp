// The output kept awake on a real sound server: a stream of its own on the default output
// while held, none once released, whatever the order of the calls; and the output, which the
// server suspends when idle, stays running while held.
#include "SoundServer.h"
#include "platform/OutputKeepAwake.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QTest>

namespace {

QByteArray Pactl(const QStringList &args)
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), args);
    pactl.waitForFinished(5000);
    return pactl.readAllStandardOutput();
}

QJsonArray PactlList(const QString &what)
{
    return QJsonDocument::fromJson(
               Pactl({QStringLiteral("--format=json"), QStringLiteral("list"), what}))
        .array();
}

// The streams on the output that say they keep it awake.
QList<QJsonValue> KeepAwakeInputs()
{
    QList<QJsonValue> inputs;
    for (const QJsonValue &input : PactlList(QStringLiteral("sink-inputs")))
        if (input[QLatin1String("properties")][QLatin1String("application.name")].toString()
            == QLatin1String("quelmChimedeck keep-awake"))
            inputs << input;
    return inputs;
}

int KeepAwakeStreams()
{
    return int(KeepAwakeInputs().size());
}

// The default output as the server reports it.
QJsonValue Output()
{
    const QString name = QString::fromUtf8(Pactl({QStringLiteral("get-default-sink")})).trimmed();
    for (const QJsonValue &sink : PactlList(QStringLiteral("sinks")))
        if (sink[QLatin1String("name")].toString() == name)
            return sink;
    return {};
}

// The latency the one keep-awake stream asks of PipeWire (its node.latency, "frames/rate"), in
// µs; PipeWire runs its output in blocks of that, rounded down to a power of two. -1 on
// PulseAudio, which has no such blocks.
double HeldLatencyUs()
{
    const QList<QJsonValue> inputs = KeepAwakeInputs();
    if (inputs.size() != 1)
        return -1;
    const QString latency =
        inputs.first()[QLatin1String("properties")][QLatin1String("node.latency")].toString();
    const qsizetype slash = latency.indexOf(QLatin1Char('/'));
    return slash > 0 ? 1e6 * latency.left(slash).toDouble() / latency.mid(slash + 1).toDouble()
                     : -1;
}

// The default output's state: RUNNING, IDLE or SUSPENDED.
QString OutputState()
{
    return Output()[QLatin1String("state")].toString();
}

} // namespace

class tst_OutputKeepAwake : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aStreamWhileHeldAndNoneAfter();
    void heldAgainSoonTheStreamGoesOn();
    void theOutputRunsInShortBlocksWhileHeld();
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

// The look-ahead lets go on a bell's second and may hold again for the next bell at once: the
// stream that plays goes on, not one new, so the output does not change under a starting bell.
void tst_OutputKeepAwake::heldAgainSoonTheStreamGoesOn()
{
    auto awake = CreateOutputKeepAwake();
    awake->Hold();
    QTRY_COMPARE(KeepAwakeStreams(), 1);
    const int index = KeepAwakeInputs().first()[QLatin1String("index")].toInt();
    awake->Release();
    QTest::qWait(200);
    QCOMPARE(KeepAwakeStreams(), 1); // still there a moment after
    awake->Hold();
    QTest::qWait(2500);
    QCOMPARE(KeepAwakeStreams(), 1);
    QCOMPARE(KeepAwakeInputs().first()[QLatin1String("index")].toInt(), index);
    awake->Release();
    QTRY_COMPARE_WITH_TIMEOUT(KeepAwakeStreams(), 0, 10000);
}

// PipeWire lets a bell's stream start only at the output's next block: while held, the blocks
// are about 10 ms, not the 21 to 43 ms they may otherwise be.
void tst_OutputKeepAwake::theOutputRunsInShortBlocksWhileHeld()
{
    auto awake = CreateOutputKeepAwake();
    awake->Hold();
    QTRY_COMPARE(KeepAwakeStreams(), 1);
    if (!Pactl({QStringLiteral("info")}).contains("on PipeWire"))
        QSKIP("PulseAudio starts a stream at once: it has no blocks to shorten");
    QTRY_VERIFY(HeldLatencyUs() > 0);
    const double latencyUs = HeldLatencyUs();
    QVERIFY2(latencyUs <= 21000, qPrintable(QString::number(latencyUs)));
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
