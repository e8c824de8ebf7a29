#include "gui/serial_number.h"

#include <algorithm>

#include <QCheckBox>
#include <QFocusEvent>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopedValueRollback>

#include "core/device_database.h"
#include "core/production/account_counter.h"
#include "core/production/production_job.h"
#include "core/production/serial_number.h"
#include "gui/dialogs.h"
#include "gui/production_log.h"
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

// The counter's text as stored now, whatever it holds; nothing when missing or unreadable.
std::optional<std::string> StoredCounterText() {
  try {
    return AccountCounterText();
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace

uint32_t ParseHexEdit(const QString& text) {
  const std::optional<uint32_t> value = ParseHexDigits(text.toStdString());
  if (!value) throw Error("'" + text.toStdString() + "' is not a valid integer value");
  return *value;
}

SerialNumberPanel::SerialNumberPanel(QWidget& panel, const SerialNumberControls& controls, Dialogs& dialogs)
    : QObject(&panel),
      window_(*panel.window()),
      dialogs_(dialogs),
      enabled_(controls.enabled),
      address_(controls.address),
      number_(controls.number),
      byte_count_(controls.byte_count),
      in_flash_(controls.in_flash),
      in_eeprom_(controls.in_eeprom),
      source_(panel, *controls.enabled) {
  const auto mark = [this] { emit modified(); };
  connect(address_, &QLineEdit::textChanged, this, mark);
  connect(number_, &QLineEdit::textChanged, this, mark);
  connect(number_, &QLineEdit::textChanged, this, [this] { NumberChanged(); });
  connect(enabled_, &QCheckBox::toggled, this, [this](bool on) {
    if (on) ShowNextNumber();
  });
  connect(enabled_, &QCheckBox::clicked, this, [this] { CBSNClick(); });
  connect(in_flash_, &QRadioButton::clicked, this, mark);
  connect(in_eeprom_, &QRadioButton::clicked, this, mark);
  connect(byte_count_, &QComboBox::currentIndexChanged, this, [this] { CBSNnobChange(); });
  for (QWidget* watched : std::initializer_list<QWidget*>{address_, number_, byte_count_}) {
    watched->installEventFilter(this);
  }
  // Coming back to the window is when another window's writes may have moved the counter.
  window_.installEventFilter(this);
  OpenStore();
}

bool SerialNumberPanel::Enabled() const { return enabled_->isChecked(); }

uint32_t SerialNumberPanel::Address() const { return ParseHexEdit(address_->text()); }

uint32_t SerialNumberPanel::Number() const { return ParseHexEdit(number_->text()); }

int SerialNumberPanel::ByteCount() const { return byte_count_->currentText() == "2" ? 2 : 4; }

int SerialByteCountOfItem(int item) {
  return item >= 0 && item < static_cast<int>(kSerialByteCounts.size()) ? kSerialByteCounts[static_cast<size_t>(item)] : 0;
}

int SerialByteCountItem(int byte_count) {
  const auto found = std::find(kSerialByteCounts.begin(), kSerialByteCounts.end(), byte_count);
  return found == kSerialByteCounts.end() ? -1 : static_cast<int>(found - kSerialByteCounts.begin());
}

SerialNumberState SerialNumberPanel::State() const {
  return SerialNumberState{.enabled = enabled_->isChecked(),
                           .address = address_->text(),
                           .number = number_->text(),
                           .byte_count_item = byte_count_->currentIndex(),
                           .in_flash = in_flash_->isChecked(),
                           .in_eeprom = in_eeprom_->isChecked()};
}

void SerialNumberPanel::Apply(const SerialNumberState& state) {
  enabled_->setChecked(state.enabled);
  address_->setText(state.address);
  number_->setText(state.number);
  byte_count_->setCurrentIndex(state.byte_count_item);
  // Exclusive choices: unchecking the checked one changes nothing, checking the other moves it.
  in_flash_->setChecked(state.in_flash);
  in_eeprom_->setChecked(state.in_eeprom);
  EnableControls();
}

std::vector<QWidget*> SerialNumberPanel::TabStops() const {
  return {enabled_, address_, number_, byte_count_, in_flash_, in_eeprom_};
}

void SerialNumberPanel::CBSNClick() {
  emit modified();
  EnableControls();
}

void SerialNumberPanel::EnableControls() {
  const bool on = enabled_->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{address_, byte_count_, number_, in_eeprom_, in_flash_}) {
    control->setEnabled(on);
  }
}

void SerialNumberPanel::CBSNnobChange() {
  emit modified();
  if (byte_count_->currentIndex() < 0 || byte_count_->currentIndex() > kFourBytesItem) {
    byte_count_->setCurrentIndex(kFourBytesItem);
  }
}

void SerialNumberPanel::EdSNAddressExit() {
  // The number only ever goes into the EEPROM, so that is the memory it has to fit, whichever
  // of the (hidden) memory choices is checked.
  if (!SerialNumberFits(Address(), ByteCount(), GetEEPROMMemorySize())) {
    dialogs_.ShowMessage(&window_, MessageIcon::kWarning, kAddressAboveMemoryText);
  }
}

void SerialNumberPanel::EdSNExit() {
  const uint32_t limit = SerialNumberLimit(ByteCount());
  if (Number() > limit) {
    dialogs_.ShowMessage(&window_, MessageIcon::kWarning,
                         QString("Serial number value exceedes %1. Most significant bits will be lost!").arg(limit));
  }
}

bool SerialNumberPanel::Claim(ProductionJob& production) {
  if (!SerialNumberFits(Address(), ByteCount(), GetEEPROMMemorySize())) {
    // A chip written without its number would leave the bench as if it had one.
    dialogs_.ShowMessage(&window_, MessageIcon::kError, kAddressAboveMemoryText);
    return false;
  }
  // The user's new start; and the edit's number for a store that holds none yet.
  std::optional<uint32_t> requested;
  if (user_number_ || !production.NextUnused()) requested = Number();
  // Claimed and kept by the store before the chip is touched: a crash from here on skips a
  // number, and no other window or program can draw the same one.
  production.ClaimSerialNumber(requested, ByteCount());
  user_number_ = false;
  store_when_set_.reset();
  ShowNumberAfter(production.NextUnused());
  return true;
}

bool SerialNumberPanel::PlaceAndAdvance(TVTXHexFile& image, ProductionJob& production) {
  if (!Enabled()) return true;
  if (!production.serial_number() && !Claim(production)) return false;
  image.WriteValue(Address(), *production.serial_number(), ByteCount(), GetEEPROMMemorySize());
  return true;
}

void SerialNumberPanel::FollowTheStore() {
  user_number_ = false;
  store_when_set_.reset();
}

void SerialNumberPanel::ShowNextNumber() {
  if (user_number_) return;
  ShowStoresNumber();
}

void SerialNumberPanel::ShowStoresNumber() {
  const std::unique_ptr<ProductionStore> store = OpenStore();
  if (store) ShowNumberAfter(store->NextUnused());
}

std::unique_ptr<ProductionStore> SerialNumberPanel::OpenStore() {
  try {
    std::unique_ptr<ProductionStore> store = OpenWindowProductionStore();
    source_.Show(*store, WindowUsesDatabase());
    return store;
  } catch (const Error& error) {
    // Display only, and reached from window events: the line says why, and a write that asks
    // the store for a number says it in a box.
    source_.ShowProblem(error.what());
    return nullptr;
  }
}

void SerialNumberPanel::ShowNumberAfter(std::optional<uint32_t> next) {
  // The same number keeps the digits it is written with.
  if (!next || ParseHexDigits(number_->text().toStdString()) == next) return;
  ShowNumber(QString::fromStdString(SerialNumberText(*next)));
}

void SerialNumberPanel::StoreUserNumber() {
  if (!user_number_) return;
  // Another claim since the user set it: the user's number may already be on a chip. A number
  // below the counter (a typo, an old project) would hand issued numbers out again.
  StoreAccountCounterStart(number_->text().toStdString(), store_when_set_);
}

void SerialNumberPanel::NumberChanged() {
  if (showing_ || user_number_) return;
  user_number_ = true;
  store_when_set_ = StoredCounterText();
}

void SerialNumberPanel::ShowNumber(const QString& text) {
  if (number_->text() == text) return;
  const QScopedValueRollback<bool> showing(showing_, true);
  number_->setText(text);
}

bool SerialNumberPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_) {
    if (event->type() == QEvent::WindowActivate) {
      if (Enabled() && !user_number_) {
        ShowStoresNumber();
      } else {
        OpenStore();
      }
    }
    return QObject::eventFilter(watched, event);
  }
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
