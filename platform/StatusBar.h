#pragma once

#include <QStatusBar>
#include <QString>

namespace trevian {

// A status bar without panels. Its simple-mode text is kept whether or not it is shown: only in
// simple mode (off unless switched on) does the bar draw it.
class TStatusBar : public QStatusBar {
    Q_OBJECT
    Q_PROPERTY(QString simpleText READ SimpleText WRITE SetSimpleText)
    Q_PROPERTY(bool simplePanel READ SimplePanel WRITE SetSimplePanel)

public:
    explicit TStatusBar(QWidget* parent = nullptr);

    QString SimpleText() const;
    void SetSimpleText(const QString& text);

    bool SimplePanel() const;
    void SetSimplePanel(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString simpleText_;
    bool simplePanel_ = false;
};

} // namespace trevian
