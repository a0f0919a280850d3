#include "ui/Unit2.h"
#include "ui_Unit2.h"

#include <QAction>

#include "platform/FormLayout.h"
#include "SiteAddress.h"

namespace trevian {

namespace {
constexpr QPoint DesignedPosition{230, 120};
}

TForm2::TForm2(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TForm2>()) {
    ui->setupUi(this);
    move(DesignedPosition);
    ApplyDesignFonts(this);
    // The stored text ends with the support line; the site address completes it.
    ui->Memo1->setPlainText(ui->Memo1->toPlainText() + QString::fromUtf8(SiteAddress));
    auto* close = new QAction(this);
    close->setShortcut(Qt::Key_Escape);
    addAction(close);
    connect(close, &QAction::triggered, this, &QWidget::close);
}

TForm2::~TForm2() = default;

} // namespace trevian
