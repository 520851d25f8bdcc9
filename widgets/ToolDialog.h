#pragma once

#include <QDialog>

// The behaviour the program's side windows share: centred on their screen at the first
// showing, closed (hidden) by Esc. With key preview on, Esc closes the window whichever of its
// controls has the focus; an open drop-down or calendar (a window of its own) gets its Esc first.
class TToolDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TToolDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

protected:
    // Key preview: the window filters the events of all its children (again after new ones).
    void InstallKeyPreview();

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool FCentred = false;
};
