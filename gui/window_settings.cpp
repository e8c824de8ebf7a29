/*
 * Moves remembered values between the settings store and a WindowState by walking one table of
 * rows, with the same filter and order in both directions. Restore overlays the stored values on
 * the window's current state and applies the result in one go; Store takes the state and writes it
 * row by row. Each row's accessor type selects the matching read or write.
 */
#include "gui/window_settings.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "gui/serial_number.h"
#include "gui/window_setting_table.h"
#include "platform/error.h"

namespace flashet::gui {
namespace {

QString Text(int number) { return QString::fromStdString(ReadStrSetting(number, "")); }

// The parsed value is dropped: only whether ParseHexEdit raises Error counts.
bool HoldsNumber(const QString& text) {
  try {
    ParseHexEdit(text);
    return true;
  } catch (const Error&) {
    return false;
  }
}

bool Walked(const WindowSettingRow& row, SerialNumberSettings serial) {
  return row.setting != 0 && (serial == SerialNumberSettings::kIncluded || !row.serial_number);
}

void RestoreRow(const WindowSettingRow& row, WindowState& state) {
  std::visit(
      [&](auto field) {
        auto& value = field(state);
        using Value = std::remove_reference_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, bool>) {
          value = ReadBoolSetting(row.setting, row.default_value != 0);
        } else if constexpr (std::is_same_v<Value, int>) {
          value = ReadIntSetting(row.setting, row.default_value);
        } else {
          value = Text(row.setting);
        }
      },
      row.field);
}

void StoreRow(const WindowSettingRow& row, WindowState& state) {
  std::visit(
      [&](auto field) {
        const auto& value = field(state);
        using Value = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, bool>) {
          WriteBoolSetting(row.setting, value);
        } else if constexpr (std::is_same_v<Value, int>) {
          WriteIntSetting(row.setting, value);
        } else {
          // With "1F" stored and "xyz" in the edit, "1F" stays; with nothing stored, "xyz" is
          // written.
          if (row.store == StoreRule::kLastValidNumber && !HoldsNumber(value) &&
              !ReadStrSetting(row.setting, "").empty()) {
            return;
          }
          WriteStrSetting(row.setting, value.toStdString());
        }
      },
      row.field);
}

}  // namespace

void RegistryWindowSettings::Restore(WindowStateHolder& window, SerialNumberPanel& serial_panel) {
  // Starting from the current state keeps the fields no walked row covers, such as the serial
  // number's under kLeftAlone, unchanged through Apply.
  WindowState state = window.State();
  for (const WindowSettingRow& row : WindowSettingRows()) {
    if (Walked(row, serial_)) RestoreRow(row, state);
  }
  // Must be taken before the next line turns the nothing-stored marker into row 0, or a first
  // start would count as a restored device. A stored -1 also gives false.
  restored_device_ = state.device_row != kNoDeviceStored && state.device_row >= 0;
  if (state.device_row == kNoDeviceStored) state.device_row = 0;
  // The panels the stored device's selection builds keep their own bytes.
  state.fuse_lock.reset();
  window.Apply(state);
  // Only shown: the number a write stamps is drawn from the store at that moment.
  if (serial_ == SerialNumberSettings::kIncluded) serial_panel.FollowTheStore();
}

void RegistryWindowSettings::Store(const WindowStateHolder& window, SerialNumberPanel& serial_panel) {
  WindowState state = window.State();
  for (const WindowSettingRow& row : WindowSettingRows()) {
    if (!Walked(row, serial_)) continue;
    // The counter is shared by every window: only a number the user set here goes back.
    if (row.store == StoreRule::kAccountCounter) {
      serial_panel.StoreUserNumber();
    } else {
      StoreRow(row, state);
    }
  }
}

}  // namespace flashet::gui
