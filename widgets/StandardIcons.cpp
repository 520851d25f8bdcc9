#include "widgets/StandardIcons.h"

#include <QApplication>
#include <QHash>
#include <QPixmap>

namespace {

// A child of the style: it goes when the style goes, before the application does.
class TIconCache : public QObject
{
public:
    using QObject::QObject;
    QHash<int, QIcon> Icons;
};

} // namespace

QIcon StandardIcon(QStyle::StandardPixmap which)
{
    QStyle *style = QApplication::style();
    auto *cache = style->findChild<TIconCache *>(QString(), Qt::FindDirectChildrenOnly);
    if (!cache)
        cache = new TIconCache(style);
    const auto found = cache->Icons.constFind(which);
    if (found != cache->Icons.cend())
        return *found;

    const QIcon full = style->standardIcon(which);
    // The sizes the style draws itself: others would be scaled and kept twice. A doubled
    // screen keeps the large ones.
    QIcon icon;
    if (qApp->devicePixelRatio() <= 1)
        for (int size : {16, 32}) {
            const QPixmap pixmap = full.pixmap(QSize(size, size), 1.0);
            if (!pixmap.isNull())
                icon.addPixmap(pixmap);
        }
    return *cache->Icons.insert(which, icon.isNull() ? full : icon);
}
