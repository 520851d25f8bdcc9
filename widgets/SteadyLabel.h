#pragma once

#include <QGlyphRun>
#include <QList>
#include <QRawFont>
#include <QWidget>

// A label whose text changes every second (a clock, a countdown). The text is laid out only
// when something other than its digits changes; each digit sits in a cell as wide as the
// widest digit, so the label keeps one size and a tick redraws only the cells whose digit
// changed: no shaping, no layout pass and a few hundred pixels to the screen instead of the
// whole label.
class TSteadyLabel : public QWidget
{
    Q_OBJECT

public:
    explicit TSteadyLabel(QWidget *parent = nullptr);

    QString text() const { return FText; }
    void SetSteadyText(const QString &text);

    Qt::Alignment alignment() const { return FAlignment; }
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override { return FSize; }
    QSize minimumSizeHint() const override { return FSize; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Glyphs that stay while only digits change.
    struct TStill
    {
        QPointF Origin;
        QGlyphRun Run;
        QRect Box;
    };
    // Where the digit at one index of the text is drawn: one glyph per digit of its font,
    // each moved to stand in the middle of the cell.
    struct TDigitCell
    {
        QRawFont Font;
        QPointF Baseline;
        QRect Box;
        quint32 Glyphs[10] = {};
        qreal Shift[10] = {};
    };

    void Lay();
    void LayLine(const QString &line, qsizetype start, qreal top, qreal width, QChar widest);
    void AddDigitCell(qsizetype index, const QGlyphRun &run, const QPointF &origin,
                      const QRect &box, QChar widest);
    QChar WidestDigit() const;

    QString FText;
    QString FShape;
    Qt::Alignment FAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    QSize FSize;
    QList<TStill> FStill;
    QList<TDigitCell> FCells; // by index in the text; digits only
};
