/*
 * Builds the widgets the editors share: window and message fonts, the message line, the OK/Cancel
 * pair, date fields, a begin/end date range that loads stored dates and checks their order, and a
 * label that draws its words at pinned x positions. Every date field shows and reads dates in
 * PlanText::DateFormat. TDateRange starts both fields on Clock::Today(), and Load replaces them
 * only when both strings parse. TGapLabel's size hint and its painting both come from Words(), so
 * they agree on where each word lies.
 */
#include "editors/EditorWidgets.h"

#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/StoredValues.h"
#include "platform/Clock.h"

#include <QDate>
#include <QDateEdit>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QWidget>

namespace EditorWidgets {

void ApplyWindowFont(QWidget *window)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    window->setFont(font);
}

void ApplyMessageFont(QLabel *label)
{
    QFont font = label->font();
    font.setPixelSize(16);
    font.setBold(true);
    label->setFont(font);
}

QLabel *NewMessageLine(QWidget *editor, int left, int top, int width)
{
    auto *line = new QLabel(QStringLiteral("提示:-"), editor);
    line->setObjectName(QStringLiteral("lblMsg"));
    ApplyMessageFont(line);
    line->setGeometry(left, top, width, 22);
    return line;
}

TOkCancel NewOkCancel(QWidget *editor, int okLeft, int cancelLeft, int top, const QString &okName)
{
    auto *ok = new QPushButton(QStringLiteral("确定"), editor);
    ok->setObjectName(okName);
    ok->setGeometry(okLeft, top, 75, 25);
    // As the default button, OK is pressed by Enter anywhere in the editor.
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), editor);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(cancelLeft, top, 75, 25);
    return {ok, cancel};
}

QDateEdit *NewDateField(QWidget *parent, int left, int top, int width, int height)
{
    auto *field = new QDateEdit(parent);
    field->setDisplayFormat(PlanText::DateFormat);
    field->setCalendarPopup(true);
    field->setGeometry(left, top, width, height);
    return field;
}

QString DateText(const QDateEdit *field)
{
    return field->date().toString(PlanText::DateFormat);
}

TDateRange::TDateRange(QWidget *parent, int left, int top, int width)
    : Begin(NewDateField(parent, left, top, width, 24))
    , End(NewDateField(parent, left, top + 31, width, 24))
{
    Begin->setObjectName(QStringLiteral("deBeginDate"));
    Begin->setAccessibleName(QStringLiteral("开始日期"));
    End->setObjectName(QStringLiteral("deEndDate"));
    End->setAccessibleName(QStringLiteral("结束日期"));
    // Both fields start on today, so a range that is never loaded covers one day and passes
    // InOrder.
    Begin->setDate(Clock::Today());
    End->setDate(Clock::Today());
}

bool TDateRange::Load(const QString &beginText, const QString &endText, QString *error)
{
    const auto begin = StoredValues::ParseDate(beginText);
    const auto end = StoredValues::ParseDate(endText);
    // Neither field changes unless both strings parse. The error names the end text only when the
    // begin text parsed, so a bad begin is reported first.
    if (!begin || !end) {
        if (error)
            *error = QStringLiteral("“%1”不是有效的日期").arg(begin ? endText : beginText);
        return false;
    }
    Begin->setDate(*begin);
    End->setDate(*end);
    return true;
}

bool TDateRange::InOrder(QLabel *message) const
{
    // Equal dates pass, so a one-day range is in order. Only an out-of-order range writes to
    // message, which must then be non-null.
    if (End->date() >= Begin->date())
        return true;
    message->setText(QStringLiteral("提示: 【结束日期】不能小于【开始日期】！"));
    return false;
}

void PassDropsToWindow(QWidget *window)
{
    // Text fields accept drops of their own; files dropped on them must reach the window.
    const auto children = window->findChildren<QWidget *>();
    // findChildren searches recursively by default, so fields nested in group boxes stop taking
    // drops too, and only the window accepts them.
    for (QWidget *child : children)
        child->setAcceptDrops(false);
    window->setAcceptDrops(true);
}

QString OkCaption(EditMode mode)
{
    return mode == EditMode::Add ? QStringLiteral("添加") : QStringLiteral("修改");
}

} // namespace EditorWidgets

TGapLabel::TGapLabel(const QString &text, QWidget *parent, QVector<int> wordPositions)
    : QLabel(text, parent)
    , FWordPositions(std::move(wordPositions))
{}

QVector<TGapLabel::Word> TGapLabel::Words() const
{
    QVector<Word> words;
    const QFontMetrics metrics(font());
    static const QRegularExpression nonBlank(QStringLiteral("\\S+"));
    auto it = nonBlank.globalMatch(text());
    for (int i = 0; it.hasNext(); ++i) {
        const auto match = it.next();
        // Word i takes FWordPositions[i] when that entry exists and is non-negative. Otherwise its
        // x is the width of the text before it, where QLabel would put it. For example, text "a
        // b" with positions {0, 40} draws "b" at x 40, whatever the spaces measure.
        const int pinned = i < FWordPositions.size() ? FWordPositions[i] : -1;
        const int x =
            pinned >= 0 ? pinned : metrics.horizontalAdvance(text().left(match.capturedStart()));
        words.append({match.captured(), x});
    }
    return words;
}

QSize TGapLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    int right = 0;
    // The width is where the rightmost word ends and the height is one line, so pinned positions
    // can make the hint wider than the plain text.
    for (const Word &word : Words())
        right = qMax(right, word.X + metrics.horizontalAdvance(word.Text));
    return {right, metrics.height()};
}

void TGapLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QFontMetrics metrics(font());
    // Centres one line of text vertically. For example, height 30, font height 16 and ascent 13
    // give (30 − 16) / 2 + 13 = 20.
    const int baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    for (const Word &word : Words())
        painter.drawText(word.X, baseline, word.Text);
}
