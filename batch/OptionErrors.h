#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace trevian::batch {

// The checks of the options' values, each failing with a Russian text that names the value;
// CLI11 puts the option's name before it.
CLI::Validator WholeNumberIn(unsigned least, unsigned most);
CLI::Validator PositiveWholeNumber();
// One of the names, in any case.
CLI::Validator FormatName(std::vector<std::string> names);

// What was wrong with the command line, in Russian, naming the option and the value: CLI11's
// own texts are English. Read from the parser's state where it keeps the option, the value or
// the extra arguments, so that no English text is taken apart.
std::string OptionErrorText(const CLI::App& app, const CLI::ParseError& error);

} // namespace trevian::batch
