#include "ColumnRoles.h"

#include "ColumnNames.h"
#include "Exceptions.h"
#include "NumberCells.h"

#include <algorithm>
#include <array>

namespace trevian::batch {

namespace {

constexpr std::array YearNames = {std::string_view("year"), std::string_view("год")};
constexpr std::array ValueNames = {std::string_view("value"), std::string_view("заболеваемость"),
                                   std::string_view("значение")};
constexpr std::array CasesNames = {std::string_view("cases"), std::string_view("случаи")};
constexpr std::array PopulationNames = {std::string_view("population"),
                                        std::string_view("население")};

template <std::size_t N>
std::optional<std::size_t> FindColumn(const std::vector<std::string>& folded,
                                      const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < folded.size(); ++i) {
        if (std::find(names.begin(), names.end(), folded[i]) != names.end()) {
            return i;
        }
    }
    return std::nullopt;
}

std::vector<std::string> FoldAll(const std::vector<std::string>& header) {
    std::vector<std::string> folded;
    folded.reserve(header.size());
    for (const std::string& cell : header) {
        folded.push_back(FoldName(cell));
    }
    return folded;
}

} // namespace

bool NamesYearColumn(const std::vector<std::string>& header) {
    return FindColumn(FoldAll(header), YearNames).has_value();
}

Layout LayoutFromHeader(const std::vector<std::string>& header, bool rate) {
    const std::vector<std::string> folded = FoldAll(header);
    const std::optional<std::size_t> year = FindColumn(folded, YearNames);
    if (!year) {
        throw Exception("в строке заголовка нет столбца года (year или год)");
    }
    Layout layout;
    layout.yearColumn = *year;
    const std::optional<std::size_t> value = FindColumn(folded, ValueNames);
    const std::optional<std::size_t> cases = FindColumn(folded, CasesNames);
    const std::optional<std::size_t> population = FindColumn(folded, PopulationNames);
    std::vector<std::size_t> taken = {*year};
    if (rate) {
        if (!cases || !population) {
            throw Exception("для --rate-per нужны столбцы числа случаев (cases или случаи) и "
                            "населения (population или население)");
        }
        layout.rate = true;
        layout.casesColumn = *cases;
        layout.populationColumn = *population;
        taken.push_back(*cases);
        taken.push_back(*population);
    } else if (value) {
        layout.valueColumn = *value;
        taken.push_back(*value);
    } else if (cases || population) {
        throw Exception("в строке заголовка есть столбцы случаев и населения, но нет столбца "
                        "заболеваемости: для расчёта на N жителей укажите --rate-per N");
    } else {
        layout.kind = LayoutKind::Wide;
    }
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (std::find(taken.begin(), taken.end(), i) == taken.end()) {
            layout.seriesColumns.push_back(i);
        }
    }
    if (layout.kind == LayoutKind::Wide) {
        if (layout.seriesColumns.empty()) {
            throw Exception("в строке заголовка только столбец года: нет ни столбца значений "
                            "(value, заболеваемость или значение), ни столбцов рядов");
        }
        layout.keyNames = {"series"};
    } else {
        for (const std::size_t column : layout.seriesColumns) {
            layout.keyNames.emplace_back(exchange::TrimCell(header[column]));
        }
    }
    layout.fieldsNeeded = *std::max_element(taken.begin(), taken.end()) + 1;
    if (layout.kind == LayoutKind::Long && !layout.seriesColumns.empty()) {
        layout.fieldsNeeded = std::max(layout.fieldsNeeded, layout.seriesColumns.back() + 1);
    }
    return layout;
}

} // namespace trevian::batch
