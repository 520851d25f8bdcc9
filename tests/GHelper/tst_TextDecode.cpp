// The one reading of files that come in: UTF-8 when the bytes are UTF-8, else GB18030.
#include "GHelper/TextDecode.h"

#include <QStringEncoder>
#include <QTest>

using TextDecode::Encoding;

// Data-driven test: decodes_data builds one named row per input, and QtTest runs decodes once for
// each row.
class tst_TextDecode : public QObject
{
    Q_OBJECT

private slots:
    void decodes_data();
    void decodes();
};

void tst_TextDecode::decodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Encoding>("readAs");

    // One string is the expected text for every encoded row, so rows differ only in the bytes that
    // carry it; the CRLF checks that line ends pass through unchanged.
    const QString chinese = QStringLiteral("计划名称,上课铃\r\n早操,每天");
    QStringEncoder gb("GB18030");
    // Stops the data function at once if GB18030 has no encoder here, before any row uses gbBytes.
    QVERIFY(gb.isValid());
    const QByteArray gbBytes = gb(chinese);
    const QByteArray bom("\xEF\xBB\xBF");

    QTest::addRow("UTF-8 with byte-order mark")
        << bom + chinese.toUtf8() << true << chinese << Encoding::Utf8;
    QTest::addRow("UTF-8 without byte-order mark")
        << chinese.toUtf8() << true << chinese << Encoding::Utf8;
    QTest::addRow("GB18030") << gbBytes << true << chinese << Encoding::Gb18030;
    // C4 opens a two-byte UTF-8 sequence that E3 does not continue; in GBK it is 你好.
    QTest::addRow("invalid UTF-8 that is valid GB18030")
        << QByteArray("\xC4\xE3\xBA\xC3") << true << QStringLiteral("你好") << Encoding::Gb18030;
    // A leading mark does not force UTF-8: the GB bytes after it still read as GB18030, and the
    // mark is not in the text.
    QTest::addRow("byte-order mark before GB18030")
        << bom + gbBytes << true << chinese << Encoding::Gb18030;
    // Only one leading mark is dropped; the second stays as U+FEFF.
    QTest::addRow("a second byte-order mark is text")
        << bom + bom + QByteArray("a") << true << QStringLiteral("\uFEFFa") << Encoding::Utf8;
    // These bytes decode as neither encoding, so only the missing value is checked.
    QTest::addRow("neither") << QByteArray("\xFF\xFE\xFF,a\r\n") << false << QString()
                             << Encoding::Utf8;
    QTest::addRow("empty") << QByteArray() << true << QString() << Encoding::Utf8;
    QTest::addRow("byte-order mark alone") << bom << true << QString() << Encoding::Utf8;
}

void tst_TextDecode::decodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, read);
    QFETCH(QString, text);
    QFETCH(Encoding, readAs);

    const auto decoded = TextDecode::Decode(bytes);
    QCOMPARE(decoded.has_value(), read);
    // With no value there is nothing more to compare.
    if (!decoded)
        return;
    QCOMPARE(decoded->Text, text);
    QCOMPARE(decoded->ReadAs, readAs);
}

QTEST_GUILESS_MAIN(tst_TextDecode)
#include "tst_TextDecode.moc"
