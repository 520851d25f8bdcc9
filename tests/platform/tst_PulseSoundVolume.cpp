#include "common/ScopedEnv.h"
#include "platform/PulseSoundVolume.h"
#include "platform/SoundServer.h"
#include "schedule/VolumeControl.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <pulse/volume.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

quint32 Volume(quint16 left, quint16 right)
{
    return quint32(left) | (quint32(right) << 16);
}

// One channel of the default sink as pactl reports it, in the server's units.
qint64 PactlChannel(const QString &channel)
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("get-sink-volume"), QStringLiteral("@DEFAULT_SINK@")});
    if (!pactl.waitForFinished(5000))
        return -1;
    const QString out = QString::fromUtf8(pactl.readAllStandardOutput());
    const QRegularExpression re(channel + QStringLiteral(":\\s*(\\d+)"));
    const QRegularExpressionMatch m = re.match(out);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

QString Pactl(const QStringList &args, bool *ok = nullptr)
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), args);
    const bool done = pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit
                      && pactl.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
}

// Sets the default sink's volume as another mixer would, in the server's units.
bool PactlSetVolume(quint32 left, quint32 right,
                    const QString &sink = QStringLiteral("@DEFAULT_SINK@"))
{
    bool ok = false;
    Pactl({QStringLiteral("set-sink-volume"), sink, QString::number(left), QString::number(right)},
          &ok);
    return ok;
}

// The default sink is a null sink (the test sound server's), never a real sound card: PulseAudio's
// module-null-sink, or PipeWire's null sink behind pipewire-pulse.
bool DefaultSinkIsNull()
{
    const QString name = Pactl({QStringLiteral("get-default-sink")});
    if (name.isEmpty())
        return false;
    const QJsonArray sinks =
        QJsonDocument::fromJson(Pactl({QStringLiteral("--format=json"), QStringLiteral("list"),
                                       QStringLiteral("sinks")})
                                    .toUtf8())
            .array();
    for (const QJsonValue &sink : sinks) {
        if (sink[QLatin1String("name")].toString() != name)
            continue;
        return sink[QLatin1String("driver")].toString() == QLatin1String("module-null-sink.c")
               || sink[QLatin1String("properties")][QLatin1String("factory.name")].toString()
                      == QLatin1String("support.null-audio-sink");
    }
    return false;
}

quint32 FromPulse(quint32 left, quint32 right)
{
    return Volume(TPulseSoundVolume::FromPulse(left), TPulseSoundVolume::FromPulse(right));
}

// Points libpulse at another server for the lifetime of the object.
class ServerOverride : public ScopedEnv
{
public:
    explicit ServerOverride(const QByteArray &server)
        : ScopedEnv("PULSE_SERVER", server)
    {}
};

} // namespace

// The volume layer against the test sound server's null sink (never a real sound card).
class tst_PulseSoundVolume : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void levelsRoundTripThroughServerUnits();
    void readsBackWhatWasSet_data();
    void readsBackWhatWasSet();
    void leftTrackBarLeavesRightAlone();
    void missingServerAnswersAtOnce();
    void silentServerTimesOut();
    void followsChangesMadeElsewhere();
    void followsAChangeOfTheDefaultSink();
    void followingAMissingServerIsLost();

private:
    TPulseSoundVolume FVolume;
    quint32 FSaved = 0;
    bool FServer = false;
};

void tst_PulseSoundVolume::initTestCase()
{
    FServer = SoundServerAnswers();
    if (FServer) {
        QVERIFY2(FVolume.Available(), qPrintable(FVolume.Reason()));
        FSaved = FVolume.GetVolume();
    }
}

void tst_PulseSoundVolume::cleanupTestCase()
{
    if (FServer)
        FVolume.SetVolume(FSaved);
}

void tst_PulseSoundVolume::levelsRoundTripThroughServerUnits()
{
    QCOMPARE(TPulseSoundVolume::ToPulse(65535), quint32(PA_VOLUME_NORM));
    QCOMPARE(TPulseSoundVolume::ToPulse(0), quint32(PA_VOLUME_MUTED));
    QCOMPARE(TPulseSoundVolume::FromPulse(PA_VOLUME_NORM), quint16(65535));
    // Above 100 % (set by another mixer) still reads as the loudest level.
    QCOMPARE(TPulseSoundVolume::FromPulse(PA_VOLUME_NORM * 3 / 2), quint16(65535));
    for (quint32 level = 0; level <= 65535; ++level) {
        const quint32 back = TPulseSoundVolume::FromPulse(TPulseSoundVolume::ToPulse(level));
        if (back != level)
            QFAIL(qPrintable(QStringLiteral("%1 came back as %2").arg(level).arg(back)));
    }
}

