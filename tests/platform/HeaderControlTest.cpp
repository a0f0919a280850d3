/*
 * Tests a header made of adjacent sections: their stored texts and widths, the search for a
 * divider, dragging with the mouse, and painting. The drag fixture sends synthetic mouse events
 * straight to the widget and records each sectionTrack signal. The control only reports the width
 * a drag asks for; the connected receiver applies it through SetSectionWidth, which limits it to 0
 * to 10000. A reported width and a stored one can therefore differ.
 */
#include "platform/HeaderControl.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WidgetImage.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPointingDevice>

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace trevian {
namespace {

using TrackState = THeaderControl::TrackState;

struct ColumnSection {
    const char* text;
    int width;
};

// The main window's seven columns.
const ColumnSection kColumns[] = {
    {"Год", 58},        {"Заболеваемость", 125}, {"Y=a+bxi", 125}, {"delta I=Yi-(a+bxi)", 125},
    {"уравнение", 100}, {"Темп роста", 116},     {"Выводы", 150}};

void AddColumns(THeaderControl& header) {
    for (const ColumnSection& column : kColumns) {
        header.AddSection(QString::fromUtf8(column.text), column.width);
    }
}

TEST(THeaderControl, KeepsItsSectionsWithTextWidthAndLeftEdge) {
    THeaderControl header;
    EXPECT_EQ(header.SectionCount(), 0);
    AddColumns(header);
    ASSERT_EQ(header.SectionCount(), 7);
    // Each left edge is the sum of the widths before it, for example 58 + 125 = 183. The last edge
    // plus the last width, 649 + 150, gives the 799 expected from sizeHint.
    const int lefts[] = {0, 58, 183, 308, 433, 533, 649};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(header.SectionText(i), QString::fromUtf8(kColumns[i].text));
        EXPECT_EQ(header.SectionWidth(i), kColumns[i].width);
        EXPECT_EQ(header.SectionLeft(i), lefts[i]);
    }
    EXPECT_EQ(header.sizeHint().width(), 799);
    EXPECT_GT(header.sizeHint().height(), 0);

    // Widening the first section by 22 moves each later edge by 22 and leaves the first at 0.
    header.SetSectionWidth(0, 80);
    const int movedLefts[] = {0, 80, 205, 330, 455, 555, 671};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(header.SectionLeft(i), movedLefts[i]) << i;
    }
}

TEST(THeaderControl, RejectsAnIndexOutOfRange) {
    THeaderControl header;
    AddColumns(header);
    // Seven sections make 0 to 6 the valid indexes, so 7 and -1 are the nearest bad ones on either
    // side.
    EXPECT_THROW(header.SectionWidth(7), std::out_of_range);
    EXPECT_THROW(header.SectionText(-1), std::out_of_range);
    EXPECT_THROW(header.SetSectionWidth(7, 10), std::out_of_range);
    EXPECT_THROW(header.SectionLeft(-1), std::out_of_range);
}

struct ClampCase {
    int width;
    int stored;
};

void PrintTo(const ClampCase& c, std::ostream* out) {
    *out << c.width << " -> " << c.stored;
}

class SectionWidthClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(SectionWidthClamp, IsKeptBetween0And10000) {
    THeaderControl header;
    // The limit has to hold on both ways in: here for a new section, and below for an existing
    // one.
    header.AddSection(QStringLiteral("a"), GetParam().width);
    header.AddSection(QStringLiteral("b"), 10);
    EXPECT_EQ(header.SectionWidth(0), GetParam().stored);
    header.SetSectionWidth(1, GetParam().width);
    EXPECT_EQ(header.SectionWidth(1), GetParam().stored);
    // The edge follows the stored width of the section before it, not the requested one: after a
    // request for -20 it is 0.
    EXPECT_EQ(header.SectionLeft(1), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Widths, SectionWidthClamp,
                         ::testing::Values(ClampCase{-20, 0}, ClampCase{-1, 0}, ClampCase{0, 0},
                                           ClampCase{1, 1}, ClampCase{80, 80},
                                           ClampCase{10000, 10000}, ClampCase{10001, 10000},
                                           ClampCase{1000000, 10000}));

TEST(THeaderControl, FindsTheDividerWithinFourPixelsPreferringTheNearestAndThenTheLater) {
    THeaderControl header;
    header.AddSection(QStringLiteral("a"), 50);
    // A section of zero width puts two dividers on the same pixel. The later one wins, so a drag
    // there can open the collapsed section again.
    header.AddSection(QStringLiteral("b"), 0);
    header.AddSection(QStringLiteral("c"), 6);
    // Dividers at 50 (a), 50 (b) and 56 (c).
    const std::vector<std::pair<int, int>> cases = {{0, -1}, {45, -1}, {46, 1}, {50, 1}, {52, 1},
                                                    {53, 2}, {56, 2},  {60, 2}, {61, -1}};
    for (const auto& [x, section] : cases) {
        EXPECT_EQ(header.DividerAt(x), section) << "x = " << x;
    }
}

class HeaderDrag : public ::testing::Test {
protected:
    THeaderControl header;
    std::vector<std::tuple<int, int, TrackState>> tracks;

    void SetUp() override {
        AddColumns(header);
        header.resize(770, 17);
        // The receiver resizes the section, as the main window's handler does.
        QObject::connect(&header, &THeaderControl::sectionTrack, &header,
                         [this](int section, int width, TrackState state) {
                             // Recorded before the width is applied, so tracks holds the raw value
                             // from the signal, which may be negative.
                             tracks.emplace_back(section, width, state);
                             header.SetSectionWidth(section, width);
                         });
    }

