#pragma once

#include <QLabel>

// A label whose text changes every second (a clock, a countdown). While only its digits change
// it keeps one fixed size, sized for the widest digit, so a tick repaints the label alone: no
// layout pass and, being opaque, no repaint of what lies under it.
class TSteadyLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TSteadyLabel(QWidget *parent = nullptr);

    void SetSteadyText(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void FitShape();

    QString FShape;
};
