#include "FormLayout.h"

#include <QEvent>
#include <QFontDatabase>
#include <QWidget>

#include <cmath>

namespace trevian {

namespace {

class EdgeDock : public QObject {
public:
    EdgeDock(QWidget* child, DockEdge edge) : QObject(child), child_(child), edge_(edge) {
        child->parentWidget()->installEventFilter(this);
        Align();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == child_->parentWidget() && event->type() == QEvent::Resize) {
            Align();
        }
        return false;
    }

private:
    void Align() {
        const QWidget* parent = child_->parentWidget();
        const int height = child_->height();
        const int top = edge_ == DockEdge::Top ? 0 : parent->height() - height;
        child_->setGeometry(0, top, parent->width(), height);
    }

    QWidget* child_;
    DockEdge edge_;
};

QString InstalledFamily(const QString& wanted) {
    if (QFontDatabase::hasFamily(wanted)) {
        return wanted;
    }
    static const QString fallback = [] {
        const QStringList cyrillic = QFontDatabase::families(QFontDatabase::Cyrillic);
        // Liberation Sans first: its narrow digits keep fifteen-digit numbers on one line of a
        // column, as the designed face did.
        for (const QString& preferred : {QStringLiteral("Liberation Sans"),
                                         QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans"),
                                         QStringLiteral("Noto Sans")}) {
            if (cyrillic.contains(preferred)) {
                return preferred;
            }
        }
        const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        return general.family();
    }();
    return fallback;
}

int DesignPixelHeight(qreal points) { return static_cast<int>(std::lround(points * 96.0 / 72.0)); }

} // namespace

void DockToEdge(QWidget* child, DockEdge edge) { new EdgeDock(child, edge); }

void ApplyDesignFonts(QWidget* root) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (!widget->testAttribute(Qt::WA_SetFont) || widget->font().pointSizeF() <= 0) {
            continue;
        }
        QFont font = widget->font();
        font.setFamily(InstalledFamily(font.family()));
        font.setPixelSize(DesignPixelHeight(font.pointSizeF()));
        widget->setFont(font);
    }
}

} // namespace trevian
