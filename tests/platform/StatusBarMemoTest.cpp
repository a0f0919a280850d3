/*
 * Checks the two text widgets of the forms, a status bar whose simple text is stored apart from
 * being drawn, and a memo to which the program adds lines. The status bar is compared as a
 * rendered image with an untouched one, and its settings are also applied as properties and
 * through a compiled form. For the memo the order matters: LinesAdd shows in Lines at once, but
 * reaches the document only when the event loop turns, so tests that look at the document, caret
 * or scroll position call processEvents first.
 */
#include "platform/Memo.h"
#include "tests/support/QtPrinters.h"
#include "platform/StatusBar.h"
#include "tests/support/WidgetImage.h"
#include "ui_StatusBarForm.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace trevian {
namespace {

TEST(TStatusBar, StartsWithoutPanelsOutOfSimpleModeWithASizeGrip) {
    TStatusBar bar;
    EXPECT_FALSE(bar.simplePanel());
    EXPECT_TRUE(bar.isSizeGripEnabled());
    EXPECT_TRUE(bar.simpleText().isEmpty());
    EXPECT_TRUE(bar.currentMessage().isEmpty());
    // No label children means that no panels have been made.
    EXPECT_TRUE(bar.findChildren<QLabel*>().isEmpty());
    EXPECT_TRUE(bar.toolTip().isEmpty());
}

TEST(TStatusBar, StoresTheSimpleTextButDrawsItOnlyInSimpleMode) {
    TStatusBar bar;
    bar.resize(770, 19);
    TStatusBar empty;
    // Both bars need the same size, or their images would differ whatever they draw.
    empty.resize(770, 19);

    bar.setSimpleText(QStringLiteral("Нажмите для начала анализа"));
    EXPECT_EQ(bar.simpleText(), QStringLiteral("Нажмите для начала анализа"));
    // The text must not go through QStatusBar's own message, which would draw it outside simple
    // mode too.
    EXPECT_TRUE(bar.currentMessage().isEmpty());
    EXPECT_EQ(testing::RenderWidget(bar), testing::RenderWidget(empty));

    // The same comparison tells when the text is drawn.
    bar.setSimplePanel(true);
    EXPECT_NE(testing::RenderWidget(bar), testing::RenderWidget(empty));
    bar.setSimplePanel(false);
    EXPECT_EQ(testing::RenderWidget(bar), testing::RenderWidget(empty));
}

TEST(TStatusBar, TakesItsSettingsAsPropertiesForTheFormFile) {
    TStatusBar bar;
    // For a name that is not a declared property setProperty returns false, though it still stores
    // a dynamic one, so the result is what proves the declaration.
    EXPECT_TRUE(bar.setProperty("simpleText", QStringLiteral("подсказка")));
    EXPECT_TRUE(bar.setProperty("simplePanel", true));
    EXPECT_EQ(bar.simpleText(), QStringLiteral("подсказка"));
    EXPECT_TRUE(bar.simplePanel());
}

// uic turns the properties of a form file into calls of the setters by Qt's names.
TEST(TStatusBar, AFormThatSetsItsPropertiesCompilesAndAppliesThem) {
    QWidget form;
    Ui::StatusBarForm ui;
    ui.setupUi(&form);
    EXPECT_EQ(ui.StatusBar1->simpleText(), QStringLiteral("подсказка"));
    EXPECT_TRUE(ui.StatusBar1->simplePanel());
}

// lines is the whole expected content, including the lines that initial already had.
struct AppendCase {
    const char* initial;
    std::vector<const char*> added;
    std::vector<const char*> lines;
};

// The texts added, after the first line of the memo's initial text.
void PrintTo(const AppendCase& c, std::ostream* out) {
    // Without a line break find gives npos, and substr then takes the whole text.
    const std::string initial = c.initial;
    *out << '"' << initial.substr(0, initial.find('\n')) << '"';
    for (const char* added : c.added) {
        *out << " + \"" << added << '"';
    }
}

class MemoAppend : public ::testing::TestWithParam<AppendCase> {};

QStringList Strings(const std::vector<const char*>& texts) {
    QStringList list;
    for (const char* text : texts) {
        list << QString::fromUtf8(text);
    }
    return list;
}

TEST_P(MemoAppend, AddsEachTextAsANewLastLine) {
    TMemo memo;
    memo.setPlainText(QString::fromUtf8(GetParam().initial));
    for (const char* text : GetParam().added) {
        memo.LinesAdd(QString::fromUtf8(text));
    }
    // Read without turning the event loop, so Lines has to include the texts still waiting to
    // enter the document.
    EXPECT_EQ(memo.Lines(), Strings(GetParam().lines));
}

// An empty memo counts as one empty line, which the first addition does not fill: 1999 added to it
// gives an empty line and then 1999. In the same way the empty line after a final line break
// stays, so "x\n" and y give three lines, and adding an empty text adds an empty line.
INSTANTIATE_TEST_SUITE_P(Columns, MemoAppend,
                         ::testing::Values(AppendCase{"", {"1999", "2000"}, {"", "1999", "2000"}},
                                           AppendCase{"y=a+bx",
                                                      {"a=8.5", "b=1.60000002384186"},
                                                      {"y=a+bx", "a=8.5", "b=1.60000002384186"}},
                                           AppendCase{"На последний\nгод темп роста=",
                                                      {"1.13838255738922", "темп прироста ="},
                                                      {"На последний", "год темп роста=",
                                                       "1.13838255738922", "темп прироста ="}},
                                           AppendCase{"", {}, {""}},
                                           AppendCase{"x", {""}, {"x", ""}},
                                           AppendCase{"x\n", {"y"}, {"x", "", "y"}}));

TEST(TMemo, TakesItsInitialTextFromThePlainTextProperty) {
    TMemo memo;
    EXPECT_TRUE(memo.setProperty("plainText", QStringLiteral("y=a+bx")));
    memo.LinesAdd(QStringLiteral("a=111"));
    EXPECT_EQ(memo.Lines(), (QStringList{QStringLiteral("y=a+bx"), QStringLiteral("a=111")}));
}

TEST(TMemo, PutsTheLinesOfOneEventIntoTheDocumentWhenTheLoopTurns) {
    TMemo memo;
    memo.setPlainText(QString());
    memo.LinesAdd(QStringLiteral("1999"));
    memo.LinesAdd(QStringLiteral("2000"));
    EXPECT_EQ(memo.Lines(), (QStringList{"", "1999", "2000"}));
    // The document still has its single empty block, while Lines above already counts the two
    // waiting texts.
    EXPECT_EQ(memo.document()->blockCount(), 1);
    QApplication::processEvents();
    EXPECT_EQ(memo.document()->blockCount(), 3);
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("\n1999\n2000"));
    // Asked again after the transfer, to see that lines now in the document are not counted a
    // second time as waiting.
    EXPECT_EQ(memo.Lines(), (QStringList{"", "1999", "2000"}));
}

