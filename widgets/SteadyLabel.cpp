/*
 * Draws a label whose digits can change without a new layout. Lay shapes the text with every digit
 * replaced by the widest one, then keeps the glyph runs of the non-digit stretches in FStill and,
 * in FCells, a box, baseline and all ten digit glyphs for each digit position. SetSteadyText
 * compares the new text's shape with the old one: if the shapes match, it repaints only the
 * changed digit boxes; otherwise it lays the text out again. paintEvent fills the dirty area, then
 * draws the still runs and each digit glyph that touch it. An accessibility factory reports the
 * text as the widget's name.
 */
#include "widgets/SteadyLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include <memory>
#include <vector>

namespace {

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Shape key: with '0', "12:59" and "13:00" both become "00:00", while "9" and "10" differ in
// length.
QString DigitsAs(const QString &text, QChar digit)
{
    QString out = text;
    for (QChar &c : out)
        if (IsDigit(c))
            c = digit;
    return out;
}

class TSteadyLabelAccessible : public QAccessibleWidget
{
public:
    explicit TSteadyLabelAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::StaticText)
    {}

    // The text becomes the name only when no accessible name has been set explicitly.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const TSteadyLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *SteadyLabelAccessible(const QString &className, QObject *object)
{
    // Returning null for other classes leaves them to other factories and the default interfaces.
    if (className == QLatin1String("TSteadyLabel") && object && object->isWidgetType())
        return new TSteadyLabelAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

TSteadyLabel::TSteadyLabel(QWidget *parent)
    : QWidget(parent)
{
    // The static local installs the factory once, at the first construction.
    static const bool accessible = (QAccessible::installFactory(SteadyLabelAccessible), true);
    Q_UNUSED(accessible);
    // It paints its own background, with the glyphs: one painter a tick, not two.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Lay();
}

void TSteadyLabel::setAlignment(Qt::Alignment alignment)
{
    if (alignment == FAlignment)
        return;
    FAlignment = alignment;
    Lay();
    update();
}

void TSteadyLabel::SetSteadyText(const QString &text)
{
    if (text == FText)
        return;
    // Equal shapes also mean equal lengths, so the loop below can index both strings at i.
    const QString shape = DigitsAs(text, u'0');
    if (shape != FShape) {
        FText = text;
        FShape = shape;
        Lay();
        update();
    } else {
        // Same shape: only digits differ, each in its own cell.
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text[i] != FText[i])
                update(FCells[i].Box);
        FText = text;
    }
    // The accessible name follows the text, so screen readers are told after each change.
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void TSteadyLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new font or style changes the glyphs and advances, so every cell must be rebuilt.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        Lay();
}

// Strict comparison keeps the lowest digit on ties.
QChar TSteadyLabel::WidestDigit() const
{
    QChar widest = u'0';
    qreal widestAdvance = -1;
    const QFontMetricsF metrics(font(), this);
    for (char16_t d = u'0'; d <= u'9'; ++d) {
        const qreal advance = metrics.horizontalAdvance(QChar(d));
        if (advance > widestAdvance) {
            widestAdvance = advance;
            widest = QChar(d);
        }
    }
    return widest;
}

void TSteadyLabel::Lay()
{
    FStill.clear();
    // One default cell per character; cells for non-digits, or for digits a font lacks, keep an
    // invalid font, and paintEvent skips them.
    FCells = QList<TDigitCell>(FText.size());
    const QChar widest = WidestDigit();
    // Laid out with the widest digit everywhere, so every later digit fits its cell.
    const QStringList lines = DigitsAs(FText, widest).split(u'\n');

    // The layouts outlive the first pass because the second pass needs the widest line to align
    // each line.
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    qreal width = 0;
    qreal height = 0;
    for (const QString &line : lines) {
        auto layout = std::make_unique<QTextLayout>(line, font(), this);
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::NoWrap);
        layout->setTextOption(option);
        layout->beginLayout();
        QTextLine textLine = layout->createLine();
        textLine.setPosition(QPointF(0, 0));
        layout->endLayout();
        width = qMax(width, textLine.naturalTextWidth());
        height += textLine.height();
        layouts.push_back(std::move(layout));
    }

