#pragma once

#include <QObject>

#include <span>
#include <vector>

class QPlainTextEdit;

namespace trevian {

// Keeps the views of several scroll areas on the same line: whatever moves one (the wheel, the
// keys, the caret) moves the others to the same vertical position.
class ScrollTogether : public QObject {
public:
    ScrollTogether(std::span<QPlainTextEdit* const> areas, QObject* parent);

private:
    void Follow(QPlainTextEdit* leader, int value);

    std::vector<QPlainTextEdit*> areas_;
    bool following_ = false;
};

} // namespace trevian
