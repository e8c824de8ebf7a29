#include "gui/project_actions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <charconv>
#include <optional>
#include <string>

#include "core/device_database.h"
#include "core/project_file.h"
#include "gui/caption_panel.h"
#include "gui/device_list.h"
#include "gui/fuse_editor/fuse_lock_editor.h"
#include "gui/isp_clock_choice.h"
#include "gui/main_form.h"
#include "gui/named_control.h"
#include "platform/error.h"

namespace flashet::gui {
namespace {

const QString kSaveFilter = "Flashet AVR project|*.avp";
const QString kLoadFilter = "Flashet AVR project |*.avp";
const QString kProjectSuffix = "avp";

// The serial-number edits go into the project as decimal numbers. An empty edit (the first
// start's state, and the edits are disabled while the serial number is off) counts as 0 so a
// project can be saved without touching them.
int32_t DecimalOf(const QLineEdit& edit, const char* field) {
  const std::string text = edit.text().toStdString();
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
std::string DeviceToSave(TForm1& window) {
  const QString selected = NamedControl<DeviceList>(window, "LvDevices").SelectedCaption();
  if (!selected.isEmpty()) return selected.toStdString();
  try {
    return GetDeviceName();
  } catch (const Error&) {
    throw Error("No device is selected; the project was not saved.");
  }
}

ProjectSettings CollectProject(TForm1& window) {
  FuseLockEditor& editor = window.fuse_editor();
  const FuseEditorWidgets panels = window.widgets();
  ProjectSettings project;
  project.device_name = DeviceToSave(window);
  project.flash_file = NamedControl<QLineEdit>(window, "EdFlashFile").text().toStdString();
  project.eeprom_file = NamedControl<QLineEdit>(window, "EdEEPROMFile").text().toStdString();
  project.fuse_low = editor.GetPanelValue(*panels.fuses_low);
  project.fuse_high = editor.GetPanelValue(*panels.fuses_high);
  project.fuse_extended = editor.GetPanelValue(*panels.fuses_extended);
  project.lock = editor.GetPanelValue(*panels.lock_panel);
  project.isp_clock = NamedControl<QComboBox>(window, "CBFreq").currentIndex();
  project.serial_number = DecimalOf(NamedControl<QLineEdit>(window, "EdSN"), "Serial number");
  project.serial_number_address = DecimalOf(NamedControl<QLineEdit>(window, "EdSNAddress"), "Start address");
  project.serial_number_length = NamedControl<QComboBox>(window, "CBSNnob").currentText().toInt();
  project.serial_number_enabled = NamedControl<QCheckBox>(window, "CBSN").isChecked();
  project.serial_number_in_flash = NamedControl<QRadioButton>(window, "RBSNFlash").isChecked();
  return project;
}

// Every control the project holds, in an order where each step sees the ones before it: the
// device first, so its panels exist before the fuse and lock bytes go into them.
void ApplyProject(TForm1& window, const ProjectSettings& project) {
  NamedControl<QLineEdit>(window, "EdEEPROMFile").setText(QString::fromStdString(project.eeprom_file));
  NamedControl<QLineEdit>(window, "EdFlashFile").setText(QString::fromStdString(project.flash_file));
  window.SelectDevInListByName(GetDeviceName());
  FuseLockEditor& editor = window.fuse_editor();
  const FuseEditorWidgets panels = window.widgets();
  editor.RebuildBitPanels();
  editor.SetPanelValue(project.fuse_low, *panels.fuses_low);
  editor.OnLowFuseBitChange();
  editor.SetPanelValue(project.fuse_high, *panels.fuses_high);
  editor.OnHighFuseBitChange();
  editor.SetPanelValue(project.fuse_extended, *panels.fuses_extended);
  editor.OnExtendedFuseBitChange();
  editor.SetPanelValue(project.lock, *panels.lock_panel);
  editor.OnLockBitChange();
  // The clock goes to the programmer with the next memory operation.
  ChooseRememberedIspClock(NamedControl<QComboBox>(window, "CBFreq"), project.isp_clock);
  NamedControl<QCheckBox>(window, "CBSN").setChecked(project.serial_number_enabled);
  NamedControl<QLineEdit>(window, "EdSN").setText(QString::number(project.serial_number));
  NamedControl<QLineEdit>(window, "EdSNAddress").setText(QString::number(project.serial_number_address));
  auto& byte_count = NamedControl<QComboBox>(window, "CBSNnob");
  const int length_item = byte_count.findText(QString::number(project.serial_number_length));
  if (length_item >= 0) byte_count.setCurrentIndex(length_item);
  window.CBSNClick();
  if (project.serial_number_in_flash) {
    NamedControl<QRadioButton>(window, "RBSNFlash").setChecked(true);
  } else {
    NamedControl<QRadioButton>(window, "RBSNEEPROM").setChecked(true);
  }
}

// A number longer than its edit allows would be cut short by the edit, a negative one fails at
// the next write, and one that was no number at all (too big for 32 bits, say) was read as 0:
// each would silently change the serial number the next chip gets. The project's message for
// it, or nothing when it fits.
std::optional<QString> MisfitIn(TForm1& window, const ProjectSettings& project, const char* item,
                                const char* edit, int32_t value, const char* field) {
  const auto misfit = [field](const QString& text) { return QString(field) + " " + text + " from project file does not fit its field!"; };
  for (const auto& [name, text] : project.unconverted_numbers) {
    if (name == item) return misfit(QString::fromStdString(text).trimmed());
  }
  const QString text = QString::number(value);
  if (value < 0 || text.size() > NamedControl<QLineEdit>(window, edit).maxLength()) return misfit(text);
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

void LoadProject(TForm1& window) {
  FileDialogRequest request;
  request.title = "Load settings";
  request.filter = kLoadFilter;
  request.default_suffix = kProjectSuffix;
  const std::optional<QString> path = window.dialogs().ChooseFile(&window, request);
  if (path) LoadProjectFrom(window, *path);
}

void LoadProjectFrom(TForm1& window, const QString& path) {
  ProjectSettings project = EmptyProject();
  // Items missing from a partly read file are not the project's values: apply none of it.
  if (!LoadProjectFile(path.toStdString(), project)) {
    window.dialogs().ShowMessage(&window, MessageIcon::kError, "Project file " + path + " could not be read.");
    return;
  }
  for (const std::optional<QString>& misfit :
       {MisfitIn(window, project, "sn", "EdSN", project.serial_number, "Serial number"),
        MisfitIn(window, project, "snaddr", "EdSNAddress", project.serial_number_address, "Start address")}) {
    if (misfit) {
      window.dialogs().ShowMessage(&window, MessageIcon::kError, *misfit);
      return;
    }
  }
  if (!FindDeviceByName(project.device_name)) {
    // The failed search left no device current; the list's selection is still the device.
    const QString selected = NamedControl<DeviceList>(window, "LvDevices").SelectedCaption();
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
