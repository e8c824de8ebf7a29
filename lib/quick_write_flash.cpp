// QuickWriteFlash: a one-call flash write for the IDE plug-in, with its own progress window;
// everything it reports goes to message boxes, the core's own messages are discarded. The
// window module's entry; FlashetLib.so's export admits the call and loads the module.
#include <QString>
#include <filesystem>

#include "core/device_database.h"
#include "core/link.h"
#include "core/transfer.h"
#include "gui/dialogs.h"
#include "gui/progress_form.h"
#include "gui/reg_settings.h"
#include "hex/vtx_hex_file.h"
#include "lib/boundary.h"
#include "lib/discard_messages.h"
#include "lib/window_entries.h"
#include "lib/host_application.h"
#include "platform/error.h"

namespace {

using flashet::gui::MessageIcon;

// The window's stored ISP clock, and the clock it starts with: 100 kHz.
constexpr int kClockSetting = 21;
constexpr int kDefaultClockIndex = 3;

QString HexByte(uint8_t value) { return QString("%1").arg(value, 2, 16, QChar('0')).toUpper(); }

QString DifferenceText(const flashet::TVTXHexFile& chip, const flashet::TVTXHexFile& file,
                       int64_t address) {
  return "Flash memory content (0x" + HexByte(chip.GetByte(address)) +
         ") differs from file content (0x" + HexByte(file.GetByte(address)) + ") at address 0x" +
         QString::number(address, 16).toUpper() + ".";
}

void VerifyFlash(flashet::gui::Dialogs& dialogs, flashet::gui::ProgressWindowScope& progress,
                 const flashet::TVTXHexFile& file_image) {
  flashet::TVTXHexFile chip_image;
  progress.SetText("Reading flash...");
  bool read = false;
  try {
    read = flashet::ReadFlashMemory(chip_image, file_image.GetSize(), progress.Hooks());
  } catch (const flashet::BlockReadError&) {
    // A failed read-back shows nothing: there is nothing to compare.
  }
  if (!read) return;
  int64_t address = 0;
  if (!chip_image.CompareWith(file_image, address)) {
    dialogs.ShowMessage(&progress.form(), MessageIcon::kError,
                        DifferenceText(chip_image, file_image, address));
  }
}

void RunQuickWriteFlash(const std::string& file_name, bool erase, bool verify,
                        const std::string& device_name) {
  flashet::lib::InstallDiscardMessages();
  const flashet::lib::HostApplication application;
  const auto dialogs = flashet::gui::MakeDialogs();
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(file_name, ignored)) {
    dialogs->ShowMessage(nullptr, MessageIcon::kError,
                         QString::fromStdString("File " + file_name + " does not exist!"));
    return;
  }
  if (!flashet::OpenMCLibrary()) {
    dialogs->ShowMessage(nullptr, MessageIcon::kError, "Device definitions not found!");
    return;
  }
  if (!flashet::FindDeviceByName(device_name)) return;
  if (!flashet::SetSPIClock(flashet::gui::ReadIntSetting(kClockSetting, kDefaultClockIndex))) {
    return;
  }

  flashet::TVTXHexFile image;
  uint8_t cancel = 0;
  // No owner: the progress window shows over the screen, the host's windows stay as they are.
  flashet::gui::ProgressWindowScope progress(nullptr, &cancel);
  try {
    image.LoadFromFile(file_name);
  } catch (const flashet::Error& error) {
    // The file exists but does not load: say why, write nothing.
    dialogs->ShowMessage(&progress.form(), MessageIcon::kError, QString::fromUtf8(error.what()));
    return;
  }
  progress.SetText("Writing flash...");
  if (!flashet::WriteFlashMemory(image, erase, progress.Hooks())) {
    dialogs->ShowMessage(&progress.form(), MessageIcon::kError, "Writing flash failed!");
    return;
  }
  if (verify) VerifyFlash(*dialogs, progress, image);
}

}  // namespace

extern "C" void FlashetWindowQuickWriteFlash(const char* file_name, uint32_t erase,
                                             uint32_t verify, const char* device_name) {
  flashet::lib::GuardedCall([&] {
    RunQuickWriteFlash(flashet::lib::TextArgument(file_name), flashet::lib::BooleanArgument(erase),
                       flashet::lib::BooleanArgument(verify),
                       flashet::lib::TextArgument(device_name));
  });
  // Whatever happened, the caller's routine stays replaced: messages go nowhere until
  // MCS_SetMessageProc installs another.
  flashet::lib::InstallDiscardMessages();
}
