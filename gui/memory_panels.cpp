/*
 * Builds the two panels on one window and turns button clicks into chip transfers. Each click runs
 * its handler through RunShowingErrors, which catches what the handler throws. Write clicks go on
 * through RecordWindowOperation to WriteFlash or WriteEEPROM, which send the clock, load the image
 * and only then open the progress window; Verify and Read put a file name and the clock into a
 * MemoryJob and leave the rest to the core. The operations share cancel_flag_: each clears it
 * before lending its address to a ProgressWindowScope, so an earlier cancel cannot stop a new run.
 */
#include "gui/memory_panels.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QWidget>
#include <optional>

#include "core/chip.h"
#include "core/memory_image_file.h"
#include "core/transfer.h"
#include "gui/caption_panel.h"
#include "gui/dialogs.h"
#include "gui/file_to_write_line.h"
#include "gui/fuse_editor/busy_state.h"
#include "gui/fuse_editor/showing_errors.h"
#include "gui/glow_button.h"
#include "gui/memory_file_filters.h"
#include "gui/panel_check_box.h"
#include "gui/production_log.h"
#include "gui/progress_form.h"
#include "gui/serial_number.h"
#include "gui/window_style.h"
#include "hex/vtx_hex_file.h"

namespace flashet::gui {
namespace {

const QColor kExistingFileColour{Qt::black};
const QColor kMissingFileColour{225, 100, 100};

QString WritingText(Memory memory) { return memory == Memory::kFlash ? "Writing flash..." : "Writing EEPROM..."; }
QString ReadingText(Memory memory) { return memory == Memory::kFlash ? "Reading flash..." : "Reading EEPROM..."; }

// Hands back the widget with its own type, so a control can be created, placed and stored in one
// expression. The geometry counts from the parent's top left corner.
template <class Widget>
Widget* Placed(Widget* widget, QRect geometry) {
  widget->setGeometry(geometry);
  return widget;
}

// For controls whose constructor is not given an object name here, the edits and check boxes; the
// buttons and panels get theirs as they are made.
template <class Widget>
Widget* Named(Widget* widget, const char* name, QRect geometry) {
  widget->setObjectName(name);
  return Placed(widget, geometry);
}

}  // namespace

MemoryPanels::MemoryPanels(QWidget& window, MemoryPanelsHost& host)
    : QObject(&window), window_(window), host_(host) {
  // Must come before Connect, which takes the buttons and edits out of flash_ and eeprom_; their
  // pointers are null until then.
  Build();
  Connect();
}

// The edit and buttons are children of the new panel, which is a child of the window, so Qt
// deletes them and the returned struct only borrows the pointers. Both memories share the same
// columns; only the height of the button row differs.
MemoryPanels::FilePanel MemoryPanels::BuildFilePanel(const FilePanelLook& look) {
  FilePanel built;
  built.panel = new CaptionPanel(look.panel_name, look.caption, kPanelBody, CaptionPanel::CaptionSide::kTop, &window_);
  built.panel->setGeometry(look.geometry);
  built.file = Named(new QLineEdit(built.panel), look.file_name, QRect(7, 23, 300, 21));
  built.select_file = Placed(new GlowButton(look.select_name, "...", built.panel), QRect(312, 23, 38, 21));
  built.write = Placed(new GlowButton(look.write_name, "Write", built.panel), QRect(7, look.button_top, 42, 21));
  built.verify = Placed(new GlowButton(look.verify_name, "Verify", built.panel), QRect(55, look.button_top, 42, 21));
  built.read = Placed(new GlowButton(look.read_name, "Read", built.panel), QRect(103, look.button_top, 42, 21));
  // Their captions alone ("...", "Write") do not say what they work on.
  const QString memory = look.memory_text;
  built.select_file->setToolTip("Choose the file to write into " + memory);
  built.write->setToolTip("Write the file into " + memory);
  built.verify->setToolTip("Compare " + memory + " with the file");
  built.read->setToolTip("Read " + memory + " into a new file");
  return built;
}

// The flash panel covers rows 0 to 83 of the window and the EEPROM panel starts at 85, so a change
// of the first height moves the second panel too.
void MemoryPanels::Build() {
  flash_ = BuildFilePanel({.panel_name = "PanelFlash",
                           .caption = "Flash programming",
                           .geometry = QRect(383, 0, 358, 84),
                           .file_name = "EdFlashFile",
                           .select_name = "BtnSelectFlashFile",
                           .write_name = "BtnWriteFlash",
                           .verify_name = "BtnVerifyFlash",
                           .read_name = "btnReadFlash",
                           .button_top = 53,
                           .memory_text = "flash"});
  // Starts 7 pixels right of the Read button, which ends at 103 + 42 = 145, and ends at 152 + 204
  // = 356, inside the panel's 358. The two boxes take rows 47 to 63 and 64 to 80, so they touch
  // without overlapping.
  erase_flash_ = Named(new PanelCheckBox("Erase chip before flash programming", flash_.panel),
                       "CBEraseFlashBeforeProgramming", QRect(152, 47, 204, 17));
  verify_flash_after_ = Named(new PanelCheckBox("Verify flash after programming", flash_.panel),
                              "CBVerifyFlashAfterProgramming", QRect(152, 64, 204, 17));

  eeprom_ = BuildFilePanel({.panel_name = "PanelEEPROM",
                            .caption = "EEPROM programming",
                            .geometry = QRect(383, 85, 358, 75),
                            .file_name = "EdEEPROMFile",
                            .select_name = "BtnSelectEEPROMFile",
                            .write_name = "BtnWriteEEPROM",
                            .verify_name = "BtnVerifyEEPROM",
                            .read_name = "BtnReadEEPROM",
                            .button_top = 49,
                            .memory_text = "EEPROM"});
  // Centred on the button row: 49 + 21 / 2 and 51 + 17 / 2 both give 59.5.
  verify_eeprom_after_ = Named(new PanelCheckBox("Verify EEPROM after programming", eeprom_.panel),
                               "CBVerifyEEPROM", QRect(152, 51, 204, 17));
}

void MemoryPanels::Connect() {
  const auto on_click = [this](GlowButton* button, const std::function<void()>& handler) {
    // The handler is captured by copy, since the caller's std::function is gone by the time of a
    // click. With `this` as context, Qt drops the connection when the panels are destroyed.
    connect(button, &QPushButton::clicked, this, [this, handler] { RunShowingErrors(host_.dialogs(), &window_, handler); });
  };
  for (const Memory memory : {Memory::kFlash, Memory::kEEPROM}) {
    const FilePanel& panel = PanelOf(memory);
    on_click(panel.select_file, [this, memory] { ChooseHexFile(memory); });
    on_click(panel.verify, [this, memory] { VerifyMemory(memory); });
    on_click(panel.read, [this, memory] { ReadMemoryToNewFile(memory); });
    QLineEdit* edit = panel.file;
    // textChanged also fires for setText from code, so a file set by Apply, SetFileName or
    // ChooseHexFile is coloured and reported just like a typed one.
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { EdFileChange(*edit); });
  }
  // The writes stay out of the loop because each is recorded as its own operation, and only the
  // EEPROM write needs the ProductionJob.
  on_click(flash_.write, [this] { BtnWriteFlashClick(); });
  on_click(eeprom_.write, [this] { BtnWriteEEPROMClick(); });
}

