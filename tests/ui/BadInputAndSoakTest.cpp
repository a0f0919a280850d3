#include "tests/ui/ScenarioRunner.h"

namespace trevian::testing {
namespace {

// Each entry through the real window: the right boxes, the right lines, nothing lost.
TEST_F(WindowScenarioTest, EveryKindOfEntryEndsInTheRightBoxWithNothingLost) {
    ModalDriver driver;
    for (const Scenario& scenario : MixedScenarios(Separator())) {
        SCOPED_TRACE(scenario.name);
        const Outcome outcome = Expected(scenario, Separator());
        EXPECT_EQ(outcome.error, scenario.error);
        const auto expected = AfterOutcome(AllLines(), outcome);
        const int points = Chart()->Series(0)->Count();
        RunThroughWindow(driver, scenario, outcome);
        EXPECT_EQ(AllLines(), expected);
        EXPECT_EQ(Chart()->Series(0)->Count(), points + static_cast<int>(outcome.points[0].size()));
        EXPECT_EQ(Chart()->Series(1)->Count(), points + static_cast<int>(outcome.points[1].size()));
    }
}

TEST_F(WindowScenarioTest, EntriesAreCutAt255Characters) {
    ModalDriver driver;
    const QString typed = QString(300, u'7');
    QString kept;
    driver.ExpectPrompt("Введите", "Введите с какого года производить анализ", "1999")
        .Type(typed)
        .Inspect([&kept](QWidget& dialog) { kept = dialog.findChild<QLineEdit*>()->text(); })
        .Confirm();
    ExpectErrorBox(driver, "'" + QString(255, u'7') + "' is not a valid integer value.");
    ClickStart(driver);
    EXPECT_EQ(kept.size(), 255);
}

// A thousand runs in one process, good ones mixed with every failing kind: afterwards every
// column holds exactly what the runs appended, and the window still answers.
TEST_F(WindowScenarioTest, SoakOfAThousandRuns) {
    const std::vector<Scenario> scenarios = MixedScenarios(Separator());
    std::vector<Outcome> outcomes;
    for (const Scenario& scenario : scenarios) {
        outcomes.push_back(Expected(scenario, Separator()));
    }
    auto expected = AllLines();
    std::size_t points = 0;
    ModalDriver driver;
    constexpr int Runs = 1000;
    for (int run = 0; run < Runs; ++run) {
        const std::size_t which = static_cast<std::size_t>(run) % scenarios.size();
        RunThroughWindow(driver, scenarios[which], outcomes[which]);
        expected = AfterOutcome(expected, outcomes[which]);
        points += outcomes[which].points[0].size();
        if (::testing::Test::HasFailure()) {
            FAIL() << "run " << run << ": " << scenarios[which].name;
        }
    }
    EXPECT_EQ(AllLines(), expected);
    ASSERT_EQ(Chart()->Series(0)->Count(), static_cast<int>(points));
    ASSERT_EQ(Chart()->Series(1)->Count(), static_cast<int>(points));
    // Every point stands at its year, the last one too.
    const TLineSeries* actual = Chart()->Series(0);
    EXPECT_EQ(actual->XValue(static_cast<int>(points) - 1),
              actual->Label(static_cast<int>(points) - 1).toDouble());

    // Still answering: the help window opens and one more run works.
    TForm2* help = OpenHelp();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    RunThroughWindow(driver, scenarios[0], outcomes[0]);
    EXPECT_EQ(Lines(7).mid(Lines(7).size() - 2), outcomes[0].lines[6]);
}

} // namespace
} // namespace trevian::testing