TEST(TMemo, MovesTheCaretToTheEndAndKeepsTheNewestLineInSight) {
    TMemo memo;
    // Far too low for the 61 lines to come, so the memo has to scroll.
    memo.resize(105, 193);
    memo.setPlainText(QStringLiteral("y=a+bx"));
    memo.show();
    QTextCursor selection = memo.textCursor();
    // Selects the two characters "=a". Adding lines must drop this selection without overwriting
    // the selected text.
    selection.setPosition(1);
    selection.setPosition(3, QTextCursor::KeepAnchor);
    memo.setTextCursor(selection);
    for (int i = 0; i < 60; ++i) {
        memo.LinesAdd(QString::number(1000 + i));
    }
    QApplication::processEvents();
    EXPECT_FALSE(memo.textCursor().hasSelection());
    EXPECT_TRUE(memo.textCursor().atEnd());
    EXPECT_TRUE(memo.viewport()->rect().contains(memo.cursorRect()));
    // The scroll bar is switched off for the user, but its value still tells how far the text has
    // moved.
    EXPECT_GT(memo.verticalScrollBar()->value(), 0);
}

TEST(TMemo, TheUserCanTypeButCannotUndoWhatTheProgramAdded) {
    TMemo memo;
    memo.setPlainText(QString());
    // The editor inserts the text carried by the event, so the key code does not matter here.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("z"));
    QApplication::sendEvent(&memo, &key);
    EXPECT_EQ(memo.Lines(), QStringList{QStringLiteral("z")});
    memo.LinesAdd(QStringLiteral("1999"));
    // Moves the line into the document first; before that, undo would have nothing of the
    // program's to take back.
    QApplication::processEvents();
    // Has to change nothing: both the added line and the z typed before it stay.
    memo.undo();
    EXPECT_EQ(memo.Lines(), (QStringList{QStringLiteral("z"), QStringLiteral("1999")}));
}

TEST(TMemo, IsAnEditablePlainTextBoxWrappedAtItsWidthWithoutScrollBars) {
    TMemo memo;
    EXPECT_FALSE(memo.isReadOnly());
    EXPECT_EQ(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control instead of putting a tab character into the text.
    EXPECT_TRUE(memo.tabChangesFocus());

    memo.resize(105, 193);
    memo.setPlainText(QStringLiteral("Заболеваемость имеет тенденцию к повышению"));
    memo.show();
    QApplication::processEvents();
    const QTextBlock block = memo.document()->firstBlock();
    ASSERT_NE(block.layout(), nullptr);
    // The text is one paragraph and so one block; more than one layout line in it means it was
    // wrapped at the width of 105.
    EXPECT_GT(block.layout()->lineCount(), 1);
    EXPECT_FALSE(memo.verticalScrollBar()->isVisible());
    EXPECT_FALSE(memo.horizontalScrollBar()->isVisible());
}

} // namespace
} // namespace trevian
