#include "tests/ui/MainWindowFixture.h"

#include "platform/InputBox.h"
#include "SiteAddress.h"

#include <QAccessible>
#include <QLabel>

namespace trevian::testing {
namespace {

QAccessibleInterface* Accessible(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(iface, nullptr) << object->objectName().toStdString();
    return iface;
}

// The whole text as a screen reader reads it through the text interface, split into lines.
QStringList ReadLines(QAccessibleInterface& iface) {
    QAccessibleTextInterface* text = iface.textInterface();
    if (text == nullptr) {
        ADD_FAILURE() << "no text interface";
        return {};
    }
    return text->text(0, text->characterCount()).split(u'\n');
}

// The names of the interface and of all its descendants.
void CollectNames(QAccessibleInterface& iface, QStringList& names) {
    names << iface.text(QAccessible::Name);
    for (int k = 0; k < iface.childCount(); ++k) {
        if (QAccessibleInterface* child = iface.child(k)) {
            CollectNames(*child, names);
        }
    }
}

struct ColumnCase {
    int memo;
    const char* name;
    const char* hint;
};

const ColumnCase Columns[] = {
    {1, "Год", "Здесь информация о годе"},
    {2, "Заболеваемость", "Здесь информация о реальной заболеваемости"},
    {3, "Y=a+bxi", "Здесь информация о расчитанной тенденции заболеваемости"},
    {4, "delta I=Yi-(a+bxi)", "Разница между реальной забол. и тенденцией"},
    {5, "уравнение", "Значение уравнения"},
    {6, "Темп роста", "Расчёт степени выраженности тенденции"},
    {7, "Выводы", ""},
};

TEST_F(MainWindowTest, ColumnsAreTextBoxesNamedAfterTheirHeaderSections) {
    const THeaderControl* header = Find<THeaderControl>("HeaderControl1");
    for (const ColumnCase& column : Columns) {
        SCOPED_TRACE(column.memo);
        QAccessibleInterface* iface = Accessible(Memo(column.memo));
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::EditableText);
        EXPECT_TRUE(iface->state().multiLine);
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(column.name));
        EXPECT_EQ(iface->text(QAccessible::Name), header->SectionText(column.memo - 1));
        EXPECT_EQ(iface->text(QAccessible::Description), QString::fromUtf8(column.hint));
    }
}

TEST_F(MainWindowTest, ButtonsAndLabelsSpeakTheirCaptions) {
    struct Case {
        const char* object;
        QAccessible::Role role;
        QString name;
        QString description;
    };
    const Case cases[] = {
        {"Button1", QAccessible::Button, "Начать анализ", "Нажмите для начала анализа"},
        {"Button2", QAccessible::Button, "Справка", "нажмите для получения справки и продукте"},
        {"StatisticsButton", QAccessible::Button, "Статистика…",
         "Нажмите для просмотра статистики тенденции по каждому анализу"},
        {"Label1", QAccessible::StaticText, QString::fromUtf8(SiteAddress), ""},
        {"Label2", QAccessible::StaticText, Find<QLabel>("Label2")->text(), ""},
        {"Label3", QAccessible::StaticText, Find<QLabel>("Label3")->text(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        QAccessibleInterface* iface = Accessible(Find<QWidget>(c.object));
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), c.role);
        EXPECT_FALSE(c.name.isEmpty());
        EXPECT_EQ(iface->text(QAccessible::Name), c.name);
        EXPECT_EQ(iface->text(QAccessible::Description), c.description);
    }
}

TEST_F(MainWindowTest, HeaderStripNamesItselfAndEachSection) {
    THeaderControl* header = Find<THeaderControl>("HeaderControl1");
    QAccessibleInterface* strip = Accessible(header);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->role(), QAccessible::Grouping);
    EXPECT_EQ(strip->text(QAccessible::Name), "Заголовки столбцов");
    EXPECT_EQ(strip->text(QAccessible::Description),
              "Вы можите перетаскивать ползунок для изменения размеров");
    ASSERT_EQ(strip->childCount(), 7);
    EXPECT_EQ(strip->child(7), nullptr);
    EXPECT_EQ(strip->child(-1), nullptr);

    const QPoint origin = header->mapToGlobal(QPoint(0, 0));
    int left = 0;
    for (const ColumnCase& column : Columns) {
        const int k = column.memo - 1;
        SCOPED_TRACE(k);
        QAccessibleInterface* section = strip->child(k);
        ASSERT_NE(section, nullptr);
        EXPECT_TRUE(section->isValid());
        EXPECT_EQ(section, strip->child(k)) << "made once, then kept";
        EXPECT_EQ(section->role(), QAccessible::ColumnHeader);
        EXPECT_EQ(section->text(QAccessible::Name), QString::fromUtf8(column.name));
        EXPECT_EQ(section->parent(), strip);
        EXPECT_EQ(strip->indexOfChild(section), k);
        const QRect expected(origin + QPoint(left, 0), QSize(header->SectionWidth(k), 17));
        EXPECT_EQ(section->rect(), expected);
        EXPECT_EQ(strip->childAt(expected.center().x(), expected.center().y()), section);
        EXPECT_FALSE(section->state().invisible);
        left += header->SectionWidth(k);
    }
    EXPECT_EQ(strip->childAt(origin.x() + left + 5, origin.y() + 5), nullptr);

    // Sections that move or shrink to nothing are reported where they now are.
    Form1->HeaderControl1SectionTrack(0, 80);
    EXPECT_EQ(strip->child(1)->rect().left(), origin.x() + 80);
    Form1->HeaderControl1SectionTrack(2, 0);
    EXPECT_TRUE(strip->child(2)->state().invisible);
    EXPECT_EQ(strip->childAt(origin.x() + 80 + 125, origin.y() + 5), strip->child(3));
}

