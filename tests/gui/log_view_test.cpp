// The log of a window left open all day: it keeps its newest lines and drops the oldest, so its
// memory stays bounded however many chips are programmed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>

#include "gui/log_view.h"

namespace flashet::test {
namespace {

QString Line(int number) { return QString("Line %1.").arg(number); }

TEST(LogViewTest, KeepsTheNewestLinesAndDropsTheOldest) {
  gui::LogView log(nullptr);
  const int most = gui::kLogLineLimit + gui::kLogTrimLines;
  for (int line = 0; line < most; ++line) log.LogMessage(Line(line), line % 3, 1);
  EXPECT_EQ(log.Lines().size(), most) << "nothing dropped up to the step";
  log.LogMessage(Line(most), 1, 1);
  log.LogMessage(".", 0, 0);
  const QStringList lines = log.Lines();
  ASSERT_EQ(lines.size(), gui::kLogLineLimit);
  EXPECT_EQ(lines.first(), Line(most + 1 - gui::kLogLineLimit));
  EXPECT_EQ(lines.last(), Line(most) + ".") << "dots still continue the last line";
  // The lines kept keep the colours they were logged in (the kinds cycle black, red, green).
  const auto colour = [](const QTextBlock& block) { return block.begin().fragment().charFormat().foreground().color(); };
  const QTextBlock first = log.document()->begin();
  EXPECT_EQ(colour(first), colour(first.next().next().next()));
  EXPECT_NE(colour(first), colour(first.next()));
  EXPECT_NE(colour(first.next()), colour(first.next().next()));
}

TEST(LogViewTest, StaysBoundedAfterClear) {
  gui::LogView log(nullptr);
  for (int line = 0; line < 10; ++line) log.LogMessage(Line(line), 0, 1);
  log.findChild<QAction*>("MIClearLog")->trigger();
  EXPECT_TRUE(log.Lines().isEmpty());
  for (int line = 0; line <= gui::kLogLineLimit + gui::kLogTrimLines; ++line) log.LogMessage(Line(line), 2, 1);
  const QStringList lines = log.Lines();
  ASSERT_EQ(lines.size(), gui::kLogLineLimit);
  EXPECT_EQ(lines.first(), Line(gui::kLogTrimLines + 1));
}

// A bench copies lines out of the log into a report: Copy follows the selection, Select all
// takes every line, and the clipboard gets the text without colours.
TEST(LogViewTest, SelectAllThenCopyPutsEveryLineOnTheClipboard) {
  gui::LogView log(nullptr);
  log.LogMessage("Writing flash...", 0, 1);
  log.LogMessage("...", 0, 0);
  log.LogMessage("Flash memory verification succeded.", 2, 1);
  auto* copy = log.findChild<QAction*>("MICopyLog");
  auto* select_all = log.findChild<QAction*>("MISelectAllLog");
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(select_all, nullptr);
  EXPECT_FALSE(copy->isEnabled()) << "nothing is selected yet";
  QApplication::clipboard()->setText("before");
  select_all->trigger();
  EXPECT_TRUE(copy->isEnabled());
  copy->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "Writing flash......\nFlash memory verification succeded.");
}

}  // namespace
}  // namespace flashet::test
