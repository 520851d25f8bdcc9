#include "widgets/ToolDialog.h"

#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>

TToolDialog::TToolDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{}

void TToolDialog::InstallKeyPreview()
{
    const auto children = findChildren<QWidget *>();
    for (QWidget *child : children) {
        child->removeEventFilter(this);
        child->installEventFilter(this);
    }
}

void TToolDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only once: a window the operator moved stays where it was put.
    if (event->spontaneous() || FCentred)
        return;
    FCentred = true;
    if (const QScreen *desktop = screen())
        move(desktop->availableGeometry().center() - rect().center());
}

void TToolDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TToolDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this) {
            close();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
