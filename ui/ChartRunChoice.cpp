/*
 * Adds two exclusive choices to the top of the chart's actions and applies the stored one at once.
 * After that, each choice the user triggers goes to the chart first and then to the settings.
 */
#include "ui/ChartRunChoice.h"

#include <QAction>
#include <QActionGroup>

#include "chart/Chart.h"
#include "platform/Dispatch.h"
#include "platform/UserSettings.h"

namespace trevian {

namespace {

const QString RunsKey = QStringLiteral("chart/runs");
const QString LastOnlyValue = QStringLiteral("last");
const QString AllValue = QStringLiteral("all");

} // namespace

ChartRunChoice::ChartRunChoice(TChart& chart) : QObject(&chart), chart_(chart) {
    auto* group = new QActionGroup(this);
    lastOnly_ = new QAction(QStringLiteral("Только последний анализ"), group);
    all_ = new QAction(QStringLiteral("Все анализы"), group);
    // The action group is exclusive by default, so checking one action unchecks the other.
    for (QAction* action : {lastOnly_, all_}) {
        action->setCheckable(true);
    }
    // Every run, as the chart has always shown them, unless the user chose otherwise.
    const bool lastOnly = UserSettings().value(RunsKey, AllValue).toString() == LastOnlyValue;
    (lastOnly ? lastOnly_ : all_)->setChecked(true);
    chart_.SetShownParts(lastOnly ? ChartParts::LastOnly : ChartParts::All);
    auto* gap = new QAction(this);
    gap->setSeparator(true);
    const QList<QAction*> before = chart_.actions();
    // With a null first argument insertActions appends, which covers a chart that has no actions
    // yet.
    chart_.insertActions(before.isEmpty() ? nullptr : before.front(), {lastOnly_, all_, gap});
    // Bound to triggered, which setChecked does not emit, so restoring the choice writes nothing
    // to the settings.
    Bind(lastOnly_, &QAction::triggered, this, [this] { Choose(true); });
    Bind(all_, &QAction::triggered, this, [this] { Choose(false); });
}

void ChartRunChoice::Choose(bool lastOnly) {
    chart_.SetShownParts(lastOnly ? ChartParts::LastOnly : ChartParts::All);
    UserSettings().setValue(RunsKey, lastOnly ? LastOnlyValue : AllValue);
}

} // namespace trevian
