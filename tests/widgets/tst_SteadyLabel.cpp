// The ticking label: a tick repaints only the digits that changed, and what is then on the
// screen is what a full paint of the new text shows.
#include "widgets/SteadyLabel.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Collects the regions the label is asked to paint.
class TPaintLog : public QObject
{
public:
    QRegion Painted;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            Painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

// A window holding one label, shown and painted.
struct TShownLabel
{
    QWidget Window;
    TSteadyLabel *Label = nullptr;
    TPaintLog Log;

    TShownLabel(const QString &text, Qt::Alignment alignment, int pixelSize)
    {
        auto *layout = new QVBoxLayout(&Window);
        Label = new TSteadyLabel(&Window);
        QFont font(u"Times New Roman"_s);
        font.setPixelSize(pixelSize);
        font.setBold(true);
        Label->setFont(font);
        Label->setAlignment(alignment);
        Label->SetSteadyText(text);
        layout->addWidget(Label);
        Window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Window));
        // The first paints done, so the log holds only what a change asks for.
        QTest::qWait(30);
        Label->installEventFilter(&Log);
    }

    // What the screen holds: the window's backing store, not a fresh paint.
    QImage OnScreen() const
    {
        return Window.screen()
            ->grabWindow(Window.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    void Settle()
    {
        Log.Painted = QRegion();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

} // namespace

class tst_SteadyLabel : public QObject
{
    Q_OBJECT

private slots:
    void tickRepaintsOnlyChangedDigits_data();
    void tickRepaintsOnlyChangedDigits();
    void newShapeLaysOutAgain();
};

void tst_SteadyLabel::tickRepaintsOnlyChangedDigits_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("changed");

    const int centre = int(Qt::AlignCenter);
    const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("clock, one second")
        << u"2026年12月14日\n00:07:36"_s << u"2026年12月14日\n00:07:37"_s << centre << 21 << 1;
    QTest::newRow("clock, to the hour")
        << u"2026年12月14日\n09:59:59"_s << u"2026年12月14日\n10:00:00"_s << centre << 21 << 5;
    QTest::newRow("clock, to the next day")
        << u"2026年12月31日\n23:59:59"_s << u"2027年01月01日\n00:00:00"_s << centre << 17 << 14;
    QTest::newRow("countdown") << u"下一个计划：08:00:00 早铃（还有 00:12:34）"_s
                               << u"下一个计划：08:00:00 早铃（还有 00:12:33）"_s << left << 12
                               << 1;
    QTest::newRow("countdown, digits in the name")
        << u"下一个计划：14:05:00 第7节 B2楼（还有 01:00:00）"_s
        << u"下一个计划：14:05:00 第7节 B2楼（还有 00:59:59）"_s << left << 13 << 4;
}

void tst_SteadyLabel::tickRepaintsOnlyChangedDigits()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, alignment);
    QFETCH(int, pixelSize);
    QFETCH(int, changed);

    TShownLabel s(from, Qt::Alignment(alignment), pixelSize);
    TSteadyLabel &label = *s.Label;
    const QSize size = label.size();
    QVERIFY(!size.isEmpty());

    label.SetSteadyText(to);
    s.Settle();
    QCOMPARE(label.text(), to);
    QCOMPARE(label.size(), size);
    // Only the changed digits' cells were painted: each is narrower than a fifth of the line.
    QVERIFY(!s.Log.Painted.isEmpty());
    QCOMPARE_LE(s.Log.Painted.rectCount(), changed);
    int paintedWidth = 0;
    for (const QRect &r : s.Log.Painted)
        paintedWidth += r.width();
    QCOMPARE_LT(paintedWidth, changed * QFontMetrics(label.font()).height() * 2);
    QCOMPARE_LT(paintedWidth, label.width());

    // What the tick left on the screen is what a whole paint of the new text gives.
    const QImage ticked = s.OnScreen();
    label.repaint();
    QCOMPARE(s.OnScreen(), ticked);
    // And no pixel of the old digits is left: the old text painted whole looks different.
    label.SetSteadyText(from);
    label.repaint();
    QVERIFY(s.OnScreen() != ticked);
}

void tst_SteadyLabel::newShapeLaysOutAgain()
{
    TShownLabel s(u"下一个计划：08:00:00 早铃（还有 00:00:09）"_s, Qt::AlignLeft | Qt::AlignVCenter,
                  12);
    TSteadyLabel &label = *s.Label;
    const QSize before = label.size();

    const QString longer = u"下一个计划：明天 08:00:00 第一节课上课铃（还有 10:00:09）"_s;
    label.SetSteadyText(longer);
    s.Settle();
    QCOMPARE_GT(label.width(), before.width());
    QCOMPARE(label.size(), label.sizeHint());
    QVERIFY(s.Log.Painted.contains(label.rect()));

    // Screen readers read the text it shows.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&label);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::StaticText);
    QCOMPARE(accessible->text(QAccessible::Name), longer);

    // An empty text keeps a line's height, so the status bar keeps its height.
    label.SetSteadyText(QString());
    s.Settle();
    QCOMPARE_GE(label.height(), QFontMetrics(label.font()).height());

    QFont bigger = label.font();
    bigger.setPixelSize(24);
    label.SetSteadyText(longer);
    const int width = label.width();
    label.setFont(bigger);
    QCOMPARE_GT(label.width(), width);
}

QTEST_MAIN(tst_SteadyLabel)
#include "tst_SteadyLabel.moc"
