#include "tests/ui/MainWindowFixture.h"

#include <QAccessible>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>
#include <QXmlStreamReader>

#include <clocale>
#include <deque>
#include <functional>
#include <map>
#include <utility>

#include "chart/ChartExport.h"
#include "platform/Dispatch.h"
#include "chart/ChartLayout.h"
#include "ui/ChartPointTips.h"
#include "platform/ErrorBox.h"
#include "exchange/ExchangeErrors.h"
#include "resultsout/ExportBackends.h"
#include "resultsout/ResultsOut.h"
#include "resultsout/ResultsReport.h"
#include "results/ResultsText.h"
#include "analysis/StatisticsText.h"
#include "resultsout/RunHistory.h"
#include "ui/StatisticsTable.h"
#include "ui/StatisticsWindow.h"
#include "tests/support/QtTestFolder.h"

namespace trevian::testing {
namespace {

class ResultsOutTest : public MainWindowTest {
protected:
    // The four-year example, then a run that stops at a text that is not a number.
    void RunTwice() {
        ModalDriver driver;
        ExpectRun(driver, "1999", "2002", {"10", "12", "13", "15"});
        ClickStart(driver);
        ExpectRun(driver, "2003", "2004", {"x"});
        ExpectErrorBox(driver, "'x' is not a valid floating point value.");
        ClickStart(driver);
        QCoreApplication::processEvents();
    }

    ResultsOut& Out() const { return Form1->Exports(); }
    std::filesystem::path File(const char* name) const { return folder.File(name); }

