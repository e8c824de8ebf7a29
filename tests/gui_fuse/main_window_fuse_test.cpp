// The editor inside the real main window: a device selection in the list rebuilds the panels
// and refreshes the byte edits, the fuse bar's Write reaches the virtual chip, and pictures of
// the window with a three-byte and a two-byte device land in build/screenshots/.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTextEdit>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "gui/fuse_editor/bit_controls.h"
#include "gui/main_form.h"
#include "tests/chip/virtual_chip.h"
#include "tests/gui/support/scripted_dialogs.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace {

// Settings are neither read nor written: the window starts at its first device.
class NoSettings : public gui::WindowSettings {
 public:
  void Restore(gui::WindowStateHolder&, gui::SerialNumberPanel&) override {}
  void Store(const gui::WindowStateHolder&, gui::SerialNumberPanel&) override {}
};

class MainWindowFuseTest : public VirtualChipTest {
 protected:
  void Open(const std::string& device) {
    UseDevice(device);
    window_ = std::make_unique<gui::TForm1>(std::make_unique<ScriptedDialogs>(boxes_),
                                            std::make_unique<NoSettings>());
    ASSERT_TRUE(window_->DeviceDatabaseFound());
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    window_->SelectDevInListByName(device);
  }

  template <typename T>
  T& Child(const char* name) {
    T* child = window_->findChild<T*>(name);
    if (child == nullptr) throw std::logic_error(std::string("no control ") + name);
    return *child;
  }

  void SaveScreenshot(const std::string& device) {
    const QString folder = FLASHET_SCREENSHOT_DIR;
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file =
        folder + "/main_window_fuse_editor_" + QString::fromStdString(device) + ".png";
    ASSERT_TRUE(window_->grab().save(file)) << file.toStdString();
    EXPECT_GT(QFileInfo(file).size(), 0);
  }

  // Types `text` into the byte edit as a user does and leaves it with Tab.
  void TypeInto(const char* edit_name, const QString& text) {
    auto& edit = Child<QLineEdit>(edit_name);
    QTest::mouseClick(&edit, Qt::LeftButton);
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&edit, text);
    QTest::keyClick(&edit, Qt::Key_Tab);
  }

  QString Log() { return Child<QTextEdit>("RichEdit1").toPlainText(); }

  std::shared_ptr<DialogScript> boxes_ = std::make_shared<DialogScript>();
  std::unique_ptr<gui::TForm1> window_;
};

// SPIEN, RSTDISBL and DWEN: unprogramming the first or programming the others takes the chip
// off ISP for good. A byte edit never changes them; a read still shows the chip's truth.
TEST_F(MainWindowFuseTest, ByteEditsNeverChangeProtectedFields) {
  Open("ATmega328P");
  chip().Sim("set", {"--fuses", "62", "D9", "FF"});
  struct Typed {
    QString text;
    QString written;  // the edit afterwards: what Write sends
    QString kept;     // the log line, or empty
  };
  const Typed cases[] = {
      {"0xF9", "0xD9", "Protected fuse bit SPIEN kept its state."},
      {"0x59", "0xD9", "Protected fuse bit RSTDISBL kept its state."},
      {"0x19", "0xD9", "Protected fuse bits RSTDISBL, DWEN kept their state."},
      {"0xD1", "0xD1", ""},  // EESAVE is the user's to choose
  };
  for (const Typed& typed : cases) {
    Child<QTextEdit>("RichEdit1").clear();
    TypeInto("EditFBHigh", typed.text);
    EXPECT_EQ(Child<QLineEdit>("EditFBHigh").text(), typed.written) << typed.text.toStdString();
    if (typed.kept.isEmpty()) {
      EXPECT_FALSE(Log().contains("Protected")) << Log().toStdString();
    } else {
      EXPECT_EQ(Log().count(typed.kept), 1) << Log().toStdString();
    }
  }
  EXPECT_TRUE(Child<QCheckBox>("SPIEN").isChecked());
  QTest::mouseClick(&Child<QPushButton>("AdvGlowButton1"), Qt::LeftButton);
  EXPECT_EQ(chip().Show("fuses"), "62 D1 FF");

  // A chip that somehow has SPIEN unprogrammed reads as it is, and stays so when written.
  chip().Sim("set", {"--fuses", "62", "F9", "FF"});
  QTest::mouseClick(&Child<QPushButton>("AdvGlowButton3"), Qt::LeftButton);
  EXPECT_EQ(Child<QLineEdit>("EditFBHigh").text(), "0xF9");
  EXPECT_FALSE(Child<QCheckBox>("SPIEN").isChecked());
  TypeInto("EditFBHigh", "0xD9");
  EXPECT_EQ(Child<QLineEdit>("EditFBHigh").text(), "0xF9");
  EXPECT_THAT(boxes_->MessageTexts(), ::testing::IsEmpty());
  const QString folder = FLASHET_SCREENSHOT_DIR;
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_TRUE(window_->grab().save(folder + "/main_window_protected_fuse_kept.png"));
}

