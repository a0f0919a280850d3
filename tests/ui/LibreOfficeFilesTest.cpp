#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "DataWindowFixture.h"

namespace trevian::testing {
namespace {

// Files that LibreOffice Calc saved (tests/ui/data/libreoffice/make-files.py), opened through the
// data window's own path and analysed: every value arrives as the number Calc held.
struct CalcFile {
    const char* name;
    const char* file;
};

void PrintTo(const CalcFile& c, std::ostream* out) {
    *out << c.file;
}

class LibreOfficeFileTest : public DataWindowTest, public ::testing::WithParamInterface<CalcFile> {};

TEST_P(LibreOfficeFileTest, OpensWithEveryValueAndAnalyses) {
    const QString path =
        QStringLiteral(TREVIAN_TEST_DATA) + "/libreoffice/" + QString::fromUtf8(GetParam().file);
    Fill(1999, {"keep"});
    Data().OpenFile(path);
    EXPECT_EQ(FirstYear()->value(), 2001);
    EXPECT_EQ(Model().State().values, Local(QStringList{"12.5", "13", "14.25", "15", "16.1"}));

    ModalDriver driver;
    Analyse(driver);
    ASSERT_EQ(Form1->History().Runs().size(), 1u);
    const RunRecord& run = Form1->History().Runs().back();
    EXPECT_EQ(run.firstYear, 2001);
    EXPECT_EQ(run.lastYear, 2005);
    EXPECT_EQ(run.values, (std::vector<float>{12.5f, 13.0f, 14.25f, 15.0f, 16.1f}));
    EXPECT_TRUE(run.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Calc, LibreOfficeFileTest,
                         ::testing::Values(CalcFile{"xlsx", "series.xlsx"},
                                           CalcFile{"ods", "series.ods"},
                                           CalcFile{"csv_saved_in_a_Russian_profile",
                                                    "series-ru.csv"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace trevian::testing
