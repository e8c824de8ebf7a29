#pragma once
// What a user does to the window's controls, as key and mouse events on the real widgets.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace flashet::test {

// Clicks the list entry captioned `caption`, scrolling it into view first.
inline void ClickListEntry(QListWidget& list, const QString& caption) {
  const QList<QListWidgetItem*> found = list.findItems(caption, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << caption.toStdString();
  list.scrollToItem(found.first());
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(found.first()).center());
}

// Clicks into the edit, replaces its text by typing, and leaves it with Tab.
inline void TypeInto(QLineEdit& edit, const QString& text) {
  QTest::mouseClick(&edit, Qt::LeftButton);
  edit.selectAll();
  QTest::keyClick(&edit, Qt::Key_Delete);
  QTest::keyClicks(&edit, text);
  QTest::keyClick(&edit, Qt::Key_Tab);
}

// Toggles a check box or picks a radio button the way the keyboard does.
inline void PressSpace(QAbstractButton& button) { QTest::keyClick(&button, Qt::Key_Space); }

}  // namespace flashet::test
