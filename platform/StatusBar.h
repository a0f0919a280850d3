#pragma once

#include <QStatusBar>
#include <QString>

namespace trevian {

// A status bar without panels. Its simple-mode text is kept whether or not it is shown: only in
// simple mode (off unless switched on) does the bar draw it.
class TStatusBar : public QStatusBar {
    Q_OBJECT
    Q_PROPERTY(QString simpleText READ simpleText WRITE setSimpleText)
    Q_PROPERTY(bool simplePanel READ simplePanel WRITE setSimplePanel)

public:
    explicit TStatusBar(QWidget* parent = nullptr);

    QString simpleText() const;
    void setSimpleText(const QString& text);

    bool simplePanel() const;
    void setSimplePanel(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString simpleText_;
    bool simplePanel_ = false;
};

} // namespace trevian
