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

namespace {

// The Tab key follows the visual order: row by row from the top, each row left to right.
// Controls whose centres lie within a few pixels of each other vertically share a row.
void orderTabsByPosition(QWidget *window)
{
    struct Place
    {
        QWidget *Widget;
        QPoint Centre;
    };
    QList<Place> places;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->isWindow() || w->focusProxy() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        // The parts inside a compound control (a date field's text) move with their owner.
        bool inner = false;
        for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
            inner = inner || (p->focusPolicy() & Qt::TabFocus);
        if (!inner)
            places.append({w, w->mapTo(window, w->rect().center())});
    }
    std::stable_sort(places.begin(), places.end(),
                     [](const Place &a, const Place &b) { return a.Centre.y() < b.Centre.y(); });
    constexpr int rowTolerance = 8;
    for (qsizetype start = 0; start < places.size();) {
        qsizetype end = start + 1;
        while (end < places.size()
               && places[end].Centre.y() - places[start].Centre.y() <= rowTolerance)
            ++end;
        std::stable_sort(
            places.begin() + start, places.begin() + end,
            [](const Place &a, const Place &b) { return a.Centre.x() < b.Centre.x(); });
        start = end;
    }
    for (qsizetype i = 1; i < places.size(); ++i)
        QWidget::setTabOrder(places[i - 1].Widget, places[i].Widget);
}

} // namespace

void TToolDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only once: a window the operator moved stays where it was put.
    if (event->spontaneous() || FCentred)
        return;
    FCentred = true;
    orderTabsByPosition(this);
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
