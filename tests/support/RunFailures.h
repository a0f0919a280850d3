#pragma once

#include "tests/support/ErrorMessages.h"

#include <string>
#include <vector>

// Every kind of entry that ends a run with an error: what the library, window and scenario tests
// each drive through their own level.
namespace trevian::testing {

// How far a failing run gets before its error.
enum class FailureStage {
    BeforeOutput,      // nothing is appended
    AfterCoefficients, // the rows and the coefficients are shown, no growth lines
    AfterGrowth,       // everything but the verdict is shown
};

struct RunFailure {
    std::string name;
    // The answers to the prompts, exactly as many as the run shows.
    std::vector<std::string> answers;
    // The message of the error that ends the run; the error box adds the full stop.
    std::string message;
    FailureStage stage;
};

// `separator` is the run's decimal separator: "not a number" is a value with the other one.
inline std::vector<RunFailure> RunFailures(const std::string& separator = ".") {
    using messages::NotAnInteger;
    using messages::NotAReal;
    const std::string invalid = "Invalid floating point operation";
    const std::string overflow = "Floating point overflow";
    const std::string zeroDivide = "Floating point division by zero";
    const std::string tooLong = "Период анализа не может превышать 30 лет";
    const std::string longYear(255, '1');
    const std::string longValue(255, '9');
    constexpr FailureStage before = FailureStage::BeforeOutput;
    const std::string wrongSeparator = separator == "," ? "12.5" : "12,5";
    return {
        {"not an integer", {"abc"}, NotAnInteger("abc"), before},
        {"empty year", {""}, NotAnInteger(""), before},
        {"year with a trailing space", {"1999", "2002 "}, NotAnInteger("2002 "), before},
        {"year out of range", {"2147483648"}, NotAnInteger("2147483648"), before},
        {"255 digits as a year", {longYear}, NotAnInteger(longYear), before},
        {"not a number", {"1999", "2002", "10", wrongSeparator}, NotAReal(wrongSeparator), before},
        {"letters as a value", {"1999", "2002", "10", "x1"}, NotAReal("x1"), before},
        {"empty value", {"1999", "2002", "10", ""}, NotAReal(""), before},
        {"value beyond single precision", {"1999", "2002", "1E39"}, overflow, before},
        {"255 digits as a value", {"2001", "2002", longValue}, overflow, before},
        {"last year before the first", {"2002", "1999"}, invalid, before},
        {"one year", {"2000", "2000", "5"}, invalid, before},
        {"thirty-one years", {"1999", "2029"}, tooLong, before},
        {"thirty-one years from 1990", {"1990", "2020"}, tooLong, before},
        {"two centuries", {"1900", "2100"}, tooLong, before},
        {"from zero to the highest year", {"0", "2147483647"}, tooLong, before},
        {"the whole 32-bit range", {"-2147483648", "2147483647"}, tooLong, before},
        {"reversed 32-bit extremes", {"2147483647", "-2147483648"}, invalid, before},
        {"zero trend at the first year",
         {"2001", "2003", "0", "1", "2"},
         zeroDivide,
         FailureStage::AfterCoefficients},
        {"all zero", {"2001", "2003", "0", "0", "0"}, invalid, FailureStage::AfterCoefficients},
        // The growth step reports "pow: DOMAIN error" before the verdict fails.
        {"trend changes sign",
         {"2001", "2003", "1", "0", "-1"},
         invalid,
         FailureStage::AfterGrowth},
    };
}

inline std::vector<RunFailure> RunFailures(FailureStage stage, const std::string& separator = ".") {
    std::vector<RunFailure> selected;
    for (RunFailure& failure : RunFailures(separator)) {
        if (failure.stage == stage) {
            selected.push_back(std::move(failure));
        }
    }
    return selected;
}

} // namespace trevian::testing
