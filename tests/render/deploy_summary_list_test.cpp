// The deployment list made while the summaries arrive: a name that comes again takes its first
// row's place, a null takes the row away, and completed deployments show only when asked for.
#include <gtest/gtest.h>

#include "render/deploy_summary_list.h"
#include "ui/color.h"
#include "ui/table.h"

namespace korvane::render {
namespace {

model::DeploySummary summary(std::string id, std::string label, std::string status) {
  model::DeploySummary s;
  s.Id = std::move(id);
  s.Label = std::move(label);
  s.Status = std::move(status);
  s.Routes = {"a.example.test", "b.example.test"};
  return s;
}

std::string printed(const DeploySummaryRows& rows) {
  std::string out;
  ui::UI ui([&out](std::string_view text) { out.append(text); });
  rows.print(ui);
  return out;
}

TEST(DeploySummaryRows, RowsFollowTheSlotsOfTheirNames) {
  ui::setColorEnabledForTesting(false);
  const auto one = summary("id-1", "one", "IN_PROGRESS");
  const auto done = summary("id-2", "two", "COMPLETED");
  const auto three = summary("id-3", "three-longer", "PAUSED");
  const auto again = summary("id-2b", "two-again", "IN_PROGRESS");
  for (const bool all : {false, true}) {
    DeploySummaryRows table(DeploySummaryRows::Form::Table, all);
    DeploySummaryRows ids(DeploySummaryRows::Form::Ids, all);
    for (auto* rows : {&table, &ids}) {
      rows->take(0, &one);
      rows->take(1, &done);
      rows->take(2, &three);
      rows->take(3, &one);
      rows->take(3, nullptr);  // the fourth name's value is null in the end
    }
    EXPECT_EQ(printed(ids), "id-1\nid-2\nid-3\n");
    const std::string header =
        "label          id     status        start group   successor group   phase     "
        "time remaining   routes   \n";
    const std::string first =
        "one            id-1   in_progress     (0)           (0)             initial   "
        "                 a.example.test,b.example.test   \n";
    const std::string second =
        "two            id-2   completed       (0)           (0)                       "
        "                 a.example.test,b.example.test   \n";
    const std::string third =
        "three-longer   id-3   paused          (0)           (0)             initial   "
        "                 a.example.test,b.example.test   \n";
    EXPECT_EQ(printed(table), all ? header + first + second + third : header + first + third);
    // A later value of the second name takes its place, shown or not.
    table.take(1, &again);
    ids.take(1, &again);
    EXPECT_EQ(printed(ids), "id-1\nid-2b\nid-3\n");
    const std::string rows = printed(table);
    EXPECT_LT(rows.find("id-1"), rows.find("id-2b"));
    EXPECT_LT(rows.find("id-2b"), rows.find("id-3"));
    EXPECT_EQ(rows.find("id-2 "), std::string::npos);
  }
  DeploySummaryRows none(DeploySummaryRows::Form::Table, false);
  none.take(0, nullptr);
  const auto completed = summary("id-9", "nine", "COMPLETED");
  none.take(1, &completed);
  EXPECT_TRUE(none.empty());
  ui::resetColorSwitchForTesting();
}

}  // namespace
}  // namespace korvane::render
