/*
 * Describes the header strip to assistive technology, section by section, although the sections
 * are not widgets. Once the factory is installed, Qt gets the strip's interface from
 * CreateAccessible. That interface makes one for a section when child() is first called for its
 * index, registers it with QAccessible and keeps the id. Section interfaces store only the header
 * and an index, and read text and geometry from the control on each query.
 */
#include "platform/Accessibility.h"

#include "platform/HeaderControl.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace trevian {

namespace {

// One section of the header strip: a column header named by its text, at its place on the strip.
class HeaderSectionAccessible : public QAccessibleInterface {
public:
    HeaderSectionAccessible(THeaderControl* header, int index) : header_(header), index_(index) {}

    THeaderControl* Header() const { return header_; }
    int Index() const { return index_; }

    // An interface stays registered when the strip loses sections, so the index is compared with
    // the present count on each call.
    bool isValid() const override { return header_ != nullptr && index_ < header_->SectionCount(); }
    // No QObject stands behind a section, so Qt cannot tie the interface's life to one;
    // HeaderAccessible deletes it by id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        const QAccessibleInterface* strip = parent();
        return strip != nullptr ? strip->window() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return header_ != nullptr ? QAccessible::queryAccessibleInterface(header_) : nullptr;
    }
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name && isValid() ? header_->SectionText(index_) : QString();
    }
    void setText(QAccessible::Text /*kind*/, const QString& /*text*/) override {}

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        // Accessible rectangles are in screen coordinates, while SectionLeft counts from the
        // strip's left edge.
        const QPoint topLeft = header_->mapToGlobal(QPoint(header_->SectionLeft(index_), 0));
        return {topLeft, QSize(header_->SectionWidth(index_), header_->height())};
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        // A section dragged down to nothing, or one past the strip's right edge, cannot be seen.
        state.invisible = !header_->isVisible() || header_->SectionWidth(index_) == 0;
        // On a strip 300 wide the last visible x is 299, so a section starting at 300 is already
        // outside.
        state.offscreen = header_->SectionLeft(index_) >= header_->width();
        return state;
    }

private:
    QPointer<THeaderControl> header_;
    int index_;
};

// The header strip with its sections as children, made when a screen reader first asks for them.
class HeaderAccessible : public QAccessibleWidget {
public:
    explicit HeaderAccessible(THeaderControl* header)
        : QAccessibleWidget(header, QAccessible::Grouping) {}

    ~HeaderAccessible() override {
        for (const QAccessible::Id id : sections_) {
            if (id != 0) {
                QAccessible::deleteAccessibleInterface(id);
            }
        }
    }

    int childCount() const override { return Header()->SectionCount(); }

    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        const auto slot = static_cast<std::size_t>(index);
        // Asking first for index 4 makes five slots, the other four staying 0. The vector does not
        // shrink with the strip, so a section that comes back gets its earlier interface.
        if (slot >= sections_.size()) {
            sections_.resize(slot + 1, 0);
        }
        if (sections_[slot] == 0) {
            // QAccessible's cache owns the new interface; keeping its id makes later calls for
            // this index return the same one.
            sections_[slot] = QAccessible::registerAccessibleInterface(
                new HeaderSectionAccessible(Header(), index));
        }
        return QAccessible::accessibleInterface(sections_[slot]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        // The cast gives null for a null or foreign interface, and comparing headers turns away a
        // section of another strip.
        const auto* section = dynamic_cast<const HeaderSectionAccessible*>(child);
        return section != nullptr && section->Header() == Header() ? section->Index() : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = Header()->mapFromGlobal(QPoint(x, y));
        if (!Header()->rect().contains(local)) {
            return nullptr;
        }
        for (int k = 0; k < Header()->SectionCount(); ++k) {
            const int left = Header()->SectionLeft(k);
            // The right edge is excluded: with sections at 0 and 50, each 50 wide, x = 50 belongs
            // to the second, and a section of zero width is never hit.
            if (local.x() >= left && local.x() < left + Header()->SectionWidth(k)) {
                return child(k);
            }
        }
        return nullptr;
    }

private:
    THeaderControl* Header() const { return static_cast<THeaderControl*>(widget()); }

    // The registered section interfaces by section index, 0 where none was asked for yet.
    mutable std::vector<QAccessible::Id> sections_;
};

QAccessibleInterface* CreateAccessible(const QString& className, QObject* object) {
    // The name match is what makes the downcast valid. Null for any other class lets Qt try its
    // other factories.
    if (className == QLatin1String(THeaderControl::staticMetaObject.className())) {
        return new HeaderAccessible(static_cast<THeaderControl*>(object));
    }
    return nullptr;
}

} // namespace

void InstallAccessibleInterfaces() {
    // The initializer of a local static runs on the first call only, so later strips install
    // nothing.
    static const bool installed = [] {
        QAccessible::installFactory(&CreateAccessible);
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace trevian
