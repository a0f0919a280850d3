#include "chart/ChartAccessible.h"

#include "chart/Chart.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace trevian {

namespace {

// The chart paints everything itself, so a screen reader learns what it shows only from here.
// The description is built when it is asked for, never while points are being added.
class ChartAccessible : public QAccessibleWidget {
public:
    explicit ChartAccessible(TChart* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
            return static_cast<const TChart*>(widget())->Description();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* CreateChartAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(TChart::staticMetaObject.className())) {
        return new ChartAccessible(static_cast<TChart*>(object));
    }
    return nullptr;
}

} // namespace

void InstallChartAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(&CreateChartAccessible);
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace trevian
