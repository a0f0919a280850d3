/*
 * Draws a strip of column headings and turns drags on their dividers into sectionTrack signals. No
 * positions are stored: painting, SectionLeft and DividerAt each add up the widths in sections_
 * from the left, so a changed width moves everything after it at the next repaint. A left press
 * near a divider fills drag_, later moves are measured against it, and the left release clears it.
 */
#include "platform/HeaderControl.h"

#include "platform/Accessibility.h"

#include <QBrush>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionHeader>
#include <qdrawutil.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace trevian {

namespace {

// How far either side of a divider the mouse may be to grab it.
constexpr int kDividerReach = 4;

} // namespace

THeaderControl::THeaderControl(QWidget* parent) : QWidget(parent) {
    InstallAccessibleInterfaces();
    // Without tracking, moves arrive only while a button is held, and the cursor could not change
    // when the mouse merely passes over a divider.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

std::size_t THeaderControl::Index(int section) const {
    if (section < 0 || section >= SectionCount()) {
        throw std::out_of_range("header section index out of range");
    }
    return static_cast<std::size_t>(section);
}

void THeaderControl::AddSection(const QString& text, int width) {
    sections_.push_back({text, std::clamp(width, kMinSectionWidth, kMaxSectionWidth)});
    updateGeometry();
    update();
}

int THeaderControl::SectionCount() const {
    return static_cast<int>(sections_.size());
}

QString THeaderControl::SectionText(int section) const {
    return sections_[Index(section)].text;
}

int THeaderControl::SectionWidth(int section) const {
    return sections_[Index(section)].width;
}

void THeaderControl::SetSectionWidth(int section, int width) {
    sections_[Index(section)].width = std::clamp(width, kMinSectionWidth, kMaxSectionWidth);
    updateGeometry();
    update();
}

int THeaderControl::SectionLeft(int section) const {
    int left = 0;
    // Index runs before the first addition, so a bad section throws here too, even section 0 of an
    // empty header.
    for (std::size_t i = 0; i < Index(section); ++i) {
        left += sections_[i].width;
    }
    return left;
}

int THeaderControl::DividerAt(int x) const {
    // Where dividers crowd together (narrow sections) the nearest wins, and on a tie the later
    // section, so that a section dragged down to nothing can still be pulled open again.
    int found = -1;
    int nearest = kDividerReach + 1;
    int right = 0;
    for (int i = 0; i < SectionCount(); ++i) {
        right += sections_[static_cast<std::size_t>(i)].width;
        const int distance = std::abs(x - right);
        // With widths 50, 0 and 0 all three dividers lie at 50; x = 52 is 2 away from each, and
        // "<=" lets the last, section 2, win.
        if (distance <= nearest && distance <= kDividerReach) {
            found = i;
            nearest = distance;
        }
    }
    return found;
}

QSize THeaderControl::sizeHint() const {
    QStyleOptionHeader option;
    option.initFrom(this);
    // The sample text is there only for the height, so a header without sections is still one text
    // line high; the width is summed below.
    option.text = QStringLiteral("Xg");
    const QSize section =
        style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
    int width = 0;
    for (const Section& s : sections_) {
        width += s.width;
    }
    return QSize(width, section.height());
}

QSize THeaderControl::minimumSizeHint() const {
    return QSize(0, sizeHint().height());
}

void THeaderControl::DrawSection(QPainter& painter, const QRect& rect, int index,
                                 const QString& text) const {
    // Each section is a raised button with its text on it, the classic bevel of the native
    // header.
    const QBrush face = palette().button();
    qDrawWinButton(&painter, rect, palette(), false, &face);

    QStyleOptionHeader label;
    label.initFrom(this);
    label.rect = rect;
    label.section = index;
    label.text = text;
    label.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    label.orientation = Qt::Horizontal;
    // The style works out the label's place from the full section rectangle set above, so that has
    // to come first.
    label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &label, this);
    painter.save();
    painter.setClipRect(rect.adjusted(1, 1, -1, -1));
    style()->drawControl(QStyle::CE_HeaderLabel, &label, &painter, this);
    painter.restore();
}

void THeaderControl::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    int left = 0;
    for (int i = 0; i < SectionCount(); ++i) {
        const Section& section = sections_[static_cast<std::size_t>(i)];
        if (section.width > 0) {
            DrawSection(painter, QRect(left, 0, section.width, height()), i, section.text);
        }
        left += section.width;
    }
    // The strip beyond the last section is an empty button, as the native control draws it.
    if (left < width()) {
        // The index is one past the last section; DrawSection only passes it to the style and
        // never looks it up.
        DrawSection(painter, QRect(left, 0, width() - left, height()), SectionCount(), QString());
    }
}

int THeaderControl::TrackedWidth(const Drag& drag, int x) {
    // Not clamped: a section 80 wide grabbed at x = 100 and dragged to x = 10 reports -10.
    return drag.startWidth + (x - drag.startX);
}

void THeaderControl::mousePressEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    // A press during a drag finds no divider, so drag_ keeps the section and the start values it
    // began with.
    const int section = event->button() == Qt::LeftButton && drag_.section < 0 ? DividerAt(x) : -1;
    if (section < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    drag_ = {section, x, SectionWidth(section)};
    emit sectionTrack(section, drag_.startWidth, TrackState::Begin);
}

void THeaderControl::mouseMoveEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    if (drag_.section >= 0) {
        emit sectionTrack(drag_.section, TrackedWidth(drag_, x), TrackState::Move);
        return;
    }
    if (DividerAt(x) >= 0) {
        setCursor(Qt::SplitHCursor);
    } else {
        unsetCursor();
    }
    QWidget::mouseMoveEvent(event);
}

void THeaderControl::mouseReleaseEvent(QMouseEvent* event) {
    if (drag_.section < 0 || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The drag is copied and cleared before the signal goes out, so a receiver that runs an event
    // loop does not leave the header still dragging.
    const Drag drag = drag_;
    drag_ = Drag();
    emit sectionTrack(drag.section, TrackedWidth(drag, event->position().toPoint().x()),
                      TrackState::End);
}

} // namespace trevian
