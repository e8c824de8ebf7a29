#include "gui/project_actions.h"

#include <charconv>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "core/device_database.h"
#include "core/project_file.h"
#include "gui/serial_number.h"
#include "gui/window_setting_table.h"
#include "platform/error.h"

namespace flashet::gui {
namespace {

const QString kSaveFilter = "Flashet AVR project|*.avp";
const QString kLoadFilter = "Flashet AVR project |*.avp";
const QString kProjectSuffix = "avp";

// The serial-number edits go into the project as decimal numbers. An empty edit (the first
// start's state, and the edits are disabled while the serial number is off) counts as 0 so a
// project can be saved without touching them.
int32_t DecimalOf(const QString& edit, const char* field) {
  const std::string text = edit.toStdString();
  if (text.empty()) return 0;
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, value);
  if (failure != std::errc() || stop != end) {
    throw Error(std::string(field) + " \"" + text + "\" is not a decimal number; the project was not saved.");
  }
  return value;
}

// The selected entry's caption; without a selection the core's current device.
std::string DeviceToSave(const WindowState& state) {
  if (!state.device_name.isEmpty()) return state.device_name.toStdString();
  try {
    return GetDeviceName();
  } catch (const Error&) {
    throw Error("No device is selected; the project was not saved.");
  }
}

// A row's value and its project element are of kinds the table pairs; any other pair is a
// faulty row.
[[noreturn]] void UnpairedRow() { throw Error("Internal error: a window setting row pairs unlike values."); }

void CollectRow(const WindowSettingRow& row, WindowState& state, ProjectSettings& project) {
  std::visit(
      [&](auto field, auto member) {
        if constexpr (!std::is_same_v<decltype(member), std::monostate>) {
          auto& value = field(state);
          auto& element = project.*member;
          using Value = std::remove_reference_t<decltype(value)>;
          using Element = std::remove_reference_t<decltype(element)>;
          if constexpr (std::is_same_v<Value, QString> && std::is_same_v<Element, std::string>) {
            element = value.toStdString();
          } else if constexpr (std::is_same_v<Value, QString> && std::is_same_v<Element, int32_t>) {
            element = DecimalOf(value, row.caption);
          } else if constexpr (std::is_same_v<Value, int> && std::is_same_v<Element, int32_t>) {
            element = row.project_form == ProjectForm::kSerialByteCount ? SerialByteCountOfItem(value) : value;
          } else if constexpr (std::is_same_v<Value, bool> && std::is_same_v<Element, bool>) {
            element = value;
          } else {
            UnpairedRow();
          }
        }
      },
      row.field, row.project_field);
}

void ApplyRow(const WindowSettingRow& row, const ProjectSettings& project, WindowState& state) {
  std::visit(
      [&](auto field, auto member) {
        if constexpr (!std::is_same_v<decltype(member), std::monostate>) {
          auto& value = field(state);
          const auto& element = project.*member;
          using Value = std::remove_reference_t<decltype(value)>;
          using Element = std::remove_cvref_t<decltype(element)>;
          if constexpr (std::is_same_v<Value, QString> && std::is_same_v<Element, std::string>) {
            value = QString::fromStdString(element);
          } else if constexpr (std::is_same_v<Value, QString> && std::is_same_v<Element, int32_t>) {
            value = QString::number(element);
          } else if constexpr (std::is_same_v<Value, int> && std::is_same_v<Element, int32_t>) {
            if (row.project_form != ProjectForm::kSerialByteCount) {
              value = element;
            } else if (const int item = SerialByteCountItem(element); item >= 0) {
              value = item;
            }
          } else if constexpr (std::is_same_v<Value, bool> && std::is_same_v<Element, bool>) {
            value = element;
          } else {
            UnpairedRow();
          }
        }
      },
      row.field, row.project_field);
}

ProjectSettings CollectProject(const WindowStateHolder& window) {
  WindowState state = window.State();
  const FuseLockBytes bytes = state.fuse_lock.value_or(FuseLockBytes{});
  ProjectSettings project;
  project.device_name = DeviceToSave(state);
  project.fuse_low = bytes.low;
  project.fuse_high = bytes.high;
  project.fuse_extended = bytes.extended;
  project.lock = bytes.lock;
  for (const WindowSettingRow& row : WindowSettingRows()) CollectRow(row, state, project);
  return project;
}

// The device first, so its panels exist before the fuse and lock bytes go into them.
void ApplyProject(ProjectWindow& window, const ProjectSettings& project) {
  window.SelectDevInListByName(GetDeviceName());
  WindowState state = window.State();
  state.fuse_lock = FuseLockBytes{.low = project.fuse_low,
                                  .high = project.fuse_high,
                                  .extended = project.fuse_extended,
                                  .lock = project.lock};
  // The clock among them goes to the programmer with the next memory operation.
  for (const WindowSettingRow& row : WindowSettingRows()) ApplyRow(row, project, state);
  state.serial.in_eeprom = !state.serial.in_flash;
  window.Apply(state);
}

// A number longer than its edit allows would be cut short by the edit, a negative one fails at
// the next write, and one that was no number at all (too big for 32 bits, say) was read as 0:
// each would silently change the serial number the next chip gets. The project's message for
// it, or nothing when it fits.
std::optional<QString> MisfitIn(const ProjectSettings& project, const char* item, int digits,
                                int32_t value, const char* field) {
  const auto misfit = [field](const QString& text) { return QString(field) + " " + text + " from project file does not fit its field!"; };
  for (const auto& [name, text] : project.unconverted_numbers) {
    if (name == item) return misfit(QString::fromStdString(text).trimmed());
  }
  const QString text = QString::number(value);
  if (value < 0 || text.size() > digits) return misfit(text);
  return std::nullopt;
}

// Outputs the file does not hold keep these: texts empty, numbers, bytes and flags 0.
ProjectSettings EmptyProject() {
  ProjectSettings project;
  project.fuse_low = 0;
  project.fuse_high = 0;
  project.fuse_extended = 0;
  project.lock = 0;
  return project;
}

}  // namespace

