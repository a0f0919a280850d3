#include "platform/FormLayout.h"

#include <QApplication>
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

const QString DesignFamily = QStringLiteral("MS Sans Serif");

int DesignPixelHeight(qreal points) {
    return static_cast<int>(std::lround(points * 96.0 / 72.0));
}

// The face that is used for the designed one: itself where installed, else the first installed of
// these sans-serif faces with Cyrillic letters. Liberation Sans first: its narrow digits keep
// fifteen-digit numbers on one line of a column, as the designed face did.
QString StandInFamily() {
    const QStringList installed = QFontDatabase::families();
    for (const QString& family :
         {DesignFamily, QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
          QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")}) {
        if (installed.contains(family)) {
            return family;
        }
    }
    return DesignFamily;
}

} // namespace

void DockToEdge(QWidget* child, DockEdge edge) {
    new EdgeDock(child, edge);
}

void UseDesignFontByDefault() {
    // Only one substitute, and the fonts name it directly: with a list, or with a family that has
    // to be substituted, Qt asks fontconfig for the fallbacks of every font it loads.
    const QString family = StandInFamily();
    if (family != DesignFamily && QFont::substitutes(DesignFamily).isEmpty()) {
        QFont::insertSubstitution(DesignFamily, family);
    }
    QFont font(family);
    font.setPixelSize(DesignPixelHeight(8));
    QApplication::setFont(font);
}

void ApplyDesignFonts(QWidget* root) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (!widget->testAttribute(Qt::WA_SetFont) || widget->font().pointSizeF() <= 0) {
            continue;
        }
        QFont font = widget->font();
        const QStringList substitutes = QFont::substitutes(font.family());
        if (!substitutes.isEmpty()) {
            font.setFamily(substitutes.first());
        }
        font.setPixelSize(DesignPixelHeight(font.pointSizeF()));
        widget->setFont(font);
    }
}

} // namespace trevian
