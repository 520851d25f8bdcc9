#pragma once

#include <QLabel>
#include <QString>
#include <QVector>

class QDate;
class QDateEdit;
class QPushButton;
class QWidget;

// The look shared by the editor windows.
namespace EditorWidgets {

// Tahoma 13 px for the window, bold 16 px for the message line.
void ApplyWindowFont(QWidget *window);
void ApplyMessageFont(QLabel *label);

// The message line of an editor: "提示:-" in the message font, named "lblMsg".
QLabel *NewMessageLine(QWidget *editor, int left, int top, int width);

// An editor's OK button ("确定", the default one) and its Cancel button ("取消", "btnCancel"),
// on one line.
struct TOkCancel
{
    QPushButton *Ok;
    QPushButton *Cancel;
};
TOkCancel NewOkCancel(QWidget *editor, int okLeft, int cancelLeft, int top,
                      const QString &okName = QStringLiteral("btnOk"));

// A date field with a drop-down calendar showing "yyyy-MM-dd".
QDateEdit *NewDateField(QWidget *parent, int left, int top, int width, int height);
QString DateText(const QDateEdit *field);

// The begin and end date fields of an editor for a span of days (holidays, the day-profile
// calendar), one under the other and both showing today at first.
struct TDateRange
{
    QDateEdit *Begin = nullptr; // "deBeginDate", "开始日期"
    QDateEdit *End = nullptr;   // "deEndDate", "结束日期"

    TDateRange() = default;
    TDateRange(QWidget *parent, int left, int top, int width);
    // Shows a row's stored dates. When one does not read, the fields stay as they were and
    // *error gets the reason.
    bool Load(const QString &beginText, const QString &endText, QString *error);
    // False, with the reason on the message line, when the end comes before the beginning.
    bool InOrder(QLabel *message) const;
};

// Makes every child of the window leave dropped files to the window itself.
void PassDropsToWindow(QWidget *window);

} // namespace EditorWidgets

// Whether OK adds a new record or changes the one last loaded. The opener sets it; the OK
// button's caption follows it.
enum class EditMode { Add, Change };

namespace EditorWidgets {

// "添加" for add, "修改" for change.
QString OkCaption(EditMode mode);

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
