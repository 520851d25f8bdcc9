#include "common/ScopedEnv.h"
#include "platform/PulseSoundVolume.h"
#include "platform/SoundServer.h"

#include <QElapsedTimer>
#include <QRegularExpression>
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

QTEST_GUILESS_MAIN(tst_PulseSoundVolume)
#include "tst_PulseSoundVolume.moc"
