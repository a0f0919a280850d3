#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tests/ui/MainWindowFixture.h"
#include "tests/support/RunFailures.h"
#include "tests/support/ScriptedSurroundings.h"

namespace trevian::testing {

// One entry sequence and what the analysis library says it must produce: the prompts it shows,
// the lines and points it appends, the math error report and the error that ends it.
struct Scenario {
    std::string name;
    std::vector<std::string> answers;
    std::optional<std::string> error; // the message that must end the run, if any
};

struct Outcome {
    std::vector<PromptRecord> prompts;
    std::array<QStringList, 7> lines;
    std::vector<PointRecord> points[2];
    bool domainError = false;
    std::optional<std::string> error;
};

// `separator` is the window's decimal separator, the one the answers are written with.
inline Outcome Expected(const Scenario& scenario, const std::string& separator) {
    std::deque<std::optional<std::string>> answers(scenario.answers.begin(),
                                                   scenario.answers.end());
    ScriptedSurroundings recorder(answers);
    bool domainError = false;
    const RunContext context{DecimalSeparator(separator),
                             [&domainError](const std::string& message) {
                                 domainError = message == "pow: DOMAIN error";
                             }};
    Outcome outcome;
    try {
        RunAnalysis(recorder, context);
    } catch (const Exception& error) {
        outcome.error = error.Message();
    }
    outcome.prompts = recorder.prompts;
    for (int k = 0; k < 7; ++k) {
        for (const std::string& line : recorder.Column(static_cast<ResultTarget>(k))) {
            outcome.lines[static_cast<std::size_t>(k)] << QString::fromStdString(line);
        }
    }
    outcome.points[0] = recorder.points[0];
    outcome.points[1] = recorder.points[1];
    outcome.domainError = domainError;
    return outcome;
}

class WindowScenarioTest : public MainWindowTest {
protected:
    // Drives one scenario through the real window: the prompts typed into, then the boxes it
    // must show, each checked for its title, text and icon.
    void RunThroughWindow(ModalDriver& driver, const Scenario& scenario, const Outcome& outcome) {
        for (std::size_t i = 0; i < outcome.prompts.size(); ++i) {
            const PromptRecord& prompt = outcome.prompts[i];
            ExpectAnswer(driver, QString::fromStdString(prompt.prompt),
                         QString::fromStdString(prompt.defaultText),
                         QString::fromStdString(scenario.answers.at(i)));
        }
        if (outcome.domainError) {
            driver.ExpectMessageBox(ExecutableName(), "pow: DOMAIN error", QMessageBox::Critical)
                .Accept();
        }
        if (outcome.error) {
            ExpectErrorBox(driver, ErrorBoxText(QString::fromStdString(*outcome.error)));
        }
        ClickStart(driver);
    }

    static std::array<QStringList, 7> AfterOutcome(std::array<QStringList, 7> lines,
                                                   const Outcome& outcome) {
        for (std::size_t k = 0; k < 7; ++k) {
            lines[k] += outcome.lines[k];
        }
        return lines;
    }
};

// The answers as typed with `separator` in place of ".".
inline std::vector<std::string> WithSeparator(std::vector<std::string> answers,
                                              const std::string& separator) {
    for (std::string& answer : answers) {
        for (std::size_t at = answer.find('.'); at != std::string::npos;
             at = answer.find('.', at + separator.size())) {
            answer.replace(at, 1, separator);
        }
    }
    return answers;
}

// Good runs and every kind of failing entry, typed with `separator`.
inline std::vector<Scenario> MixedScenarios(const std::string& separator) {
    std::vector<std::string> thirtyYears = {"1991", "2020"};
    for (int i = 0; i < 30; ++i) {
        thirtyYears.push_back(std::to_string(200 - 3 * i) + ".25");
    }
    std::vector<Scenario> scenarios = {
        {"four years", {"1999", "2002", "10", "12", "13", "15"}, {}},
        {"five years", {"1999", "2003", "100", "90", "85", "70", "60"}, {}},
        {"thirty years", thirtyYears, {}},
        {"two years", {"2001", "2002", "12.3", "12.5"}, {}},
        {"hexadecimal and spaced years", {" $7CF", "0x7D2", "1", "2", "3", " 4"}, {}},
        {"the lowest years", {"-2147483648", "-2147483647", "7", "8"}, {}},
        {"the highest years", {"2147483646", "2147483647", "8", "7"}, {}},
    };
    for (Scenario& scenario : scenarios) {
        scenario.answers = WithSeparator(scenario.answers, separator);
    }
    for (const RunFailure& failure : RunFailures(separator)) {
        scenarios.push_back({failure.name, failure.answers, failure.message});
    }
    return scenarios;
}

} // namespace trevian::testing