    qreal top = 0;
    qsizetype start = 0;
    for (std::size_t n = 0; n < layouts.size(); ++n) {
        QTextLayout &layout = *layouts[n];
        const QTextLine line = layout.lineAt(0);
        qreal left = 0;
        // For example, with width 100 and a line of 60, centring gives left 20 and right alignment
        // gives 40.
        if (FAlignment & Qt::AlignHCenter)
            left = (width - line.naturalTextWidth()) / 2;
        else if (FAlignment & Qt::AlignRight)
            left = width - line.naturalTextWidth();
        const QPointF origin(left, top);
        const QString &text = lines[qsizetype(n)];

        // A digit gets its own cell; a run of non-digits becomes glyph runs in FStill.
        for (qsizetype i = 0; i < text.size();) {
            qsizetype end = i + 1;
            if (IsDigit(text[i])) {
                const qreal x1 = line.cursorToX(int(i));
                const qreal x2 = line.cursorToX(int(end));
                // Taking qMin and qAbs keeps the box positive when right-to-left text puts x2 left
                // of x1.
                const QRectF cell(origin.x() + qMin(x1, x2), top, qAbs(x2 - x1), line.height());
                // Ink may reach a little past the cell's edges.
                const int spill = qMax(1, int(cell.width() / 5));
                for (const QGlyphRun &run : layout.glyphRuns(int(i), 1))
                    AddDigitCell(start + i, run, origin,
                                 cell.toAlignedRect().adjusted(-spill, 0, spill, 0), widest);
            } else {
                while (end < text.size() && !IsDigit(text[end]))
                    ++end;
                for (const QGlyphRun &run : layout.glyphRuns(int(i), int(end - i)))
                    FStill.append({origin, run,
                                   run.boundingRect().translated(origin).toAlignedRect().adjusted(
                                       -1, -1, 1, 1)});
            }
            i = end;
        }
        top += line.height();
        // The +1 counts the '\n' removed by split, so start + i indexes FText.
        start += text.size() + 1;
    }

    // Sizes round up, and the fixed size is set only on change, so equal layouts cause no geometry
    // update.
    const QSize size(qCeil(width), qCeil(height));
    if (size != FSize) {
        FSize = size;
        setFixedSize(FSize);
    }
}

void TSteadyLabel::AddDigitCell(qsizetype index, const QGlyphRun &run, const QPointF &origin,
                                const QRect &box, QChar widest)
{
    const QRawFont font = run.rawFont();
    // All ten glyphs are stored now, so a tick swaps glyph indexes with no shaping.
    const QList<quint32> glyphs = font.glyphIndexesForString(QStringLiteral("0123456789"));
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    // A cell is filled whole or left out (a font without the digits draws no cell).
    if (run.positions().isEmpty() || glyphs.size() != 10 || advances.size() != 10)
        return;
    TDigitCell &cell = FCells[index];
    cell.Font = font;
    cell.Baseline = origin + run.positions().constFirst();
    cell.Box = box;
    // For example, a widest advance of 10 and a '1' advance of 6 give a shift of 2, centring the
    // '1'.
    const qreal widestAdvance = advances[widest.unicode() - u'0'].x();
    for (int d = 0; d < 10; ++d) {
        cell.Glyphs[d] = glyphs[d];
        cell.Shift[d] = (widestAdvance - advances[d].x()) / 2;
    }
}

void TSteadyLabel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    // With WA_OpaquePaintEvent nothing is erased first, so the whole dirty rectangle must be
    // filled here.
    painter.fillRect(dirty, palette().brush(backgroundRole()));
    painter.setPen(palette().color(foregroundRole()));
    for (const TStill &still : std::as_const(FStill))
        if (still.Box.intersects(dirty))
            painter.drawGlyphRun(still.Origin, still.Run);
    for (qsizetype i = 0; i < FCells.size(); ++i) {
        const TDigitCell &cell = FCells[i];
        if (!cell.Font.isValid() || !cell.Box.intersects(dirty) || !IsDigit(FText[i]))
            continue;
        const int d = FText[i].unicode() - u'0';
        QGlyphRun digit;
        digit.setRawFont(cell.Font);
        digit.setGlyphIndexes({cell.Glyphs[d]});
        // The glyph sits at the run's origin; drawGlyphRun's position places it at baseline plus
        // shift.
        digit.setPositions({QPointF(0, 0)});
        painter.drawGlyphRun(cell.Baseline + QPointF(cell.Shift[d], 0), digit);
    }
}