    // Standard output of a program that must succeed.
    static QString Output(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // `lines` are "label\tcell…", one for each line of the run's statistics: those the statistics
    // window has a column for read as its cells do (an interval's ends joined by "…"), the others
    // as FigureText writes them.
    static void ExpectTheStatisticsWindowsTexts(const QStringList& lines, const RunRecord& run,
                                                const std::string& separator) {
        ASSERT_TRUE(run.statistics);
        const std::optional<QStringList> shown = StatisticsRow(run, separator);
        ASSERT_TRUE(shown);
        const auto figure = [&](const Figure& f) {
            return QString::fromStdString(FigureText(f, separator));
        };
        const std::map<QString, QString> others = {
            {"R²", figure(run.statistics->linear.rSquared)},
            {"S Манна–Кендалла", figure(run.statistics->mannKendall.s)},
            {"Z Манна–Кендалла", figure(run.statistics->mannKendall.z)},
        };
        QStringList labels;
        for (const QString& line : lines) {
            QStringList cells = line.split(u'\t');
            const QString label = cells.takeFirst();
            labels << label;
            const qsizetype column = StatisticsHeaders().indexOf(label);
            const QString expected = column > 0 ? (*shown)[column] : others.at(label);
            EXPECT_EQ(cells.join(u'…'), expected) << label.toStdString();
        }
        EXPECT_EQ(labels, StatisticsLabels());
    }

    static const QStringList& StatisticsLabels() {
        static const QStringList labels{"b",
                                        "95% ДИ для b",
                                        "p для b",
                                        "R²",
                                        "APC, %",
                                        "95% ДИ для APC",
                                        "p для APC",
                                        "S Манна–Кендалла",
                                        "Z Манна–Кендалла",
                                        "p Манна–Кендалла",
                                        "Расчёт p Манна–Кендалла",
                                        "Наклон Сена",
                                        "Вывод"};
        return labels;
    }

    // What LibreOffice Calc reads in a file, through the shared read-back script.
    static QJsonObject LibreOfficeRead(const QStringList& arguments) {
        return QJsonDocument::fromJson(
                   Output("/usr/bin/python3", QStringList{LIBREOFFICE_READ_SCRIPT} + arguments)
                       .toUtf8())
            .object();
    }

    static QStringList Texts(const QJsonValue& row) {
        QStringList texts;
        for (const QJsonValue cell : row.toArray()) {
            texts << cell.toString();
        }
        return texts;
    }

    TestFolder folder{"window"};
};

// The separator is pushed to the results out when the locale changes, not read when it was made.
TEST_F(ResultsOutTest, TheFiguresLeaveWithTheSeparatorOfTheCurrentLocale) {
    RunTwice();
    const struct {
        QLocale locale;
        const char* separator;
        const char* other;
    } locales[] = {{QLocale(QLocale::Russian, QLocale::Russia), ",", "."},
                   {QLocale(QLocale::English, QLocale::UnitedStates), ".", ","},
                   {QLocale(QLocale::Russian, QLocale::Russia), ",", "."}};
    for (const auto& c : locales) {
        SCOPED_TRACE(c.separator);
        Form1->setLocale(c.locale);
        QApplication::clipboard()->clear();
        Find<QPushButton>("CopyButton")->click();
        const std::string copied = QApplication::clipboard()->text().toStdString();
        const auto text = [](const char* separator) {
            return results::TabSeparatedText(results::BuildResultsTable(
                Form1->History().Runs(), DecimalSeparator(separator)));
        };
        EXPECT_EQ(copied, text(c.separator));
        EXPECT_NE(copied, text(c.other));
    }
    Form1->unsetLocale();
}

TEST_F(ResultsOutTest, CopyPutsTheColumnsFiguresOnTheClipboardAsTextAndAsATable) {
    RunTwice();
    QApplication::clipboard()->clear();
    Find<QPushButton>("CopyButton")->click();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    const QStringList rows = mime->text().split(u'\n');
    ASSERT_GE(rows.size(), 15);
    EXPECT_EQ(rows[0], "Анализ 1: 1999–2002");
    EXPECT_EQ(rows[1], "Год\tЗаболеваемость\tY=a+bxi\tdelta I=Yi-(a+bxi)");
    // The year rows are what the four columns show, line for line.
    for (int year = 0; year < 4; ++year) {
        QStringList shown;
        for (int column = 1; column <= 4; ++column) {
            shown << Lines(column)[year + 1];
        }
        EXPECT_EQ(rows[2 + year], shown.join(u'\t'));
    }
    EXPECT_EQ(rows[6], "a\t" + Lines(5)[1].mid(2));
    EXPECT_EQ(rows[7], "b\t" + Lines(5)[2].mid(2));
    EXPECT_EQ(rows[8], "Темп роста\t" + Lines(6)[2]);
    EXPECT_EQ(rows[9], "Темп прироста\t" + Lines(6)[4]);
    EXPECT_EQ(rows[10], "Выводы\t" + Lines(7)[1] + u'\t' + Lines(7)[2]);
    // Then the statistics of the trend, each figure as the statistics window shows it.
    const auto forecast = 11 + StatisticsLabels().size();
    // Then the forecast of the four years after the period, from the line and from the APC's.
    const auto end = forecast + 8;
    ASSERT_GE(rows.size(), end + 4);
    const QStringList statistics = rows.mid(11, StatisticsLabels().size());
    ExpectTheStatisticsWindowsTexts(statistics, Form1->History().Runs()[0],
                                    std::string(Form1->Context().decimalSeparator.Text()));
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(rows[forecast + k].startsWith(QStringLiteral("Прогноз на %1\t").arg(2003 + k)))
            << rows[forecast + k].toStdString();
        EXPECT_TRUE(rows[forecast + 4 + k].startsWith(
            QStringLiteral("Прогноз по APC на %1\t").arg(2003 + k)))
            << rows[forecast + 4 + k].toStdString();
    }
    EXPECT_EQ(rows[end], "");
    EXPECT_EQ(rows[end + 1], "Анализ 2: 2003–2004");
    EXPECT_EQ(rows[end + 2], "Год\tЗаболеваемость\tY=a+bxi\tdelta I=Yi-(a+bxi)");
    // Stopped at its first value: nothing but the error.
    EXPECT_EQ(rows[end + 3], "Ошибка\t'x' is not a valid floating point value.");
    EXPECT_EQ(rows.mid(end + 4), QStringList{""});

