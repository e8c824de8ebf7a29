// The log of a window left open all day: it keeps its newest lines and drops the oldest, so its
// memory stays bounded however many chips are programmed.
#include <gtest/gtest.h>

#include <QAction>
#include <QString>

#include "gui/log_view.h"

namespace flashet::test {
namespace {

QString Line(int number) { return QString("Line %1.").arg(number); }

TEST(LogViewTest, KeepsTheNewestLinesAndDropsTheOldest) {
  gui::LogView log(nullptr);
  const int extra = 250;
  for (int line = 0; line < gui::kLogLineLimit + extra; ++line) log.LogMessage(Line(line), line % 3, 1);
  log.LogMessage(".", 0, 0);
  const QStringList lines = log.Lines();
  ASSERT_EQ(lines.size(), gui::kLogLineLimit);
  EXPECT_EQ(lines.first(), Line(extra));
  EXPECT_EQ(lines.last(), Line(gui::kLogLineLimit + extra - 1) + ".") << "dots still continue the last line";
}

TEST(LogViewTest, StaysBoundedAfterClear) {
  gui::LogView log(nullptr);
  for (int line = 0; line < 10; ++line) log.LogMessage(Line(line), 0, 1);
  log.findChild<QAction*>("MIClearLog")->trigger();
  EXPECT_TRUE(log.Lines().isEmpty());
  for (int line = 0; line < gui::kLogLineLimit + 1; ++line) log.LogMessage(Line(line), 2, 1);
  const QStringList lines = log.Lines();
  ASSERT_EQ(lines.size(), gui::kLogLineLimit);
  EXPECT_EQ(lines.first(), Line(1));
}

}  // namespace
}  // namespace flashet::test
