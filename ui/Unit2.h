#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TForm2;
}

namespace trevian {

// The help window: a fixed text the user may edit, kept while the main window lives.
class TForm2 : public QWidget {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

private:
    std::unique_ptr<Ui::TForm2> ui;
};

} // namespace trevian
