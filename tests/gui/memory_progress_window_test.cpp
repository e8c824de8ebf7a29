// The progress window's scope as any caller (the window, or a library host with no window of
// its own) relies on it: shown centred, the owner disabled while it lives, and everything undone
// on every way out, an error included; Cancel and Esc only set the cancel byte.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <stdexcept>

#include "gui/glow_button.h"
#include "gui/progress_form.h"

namespace flashet::test {
namespace {

TEST(ProgressWindowScopeTest, DisablesItsOwnerAndUndoesEverythingWhenAnErrorLeavesTheScope) {
  QWidget owner;
  owner.setGeometry(100, 80, 700, 600);
  owner.show();
  uint8_t cancel = 0;
  QPointer<gui::TProgressForm> seen;
  try {
    gui::ProgressWindowScope scope(&owner, &cancel);
    gui::TProgressForm& form = scope.form();
    seen = &form;
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_EQ(form.frameGeometry().center(), owner.frameGeometry().center());
    const TransferHooks hooks = scope.Hooks();
    EXPECT_EQ(hooks.cancel, &cancel);
    EXPECT_EQ(hooks.progress_bar, static_cast<ProgressBar*>(&form));
    EXPECT_NE(hooks.pump, nullptr);
    EXPECT_TRUE(hooks.own_link);
    throw std::runtime_error("a file error");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(seen.isNull()) << "the progress window outlived its scope";
  EXPECT_TRUE(owner.isEnabled());
  EXPECT_EQ(cancel, 0);
}

// A window manager keeps a transient window above its parent: raising the main window (a click
// on its caption) never buries the progress window and its Cancel button under it.
TEST(ProgressWindowScopeTest, TheOwnersWindowIsItsTransientParent) {
  QWidget main_window;
  auto* owner = new QWidget(&main_window);
  main_window.setGeometry(100, 80, 700, 600);
  main_window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_window));
  uint8_t cancel = 0;
  gui::ProgressWindowScope scope(owner, &cancel);
  ASSERT_NE(scope.form().windowHandle(), nullptr);
  EXPECT_EQ(scope.form().windowHandle()->transientParent(), main_window.windowHandle());
}

TEST(ProgressWindowScopeTest, WithoutOwnerStandsInTheMiddleOfTheScreen) {
  uint8_t cancel = 0;
  gui::ProgressWindowScope scope(nullptr, &cancel);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE((scope.form().frameGeometry().center() - screen.center()).manhattanLength(), 1);
  EXPECT_EQ(scope.form().size(), QSize(361, 162));
}

TEST(ProgressWindowScopeTest, CancelAndEscOnlySetTheCancelByte) {
  uint8_t cancel = 0;
  gui::ProgressWindowScope scope(nullptr, &cancel);
  scope.SetText("Writing flash...");
  auto* cancel_button = scope.form().findChild<gui::GlowButton*>("AdvGlowButton1");
  ASSERT_NE(cancel_button, nullptr);
  EXPECT_EQ(cancel_button->text(), "Cancel");
  QTest::mouseClick(cancel_button, Qt::LeftButton);
  EXPECT_EQ(cancel, 1);
  EXPECT_TRUE(scope.form().isVisible());
  cancel = 0;
  QTest::keyClick(&scope.form(), Qt::Key_Escape);
  EXPECT_EQ(cancel, 1);
  EXPECT_EQ(scope.form().Text(), "Writing flash...");
}

}  // namespace
}  // namespace flashet::test
