// The windows in a light and in a dark palette (a desktop's Adwaita-Dark, which reaches Qt as the
// application's palette): every text that has a colour of its own reads at 4.5:1 at least, the
// WCAG contrast for body text, and the windows look as their stored pictures.
#include "tests/ui/DataWindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QStyle>

#include <functional>
#include <ostream>

#include "platform/Label.h"
#include "tests/ui/WindowPicture.h"

namespace trevian::testing {
namespace {

// The colours of Adwaita-Dark as the desktop hands them to Qt.
QPalette AdwaitaDark() {
    const QColor window(0x35, 0x35, 0x35);
    const QColor base(0x2d, 0x2d, 0x2d);
    const QColor text(0xee, 0xee, 0xec);
    const QColor disabled(0x91, 0x91, 0x90);
    QPalette palette(window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0x32, 0x32, 0x32));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9e));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x35, 0x84, 0xe4));
    palette.setColor(QPalette::LinkVisited, QColor(0x1b, 0x6a, 0xcb));
    palette.setColor(QPalette::ToolTipBase, QColor(0x26, 0x26, 0x26));
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, disabled);
    palette.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
    palette.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    palette.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::Dark, QColor(0x1f, 0x1f, 0x1f));
    palette.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabled);
    }
    return palette;
}

struct PaletteCase {
    const char* name;
    std::function<QPalette()> make;
    // What the stored pictures' names end with.
    const char* pictureSuffix;
};

void PrintTo(const PaletteCase& palette, std::ostream* out) {
    *out << palette.name;
}

const PaletteCase Palettes[] = {
    {"light", [] { return QApplication::style()->standardPalette(); }, ""},
    {"adwaita_dark", AdwaitaDark, "-dark"},
};

constexpr double Readable = 4.5;

class PaletteTest : public DataWindowTestOf<MainWindowTest>,
                    public ::testing::WithParamInterface<PaletteCase> {
protected:
    void SetUp() override {
        saved_ = QApplication::palette();
        QApplication::setPalette(GetParam().make());
        DataWindowTestOf::SetUp();
    }
    void TearDown() override {
        DataWindowTestOf::TearDown();
        QApplication::setPalette(saved_);
    }

    bool Light() const { return GetParam().pictureSuffix[0] == '\0'; }

    static double OnItsWindow(const QLabel& label) {
        return ContrastRatio(label.palette().color(QPalette::WindowText),
                             label.palette().color(QPalette::Window));
    }

    // Three values, the third not a number; the first row current, so that the bad one shows
    // its own colours rather than the selection's.
    void ShowABadCell() {
        ShowData();
        Fill(1999, {"10", "12", "1x3", "15"});
        Table()->setCurrentIndex(Model().index(0, 1));
        Table()->clearSelection();
        // No caret to blink in the picture, and no hint of wherever an earlier test left the
        // mouse.
        Table()->setFocus();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(Table(), &leave);
        QCoreApplication::processEvents();
        Data().layout()->activate();
    }

private:
    QPalette saved_;
};

// The anchors of the WCAG formula: the extremes, and blue on white as its own tables give it.
TEST(ContrastRatioTest, MatchesTheWcagFigures) {
    EXPECT_DOUBLE_EQ(ContrastRatio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(Qt::white, Qt::white), 1.0);
    EXPECT_NEAR(ContrastRatio(Qt::blue, Qt::white), 8.59, 0.005);
    EXPECT_NEAR(ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.005);
}

TEST_P(PaletteTest, TheLinkLabelsReadOnTheWindow) {
    for (const char* name : {"Label1", "Label2", "Label3"}) {
        SCOPED_TRACE(name);
        QLabel* label = Find<QLabel>(name);
        EXPECT_GE(OnItsWindow(*label), Readable);
        const QColor colour = label->palette().color(QPalette::WindowText);
        // Blue still, and in the light palette the form's own blue, which reads there.
        EXPECT_GT(colour.blue(), colour.red());
        EXPECT_EQ(colour.red(), colour.green());
        if (Light()) {
            EXPECT_EQ(colour, QColor(Qt::blue));
        }
    }
    // Under the mouse the address turns red: a red that reads.
    QLabel* link = Find<QLabel>("Label1");
    QTest::mouseMove(link, QPoint(5, 5));
    const QColor hovered = link->palette().color(QPalette::WindowText);
    EXPECT_GE(OnItsWindow(*link), Readable);
    EXPECT_GT(hovered.red(), hovered.green());
    EXPECT_EQ(hovered.green(), hovered.blue());
    QTest::mouseMove(Form1, QPoint(700, 350));
    EXPECT_GE(OnItsWindow(*link), Readable);
}

TEST_P(PaletteTest, ABadCellsTextReadsOnItsBackground) {
    ShowABadCell();
    const QModelIndex bad = Model().index(2, 1);
    const QVariant background = bad.data(Qt::BackgroundRole);
    ASSERT_TRUE(background.canConvert<QBrush>());
    const QColor colour = background.value<QBrush>().color();
    const QColor text = Table()->palette().color(QPalette::Text);
    EXPECT_GE(ContrastRatio(text, colour), Readable) << colour.name().toStdString();
    // Still set apart from a good cell.
    EXPECT_NE(colour, Table()->palette().color(QPalette::Base));
    EXPECT_GT(colour.red(), colour.green());
    if (Light()) {
        EXPECT_EQ(colour, QColor(255, 220, 220));
    }
}

TEST_P(PaletteTest, TheWindowsLookAsStored) {
    const QString suffix = QString::fromLatin1(GetParam().pictureSuffix);
    if (!Light()) {
        // The light main window is WindowPictureTest's.
        ExpectSameAsReference(*Form1,
                              (Separator() == "," ? QStringLiteral("main-window-fresh-comma")
                                                  : QStringLiteral("main-window-fresh")) +
                                  suffix);
    }
    ShowABadCell();
    ExpectSameAsReference(Data(), "data-window-bad-cell" + suffix);
}

INSTANTIATE_TEST_SUITE_P(Palettes, PaletteTest, ::testing::ValuesIn(Palettes),
                         [](const ::testing::TestParamInfo<PaletteCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace trevian::testing
