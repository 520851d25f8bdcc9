// The start lead that timed bells are handed to the sound server with follows the server that
// answers: PipeWire's pulse server starts a stream at its output's next block, PulseAudio at once.
#include "SoundServer.h"
#include "platform/GstStartup.h"

#include <QProcess>
#include <QTest>

class tst_OutputStartLead : public QObject
{
    Q_OBJECT

private slots:
    void learntWhenTheServerIsConnected();
};

void tst_OutputStartLead::learntWhenTheServerIsConnected()
{
    if (!SoundServerAnswers())
        QSKIP("no sound server answers (start scripts/sound-server)");
    QCOMPARE(GstStartup::OutputStartLeadUs(), 0);
    GstStartup::WarmUp();
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    QVERIFY(pactl.waitForFinished(5000));
    const bool pipewire = pactl.readAllStandardOutput().contains("on PipeWire");
    QCOMPARE(GstStartup::OutputStartLeadUs() > 0, pipewire);
    QVERIFY(GstStartup::OutputStartLeadUs() < 20000);
}

QTEST_GUILESS_MAIN(tst_OutputStartLead)
#include "tst_OutputStartLead.moc"