TEST_F(MainWindowFuseTest, SelectingAThreeByteDeviceBuildsItsPanelsAndEdits) {
  Open("ATmega328P");
  EXPECT_EQ(gui::PanelBitControlCount(Child<QWidget>("PanelFusesLow")), 3);
  EXPECT_EQ(gui::PanelBitControlCount(Child<QWidget>("PanelFusesHigh")), 7);
  EXPECT_EQ(gui::PanelBitControlCount(Child<QWidget>("PanelFusesExtended")), 1);
  EXPECT_EQ(gui::PanelBitControlCount(Child<QWidget>("PanelLockBits")), 3);
  EXPECT_EQ(Child<QLineEdit>("EditFBLow").text(), "0x62");
  EXPECT_EQ(Child<QLineEdit>("EditFBHigh").text(), "0xD9");
  EXPECT_EQ(Child<QLineEdit>("EditFBExtended").text(), "0xFF");
  EXPECT_EQ(Child<QLineEdit>("EditLB").text(), "0xFF");
  EXPECT_NE(window_->findChild<QWidget*>("AdvPanelLBControl"), nullptr);
  EXPECT_THAT(boxes_->MessageTexts(), ::testing::IsEmpty());
  SaveScreenshot("ATmega328P");

  chip().Sim("set", {"--fuses", "E2", "D9", "FF"});
  QTest::mouseClick(&Child<QPushButton>("AdvGlowButton3"), Qt::LeftButton);
  EXPECT_EQ(Child<QLineEdit>("EditFBLow").text(), "0xE2");
  Child<QLineEdit>("EditFBLow").setText("0x62");
  QTest::mouseClick(&Child<QPushButton>("AdvGlowButton1"), Qt::LeftButton);
  // Read gave the panels E2 D9 FF; the edit's 0x62 is not what goes out. The chip implements
  // three bits of its extended byte, so the others read back as 1.
  EXPECT_EQ(chip().Show("fuses"), "E2 D9 FF") << "Write sends the panels, not the edit's text";
  EXPECT_TRUE(Child<QPushButton>("AdvGlowButton1").isEnabled());
}

TEST_F(MainWindowFuseTest, SelectingATwoByteDeviceEmptiesTheExtendedPanel) {
  Open("ATtiny13");
  EXPECT_EQ(gui::PanelBitControlCount(Child<QWidget>("PanelFusesExtended")), 0);
  EXPECT_EQ(Child<QWidget>("PanelFusesExtended").height(), 80);
  EXPECT_FALSE(Child<QLineEdit>("EditFBExtended").isEnabled());
  EXPECT_EQ(Child<QLineEdit>("EditFBExtended").text(), "0xFF");
  EXPECT_EQ(Child<QLineEdit>("EditFBLow").text(), "0x6A");
  SaveScreenshot("ATtiny13");
}

}  // namespace
}  // namespace flashet::test