TEST_F(MainWindowTest, ChartIsNamedByItsTitleAndDescribedByItsSeries) {
    QAccessibleInterface* chart = Accessible(Chart());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->role(), QAccessible::Chart);
    EXPECT_EQ(chart->text(QAccessible::Name),
              "Сравнение фактического уровня заболеваемости с тенденцией");
    EXPECT_EQ(chart->text(QAccessible::Description), "фактическая: 0 точек; тенденция: 0 точек");

    ModalDriver driver;
    ExpectRun(driver, "1999", "2002", {"10", "12", "13", "15"});
    ClickStart(driver);
    EXPECT_EQ(chart->text(QAccessible::Description),
              "фактическая: 4 точки; тенденция: 4 точки; ось лет: 1999–2002; анализов на графике: "
              "1; Анализ 1: 1999–2002; последний анализ: 1999–2002");
    ExpectRun(driver, "2001", "2002", {"1", "2"});
    ClickStart(driver);
    EXPECT_EQ(chart->text(QAccessible::Description),
              "фактическая: 6 точек; тенденция: 6 точек; ось лет: 1999–2002; анализов на графике: "
              "2; Анализ 1: 1999–2002; Анализ 2: 2001–2002; последний анализ: 2001–2002");
    // Selecting a run marks its ribbon.
    Form1->SelectRun(1);
    EXPECT_EQ(chart->text(QAccessible::Description),
              "фактическая: 6 точек; тенденция: 6 точек; ось лет: 1999–2002; анализов на графике: "
              "2; Анализ 1: 1999–2002 (выделен); Анализ 2: 2001–2002; последний анализ: 2001–2002");
}

TEST_F(MainWindowTest, ColumnTextsAreReadableThroughTheTextInterface) {
    ModalDriver driver;
    ExpectRun(driver, "1999", "2002", {"10", "12", "13", "15"});
    ClickStart(driver);
    // The columns take in their new lines when control is back in the event loop.
    QCoreApplication::processEvents();
    for (const ColumnCase& column : Columns) {
        SCOPED_TRACE(column.memo);
        QAccessibleInterface* iface = Accessible(Memo(column.memo));
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(ReadLines(*iface), Lines(column.memo));
    }
    EXPECT_EQ(ReadLines(*Accessible(Memo(5))),
              Local(QStringList{"y=a+bx", "a=8.5", "b=1.60000002384186"}));
    EXPECT_EQ(ReadLines(*Accessible(Memo(1))), (QStringList{"", "1999", "2000", "2001", "2002"}));
}

TEST_F(MainWindowTest, HelpTextBoxIsNamedAndReadable) {
    TForm2* window = OpenHelp();
    ASSERT_NE(window, nullptr);
    TMemo* help = window->findChild<TMemo*>("Memo1");
    ASSERT_NE(help, nullptr);
    QAccessibleInterface* iface = Accessible(help);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_EQ(iface->text(QAccessible::Name), "Справка");
    const QStringList lines = ReadLines(*iface);
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], "Программа вычисляет анализ многолетней динамики.");
    EXPECT_EQ(lines[7],
              "Техническая поддержка и вопрсы по адрессу:    " + QString::fromUtf8(SiteAddress));
}

// At every prompt the field is named by the question and holds the default; the error box reads
// its message.
TEST_F(MainWindowTest, PromptFieldsAreNamedByTheirQuestions) {
    struct Prompt {
        QString question;
        QString defaultText;
        QString answer;
    };
    const Prompt prompts[] = {
        {"Введите с какого года производить анализ", "1999", "2001"},
        {"Введите по какой года производить анализ", "2002", "2002"},
        {"Введите заболеваемость за очередной год", "2001", "12"},
        {"Введите заболеваемость за очередной год", "2002", "x"},
    };
    ModalDriver driver;
    for (const Prompt& prompt : prompts) {
        driver.ExpectPrompt("Введите", prompt.question, prompt.defaultText)
            .Inspect([&prompt](QWidget& dialog) {
                QAccessibleInterface* window = Accessible(&dialog);
                ASSERT_NE(window, nullptr);
                EXPECT_EQ(window->text(QAccessible::Name), "Введите");
                auto* edit = dialog.findChild<QLineEdit*>(prompt_parts::kEdit);
                ASSERT_NE(edit, nullptr);
                QAccessibleInterface* field = Accessible(edit);
                ASSERT_NE(field, nullptr);
                EXPECT_EQ(field->role(), QAccessible::EditableText);
                EXPECT_EQ(field->text(QAccessible::Name), prompt.question);
                EXPECT_EQ(ReadLines(*field), QStringList{prompt.defaultText});
            })
            .Type(prompt.answer)
            .Confirm();
    }
    driver
        .ExpectMessageBox(AppTitle(), "'x' is not a valid floating point value.",
                          QMessageBox::Critical)
        .Inspect([](QWidget& box) {
            QAccessibleInterface* iface = Accessible(&box);
            ASSERT_NE(iface, nullptr);
            EXPECT_EQ(iface->text(QAccessible::Name), AppTitle());
            QStringList names;
            CollectNames(*iface, names);
            EXPECT_TRUE(names.contains("'x' is not a valid floating point value."))
                << names.join('|').toStdString();
        })
        .Accept();
    ClickStart(driver);
}

} // namespace
} // namespace trevian::testing
