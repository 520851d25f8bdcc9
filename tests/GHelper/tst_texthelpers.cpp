/*
 * Checks two text helpers row by row. FormatMilliseconds turns a millisecond count into
 * hours:minutes:seconds. TextBetween returns what lies between a first marker and a later second
 * one. Each _data slot fills a table, and its paired slot compares the helper's result with the
 * expected column for each row.
 */
#include "GHelper/TextHelpers.h"

#include <QTest>

class TestTextHelpers : public QObject
{
    Q_OBJECT

private slots:
    void formatMilliseconds_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::addRow("zero") << qint64(0) << "00:00:00";
        // Partial seconds are cut off, not rounded: 999 ms gives 00:00:00.
        QTest::addRow("below a second") << qint64(999) << "00:00:00";
        QTest::addRow("last second of a minute") << qint64(59999) << "00:00:59";
        QTest::addRow("a minute") << qint64(60000) << "00:01:00";
        QTest::addRow("three thirty-five") << qint64(215000) << "00:03:35";
        QTest::addRow("an hour") << qint64(3600000) << "01:00:00";
        // Hours do not wrap at a day: 90061000 ms is 25 h, 1 min and 1 s, so 25:01:01.
        QTest::addRow("a day and more") << qint64(90061000) << "25:01:01";
        // The hour field grows past two digits: 360000000 / 3600000 gives 100.
        QTest::addRow("a hundred hours") << qint64(360000000) << "100:00:00";
        // A negative count gives the same text as zero.
        QTest::addRow("negative") << qint64(-5000) << "00:00:00";
    }
    void formatMilliseconds()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(FormatMilliseconds(ms), text);
    }

    void textBetween_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("part");
        // Spaces around the number are kept, so the result is not trimmed.
        QTest::addRow("monthly day") << "每月 5 号"
                                     << "每月"
                                     << "号"
                                     << " 5 ";
        QTest::addRow("two digits") << "每月 31 号"
                                    << "每月"
                                    << "号"
                                    << " 31 ";
        // Without a second marker after the first, the result is empty.
        QTest::addRow("no second marker") << "每月 5"
                                          << "每月"
                                          << "号"
                                          << "";
        QTest::addRow("second before first") << "号每月 5"
                                             << "每月"
                                             << "号"
                                             << "";
        QTest::addRow("adjacent markers") << "每月号"
                                          << "每月"
                                          << "号"
                                          << "";
        // A missing first marker starts at the 1-based position of its length.
        QTest::addRow("no first marker") << "ab5号"
                                         << "每月"
                                         << "号"
                                         << "b5";
        // Only the first 每月 and the first 号 count, so the 2 is never reached.
        QTest::addRow("first occurrences only") << "每月1号每月2号"
                                                << "每月"
                                                << "号"
                                                << "1";
    }
    void textBetween()
    {
        QFETCH(QString, s);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, part);
        QCOMPARE(TextBetween(s, first, second), part);
    }
};

// No application object is created, because these helpers need no event loop.
QTEST_APPLESS_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
