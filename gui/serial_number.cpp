#include "gui/serial_number.h"

#include <algorithm>
#include <cctype>

#include <QCheckBox>
#include <QFocusEvent>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

#include "core/device_database.h"
#include "gui/dialogs.h"
#include "gui/reg_settings.h"
#include "hex/vtx_hex_file.h"
#include "platform/error.h"

namespace flashet::gui {
namespace {

constexpr int kFourBytesItem = 1;

// Focus that moves to another control of the window; not another window coming to the front
// (a box, another program) nor the list of the byte count opening.
bool IsLeavingTheControl(const QFocusEvent& event) {
  return event.reason() != Qt::ActiveWindowFocusReason && event.reason() != Qt::PopupFocusReason;
}

template <class Widget>
Widget* Control(QWidget& panel, const char* name) {
  auto* widget = panel.findChild<Widget*>(name);
  if (widget == nullptr) throw Error(std::string("Internal error: no control ") + name + ".");
  return widget;
}

}  // namespace

uint32_t ParseHexEdit(const QString& text) {
  bool converted = false;
  const uint32_t value = text.toUInt(&converted, 16);
  const bool hex_digits_only = !text.isEmpty() && text.size() <= 8 &&
                               std::all_of(text.begin(), text.end(), [](QChar c) { return isxdigit(c.toLatin1()) != 0; });
  if (!converted || !hex_digits_only) {
    throw Error("'" + text.toStdString() + "' is not a valid integer value");
  }
  return value;
}

QString NextSerialNumberText(uint32_t number) {
  return QString::number(number + 1U, 16).toUpper().rightJustified(8, '0');
}

SerialNumberPanel::SerialNumberPanel(QWidget& panel, Dialogs& dialogs, std::function<void()> mark_modified)
    : QObject(&panel),
      window_(*panel.window()),
      dialogs_(dialogs),
      mark_modified_(std::move(mark_modified)),
      enabled_(Control<QCheckBox>(panel, "CBSN")),
      address_(Control<QLineEdit>(panel, "EdSNAddress")),
      number_(Control<QLineEdit>(panel, "EdSN")),
      byte_count_(Control<QComboBox>(panel, "CBSNnob")),
      in_flash_(Control<QRadioButton>(panel, "RBSNFlash")),
      in_eeprom_(Control<QRadioButton>(panel, "RBSNEEPROM")) {
  const auto mark = [this] { mark_modified_(); };
  connect(address_, &QLineEdit::textChanged, this, mark);
  connect(number_, &QLineEdit::textChanged, this, mark);
  connect(in_flash_, &QRadioButton::clicked, this, mark);
  connect(in_eeprom_, &QRadioButton::clicked, this, mark);
  connect(byte_count_, &QComboBox::currentIndexChanged, this, [this] { CBSNnobChange(); });
  for (QWidget* watched : std::initializer_list<QWidget*>{address_, number_, byte_count_}) {
    watched->installEventFilter(this);
  }
}

bool SerialNumberPanel::Enabled() const { return enabled_->isChecked(); }

uint32_t SerialNumberPanel::Address() const { return ParseHexEdit(address_->text()); }

uint32_t SerialNumberPanel::Number() const { return ParseHexEdit(number_->text()); }

int SerialNumberPanel::ByteCount() const { return byte_count_->currentText() == "2" ? 2 : 4; }

void SerialNumberPanel::CBSNnobChange() {
  mark_modified_();
  if (byte_count_->currentIndex() < 0 || byte_count_->currentIndex() > kFourBytesItem) {
    byte_count_->setCurrentIndex(kFourBytesItem);
  }
}

void SerialNumberPanel::EdSNAddressExit() {
  // The number only ever goes into the EEPROM, so that is the memory it has to fit, whichever
  // of the (hidden) memory choices is checked.
  const int64_t size = GetEEPROMMemorySize();
  if (static_cast<int64_t>(Address()) >= size - ByteCount()) {
    dialogs_.ShowMessage(&window_, MessageIcon::kWarning, kAddressAboveMemoryText);
  }
}

void SerialNumberPanel::EdSNExit() {
  const uint32_t limit = ByteCount() == 2 ? 0xFFFFU : 0xFFFFFFFFU;
  if (Number() > limit) {
    dialogs_.ShowMessage(&window_, MessageIcon::kWarning,
                         QString("Serial number value exceedes %1. Most significant bits will be lost!").arg(limit));
  }
}

bool SerialNumberPanel::PlaceAndAdvance(TVTXHexFile& image) {
  if (!Enabled()) return true;
  const uint32_t address = Address();
  const uint32_t number = Number();
  const int count = ByteCount();
  const int64_t size = GetEEPROMMemorySize();
  if (static_cast<int64_t>(address) + count >= size) {
    // A chip written without its number would leave the bench as if it had one.
    dialogs_.ShowMessage(&window_, MessageIcon::kError, kAddressAboveMemoryText);
    return false;
  }
  image.WriteValue(address, number, count, size);
  const QString next = NextSerialNumberText(number);
  number_->setText(next);
  // On disk before the chip is touched: a crash from here on skips a number, never reuses one.
  WriteStrSetting(kNextSerialNumberSetting, next.toStdString());
  return true;
}

bool SerialNumberPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == address_ || watched == number_)) {
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Minus) return true;
  }
  // A window on its way out checks nothing: closing must never fail on an edit's check (the
  // settings keep the last valid number).
  if (event->type() == QEvent::FocusOut && IsLeavingTheControl(*static_cast<QFocusEvent*>(event)) &&
      window_.isVisible()) {
    try {
      if (watched == address_ || watched == byte_count_) EdSNAddressExit();
      if (watched == number_) EdSNExit();
    } catch (const Error& error) {
      dialogs_.ShowMessage(&window_, MessageIcon::kError, QString::fromUtf8(error.what()));
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace flashet::gui
