#include "widgets/SteadyLabel.h"

#include <QEvent>

namespace {

QString DigitsAs(const QString &text, QChar digit)
{
    QString out = text;
    for (QChar &c : out)
        if (c.isDigit())
            c = digit;
    return out;
}

} // namespace

TSteadyLabel::TSteadyLabel(QWidget *parent)
    : QLabel(parent)
{
    setAutoFillBackground(true);
}

void TSteadyLabel::SetSteadyText(const QString &text)
{
    if (text == this->text())
        return;
    const QString shape = DigitsAs(text, u'0');
    if (shape != FShape) {
        FShape = shape;
        setText(text);
        FitShape();
    } else {
        setText(text);
    }
}

void TSteadyLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (!FShape.isNull()
        && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        FitShape();
}

void TSteadyLabel::FitShape()
{
    // Sized with the widest digit of the font (digits need not share one width).
    QChar widest = u'0';
    int widestAdvance = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d) {
        const int advance = fontMetrics().horizontalAdvance(QChar(d));
        if (advance > widestAdvance) {
            widestAdvance = advance;
            widest = QChar(d);
        }
    }
    const QString text = this->text();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setText(DigitsAs(text, widest));
    const QSize size = sizeHint();
    setText(text);
    setFixedSize(size);
}