void tst_PulseSoundVolume::readsBackWhatWasSet_data()
{
    QTest::addColumn<quint16>("left");
    QTest::addColumn<quint16>("right");
    QTest::addRow("both loudest") << quint16(65535) << quint16(65535);
    QTest::addRow("both silent") << quint16(0) << quint16(0);
    QTest::addRow("left silent") << quint16(0) << quint16(65535);
    QTest::addRow("track bars at 255") << quint16(255 * 256) << quint16(255 * 256);
    QTest::addRow("uneven") << quint16(12345) << quint16(54321);
}

void tst_PulseSoundVolume::readsBackWhatWasSet()
{
    if (!FServer)
        QSKIP("no sound server answers (start scripts/sound-server)");
    QFETCH(quint16, left);
    QFETCH(quint16, right);
    QVERIFY(FVolume.SetVolume(Volume(left, right)));
    QCOMPARE(FVolume.GetVolume(), Volume(left, right));
    QCOMPARE(PactlChannel(QStringLiteral("front-left")), qint64(TPulseSoundVolume::ToPulse(left)));
    QCOMPARE(PactlChannel(QStringLiteral("front-right")),
             qint64(TPulseSoundVolume::ToPulse(right)));
}

// What TVolumeControl::SetLeft does: read, keep the high half, put the track bar's 128 x 256 low.
void tst_PulseSoundVolume::leftTrackBarLeavesRightAlone()
{
    if (!FServer)
        QSKIP("no sound server answers (start scripts/sound-server)");
    QVERIFY(FVolume.SetVolume(0xFFFFFFFFu));
    QCOMPARE(FVolume.GetVolume(), 0xFFFFFFFFu);

    const quint32 before = FVolume.GetVolume();
    QVERIFY(FVolume.SetVolume((before & 0xFFFF0000u) | (128u * 256u)));

    QCOMPARE(FVolume.GetVolume(), Volume(32768, 65535));
    const qint64 left = PactlChannel(QStringLiteral("front-left"));
    QVERIFY2(qAbs(left - qint64(PA_VOLUME_NORM) / 2) <= 1, qPrintable(QString::number(left)));
    QCOMPARE(PactlChannel(QStringLiteral("front-right")), qint64(PA_VOLUME_NORM));
}

void tst_PulseSoundVolume::missingServerAnswersAtOnce()
{
    QTemporaryDir dir;
    ServerOverride server("unix:" + dir.filePath(QStringLiteral("no-server")).toLocal8Bit());
    TPulseSoundVolume volume;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!volume.Available());
    QCOMPARE(volume.Reason(), QStringLiteral("未找到声音服务器，无法调整音量"));
    QCOMPARE(volume.GetVolume(), 0u);
    QVERIFY(!volume.SetVolume(0xFFFFFFFFu));
    QVERIFY(!volume.Reason().isEmpty());
    // Three calls, each well inside one time limit: nobody waited for a server.
    QVERIFY2(clock.elapsed() < TPulseSoundVolume::DefaultTimeoutMs,
             qPrintable(QString::number(clock.elapsed())));
}

// A socket that takes the connection and never says a word: each call gives up at its limit.
void tst_PulseSoundVolume::silentServerTimesOut()
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("silent")).toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path.constData(), sizeof(address.sun_path));
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0);
    QVERIFY(::listen(fd, 4) == 0);

    ServerOverride server("unix:" + path);
    TPulseSoundVolume volume(300);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!volume.Available());
    QCOMPARE(volume.Reason(), QStringLiteral("声音服务器没有响应，无法调整音量"));
    QCOMPARE(volume.GetVolume(), 0u);
    const qint64 elapsed = clock.elapsed();
    ::close(fd);
    QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
}

