#pragma once

#include <cstdint>

namespace trevian {

// Which of a Russian noun's three forms agrees with a count: "1 точка", "3 точки", "5 точек"
// (and "11 точек", "21 точка"). The form for one, for two to four, and for the rest.
template <class Form>
const Form& RussianPlural(std::int64_t count, const Form& one, const Form& few, const Form& many) {
    const std::int64_t lastTwo = count % 100;
    const std::int64_t last = count % 10;
    if (lastTwo >= 11 && lastTwo <= 14) {
        return many;
    }
    if (last == 1) {
        return one;
    }
    if (last >= 2 && last <= 4) {
        return few;
    }
    return many;
}

} // namespace trevian
