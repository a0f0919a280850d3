/*
 * Checks option values and turns a CLI11 parse error into one Russian message. OptionErrorText
 * chooses a helper by the error's dynamic type: extra and required arguments are worked out from
 * the parser's state alone, while mismatches and conversions first find their option by the name
 * in the error's message. The validators' own texts pass through unchanged. The app given must be
 * the one whose parsing failed, since its options and remaining arguments are read afterwards.
 */
#include "batch/OptionErrors.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

namespace trevian::batch {
namespace {

std::string Quoted(const std::string& text) {
    return "«" + text + "»";
}

std::string QuotedList(const std::vector<std::string>& texts) {
    std::string list;
    for (const std::string& text : texts) {
        list += (list.empty() ? "" : ", ") + Quoted(text);
    }
    return list;
}

// A whole number written with digits only: no sign, no fraction, no spaces.
bool WholeNumber(const std::string& text, std::uint64_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, problem] = std::from_chars(text.data(), end, value);
    // For "12x" the parse stops at the x, short of the end, and is refused; a number too big for
    // 64 bits comes back as a range error. The empty test stands before front(), which needs a
    // character.
    return !text.empty() && text.front() != '-' && text.front() != '+' && problem == std::errc{} &&
           stop == end;
}

// The option a message of CLI11 is about: the longest of its names that the message starts with.
const CLI::Option* OptionNamed(const CLI::App& app, const std::string& message) {
    const CLI::Option* found = nullptr;
    std::size_t longest = 0;
    for (const CLI::Option* option : app.get_options()) {
        const std::string name = option->get_name();
        // The name must be followed by the message's end, a colon or a space, so "--year" is not
        // taken for the option in "--years: ...".
        if (name.size() > longest && message.compare(0, name.size(), name) == 0 &&
            (message.size() == name.size() || message[name.size()] == ':' ||
             message[name.size()] == ' ')) {
            found = option;
            longest = name.size();
        }
    }
    return found;
}

std::string ExtrasText(const CLI::App& app) {
    std::vector<std::string> unknown;
    std::vector<std::string> extra;
    // A lone "-" goes with the extra arguments, not the unknown options: it is the name of a
    // standard stream.
    for (const std::string& argument : app.remaining()) {
        (argument.size() > 1 && argument.front() == '-' ? unknown : extra).push_back(argument);
    }
    std::string text;
    if (!unknown.empty()) {
        text = (unknown.size() == 1 ? "неизвестный параметр " : "неизвестные параметры ") +
               QuotedList(unknown);
    }
    if (!extra.empty()) {
        text += (text.empty() ? "" : "; ") +
                std::string(extra.size() == 1 ? "лишний аргумент " : "лишние аргументы ") +
                QuotedList(extra) + ": входная таблица может быть только одна";
    }
    return text.empty() ? "лишние аргументы" : text;
}

std::string RequiredText(const CLI::App& app) {
    // Only the first required option left without a value is reported, in the order the app lists
    // them.
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_required() && option->count() == 0) {
            return option->get_positional()
                       ? "не указана входная таблица (" + option->get_name() +
                             "): имя файла или «-» для стандартного ввода"
                       : "не указан обязательный параметр " + option->get_name();
        }
    }
    return "не указан обязательный аргумент";
}

// Too many values, or none where one is needed.
std::string MismatchText(const CLI::App& app, const std::string& message) {
    const CLI::Option* option = OptionNamed(app, message);
    if (option == nullptr) {
        return "неверное число значений параметра";
    }
    const std::vector<std::string>& values = option->results();
    // Several collected values mean a repeated option; with one or none, the complaint is taken to
    // be a missing value.
    if (values.size() > 1) {
        return option->get_name() + " указан несколько раз (" + QuotedList(values) +
               "): допускается один";
    }
    return "после " + option->get_name() + " не указано значение " + option->get_type_name();
}

std::string ConversionText(const CLI::App& app, const std::string& message) {
    std::string rest = message;
    // "Could not convert: --name = value" names the option after the colon.
    if (const std::size_t colon = rest.find(": "); colon != std::string::npos) {
        // Skips the colon and the space, so "Could not convert: --name = value" becomes "--name =
        // value", which OptionNamed can match from its start.
        rest = rest.substr(colon + 2);
    }
    const CLI::Option* option = OptionNamed(app, rest);
    if (option == nullptr) {
        return "значение параметра не подходит";
    }
    return option->get_name() + ": значение " + QuotedList(option->results()) + " не подходит";
}

} // namespace

CLI::Validator WholeNumberIn(unsigned least, unsigned most) {
    return {[least, most](std::string& text) -> std::string {
                std::uint64_t value = 0;
                // An empty result tells CLI11 that the value is accepted. Both bounds are
                // included, and WholeNumber has to be asked too: after a failed parse value may
                // still be 0, which would pass when least is 0.
                if (WholeNumber(text, value) && value >= least && value <= most) {
                    return {};
                }
                return Quoted(text) + " — не целое число от " + std::to_string(least) + " до " +
                       std::to_string(most);
            },
            ""};
}

CLI::Validator PositiveWholeNumber() {
    return {[](std::string& text) -> std::string {
                std::uint64_t value = 0;
                // Zero is refused, and the upper limit keeps the number within a signed 64-bit
                // integer.
                if (WholeNumber(text, value) && value > 0 &&
                    value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                    return {};
                }
                return Quoted(text) + " — не целое положительное число";
            },
            ""};
}

CLI::Validator FormatName(std::vector<std::string> names) {
    std::string list;
    for (std::size_t k = 0; k < names.size(); ++k) {
        // The last name is joined by "или": csv, tsv and xlsx give "csv, tsv или xlsx", and a
        // single name stands alone.
        list += (k == 0 ? "" : k + 1 == names.size() ? " или " : ", ") + names[k];
    }
    return {[names, list](std::string& text) -> std::string {
                // Only the typed text is lowered, so the names must be given in lower case to
                // match. The option keeps the user's own spelling, and whoever reads it must
                // ignore case too.
                if (std::find(names.begin(), names.end(), CLI::detail::to_lower(text)) !=
                    names.end()) {
                    return {};
                }
                return Quoted(text) + " — нет такого формата: нужен " + list;
            },
            ""};
}

std::string OptionErrorText(const CLI::App& app, const CLI::ParseError& error) {
    const std::string message = error.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        return ExtrasText(app);
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        return RequiredText(app);
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        return MismatchText(app, message);
    }
    if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
        return ConversionText(app, message);
    }
    // The checks above give their own Russian texts after the option's name.
    if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
        return message;
    }
    // Any other kind of parse error gets this general text.
    return "неверная командная строка";
}

} // namespace trevian::batch