void MemoryPanels::FillState(WindowState& state) const {
  state.flash_file = flash_.file->text();
  state.eeprom_file = eeprom_.file->text();
  state.erase_flash = erase_flash_->isChecked();
  state.verify_flash = verify_flash_after_->isChecked();
  state.verify_eeprom = verify_eeprom_after_->isChecked();
}

// Must cover the same fields as FillState, or a setting is lost between saving and restoring. Each
// file text that differs from the one shown passes through EdFileChange, so one call can emit
// modified() twice.
void MemoryPanels::Apply(const WindowState& state) {
  verify_flash_after_->setChecked(state.verify_flash);
  erase_flash_->setChecked(state.erase_flash);
  verify_eeprom_after_->setChecked(state.verify_eeprom);
  eeprom_.file->setText(state.eeprom_file);
  flash_.file->setText(state.flash_file);
}

QString MemoryPanels::FileName(Memory memory) const { return FileEdit(memory).text(); }

void MemoryPanels::SetFileName(Memory memory, const QString& name) { FileEdit(memory).setText(name); }

std::vector<QWidget*> MemoryPanels::TabStops() const {
  return {flash_.file,  flash_.select_file,  flash_.write,  flash_.verify,  flash_.read,  erase_flash_, verify_flash_after_,
          eeprom_.file, eeprom_.select_file, eeprom_.write, eeprom_.verify, eeprom_.read, verify_eeprom_after_};
}

