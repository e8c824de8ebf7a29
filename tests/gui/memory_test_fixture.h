#pragma once
// What the memory and serial-number window tests share: the window on the virtual ATmega328P,
// identified with F5, and a user's hands: typing into edits, ticking check boxes, pressing
// buttons and keys. A watcher samples the progress window while an operation pumps events.
#include <QImage>
#include <QRect>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "tests/gui/support/window_fixture.h"

namespace flashet::gui {
class TProgressForm;
}

namespace flashet::test {

// The progress window shown at this moment, or null.
gui::TProgressForm* ShownProgressForm();

// What the progress window looked like each time the event loop ran during an operation.
struct ProgressSample {
  QRect geometry;
  Qt::WindowFlags flags;
  QString text;
  bool bar_visible = false;
  int bar_maximum = 0;
  bool main_window_enabled = true;
};

class ProgressWatcher {
 public:
  explicit ProgressWatcher(const QWidget& main_window);
  const std::vector<ProgressSample>& samples() const { return samples_; }
  std::vector<QString> Texts() const;  // the label's texts, each once, in order
  // A picture of the progress window, taken once while it showed `text` and a third of the bar.
  const QImage& picture() const { return picture_; }
  void PictureWhenShowing(const QString& text) { picture_text_ = text; }

 private:
  void Sample();
  const QWidget& main_window_;
  QTimer timer_;
  std::vector<ProgressSample> samples_;
  QString picture_text_;
  QImage picture_;
};

class MemoryWindowTest : public WindowTest {
 protected:
  // The window on the chip, the chip identified (ATmega328P selected).
  void SetUp() override;

  void TypeInto(const char* edit_name, const QString& text);
  void SetChecked(const char* check_box_name, bool checked);
  void PressKey(Qt::Key key);
  // A scratch file beside the chip.
  std::string Scratch(const std::string& name) const { return chip_.file(name); }
  // Saves `image` as an Intel HEX file in the scratch folder; returns its path.
  std::string SaveImage(const TVTXHexFile& image, const std::string& name) const;
  bool Logged(const QString& text) const;
  // The log's line `text`, in its colour; fails the test when it is missing.
  QColor LoggedColour(const QString& text) const;
  // The window usable again: enabled, every button enabled, no progress window left.
  void ExpectWindowBackInUse();
  // Selects `device` in LvDevices with a click, as a user picks a device without a chip.
  void ClickDevice(const QString& device);
};

// `size` bytes of a fixed pseudo-random pattern (never all 0xFF in a block) from address 0.
std::unique_ptr<TVTXHexFile> PatternImage(int64_t size, uint32_t seed = 1);

}  // namespace flashet::test
