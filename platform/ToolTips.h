#pragma once

#include <QObject>
#include <QPoint>
#include <QProxyStyle>
#include <QString>

#include <functional>

class QWidget;

namespace trevian {

// Tooltips come up 500 ms after the mouse stops over a widget and stay for 2500 ms.
inline constexpr int kToolTipDelayMs = 500;
inline constexpr int kToolTipShowTimeMs = 2500;

// Carries the tooltip delay, which Qt takes from the style.
class ToolTipStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

// Shows a widget's tooltip for the fixed time; Qt's own default grows with the text's length.
class ToolTipTiming : public QObject {
public:
    using Show = std::function<void(const QPoint& globalPos, const QString& text, QWidget* widget,
                                    int msecShowTime)>;

    // Show is QToolTip::showText unless a test watches the calls.
    explicit ToolTipTiming(QObject* parent = nullptr, Show show = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Show show_;
};

// Puts the tooltip style on the application, once; the filter is installed by its owner.
void InstallToolTipStyle();

} // namespace trevian