const MemoryPanels::FilePanel& MemoryPanels::PanelOf(Memory memory) const {
  return memory == Memory::kFlash ? flash_ : eeprom_;
}

QLineEdit& MemoryPanels::FileEdit(Memory memory) const { return *PanelOf(memory).file; }

void MemoryPanels::EdFileChange(QLineEdit& edit) {
  QPalette palette = edit.palette();
  // The disk is looked at only when the text changes; a file created or deleted later does not
  // alter the colour. A folder or an empty text counts as missing.
  palette.setColor(QPalette::Text, QFileInfo(edit.text()).isFile() ? kExistingFileColour : kMissingFileColour);
  edit.setPalette(palette);
  emit modified();
}

void MemoryPanels::ChooseHexFile(Memory memory) {
  FileDialogRequest request;
  request.filter = memory == Memory::kFlash ? kFlashOpenFilter : kEEPROMOpenFilter;
  request.default_suffix = "hex";
  request.must_exist = true;
  request.initial_path = FileEdit(memory).text();
  // Without a path the edit keeps its text and modified() is not emitted.
  if (const std::optional<QString> path = host_.dialogs().ChooseFile(&window_, request)) {
    FileEdit(memory).setText(*path);
  }
}

bool MemoryPanels::WriteFlash() {
  cancel_flag_ = 0;
  // An unconfirmed clock ends the write before a file is logged or loaded.
  if (!host_.SetSelectedClock()) return false;
  TVTXHexFile image;
  LogFileToWrite(flash_.file->text());  // which firmware goes in
  LoadMemoryImage(Memory::kFlash, flash_.file->text().toStdString(), image);
  ProgressWindowScope progress(&window_, &cancel_flag_);
  return WriteImage(Memory::kFlash, image, progress);
}

// The file may be left out when serial numbers are enabled: the image then starts empty, receives
// only the number, and goes to WriteSerialNumberAlone. The name is trimmed first, so one made of
// blanks counts as no file.
bool MemoryPanels::WriteEEPROM(ProductionJob& production) {
  cancel_flag_ = 0;
  const QString file_name = eeprom_.file->text().trimmed();
  SerialNumberPanel& serial = host_.serial_number();
  if (file_name.isEmpty() && !serial.Enabled()) {
    host_.dialogs().ShowMessage(&window_, MessageIcon::kWarning, "No file selected.");
    return false;
  }
  if (!host_.SetSelectedClock()) return false;
  TVTXHexFile image;
  if (!file_name.isEmpty()) LogFileToWrite(file_name);  // which data goes in
  if (!file_name.isEmpty()) LoadMemoryImage(Memory::kEEPROM, file_name.toStdString(), image);
  // Comes after the load so that a file that cannot be loaded raises before a number is claimed,
  // and so that the number goes into the loaded data.
  if (!serial.PlaceAndAdvance(image, production)) return false;
  // Only now: a box about the file or the number never sits under the progress window.
  ProgressWindowScope progress(&window_, &cancel_flag_);
  if (file_name.isEmpty()) return WriteSerialNumberAlone(image, progress);
  return WriteImage(Memory::kEEPROM, image, progress);
}

bool MemoryPanels::WriteImage(Memory memory, const TVTXHexFile& image, ProgressWindowScope& progress) {
  // The phase callback captures nothing and gets its data through a context pointer. This local
  // outlives the WriteMemoryImage call that uses it; a job kept beyond this function would point
  // to a dead object.
  struct Texts {
    ProgressWindowScope& progress;
    Memory memory;
  } texts{progress, memory};
  MemoryJob job;
  job.memory = memory;
  // A chip erase clears the flash as well, so an EEPROM write never asks for one, whatever the
  // check box says.
  job.erase_first = memory == Memory::kFlash && erase_flash_->isChecked();
  job.verify = memory == Memory::kFlash ? verify_flash_after_->isChecked() : verify_eeprom_after_->isChecked();
  job.verify_count = VerifyCount::kFileLength;
  job.verify_read_errors_raise = true;
  job.hooks = progress.Hooks();
  job.hooks.phase = PhaseSink{[](void* context, TransferPhase phase) {
                                auto& shown = *static_cast<Texts*>(context);
                                if (phase == TransferPhase::kWriting) {
                                  shown.progress.SetText(WritingText(shown.memory));
                                } else {
                                  shown.progress.SetText(QString());
                                  shown.progress.SetText(ReadingText(shown.memory));
                                }
                              },
                              &texts};
  // The clock was sent before the file was loaded.
  return WriteMemoryImage(job, image);
}

