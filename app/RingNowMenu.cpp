/*
 * Rebuilds a menu from a set of ring choices: today's entries first, then recent ones after a
 * separator. Each action calls ring with its own copy of the plan.
 */
#include "app/RingNowMenu.h"

#include <QAction>
#include <QMenu>

void FillRingNowMenu(QMenu &menu, const TRingChoices &choices,
                     const std::function<void(const PlanFields &plan)> &ring)
{
    menu.clear();
    const auto add = [&](const TRingChoice &choice) {
        // A name's "&" is shown, not taken for a mnemonic.
        QString text = choice.Label;
        text.replace(u'&', QStringLiteral("&&"));
        QAction *action = menu.addAction(text);
        const PlanFields plan = choice.Plan;
        QObject::connect(action, &QAction::triggered, &menu, [ring, plan] { ring(plan); });
    };
    for (const TRingChoice &choice : choices.Today)
        add(choice);
    if (choices.Today.isEmpty())
        menu.addAction(QStringLiteral("今天没有计划"))->setEnabled(false);
    if (choices.Recent.isEmpty())
        return;
    menu.addSeparator();
    for (const TRingChoice &choice : choices.Recent)
        add(choice);
}