void SaveProject(ProjectWindow& window) {
  const WindowDialogs boxes = window.Boxes();
  FileDialogRequest request;
  request.save = true;
  request.title = "Save settings";
  request.filter = kSaveFilter;
  request.default_suffix = kProjectSuffix;
  // Before the dialog: an edit that cannot go into the project is refused before the user
  // has chosen where to save it.
  const ProjectSettings project = CollectProject(window);
  const std::optional<QString> path = boxes.dialogs.ChooseFile(boxes.parent, request);
  if (!path) return;
  SaveProjectFile(path->toStdString(), project);
  window.ShowProjectInCaption(*path);
}

void SaveProjectTo(ProjectWindow& window, const QString& path) {
  SaveProjectFile(path.toStdString(), CollectProject(window));
  window.ShowProjectInCaption(path);
}

void LoadProject(ProjectWindow& window, const std::function<void(const DropPlan&)>& take_files) {
  const WindowDialogs boxes = window.Boxes();
  FileDialogRequest request;
  request.title = "Load settings";
  request.filter = kLoadFilter;
  request.default_suffix = kProjectSuffix;
  const std::optional<QString> path = boxes.dialogs.ChooseFile(boxes.parent, request);
  if (!path) return;
  const DropPlan plan = PlanDrop({QUrl::fromLocalFile(*path)}, DropTarget::kWindow);
  if (plan.flash_file || plan.eeprom_file) {
    take_files(plan);
    return;
  }
  // Anything else is read as a project; one that is none says so.
  LoadProjectFrom(window, *path);
}

void LoadProjectFrom(ProjectWindow& window, const QString& path) {
  const WindowDialogs boxes = window.Boxes();
  ProjectSettings project = EmptyProject();
  // Items missing from a partly read file are not the project's values: apply none of it.
  if (!LoadProjectFile(path.toStdString(), project)) {
    boxes.dialogs.ShowMessage(boxes.parent, MessageIcon::kError, "Project file " + path + " could not be read.");
    return;
  }
  for (const std::optional<QString>& misfit :
       {MisfitIn(project, "sn", kSerialNumberDigits, project.serial_number, "Serial number"),
        MisfitIn(project, "snaddr", kSerialAddressDigits, project.serial_number_address, "Start address")}) {
    if (misfit) {
      boxes.dialogs.ShowMessage(boxes.parent, MessageIcon::kError, *misfit);
      return;
    }
  }
  if (!FindDeviceByName(project.device_name)) {
    // The failed search left no device current; the list's selection is still the device.
    const QString selected = window.State().device_name;
    if (!selected.isEmpty()) FindDeviceByName(selected.toStdString());
    boxes.dialogs.ShowMessage(
        boxes.parent, MessageIcon::kWarning,
        "Device " + QString::fromStdString(project.device_name) + " from project file is not supported!");
    return;
  }
  ApplyProject(window, project);
  window.ShowProjectInCaption(path);
}

}  // namespace flashet::gui