bool MemoryPanels::WriteSerialNumberAlone(const TVTXHexFile& image, ProgressWindowScope& progress) {
  // The number is the image's last bytes; the rest of the EEPROM (calibration data kept by
  // EESAVE, say) must come back from the chip as it was.
  const int width = host_.serial_number().ByteCount();
  // Set once up front, as this path does not install the phase callback that WriteImage uses to
  // change the text.
  progress.SetText(WritingText(Memory::kEEPROM));
  MemoryJob job;
  job.memory = Memory::kEEPROM;
  job.verify = verify_eeprom_after_->isChecked();
  job.verify_count = VerifyCount::kFileLength;
  job.verify_read_errors_raise = true;
  job.hooks = progress.Hooks();
  // The last argument is the offset of the number's first byte. For an image of 20 bytes and a
  // number 4 bytes wide it is 20 - 4 = 16: bytes 16 to 19 are the number, and 0 to 15 must keep
  // what the chip holds.
  return WriteEEPROMBytesOverChip(job, image, image.GetSize() - width);
}

void MemoryPanels::BtnWriteFlashClick() {
  const BusyScope busy(host_.busy_state());
  // State() is evaluated before the operation starts, so the record gets the files and check boxes
  // as they stood at the click.
  RecordWindowOperation(window_, host_.State(), host_.dialogs(), WindowOperation::kWriteFlash,
                        [this](ProductionJob&) { return WriteFlash(); });
}

void MemoryPanels::BtnWriteEEPROMClick() {
  const BusyScope busy(host_.busy_state());
  RecordWindowOperation(window_, host_.State(), host_.dialogs(), WindowOperation::kWriteEEPROM,
                        [this](ProductionJob& production) { return WriteEEPROM(production); });
}

void MemoryPanels::VerifyMemory(Memory memory) {
  cancel_flag_ = 0;
  const BusyScope busy(host_.busy_state());
  // A file that cannot be loaded raises out of the scope: its box shows after the progress
  // window has gone.
  ProgressWindowScope progress(&window_, &cancel_flag_);
  progress.SetText(ReadingText(memory));
  MemoryJob job;
  job.memory = memory;
  job.file_name = FileEdit(memory).text().toStdString();
  job.spi_clock = host_.SelectedClock();
  // A flash check from the button counts in blocks, unlike the one after a write, where WriteImage
  // asks for kFileLength for both memories.
  job.verify_count = memory == Memory::kFlash ? VerifyCount::kFileLengthInBlocks : VerifyCount::kFileLength;
  job.verify_read_errors_raise = true;
  job.hooks = progress.Hooks();
  VerifyMemoryWithFile(job);
}

void MemoryPanels::ReadMemoryToNewFile(Memory memory) {
  // Taken before the dialog opens, so the window counts as busy while the user picks a file; the
  // early return on a dismissed dialog releases it.
  const BusyScope busy(host_.busy_state());
  cancel_flag_ = 0;
  FileDialogRequest request;
  request.save = true;
  request.filter = memory == Memory::kFlash ? kFlashSaveFilter : kEEPROMSaveFilter;
  request.default_suffix = "hex";
  const std::optional<QString> path = host_.dialogs().ChooseFile(&window_, request);
  if (!path) return;
  // A folder that cannot take the file says so now, not after the whole memory was read.
  TVTXHexFile::CheckCanSaveTo(path->toStdString());
  ProgressWindowScope progress(&window_, &cancel_flag_);
  progress.SetText(ReadingText(memory));
  MemoryJob job;
  job.memory = memory;
  job.file_name = path->toStdString();
  job.spi_clock = host_.SelectedClock();
  job.hooks = progress.Hooks();
  ReadMemoryToFile(job);
}

}  // namespace flashet::gui