    // Qt passes the button that caused the event apart from the buttons held after it. A move
    // therefore has no causing button, and a release reports none held. sendEvent delivers at
    // once, so tracks is up to date on return.
    void Send(QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF local(x, 8);
        QMouseEvent event(type, local, header.mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&header, &event);
    }
    void Press(int x, Qt::MouseButton button = Qt::LeftButton) {
        Send(QEvent::MouseButtonPress, x, button, button);
    }
    void Move(int x, Qt::MouseButtons buttons = Qt::LeftButton) {
        Send(QEvent::MouseMove, x, Qt::NoButton, buttons);
    }
    void Release(int x, Qt::MouseButton button = Qt::LeftButton) {
        Send(QEvent::MouseButtonRelease, x, button, Qt::NoButton);
    }
};

using Tracks = std::vector<std::tuple<int, int, TrackState>>;

TEST_F(HeaderDrag, ReportsBeginEachMoveAndEndWithTheStartWidthPlusTheMovement) {
    // Movement counts from the press, not from the divider or the previous move: 58 + (82 - 60) =
    // 80, then 58 + (72 - 60) = 70. The section has already been resized to 80 by the second move,
    // yet that does not add up.
    Press(60); // two pixels right of the divider of "Год" at 58
    Move(82);
    Move(72);
    Release(72);
    EXPECT_EQ(tracks, (Tracks{{0, 58, TrackState::Begin},
                              {0, 80, TrackState::Move},
                              {0, 70, TrackState::Move},
                              {0, 70, TrackState::End}}));
    EXPECT_EQ(header.SectionWidth(0), 70);
    EXPECT_EQ(header.SectionLeft(1), 70);
}

TEST_F(HeaderDrag, ReportsANegativeWidthWhenDraggedLeftPastTheSectionsLeftEdge) {
    const int divider = header.SectionLeft(2) + header.SectionWidth(2); // 308
    Press(divider);
    // The section starts at 125 wide, so the signal carries 125 - 200 = -75 and then 125 - 130 =
    // -5. SetSectionWidth turns both into 0.
    Move(divider - 200);
    Release(divider - 130);
    EXPECT_EQ(tracks, (Tracks{{2, 125, TrackState::Begin},
                              {2, -75, TrackState::Move},
                              {2, -5, TrackState::End}}));
    EXPECT_EQ(header.SectionWidth(2), 0);
}

TEST_F(HeaderDrag, DoesNotChangeAWidthItself) {
    // Null signal receiver and method mean all connections of this signal, which removes the
    // fixture's resizing handler. What is left only records, so the section must stay at 58.
    QObject::disconnect(&header, &THeaderControl::sectionTrack, nullptr, nullptr);
    std::vector<int> widths;
    QObject::connect(&header, &THeaderControl::sectionTrack, &header,
                     [&](int, int width, TrackState) { widths.push_back(width); });
    Press(58);
    Move(100);
    Move(110);
    Release(110);
    EXPECT_EQ(widths, (std::vector<int>{58, 100, 110, 110}));
    EXPECT_EQ(header.SectionWidth(0), 58);
}

TEST_F(HeaderDrag, IgnoresPressesAwayFromADividerAndOtherButtons) {
    // Position 30 is 28 pixels from the nearest divider, so no drag starts and the later move and
    // release report nothing. The right button is then tried exactly on a divider, and last comes
    // a move with no button held.
    Press(30);
    Move(50);
    Release(50);
    Press(58, Qt::RightButton);
    Move(90, Qt::RightButton);
    Release(90, Qt::RightButton);
    Move(90, Qt::NoButton);
    EXPECT_TRUE(tracks.empty());
}

TEST_F(HeaderDrag, ShowsTheSplitCursorOverADivider) {
    Move(183, Qt::NoButton);
    EXPECT_EQ(header.cursor().shape(), Qt::SplitHCursor);
    // 120 is far from the dividers at 58 and 183, so the split cursor must be taken back. 185
    // shows that it also appears slightly off the line.
    Move(120, Qt::NoButton);
    EXPECT_EQ(header.cursor().shape(), Qt::ArrowCursor);
    Move(185, Qt::NoButton);
    EXPECT_EQ(header.cursor().shape(), Qt::SplitHCursor);
}

TEST(THeaderControl, DrawsItsSectionsAndTheirTexts) {
    THeaderControl withText;
    withText.AddSection(QStringLiteral("Год"), 58);
    withText.AddSection(QStringLiteral("Выводы"), 150);
    withText.resize(300, 20);
    THeaderControl blank;
    blank.AddSection(QString(), 58);
    blank.AddSection(QString(), 150);
    blank.resize(300, 20);
    THeaderControl none;
    none.resize(300, 20);

    // All three widgets have the same size, so the images can differ only in what is painted:
    // first the texts, then the sections themselves.
    const QImage text = testing::RenderWidget(withText);
    const QImage sections = testing::RenderWidget(blank);
    EXPECT_NE(text, sections);
    EXPECT_NE(sections, testing::RenderWidget(none));
    // This pixel lies inside the second section, which spans 58 to 208.
    EXPECT_NE(text.pixel(150, 10), QColor(Qt::magenta).rgb());
}

} // namespace
} // namespace trevian
