#include "gui/project_actions.h"

#include <charconv>
#include <optional>
#include <string>

#include "core/device_database.h"
#include "core/project_file.h"
#include "gui/main_form.h"
#include "gui/serial_number.h"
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

ProjectSettings CollectProject(const TForm1& window) {
  const WindowState state = window.State();
  const FuseLockBytes bytes = state.fuse_lock.value_or(FuseLockBytes{});
  ProjectSettings project;
  project.device_name = DeviceToSave(state);
  project.flash_file = state.flash_file.toStdString();
  project.eeprom_file = state.eeprom_file.toStdString();
  project.fuse_low = bytes.low;
  project.fuse_high = bytes.high;
  project.fuse_extended = bytes.extended;
  project.lock = bytes.lock;
  project.isp_clock = state.isp_clock;
  project.serial_number = DecimalOf(state.serial.number, "Serial number");
  project.serial_number_address = DecimalOf(state.serial.address, "Start address");
  project.serial_number_length = SerialByteCountOfItem(state.serial.byte_count_item);
  project.serial_number_enabled = state.serial.enabled;
  project.serial_number_in_flash = state.serial.in_flash;
  return project;
}

// The device first, so its panels exist before the fuse and lock bytes go into them.
void ApplyProject(TForm1& window, const ProjectSettings& project) {
  window.SelectDevInListByName(GetDeviceName());
  WindowState state = window.State();
  state.eeprom_file = QString::fromStdString(project.eeprom_file);
  state.flash_file = QString::fromStdString(project.flash_file);
  state.fuse_lock = FuseLockBytes{.low = project.fuse_low,
                                  .high = project.fuse_high,
                                  .extended = project.fuse_extended,
                                  .lock = project.lock};
  // The clock goes to the programmer with the next memory operation.
  state.isp_clock = project.isp_clock;
  SerialNumberState& serial = state.serial;
  serial.enabled = project.serial_number_enabled;
  serial.number = QString::number(project.serial_number);
  serial.address = QString::number(project.serial_number_address);
  const int length_item = SerialByteCountItem(project.serial_number_length);
  if (length_item >= 0) serial.byte_count_item = length_item;
  serial.in_flash = project.serial_number_in_flash;
  serial.in_eeprom = !project.serial_number_in_flash;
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

void SaveProject(TForm1& window) {
  FileDialogRequest request;
  request.save = true;
  request.title = "Save settings";
  request.filter = kSaveFilter;
  request.default_suffix = kProjectSuffix;
  // Before the dialog: an edit that cannot go into the project is refused before the user
  // has chosen where to save it.
  const ProjectSettings project = CollectProject(window);
  const std::optional<QString> path = window.dialogs().ChooseFile(&window, request);
  if (!path) return;
  SaveProjectFile(path->toStdString(), project);
  window.ShowProjectInCaption(*path);
}

void SaveProjectTo(TForm1& window, const QString& path) {
  SaveProjectFile(path.toStdString(), CollectProject(window));
  window.ShowProjectInCaption(path);
}

void LoadProject(TForm1& window, const std::function<void(const DropPlan&)>& take_files) {
  FileDialogRequest request;
  request.title = "Load settings";
  request.filter = kLoadFilter;
  request.default_suffix = kProjectSuffix;
  const std::optional<QString> path = window.dialogs().ChooseFile(&window, request);
  if (!path) return;
  const DropPlan plan = PlanDrop({QUrl::fromLocalFile(*path)}, DropTarget::kWindow);
  if (plan.flash_file || plan.eeprom_file) {
    take_files(plan);
    return;
  }
  // Anything else is read as a project; one that is none says so.
  LoadProjectFrom(window, *path);
}

void LoadProjectFrom(TForm1& window, const QString& path) {
  ProjectSettings project = EmptyProject();
  // Items missing from a partly read file are not the project's values: apply none of it.
  if (!LoadProjectFile(path.toStdString(), project)) {
    window.dialogs().ShowMessage(&window, MessageIcon::kError, "Project file " + path + " could not be read.");
    return;
  }
  for (const std::optional<QString>& misfit :
       {MisfitIn(project, "sn", kSerialNumberDigits, project.serial_number, "Serial number"),
        MisfitIn(project, "snaddr", kSerialAddressDigits, project.serial_number_address, "Start address")}) {
    if (misfit) {
      window.dialogs().ShowMessage(&window, MessageIcon::kError, *misfit);
      return;
    }
  }
  if (!FindDeviceByName(project.device_name)) {
    // The failed search left no device current; the list's selection is still the device.
    const QString selected = window.State().device_name;
    if (!selected.isEmpty()) FindDeviceByName(selected.toStdString());
    window.dialogs().ShowMessage(
        &window, MessageIcon::kWarning,
        "Device " + QString::fromStdString(project.device_name) + " from project file is not supported!");
    return;
  }
  ApplyProject(window, project);
  window.ShowProjectInCaption(path);
}

}  // namespace flashet::gui
