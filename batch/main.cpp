/*
 * Reads the command line into BatchOptions and hands them to RunBatch, whose result becomes the
 * exit code. CLI11 writes some values straight into the options; those that need a conversion or
 * may be absent go to local variables first and are copied after a successful parse. A parse error
 * or a standard exception from RunBatch ends with a message on standard error and ExitUnusable.
 */
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <map>
#include <thread>
#include <vector>

#include "exchange/AtomicFile.h"
#include "batch/BatchJob.h"
#include "batch/Console.h"
#include "batch/OptionErrors.h"
#include "exchange/SystemFiles.h"

namespace {

constexpr const char* Description =
    "Анализ многолетней динамики заболеваемости для каждого ряда файла: тенденция по методу "
    "наименьших квадратов, темп роста и прироста, выводы — тот же расчёт, что в окне "
    "«Тревиан», без окна.\n\n"
    "INPUT — таблица CSV или TSV (UTF-8, UTF-16 или Windows-1251, десятичная точка или запятая "
    "определяются сами); «-» — стандартный ввод. Длинная таблица: столбцы ключа ряда, столбец "
    "года (year, год) и столбец значения (value, заболеваемость, значение), строка на год. "
    "Широкая таблица: столбец года и по столбцу на ряд.";

constexpr const char* Epilog =
    "Код выхода: 0 — все ряды рассчитаны, 1 — в части рядов ошибки (они в столбце error), "
    "2 — файл нельзя прочитать как таблицу рядов или записать результат.";

// Puts Russian words in place of those CLI11's formatter writes by itself. It has to run before
// parsing, because the help is printed from the handler that follows the parse.
void TranslateLabels(CLI::App& app) {
    const auto formatter = app.get_formatter();
    formatter->label("Usage", "Запуск");
    formatter->label("OPTIONS", "ПАРАМЕТРЫ");
    formatter->label("Options", "Параметры");
    formatter->label("Positionals", "Позиционные");
    // An empty label drops the mark that the help would otherwise show beside the required INPUT.
    formatter->label("REQUIRED", "");
    formatter->column_width(26);
}

} // namespace

int main(int argc, char** argv) {
    trevian::batch::PrepareStandardStreams();
    std::vector<std::string> arguments = trevian::batch::Utf8Arguments(argc, argv);
    // The pointers lead into the strings of arguments, so that vector must stay unchanged and
    // alive until the parse is over.
    std::vector<char*> argumentPointers;
    for (std::string& argument : arguments) {
        argumentPointers.push_back(argument.data());
    }
    // An interrupted run leaves no hidden temporary files beside its outputs.
    trevian::exchange::AtomicFile::RemoveTemporariesOnSignals();
    using trevian::batch::Format;
    CLI::App app(Description, "trevian-batch");
    app.footer(Epilog);
    TranslateLabels(app);
    // CLI11 copies these defaults into an option at the moment it is added, so the group has to be
    // set before the help flag, the version flag and the options below.
    app.option_defaults()->group("Параметры");
    app.set_help_flag("-h,--help", "Показать эту справку и выйти");
    app.set_version_flag("-V,--version", std::string("trevian-batch ") + TREVIAN_VERSION,
                         "Показать версию и выйти");

    trevian::batch::BatchOptions options;
    std::string output;
    std::string years;
    // Zero means that the option was not given; after the parse only a value above zero is passed
    // on.
    std::int64_t ratePer = 0;
    // hardware_concurrency may return 0 when the count is unknown, and max turns that into one
    // thread.
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    bool quiet = false;
    std::string format = "csv";
    const std::map<std::string, Format> formats = {{"csv", Format::Csv},
                                                   {"tsv", Format::Tsv},
                                                   {"jsonl", Format::Jsonl},
                                                   {"xlsx", Format::Xlsx}};
    app.add_option("INPUT", options.input, "Входная таблица, «-» — стандартный ввод")
        ->required()
        ->type_name("");
    app.add_option("-o,--output", output,
                   "Файл результатов, по ряду на строку; без него — стандартный вывод")
        ->type_name("FILE");
    app.add_option("--years", years,
                   "Файл погодовой таблицы: ключ ряда, year, value, trend, deviation")
        ->type_name("FILE");
    app.add_option("--format", format,
                   "Формат результатов: csv (по умолчанию), tsv, jsonl или xlsx")
        ->check(trevian::batch::FormatName({"csv", "tsv", "jsonl", "xlsx"}))
        ->type_name("FORMAT");
    app.add_flag("--decimal-comma", options.decimalComma,
                 "Числа с десятичной запятой (поля CSV тогда разделяет «;»)");
    app.add_option("--rate-per", ratePer,
                   "Заболеваемость на N жителей из столбцов случаев (cases, случаи) и населения "
                   "(population, население)")
        ->check(trevian::batch::PositiveWholeNumber())
        ->type_name("N");
    std::string valueColumn;
    app.add_option("--value-column", valueColumn,
                   "Столбец значений по его заголовку, когда значениями могут быть несколько")
        ->type_name("NAME");
    app.add_option("-j,--jobs", jobs,
                   "Потоков расчёта, не больше числа ядер; по умолчанию — все ядра")
        ->check(trevian::batch::WholeNumberIn(1, 1024))
        ->type_name("N");
    bool noStatistics = false;
    app.add_flag("--no-statistics", noStatistics,
                 "Без столбцов статистики тенденции (ошибка и интервал b, p, R², APC, "
                 "Манн — Кендалл, наклон Сена)");
    app.add_flag("-q,--quiet", quiet, "Без строки хода работы");

    // CallForHelp and CallForVersion derive from ParseError, so their handlers must come first;
    // otherwise a request for help would be reported as an error with ExitUnusable. For these two,
    // exit prints the text and returns 0.
    try {
        app.parse(static_cast<int>(argumentPointers.size()), argumentPointers.data());
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "trevian-batch: %s\nПодробнее: trevian-batch --help\n",
                     trevian::batch::OptionErrorText(app, error).c_str());
        return trevian::batch::ExitUnusable;
    }

    // The map's keys are in lower case, so "XLSX" is looked up as "xlsx". An unknown name would
    // make at() throw outside both try blocks, so the names given to FormatName above and the keys
    // of the map must stay the same set.
    options.format = formats.at(CLI::detail::to_lower(format));
    // An empty name counts as no name, here and for the yearly table: the option keeps the value
    // BatchOptions gave it.
    if (!output.empty()) {
        options.output = trevian::exchange::files::PathFromUtf8(output);
    }
    if (!years.empty()) {
        options.years = trevian::exchange::files::PathFromUtf8(years);
    }
    if (ratePer > 0) {
        options.ratePer = ratePer;
    }
    if (!valueColumn.empty()) {
        options.valueColumn = valueColumn;
    }
    options.jobs = jobs;
    options.statistics = !noStatistics;
    // The progress line needs a terminal, so an error stream sent to a file or a pipe stays free
    // of it even without --quiet.
    options.progress = !quiet && trevian::batch::StandardErrorIsTerminal();
    try {
        return trevian::batch::RunBatch(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "trevian-batch: %s\n", error.what());
        return trevian::batch::ExitUnusable;
    }
}
