#pragma once

#include <QLabel>
#include <QString>
#include <QVector>

class QDate;
class QDateEdit;
class QWidget;

// The look shared by the editor windows.
namespace EditorWidgets {

// Tahoma 13 px for the window, bold 16 px for the message line.
void ApplyWindowFont(QWidget *window);
void ApplyMessageFont(QLabel *label);

// A date field with a drop-down calendar showing "yyyy-MM-dd".
QDateEdit *NewDateField(QWidget *parent, int left, int top, int width, int height);
QString DateText(const QDateEdit *field);

// Makes every child of the window leave dropped files to the window itself.
void PassDropsToWindow(QWidget *window);

// Key preview: the window filters the events of all its children (again after new ones).
void InstallKeyPreview(QWidget *window);
// True for Esc pressed in a control of the window itself; an open drop-down or calendar
// (a window of its own) gets its Esc first.
bool IsEscapeInWindow(const QWidget *window, QObject *watched, QEvent *event);

} // namespace EditorWidgets

// A caption whose runs of blanks leave gaps for controls ("开始时间:    时 ..."). The blanks were
// measured in Tahoma; with any other font the words would slide under the controls, so each
// word can be pinned to an x position (pixels from the label's left edge; -1: where it falls).
// The text itself stays as given.
class TGapLabel : public QLabel
{
public:
    TGapLabel(const QString &text, QWidget *parent, QVector<int> wordPositions);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Word
    {
        QString Text;
        int X;
    };
    QVector<Word> Words() const;
    QVector<int> FWordPositions;
};
