#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class HelpPage;
}

namespace trevian {

// A short page of help for one window: what its controls do, what it accepts and its keys, as a
// read-only text in a window of its own that Escape closes.
class HelpPage : public QWidget {
    Q_OBJECT

public:
    HelpPage(const QString& title, const QString& html, QWidget* parent = nullptr);
    ~HelpPage() override;

    // The page's text, as a reader gets it.
    QString Text() const;

    // Shows the page, made on first use and kept in page, and brings it forward.
    static void Show(std::unique_ptr<HelpPage>& page, const QString& title, const QString& html);

private:
    std::unique_ptr<Ui::HelpPage> ui;
};

// The pages of the data window and of the statistics window.
QString DataWindowHelp();
QString StatisticsWindowHelp();

} // namespace trevian
