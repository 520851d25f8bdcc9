#include "common/Mp3Fixtures.h"
#include "platform/GstMediaPlayer.h"
#include "platform/GstPtr.h"
#include "platform/GstStartup.h"
#include "platform/SoundServer.h"

#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Every MP3 plays through the one decoder the package depends on, also on a machine that has
// other MP3 decoders installed (gstreamer1.0-libav): the tests then hear what users hear. The
// warm-up loads that decoder and what playbin needs for an MP3, nothing more.
class tst_Mp3Decoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void warmUpLoadsTheMp3ChainOnly();
    void playedFilesGoThroughTheChosenDecoder_data();
    void playedFilesGoThroughTheChosenDecoder();

private:
    QString Path(const QString &name) const { return FDir.filePath(name); }

    QTemporaryDir FDir;
};

namespace {

// Names of the plugins this process has loaded.
QSet<QString> LoadedPlugins()
{
    QSet<QString> names;
    TGstPtr<GList> plugins(gst_registry_get_plugin_list(gst_registry_get()));
    for (GList *l = plugins.get(); l; l = l->next)
        if (gst_plugin_is_loaded(GST_PLUGIN(l->data)))
            names << QString::fromUtf8(gst_plugin_get_name(GST_PLUGIN(l->data)));
    return names;
}

bool IsInstalled(const char *plugin)
{
    return TGstPtr<GstPlugin>(gst_registry_find_plugin(gst_registry_get(), plugin)) != nullptr;
}

// An ID3v2.3 tag holding only a title, ahead of the MP3 at `path`.
bool PrependId3Tag(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray music = file.readAll();
    const QByteArray frame = QByteArray("TIT2\0\0\0\5\0\0", 10) + QByteArray("\0Bell", 5);
    QByteArray tag = QByteArray("ID3\3\0\0", 6);
    tag += QByteArray(1, '\0') + QByteArray(1, '\0') + QByteArray(1, '\0')
           + QByteArray(1, char(frame.size()));
    return file.seek(0)
           && file.write(tag + frame + music) == tag.size() + frame.size() + music.size();
}

} // namespace

void tst_Mp3Decoder::initTestCase()
{
    if (!SoundServerAnswers())
        QSKIP("no sound server answers (start scripts/sound-server)");
    QVERIFY(FDir.isValid());
    QVERIFY(GstStartup::EnsureInit());
    QVERIFY2(TGstPtr<GstElementFactory>(gst_element_factory_find(GstStartup::Mp3Decoder)),
             "mpg123audiodec (gstreamer1.0-plugins-good) is not installed");
    qInfo("gstreamer1.0-libav is %s", IsInstalled("libav") ? "installed" : "not installed");
}

// Runs first: nothing has played in this process yet.
void tst_Mp3Decoder::warmUpLoadsTheMp3ChainOnly()
{
    const QSet<QString> before = LoadedPlugins();
    TGstMediaPlayer::WarmUp();
    const QSet<QString> loaded = LoadedPlugins() - before;
    QStringList shown(loaded.cbegin(), loaded.cend());
    shown.sort();
    qInfo("the warm-up loaded: %s", qPrintable(shown.join(QLatin1String(", "))));
    for (const char *needed : {"mpg123", "audioparsers", "pulseaudio", "playback"})
        QVERIFY2(loaded.contains(QLatin1String(needed)) || before.contains(QLatin1String(needed)),
                 needed);
    // What an MP3 needs, from the plugins the package depends on; no list walk adds more.
    const QSet<QString> allowed{
        QStringLiteral("coreelements"),      QStringLiteral("playback"),
        QStringLiteral("typefindfunctions"), QStringLiteral("id3demux"),
        QStringLiteral("audioparsers"),      QStringLiteral("mpg123"),
        QStringLiteral("audioconvert"),      QStringLiteral("audioresample"),
        QStringLiteral("pulseaudio")};
    QVERIFY2((loaded - allowed).isEmpty(), qPrintable(shown.join(QLatin1String(", "))));
}

void tst_Mp3Decoder::playedFilesGoThroughTheChosenDecoder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("lame, with a length header") << "lame";
    QTest::addRow("sox, no length header") << "sox";
    QTest::addRow("ID3v2 tag ahead of the music") << "id3";
}

void tst_Mp3Decoder::playedFilesGoThroughTheChosenDecoder()
{
    QFETCH(QString, kind);
    const QString path = Path(kind + QStringLiteral(".mp3"));
    if (kind == QLatin1String("sox"))
        QVERIFY(MakeMp3WithoutHeader(path, 1));
    else
        QVERIFY(MakeMp3(path, 1));
    if (kind == QLatin1String("id3"))
        QVERIFY(PrependId3Tag(path));

    TGstMediaPlayer mp;
    QSignalSpy started(&mp, &TMediaPlayer::PlayingStarted);
    QSignalSpy finished(&mp, &TMediaPlayer::Finished);
    QSignalSpy failed(&mp, &TMediaPlayer::Failed);
    mp.SetFileName(path);
    mp.Open();
    mp.Play();
    QVERIFY(started.wait(10000));
    const QStringList elements = mp.PipelineElements();
    qInfo("%s", qPrintable(elements.join(QLatin1Char(' '))));
    QCOMPARE(elements.count(QLatin1String(GstStartup::Mp3Decoder)), 1);
    QCOMPARE(elements.count(QLatin1String(GstStartup::Mp3Parser)), 1);
    if (kind == QLatin1String("id3"))
        QVERIFY(elements.contains(QLatin1String("id3demux")));
    for (const QString &element : elements)
        QVERIFY2(!element.startsWith(QLatin1String("avdec_")), qPrintable(element));
    QVERIFY(finished.wait(5000));
    QCOMPARE(failed.count(), 0);
    // Another decoder's plugin was never even loaded.
    QVERIFY(!LoadedPlugins().contains(QStringLiteral("libav")));
}

QTEST_GUILESS_MAIN(tst_Mp3Decoder)
#include "tst_Mp3Decoder.moc"
