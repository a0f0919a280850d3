#pragma once

#include <QString>
#include <QWidget>

class QPainter;

#include <cstddef>
#include <vector>

namespace trevian {

// A strip of column headers drawn as buttons. Dragging the divider at a section's right-hand edge
// reports the width the section would take; the header does not resize the section itself, the
// receiver of sectionTrack does (with SetSectionWidth). Sections are not reordered.
class THeaderControl : public QWidget {
    Q_OBJECT

public:
    enum class TrackState { Begin, Move, End };
    Q_ENUM(TrackState)

    static constexpr int kMinSectionWidth = 0;
    static constexpr int kMaxSectionWidth = 10000;

    explicit THeaderControl(QWidget* parent = nullptr);

    // Indices are 0-based; an index out of range throws std::out_of_range.
    void AddSection(const QString& text, int width);
    int SectionCount() const;
    QString SectionText(int section) const;
    int SectionWidth(int section) const;
    // Clamped to kMinSectionWidth..kMaxSectionWidth.
    void SetSectionWidth(int section, int width);
    // The sum of the widths of the sections before it.
    int SectionLeft(int section) const;

    // The section whose right-hand divider is at x (within a few pixels), or -1.
    int DividerAt(int x) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Once when a divider drag begins, once per mouse movement, once when it ends. The width is the
    // section's width when the drag began plus the horizontal movement since; it may be negative.
    void sectionTrack(int section, int width, trevian::THeaderControl::TrackState state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Section {
        QString text;
        int width;
    };
    struct Drag {
        int section = -1;
        int startX = 0;
        int startWidth = 0;
    };

    std::size_t Index(int section) const;
    void DrawSection(QPainter& painter, const QRect& rect, int index, const QString& text) const;
    static int TrackedWidth(const Drag& drag, int x);

    std::vector<Section> sections_;
    Drag drag_;
};

} // namespace trevian
