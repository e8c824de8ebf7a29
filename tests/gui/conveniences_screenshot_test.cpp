// Pictures for review of what a user at the desk sees: a drop's result, a tooltip with a whole
// option text, and the question before closing a modified project as Qt's real box shows it.
// Written to <build>/screenshots/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include "core/project_file.h"
#include "gui/project_actions.h"
#include "gui/qt_dialogs.h"
#include "tests/gui/support/user_input.h"
#include "tests/gui/support/window_fixture.h"

namespace flashet::test {
namespace {

void Save(const QImage& image, const QString& name) {
  const QString folder = FLASHET_SCREENSHOT_DIR;
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(image.save(folder + "/" + name)) << name.toStdString();
}

class ConveniencesScreenshotTest : public WindowTest {
 protected:
  void SetUp() override { OpenWindow(); }
};

TEST_F(ConveniencesScreenshotTest, DropResult) {
  const QString flash = EmptyHexFile("blink.hex");
  const QString eeprom = EmptyHexFile("blink.eep");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(flash), QUrl::fromLocalFile(eeprom), QUrl("https://example.org/fw/other.hex")});
  QWidget* target = Find<QWidget>("PanelOtherFunctions");
  QDragEnterEvent enter(QPoint(20, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(20, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  QApplication::processEvents();
  ASSERT_EQ(Find<QLineEdit>("EdFlashFile")->text(), flash);
  ASSERT_EQ(Find<QLineEdit>("EdEEPROMFile")->text(), eeprom);
  Save(window().grab().toImage(), "drop-result.png");
}

TEST_F(ConveniencesScreenshotTest, ToolTipWithAWholeOptionText) {
  ClickListEntry(*Find<QListWidget>("LvDevices"), "ATmega328P");
  auto* list = Find<QComboBox>("SUT_CKSEL");
  ASSERT_NE(list, nullptr);
  // The longest option: the one the closed list cuts most.
  int longest = 0;
  for (int item = 1; item < list->count(); ++item) {
    if (list->itemText(item).size() > list->itemText(longest).size()) longest = item;
  }
  list->setCurrentIndex(longest);
  const QPoint inside(list->width() / 2, list->height() / 2);
  QHelpEvent help(QEvent::ToolTip, inside, list->mapToGlobal(inside));
  QApplication::sendEvent(list, &help);
  QApplication::processEvents();
  ASSERT_TRUE(QToolTip::isVisible()) << "the list showed no tooltip";
  ASSERT_EQ(QToolTip::text(), list->currentText());
  // The tooltip is a window of its own: painted over the window's picture where it stands.
  QImage picture = window().grab().toImage();
  QWidget* tip = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->isVisible() && top->inherits("QTipLabel")) tip = top;
  }
  ASSERT_NE(tip, nullptr);
  {
    QPainter painter(&picture);
    painter.drawPixmap(window().mapFromGlobal(tip->pos()), tip->grab());
  }
  Save(picture, "option-tooltip.png");
  QToolTip::hideText();
}

// The box Qt's dialogs show for the question, with the text the window asks it with; Cancel is
// pressed on it once pictured.
TEST_F(ConveniencesScreenshotTest, UnsavedProjectQuestion) {
  const std::string path = chip_.file("bench job.avp");
  SaveProjectFile(path, BenchJobProject());
  gui::LoadProjectFrom(window(), QString::fromStdString(path));
  Find<QComboBox>("CBFreq")->setCurrentIndex(6);
  dialogs_->message_answers = {gui::MessageAnswer::kCancel};
  CloseWindow();
  ASSERT_EQ(dialogs_->messages.size(), 1U);

  QImage picture;
  QTimer::singleShot(0, [&picture] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    picture = box->grab().toImage();
    box->button(QMessageBox::Cancel)->click();
  });
  gui::QtDialogs dialogs;
  const gui::MessageAnswer answer = dialogs.ShowMessage(&window(), gui::MessageIcon::kQuestion,
                                                        dialogs_->messages[0].text, dialogs_->messages[0].buttons);
  EXPECT_EQ(answer, gui::MessageAnswer::kCancel);
  ASSERT_FALSE(picture.isNull()) << "no box was shown";
  Save(picture, "unsaved-project-question.png");
}

}  // namespace
}  // namespace flashet::test
