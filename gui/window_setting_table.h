#pragma once
// The one table of what the window remembers: each WindowState field its settings or its
// projects keep, with its setting number ("GUISetting" + number; 0: the settings do not keep
// it), its element in a project file (null: projects do not keep it), its default for a start
// with nothing stored, and how it moves. Restoring and storing the settings and collecting and
// applying a project all walk these rows, so a new remembered field is a row here and a field
// of its control's owner. A project's device name and fuse and lock bytes are no rows: the
// settings keep the device list's row instead, and no fuse bytes.
#include <QString>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <variant>

#include "core/project_file.h"
#include "gui/window_state.h"

namespace flashet::gui {

// The device row's default: nothing stored, a first start.
inline constexpr int32_t kNoDeviceStored = std::numeric_limits<int32_t>::min();

// Where a row's value stands in a WindowState.
template <class Value>
using StateField = Value& (*)(WindowState&);

// How a row goes into the settings store.
enum class StoreRule {
  kAsItStands,
  // An edit that holds no number (emptied just before closing, say) keeps the last valid value
  // stored; only a start with nothing stored yet stores it as it stands.
  kLastValidNumber,
  // The account's serial-number counter, shared by every window: the serial-number panel stores
  // it when the user set a number here (SerialNumberPanel::StoreUserNumber), never the state.
  kAccountCounter,
};

// How a row moves between the window and a project file.
enum class ProjectForm {
  kAsItStands,
  // An edit's text as a decimal number: an empty edit is 0, other text refuses the save.
  kDecimalNumber,
  // CBSNnob's entry as the serial number's byte count; a count the list lacks keeps the entry.
  kSerialByteCount,
};

using ProjectField = std::variant<std::monostate, std::string ProjectSettings::*,
                                  int32_t ProjectSettings::*, bool ProjectSettings::*>;

struct WindowSettingRow {
  std::variant<StateField<bool>, StateField<int>, StateField<QString>> field;
  int setting = 0;
  const char* project_tag = nullptr;
  // A flag's or number's default; texts default to empty.
  int default_value = 0;
  StoreRule store = StoreRule::kAsItStands;
  ProjectField project_field{};
  ProjectForm project_form = ProjectForm::kAsItStands;
  // The field's name in a project's refusal ("Serial number \"1A\" is not a decimal number; ...").
  const char* caption = nullptr;
  // One of the automatic serial number's settings (60-65), which a hosted window leaves alone.
  bool serial_number = false;
};

// Every row, in the order restore, store, collect and apply walk them.
std::span<const WindowSettingRow> WindowSettingRows();

}  // namespace flashet::gui
