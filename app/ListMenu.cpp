#include "app/ListMenu.h"

#include "widgets/StandardIcons.h"

#include <QAction>
#include <QMenu>
#include <QStyle>

QList<QKeySequence> RingNowKeys()
{
    // Return alone opens the row's editor; with Ctrl it rings the row. Not a single key: a bell
    // is not rung by a slip of the hand.
    return {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)};
}

TPlanMenu BuildPlanMenu(QMenu *menu, const QString &suffix, bool withTest)
{
    TPlanMenu items;
    auto add = [&](const QString &caption, const QString &name, QStyle::StandardPixmap icon) {
        QAction *action = menu->addAction(StandardIcon(icon), caption);
        action->setObjectName(name + suffix);
        return action;
    };
    if (withTest) {
        items.mniTest =
            add(QStringLiteral("试听"), QStringLiteral("mniTest"), QStyle::SP_MediaVolume);
        items.mniRingNow =
            add(QStringLiteral("立即播放"), QStringLiteral("mniRingNow"), QStyle::SP_MediaPlay);
        items.mniRingNow->setShortcuts(RingNowKeys());
        // Only the list with the focus rings: each plan list has its own item with these keys.
        items.mniRingNow->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        menu->addSeparator();
    }
    items.mniAdd =
        add(QStringLiteral("添加"),
            suffix == QLatin1String("Once") ? QStringLiteral("mniNAdd") : QStringLiteral("mniAdd"),
            QStyle::SP_FileDialogNewFolder);
    items.mniEdit =
        add(QStringLiteral("修改"), QStringLiteral("mniEdit"), QStyle::SP_FileDialogDetailedView);
    items.mniDelete =
        add(QStringLiteral("删除"), QStringLiteral("mniDelete"), QStyle::SP_TrashIcon);
    menu->addSeparator();
    items.mniEnable =
        add(QStringLiteral("启用"), QStringLiteral("mniEnable"), QStyle::SP_DialogApplyButton);
    items.mniDisable =
        add(QStringLiteral("禁用"), QStringLiteral("mniDisable"), QStyle::SP_DialogCancelButton);
    menu->addSeparator();
    items.mniEnableAll =
        add(QStringLiteral("启用全部"), QStringLiteral("mniEnableAll"), QStyle::SP_DialogYesButton);
    items.mniDisableAll =
        add(QStringLiteral("禁用全部"), QStringLiteral("mniDisableAll"), QStyle::SP_DialogNoButton);
    items.mniDeleteAll =
        add(QStringLiteral("删除全部"), QStringLiteral("mniDeleteAll"), QStyle::SP_TrashIcon);
    return items;
}
