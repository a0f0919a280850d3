#pragma once

#include <QLabel>

namespace trevian {

// The WCAG contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& first, const QColor& second);
// The colour itself when it reads on the background (4.5:1 at least), else the nearest one that
// does, darker on a light background and lighter on a dark one.
QColor ReadableOn(const QColor& colour, const QColor& background);

// A label that reports clicks and mouse movement over itself.
class TLabel : public QLabel {
    Q_OBJECT

public:
    explicit TLabel(QWidget* parent = nullptr);

    // The text's colour: this one where it reads on the window's, else the nearest that does,
    // kept so when the palette changes.
    void SetTextColour(const QColor& colour);

signals:
    void clicked();
    void mouseMoved();

protected:
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ShowTextColour();

    QColor colour_;
};

} // namespace trevian