    ASSERT_TRUE(mime->hasHtml());
    const QString html = mime->html();
    EXPECT_TRUE(html.contains("<td x:num=\"10.1000003814697\" sdval=\"10.1000003814697\" "
                              "sdnum=\"1033;\" align=\"right\">" +
                              Local("10.1000003814697") + "</td>"));
    EXPECT_TRUE(html.contains("<th colspan=\"4\" align=\"left\">Анализ 2: 2003–2004</th>"));
    // LibreOffice in an English and a Russian profile takes the figures as the numbers shown,
    // whichever separator the window shows them with.
    QFile file(QtFile(folder, "copied.html"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(html.toUtf8());
    file.close();
    for (const char* language : {"1033", "1049"}) {
        SCOPED_TRACE(language);
        const QJsonObject calc =
            LibreOfficeRead({file.fileName(), "--filter",
                             QStringLiteral("HTML (StarCalc):") + language, "--types"});
        ASSERT_GE(calc["rows"].toArray().size(), 3);
        EXPECT_EQ(Texts(calc["rows"].toArray()[2]),
                  (QStringList{"1999", "10", "10.1000003814697", "-0.100000381469727"}));
        EXPECT_EQ(Texts(calc["types"].toArray()[2]),
                  (QStringList{"float", "float", "float", "float"}));
    }
}

// A cell holding a tab, a line break or a quote, as each copy puts it on the clipboard as text.
struct ClipboardTextCase {
    const char* name;
    // The clipboard's text of a table with `cell` in it, and the row a spreadsheet should get.
    std::function<std::pair<QString, QStringList>(const std::deque<RunRecord>& runs,
                                                  const QString& cell)>
        copy;
};

void PrintTo(const ClipboardTextCase& c, std::ostream* out) {
    *out << c.name;
}

class ClipboardTextTest : public ResultsOutTest,
                          public ::testing::WithParamInterface<ClipboardTextCase> {};

// The cell arrives in a spreadsheet as one cell with its text whole: LibreOffice Calc reads the
// text back from a file with the clipboard's tab filter.
TEST_P(ClipboardTextTest, ACellWithATabOrALineBreakStaysOneCellInASpreadsheet) {
    RunTwice();
    const QString cell = QStringLiteral("Северный\tрайон\n«грипп» \"А\"");
    const auto [text, expected] = GetParam().copy(Form1->History().Runs(), cell);
    QFile file(QtFile(folder, "copied.tsv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    const QJsonArray rows = LibreOfficeRead({file.fileName(), "--separator", "\t"})["rows"].toArray();
    ASSERT_GE(rows.size(), 2);
    // Calc fills each row up to the widest with empty cells.
    const auto filled = [](QJsonValue row) {
        QStringList texts = Texts(row);
        while (!texts.isEmpty() && texts.back().isEmpty()) {
            texts.removeLast();
        }
        return texts;
    };
    EXPECT_EQ(filled(rows[0]), expected) << text.toStdString();
    EXPECT_EQ(filled(rows[1]).size(), 4) << "the next row starts where it did";
}

INSTANTIATE_TEST_SUITE_P(
    Copies, ClipboardTextTest,
    ::testing::Values(
        ClipboardTextCase{"results_table",
                          [](const std::deque<RunRecord>& runs, const QString& cell) {
                              std::deque<RunRecord> named = runs;
                              named[0].name = cell.toStdString();
                              const std::string text = results::TabSeparatedText(
                                  results::BuildResultsTable(named, DecimalSeparator(",")));
                              return std::pair{
                                  QString::fromStdString(text),
                                  QStringList{QString::fromStdString(
                                      results::RunTitle(named[0], 1))}};
                          }},
        ClipboardTextCase{"statistics_rows",
                          [](const std::deque<RunRecord>&, const QString& cell) {
                              const QStringList headers{"Период", cell, "b", "p"};
                              const std::vector<QStringList> rows{{"1999–2002", "1", "2", "3"}};
                              return std::pair{TableMimeData(headers, rows)->text(), headers};
                          }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultsOutTest, ShortcutsAndContextMenusCarryTheActions) {
    EXPECT_EQ(Out().CopyResultsAction()->shortcut(), QKeySequence("Ctrl+Shift+C"));
    EXPECT_EQ(Out().SaveResultsAction()->shortcut(), QKeySequence("Ctrl+Shift+S"));
    EXPECT_EQ(Out().PrintReportAction()->shortcut(), QKeySequence("Ctrl+P"));
    EXPECT_EQ(Out().CopyChartAction()->shortcut(), QKeySequence("Ctrl+C"));
    EXPECT_EQ(Out().CopyChartAction()->shortcutContext(), Qt::WidgetShortcut);
    EXPECT_TRUE(Chart()->actions().contains(Out().CopyChartAction()));
    EXPECT_TRUE(Chart()->actions().contains(Out().PrintReportAction()));
    EXPECT_EQ(Chart()->contextMenuPolicy(), Qt::ActionsContextMenu);

    RunTwice();
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    QApplication::clipboard()->clear();
    QTest::keyClick(Memo(3), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("Анализ 1: 1999–2002\n"));

    // Ctrl+C on the focused chart copies its image.
    QApplication::clipboard()->clear();
    Chart()->setFocus();
    QTest::keyClick(Chart(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->image().size(),
              Chart()->size() * Chart()->devicePixelRatioF());

    // A column's menu: the standard edit actions, then ours.
    QStringList texts;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            texts << action->text().section(u'\t', 0, 0);
        }
        menu->close();
    });
    emit Memo(2)->customContextMenuRequested(QPoint(5, 5));
    const std::unique_ptr<QMenu> standard(Memo(2)->createStandardContextMenu(QPoint(5, 5)));
    QStringList expected;
    // Without the shortcut hints, which Qt leaves out while another action holds the key.
    for (QAction* action : standard->actions()) {
        expected << action->text().section(u'\t', 0, 0);
    }
    ASSERT_GE(expected.size(), 5);
    expected << ""
             << "Копировать результаты"
             << "Сохранить результаты…"
             << "Сохранить отчёт в PDF…"
             << "Печать отчёта…";
    EXPECT_EQ(texts, expected);
}

TEST_F(ResultsOutTest, CsvAndXlsxSavedThroughTheWindowReadBack) {
    RunTwice();
    const bool comma = Separator() == ",";
    const auto csv = File("итоги.csv");
    Out().SaveResultsTo(csv, ResultsOut::ResultsFormat::Csv);
    QStringList lines =
        Output("/usr/bin/python3", {READ_BACK_SCRIPT, "csv", QString::fromStdString(csv.string())})
            .split(u'\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], comma ? "delimiter\x1fs:;" : "delimiter\x1fs:,");
    EXPECT_EQ(lines[3], Local("s:1999\x1fs:10\x1fs:10.1000003814697\x1fs:-0.100000381469727"));
    // LibreOffice, told the separators this locale writes, reads the figures as numbers.
    const QJsonArray calcCsv =
        LibreOfficeRead({QString::fromStdString(csv.string()), "--separator", comma ? ";" : ",",
                         "--language", comma ? "1049" : "1033"})["rows"]
            .toArray();
    ASSERT_GE(calcCsv.size(), 3);
    EXPECT_EQ(Texts(calcCsv[2]),
              (QStringList{"1999", "10", "10.1000003814697", "-0.100000381469727"}));

    // Through the export module, once with the C library's numbers in C, as the application
    // leaves them, and once in the user's locale, as a library may set them again: both files
    // read the same, with every figure a number and every column its width.
    const auto xlsx = File("итоги.xlsx");
    Out().SaveResultsTo(xlsx, ResultsOut::ResultsFormat::Xlsx);
    const auto userXlsx = File("итоги-локаль.xlsx");
    ASSERT_NE(std::setlocale(LC_NUMERIC, ""), nullptr);
    Out().SaveResultsTo(userXlsx, ResultsOut::ResultsFormat::Xlsx);
    std::setlocale(LC_NUMERIC, "C");
    for (const auto& path : {xlsx, userXlsx}) {
        SCOPED_TRACE(path.string());
        lines = Output("/usr/bin/python3",
                       {READ_BACK_SCRIPT, "xlsx", QString::fromStdString(path.string())})
                    .split(u'\n');
        ASSERT_GE(lines.size(), 5);
        EXPECT_EQ(lines[3], "b:Год\x1f"
                            "b:Заболеваемость\x1f"
                            "b:Y=a+bxi\x1f"
                            "b:delta I=Yi-(a+bxi)");
        EXPECT_EQ(lines[4], "n:1999.0\x1fn:10.0\x1fn:10.1000003814697\x1fn:-0.100000381469727");
        const QJsonObject calc =
            LibreOfficeRead({QString::fromStdString(path.string()), "--widths"});
        const QJsonArray rows = calc["rows"].toArray();
        ASSERT_GE(rows.size(), 3);
        EXPECT_EQ(Texts(rows[2]),
                  (QStringList{"1999", "10", "10.1000003814697", "-0.100000381469727"}));
        EXPECT_EQ(calc["widths"].toArray().size(), 4);
        for (const QJsonValue width : calc["widths"].toArray()) {
            // Calc's default width is 0.8299 in; every column here is wider.
            EXPECT_GT(width.toDouble(), 0.9);
        }
    }
    EXPECT_EQ(LibreOfficeRead({QString::fromStdString(userXlsx.string()), "--widths"}),
              LibreOfficeRead({QString::fromStdString(xlsx.string()), "--widths"}));
    EXPECT_EQ(QDir(QtPath(folder.Path())).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"итоги-локаль.xlsx", "итоги.csv", "итоги.xlsx"}));
}

TEST_F(ResultsOutTest, AFailedSaveIsARussianMessageInTheErrorBox) {
    RunTwice();
    const auto missing = File("нет/график.png");
    ModalDriver driver;
    ExpectErrorBox(driver, "Не удалось записать файл «" + QtPath(missing) + "»: нет такой папки.");
    driver.Run(
        [&] { Dispatch([&] { Out().SaveChartTo(missing, ResultsOut::ChartFormat::Png); }); });
    EXPECT_TRUE(
        QDir(QtPath(folder.Path())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(ResultsOutTest, TheImageAtTheScreensScaleIsTheScreensPicture) {
    RunTwice();
    const QImage screen = Chart()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage saved =
        ChartImage(*Chart(), Chart()->devicePixelRatioF()).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(saved, screen);

    for (const auto& [format, scale] : {std::pair{ResultsOut::ChartFormat::Png, 1},
                                        {ResultsOut::ChartFormat::Png2x, 2},
                                        {ResultsOut::ChartFormat::Png3x, 3}}) {
        const auto file = File(("график-" + std::to_string(scale) + ".png").c_str());
        Out().SaveChartTo(file, format);
        const QImage image(QtPath(file));
        EXPECT_EQ(image.size(), Chart()->size() * scale);
        // The larger pictures are the same chart, not a blown-up one: scaled down they are close
        // to the screen's.
        const QImage down =
            image.scaled(screen.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB32);
        int differing = 0;
        for (int y = 0; y < screen.height(); ++y) {
            for (int x = 0; x < screen.width(); ++x) {
                const QColor a = screen.pixelColor(x, y), b = down.pixelColor(x, y);
                differing += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) > 96;
            }
        }
        EXPECT_LT(differing, screen.width() * screen.height() / 20) << scale;
    }
}

TEST_F(ResultsOutTest, SvgParsesBackWithTheChartsTexts) {
    RunTwice();
    const auto file = File("график.svg");
    Out().SaveChartTo(file, ResultsOut::ChartFormat::Svg);
    QFile svg(QString::fromStdString(file.string()));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    QStringList texts;
    QString title;
    int paths = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == u"svg") {
            EXPECT_EQ(xml.attributes().value("viewBox").toString(), "0 0 609 281");
        } else if (xml.name() == u"title") {
            title = xml.readElementText();
        } else if (xml.name() == u"text") {
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (xml.name() == u"path" || xml.name() == u"polygon" || xml.name() == u"polyline") {
            ++paths;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(title, Chart()->title());
    EXPECT_TRUE(texts.contains(Chart()->title()));
    EXPECT_TRUE(texts.contains("фактическая"));
    EXPECT_TRUE(texts.contains("тенденция"));
    EXPECT_TRUE(texts.contains("1999"));
    EXPECT_GT(paths, 10);
}

TEST_F(ResultsOutTest, TheReportHoldsEveryFigureExactlyAndTheChartAsVectors) {
    RunTwice();
    const auto file = File("отчёт.pdf");
    Out().SaveReportTo(file);
    const QString pdf = QString::fromStdString(file.string());
    const QString text =
        Output("pdftotext", {"-layout", pdf, "-"}).replace(QRegularExpression("\\s+"), " ");
    EXPECT_TRUE(text.contains(QString::fromUtf8(ReportTitle)));
    EXPECT_TRUE(text.contains("Анализ 1: 1999–2002"));
    EXPECT_TRUE(text.contains("Анализ 2: 2003–2004"));
    EXPECT_TRUE(text.contains("'x' is not a valid floating point value."));
    // Every figure the columns show.
    const int designed[7] = {1, 1, 1, 1, 1, 2, 1};
    for (int column = 1; column <= 7; ++column) {
        for (const QString& line : Lines(column).mid(designed[column - 1])) {
            const QString figure = column == 5 ? line.mid(2) : line;
            if (figure != "темп прироста =") {
                EXPECT_TRUE(text.contains(figure)) << column << " " << figure.toStdString();
            }
        }
    }
    // The statistics of the run that has them, a block of their own, as the table has them.
    EXPECT_EQ(text.count("Статистика тенденции"), 1);
    const results::RunTable first =
        results::BuildResultsTable(Form1->History().Runs(), Form1->Context().decimalSeparator)
            .runs[0];
    ASSERT_EQ(first.forecastFrom - first.statisticsFrom,
              static_cast<std::size_t>(StatisticsLabels().size()));
    QStringList lines;
    for (std::size_t k = first.statisticsFrom; k < first.forecastFrom; ++k) {
        const results::ResultItem& item = first.items[k];
        QStringList cells;
        for (const results::ResultCell& cell : item.cells) {
            cells << QString::fromStdString(cell.text);
        }
        lines << QString::fromStdString(item.label) + u'\t' + cells.join(u'\t');
        const QString shown = QString::fromStdString(item.label) + u' ' + cells.join(u'…');
        EXPECT_TRUE(text.contains(shown)) << shown.toStdString();
    }
    ExpectTheStatisticsWindowsTexts(lines, Form1->History().Runs()[0],
                                    std::string(Form1->Context().decimalSeparator.Text()));
    EXPECT_LT(text.indexOf(Lines(7)[2]), text.indexOf("Статистика тенденции"));
    // The forecast, a year a line, after the statistics and before the next run.
    ASSERT_EQ(first.items.size() - first.forecastFrom, 8u);
    for (std::size_t k = first.forecastFrom; k < first.items.size(); ++k) {
        const results::ResultItem& item = first.items[k];
        ASSERT_EQ(item.cells.size(), 3u) << item.label;
        const QString shown =
            QString::fromStdString(item.label + " " + item.cells[0].text + " (95% ИП " +
                                   item.cells[1].text + "…" + item.cells[2].text + ")");
        EXPECT_TRUE(text.contains(shown)) << shown.toStdString();
    }
    EXPECT_LT(text.indexOf("Статистика тенденции"), text.indexOf("Прогноз на 2003"));
    EXPECT_LT(text.indexOf("Прогноз по APC на 2006"), text.indexOf("Анализ 2: 2003–2004"));
    // The chart's own texts are in the PDF as text, so it is drawn as vectors, not as a picture.
    EXPECT_TRUE(text.contains(Chart()->title()));
    // Its legend names the forecast and the ends of its interval, drawn after the run's last
    // year, 2003 to 2006 on the axis; the window's chart keeps its two series.
    EXPECT_TRUE(text.contains("95% ИП, нижняя граница")) << text.toStdString();
    EXPECT_TRUE(text.contains("95% ИП, верхняя граница"));
    EXPECT_LT(text.lastIndexOf("Прогноз по APC на 2006"), text.lastIndexOf("2006"));
    EXPECT_EQ(Chart()->SeriesCount(), 2);
    const QString info = Output("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(
        QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")))
        << info.toStdString();
    EXPECT_TRUE(Output("pdfimages", {"-list", pdf}).count(u'\n') <= 2);

    // The first page as an image, A4 portrait.
    const QString page = QtFile(folder, "страница");
    Output("pdftoppm", {"-png", "-r", "50", "-f", "1", "-l", "1", "-singlefile", pdf, page});
    const QImage image(page + ".png");
    ASSERT_FALSE(image.isNull());
    EXPECT_NEAR(static_cast<double>(image.height()) / image.width(), 297.0 / 210.0, 0.01);
}

// The five runs of a working session, named: each run's section on the pages in order, its
// statistics on one page, the table's header on every page it reaches, the entered values beside
// the stored ones, its own chart after its figures.
TEST_F(ResultsOutTest, TheReportGivesEachNamedRunItsSectionStatisticsOnOnePageAndItsChart) {
    struct Session {
        int first;
        int last;
        const char* name;
    };
    const Session runs[] = {{1996, 2020, "Северный район · грипп"},
                            {2005, 2020, "Южный район · грипп"},
                            {2010, 2020, "Северный район · корь"},
                            {2000, 2004, ""},
                            {2012, 2020, "Город · ОРВИ"}};
    const std::string separator(Form1->Context().decimalSeparator.Text());
    const QString entered = "90" + QString::fromStdString(separator) + "1";
    for (const Session& run : runs) {
        std::vector<std::string> answers{std::to_string(run.first), std::to_string(run.last)};
        for (int year = run.first; year <= run.last; ++year) {
            answers.push_back(year == run.first ? entered.toStdString()
                                                : std::to_string(100 + (year * 7) % 23));
        }
        ModalDriver driver;
        driver.Run([&] { Form1->RunAnalysis(AnswersFrom(answers), run.name); });
    }
    ASSERT_EQ(Form1->History().Runs().size(), 5u);
    const auto file = File("пять анализов.pdf");
    Out().SaveReportTo(file);
    const QString pdf = QString::fromStdString(file.string());
    const int pages =
        QRegularExpression("Pages:\\s+(\\d+)").match(Output("pdfinfo", {pdf})).captured(1).toInt();
    ASSERT_GE(pages, 5);
    QStringList texts;
    for (int page = 1; page <= pages; ++page) {
        texts << Output("pdftotext", {"-layout", "-f", QString::number(page), "-l",
                                      QString::number(page), pdf, "-"})
                     .replace(QRegularExpression("\\s+"), " ");
    }
    const QString all = texts.join(u' ');
    const results::ResultsTable table = Out().Table();
    int lastAt = -1;
    for (const results::RunTable& run : table.runs) {
        SCOPED_TRACE(run.title);
        const QString title = QString::fromStdString(run.title);
        // In order: the section, its statistics, its chart, and only then the next run.
        const int at = all.indexOf(title);
        const int statistics = all.indexOf("Статистика тенденции", at);
        const int chart = all.indexOf("График: " + title, at);
        EXPECT_GT(at, lastAt);
        EXPECT_GT(statistics, at);
        EXPECT_GT(chart, statistics);
        lastAt = chart;
    }
    EXPECT_TRUE(all.contains("Анализ 1: Северный район · грипп, 1996–2020"));
    EXPECT_TRUE(all.contains("Анализ 4: 2000–2004"));
    // Every "Статистика тенденции" shares its page with the "Наклон Сена" and the "Вывод" after
    // it: the block is not cut.
    for (int page = 0; page < pages; ++page) {
        const QString& text = texts[page];
        for (int from = text.indexOf("Статистика тенденции"); from >= 0;
             from = text.indexOf("Статистика тенденции", from + 1)) {
            const int sen = text.indexOf("Наклон Сена", from);
            const int verdict = text.indexOf("Вывод", from);
            EXPECT_GT(sen, from) << "page " << page + 1;
            EXPECT_GT(verdict, sen) << "page " << page + 1;
        }
        // A page with year rows has the table's header above them.
        if (QRegularExpression(" (199[6-9]|20[0-2]\\d) \\S+ \\S+ \\S+ \\S+ ").match(text).hasMatch() &&
            text.contains(entered)) {
            EXPECT_TRUE(text.contains("Введено")) << "page " << page + 1;
        }
    }
    int headed = 0;
    for (const QString& text : texts) {
        headed += text.contains("Заболеваемость (хранимое значение)") ? 1 : 0;
    }
    // The first run's 25 years and the other runs take more than one page, each with its header.
    EXPECT_GE(headed, 5);
    // The entered value beside the stored one, told apart by their headers.
    EXPECT_TRUE(all.contains("Введено Заболеваемость (хранимое значение)"));
    EXPECT_TRUE(all.contains("1996 " + entered + " 90" + QString::fromStdString(separator) +
                             "0999984741211"))
        << all.toStdString().substr(0, 2000);
}

// A click on any line of a run, or its row in the statistics window, marks that run's lines in
// all seven columns and its ribbon on the chart; the texts stay as they were.
TEST_F(ResultsOutTest, SelectingARunMarksItsLinesInEveryColumnAndItsRibbon) {
    ModalDriver driver;
    ExpectRun(driver, "1999", "2002", {"10", "12", "13", "15"});
    ClickStart(driver);
    ExpectRun(driver, "2001", "2005", {"100", "90", "85", "70", "60"});
    ClickStart(driver);
    QCoreApplication::processEvents();
    std::array<QStringList, 7> texts;
    for (int k = 0; k < 7; ++k) {
        texts[static_cast<std::size_t>(k)] = Lines(k + 1);
    }
    const auto marked = [this](int column) {
        QStringList lines;
        for (const QTextEdit::ExtraSelection& mark : Memo(column)->extraSelections()) {
            lines << mark.cursor.block().text();
        }
        return lines;
    };

    // The first run's first conclusion, clicked in the "Выводы" column.
    TMemo* conclusions = Memo(7);
    const int line = 1;
    const QRect at = conclusions->cursorRect(
        QTextCursor(conclusions->document()->findBlockByNumber(line)));
    QTest::mouseClick(conclusions->viewport(), Qt::LeftButton, {}, at.center());
    QCoreApplication::processEvents();
    EXPECT_EQ(Form1->SelectedRun(), 1);
    EXPECT_EQ(marked(1), (QStringList{"1999", "2000", "2001", "2002"}));
    EXPECT_EQ(marked(2), Lines(2).mid(1, 4));
    EXPECT_EQ(marked(5), Lines(5).mid(1, 2));
    EXPECT_EQ(marked(7), Lines(7).mid(1, 2));
    EXPECT_EQ(Chart()->HighlightedPart(), Chart()->PartOfKey(1));
    EXPECT_TRUE(Chart()->PartFaded(Chart()->PartOfKey(2)));

    // The second run's row in the statistics window.
    Find<QPushButton>("StatisticsButton")->click();
    QTableView* table = Form1->Statistics()->Table();
    table->selectRow(0);
    table->setCurrentIndex(table->model()->index(1, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(Form1->SelectedRun(), 2);
    EXPECT_EQ(marked(1), (QStringList{"2001", "2002", "2003", "2004", "2005"}));
    EXPECT_EQ(marked(6), Lines(6).mid(5, 3)) << "the column has two designed lines";
    EXPECT_EQ(Chart()->HighlightedPart(), Chart()->PartOfKey(2));
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(Lines(k + 1), texts[static_cast<std::size_t>(k)]) << "column " << k + 1;
    }
}

TEST_F(ResultsOutTest, TheChartsMenuChoosesTheLastRunOrAllAndTheChoiceIsKept) {
    ModalDriver driver;
    ExpectRun(driver, "1999", "2002", {"10", "12", "13", "15"});
    ClickStart(driver);
    ExpectRun(driver, "2010", "2012", {"1", "2", "4"});
    ClickStart(driver);
    const auto action = [this](const char* text) -> QAction* {
        for (QAction* candidate : Chart()->actions()) {
            if (candidate->text() == QString::fromUtf8(text)) {
                return candidate;
            }
        }
        return nullptr;
    };
    QAction* last = action("Только последний анализ");
    QAction* all = action("Все анализы");
    ASSERT_NE(last, nullptr);
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(all->isChecked());
    EXPECT_EQ(Chart()->ShownPartCount(), 2);
    last->trigger();
    EXPECT_TRUE(last->isChecked());
    EXPECT_EQ(Chart()->ShownParts(), ChartParts::LastOnly);
    EXPECT_EQ(Chart()->ShownPartCount(), 1);
    const ChartLayout layout =
        ComputeChartLayout(*Chart(), QRectF(Chart()->rect()), Chart()->font());
    EXPECT_EQ(layout.xMinimum, 2010);
    EXPECT_EQ(layout.xMaximum, 2012);

    // A new start takes up the choice.
    TearDown();
    SetUp();
    EXPECT_EQ(Chart()->ShownParts(), ChartParts::LastOnly);
    QAction* again = nullptr;
    for (QAction* candidate : Chart()->actions()) {
        again = candidate->text() == "Все анализы" ? candidate : again;
    }
    ASSERT_NE(again, nullptr);
    again->trigger();
    TearDown();
    SetUp();
    EXPECT_EQ(Chart()->ShownParts(), ChartParts::All);
}

TEST_F(ResultsOutTest, TheYearColumnsScrollTogether) {
    ModalDriver driver;
    QStringList values;
    for (int k = 0; k < 30; ++k) {
        values << QString::number(10 + k % 7);
    }
    ExpectRun(driver, "1981", "2010", values);
    ClickStart(driver);
    QCoreApplication::processEvents();
    const auto positions = [&] {
        std::vector<int> at;
        for (int column = 1; column <= 4; ++column) {
            at.push_back(Memo(column)->verticalScrollBar()->value());
        }
        return at;
    };
    ASSERT_GT(Memo(1)->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(positions(), std::vector<int>(4, positions()[0]));

    // The caret moved to the top of one column brings all four to the top.
    Memo(3)->setFocus();
    QTest::keyClick(Memo(3), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(positions(), std::vector<int>(4, 0));
    // The wheel over another moves them by the same lines.
    QWheelEvent wheel(QPointF(10, 10), Memo(2)->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Memo(2)->viewport(), &wheel);
    EXPECT_GT(positions()[0], 0);
    EXPECT_EQ(positions(), std::vector<int>(4, positions()[0]));
    // The first visible line is the same year in every column.
    const int top = Memo(1)->cursorForPosition(QPoint(2, 2)).blockNumber();
    EXPECT_EQ(Memo(4)->cursorForPosition(QPoint(2, 2)).blockNumber(), top);
    // The other columns keep their own views.
    EXPECT_NE(Memo(6)->verticalScrollBar()->value(), positions()[0]);
}

TEST_F(ResultsOutTest, APointsTooltipShowsItsYearAndRowAsTheColumnsShowThem) {
    RunTwice();
    const ChartLayout layout =
        ComputeChartLayout(*Chart(), QRectF(Chart()->rect()), Chart()->font());
    const TLineSeries& actual = *Chart()->Series(0);
    const QPointF third =
        QPointF(layout.XPixel(actual.XValue(2)), layout.YPixel(actual.YValue(2))) +
        layout.Offset(layout.SeriesFront(0, 2) + 1);
    const auto point = ChartPointAt(*Chart(), third.toPoint());
    ASSERT_TRUE(point.has_value());
    EXPECT_EQ(point->index, 2);
    EXPECT_EQ(point->inPart, 2);
    EXPECT_EQ(Chart()->PartKey(point->part), 1);
    EXPECT_EQ(ChartPointAt(*Chart(), QPoint(2, 2)), std::nullopt);

    QHelpEvent help(QEvent::ToolTip, third.toPoint(), Chart()->mapToGlobal(third.toPoint()));
    QApplication::sendEvent(Chart(), &help);
    EXPECT_EQ(QToolTip::text(), "Анализ 1: 1999–2002\n2001\nЗаболеваемость: " + Lines(2)[3] + "\nY=a+bxi: " +
                                    Lines(3)[3] + "\ndelta I=Yi-(a+bxi): " + Lines(4)[3]);
    QToolTip::hideText();
}

} // namespace
} // namespace trevian::testing
