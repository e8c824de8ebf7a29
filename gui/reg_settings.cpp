#include "gui/reg_settings.h"

#include <optional>

#include "platform/error.h"
#include "platform/registry.h"

namespace flashet::gui {
namespace {

RegistryKey SettingsKey() {
  return RegistryKey::Create(RegistryRoot::kCurrentUser, kWindowSettingsKey);
}

// The stored integer, or nothing when the value is missing, a text, or the store unreadable.
std::optional<std::int32_t> StoredInteger(int number) {
  try {
    return SettingsKey().ReadInteger(SettingValueName(number));
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace

std::string SettingValueName(int number) { return "GUISetting" + std::to_string(number); }

bool ReadBoolSetting(int number, bool default_value) {
  const std::optional<std::int32_t> stored = StoredInteger(number);
  return stored ? *stored != 0 : default_value;
}

void WriteBoolSetting(int number, bool value) { WriteIntSetting(number, value ? 1 : 0); }

std::int32_t ReadIntSetting(int number, std::int32_t default_value) {
  return StoredInteger(number).value_or(default_value);
}

void WriteIntSetting(int number, std::int32_t value) {
  SettingsKey().WriteInteger(SettingValueName(number), value);
}

std::string ReadStrSetting(int number, std::string_view default_value) {
  try {
    const RegistryKey key = SettingsKey();
    const std::string name = SettingValueName(number);
    if (std::optional<std::string> text = key.ReadString(name)) return *text;
    // Only a value of the other type falls back to the default; a missing one reads as empty.
    if (key.ReadInteger(name)) return std::string(default_value);
    return {};
  } catch (const Error&) {
    return std::string(default_value);
  }
}

void WriteStrSetting(int number, std::string_view value) {
  SettingsKey().WriteString(SettingValueName(number), value);
}

}  // namespace flashet::gui