// pactl stands for the desktop's mixer: the change arrives, with its left and right levels, as
// TSoundVolume::Changed and as the track bars' positions; nothing comes while nothing changes.
void tst_PulseSoundVolume::followsChangesMadeElsewhere()
{
    if (!FServer)
        QSKIP("no sound server answers (start scripts/sound-server)");
    if (!DefaultSinkIsNull())
        QSKIP("the default sink is not the test sound server's null sink: left alone");
    QVERIFY(FVolume.SetVolume(0xFFFFFFFFu));

    TPulseSoundVolume volume;
    TVolumeControl bars(volume);
    QSignalSpy changed(&volume, &TSoundVolume::Changed);
    QSignalSpy moved(&bars, &TVolumeControl::Changed);
    QSignalSpy lost(&volume, &TSoundVolume::FollowLost);
    QCOMPARE(bars.ReadVolume().Left, 255);
    bars.Follow();
    QTRY_VERIFY(volume.Following());
    // Where it stood when following began is no change.
    QTest::qWait(200);
    QCOMPARE(changed.count(), 0);

    QVERIFY(PactlSetVolume(16384, 49152)); // a quarter left, three quarters right (rounded down)
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<quint32>(), FromPulse(16384, 49152));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(0).toInt(), int(TPulseSoundVolume::FromPulse(16384) >> 8));
    QCOMPARE(moved.at(0).at(1).toInt(), int(TPulseSoundVolume::FromPulse(49152) >> 8));
    QCOMPARE(moved.at(0).at(0).toInt(), 64);
    QCOMPARE(moved.at(0).at(1).toInt(), 191);
    QVERIFY(bars.Available());

    // Only the right channel: the left one is reported as it stands.
    QVERIFY(PactlSetVolume(16384, 0));
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).value<quint32>(), FromPulse(16384, 0));
    QCOMPARE(moved.at(1).at(0).toInt(), 64);
    QCOMPARE(moved.at(1).at(1).toInt(), 0);

    // The same volume again, or nothing at all: nothing is said.
    QVERIFY(PactlSetVolume(16384, 0));
    QTest::qWait(300);
    QCOMPARE(changed.count(), 2);

    // This program's own write is heard like any other.
    QVERIFY(volume.SetVolume(Volume(255 * 256, 128 * 256)));
    QTRY_COMPARE(changed.count(), 3);
    QCOMPARE(changed.at(2).at(0).value<quint32>(), Volume(255 * 256, 128 * 256));
    QCOMPARE(moved.at(2).at(0).toInt(), 255);
    QCOMPARE(moved.at(2).at(1).toInt(), 128);

    // Following again while following changes nothing.
    bars.Follow();
    QVERIFY(volume.Following());
    QCOMPARE(lost.count(), 0);
}

// Another output becomes the default (a server event): its volume is reported.
void tst_PulseSoundVolume::followsAChangeOfTheDefaultSink()
{
    if (!FServer)
        QSKIP("no sound server answers (start scripts/sound-server)");
    if (!DefaultSinkIsNull())
        QSKIP("the default sink is not the test sound server's null sink: left alone");
    const QString first = Pactl({QStringLiteral("get-default-sink")});
    bool ok = false;
    const QString module = Pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                  QStringLiteral("sink_name=quelm_second")},
                                 &ok);
    QVERIFY2(ok, "a second null sink could not be loaded");
    const auto unload = qScopeGuard([&] {
        Pactl({QStringLiteral("set-default-sink"), first});
        Pactl({QStringLiteral("unload-module"), module});
    });
    QVERIFY(FVolume.SetVolume(0xFFFFFFFFu));
    QVERIFY(PactlSetVolume(32768, 32768, QStringLiteral("quelm_second")));

    TPulseSoundVolume volume;
    QSignalSpy changed(&volume, &TSoundVolume::Changed);
    QCOMPARE(volume.GetVolume(), 0xFFFFFFFFu);
    volume.Follow();
    QTRY_VERIFY(volume.Following());
    // A sink that is not the default changes: nothing to say.
    QVERIFY(PactlSetVolume(16384, 16384, QStringLiteral("quelm_second")));
    QTest::qWait(300);
    QCOMPARE(changed.count(), 0);

    Pactl({QStringLiteral("set-default-sink"), QStringLiteral("quelm_second")}, &ok);
    QVERIFY(ok);
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<quint32>(), FromPulse(16384, 16384));

    // The new default's changes are followed from now on.
    QVERIFY(PactlSetVolume(65536, 0, QStringLiteral("quelm_second")));
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).value<quint32>(), Volume(65535, 0));
}

// No server to follow: lost, said once from the event loop, never in a loop of tries.
void tst_PulseSoundVolume::followingAMissingServerIsLost()
{
    QTemporaryDir dir;
    ServerOverride server("unix:" + dir.filePath(QStringLiteral("no-server")).toLocal8Bit());
    TPulseSoundVolume volume;
    QSignalSpy lost(&volume, &TSoundVolume::FollowLost);
    volume.Follow();
    QCOMPARE(lost.count(), 0);
    QTRY_COMPARE(lost.count(), 1);
    QVERIFY(!volume.Following());
    QTest::qWait(200);
    QCOMPARE(lost.count(), 1);
}

QTEST_GUILESS_MAIN(tst_PulseSoundVolume)
#include "tst_PulseSoundVolume.moc"
