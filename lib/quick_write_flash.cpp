// QuickWriteFlash: a one-call flash write for the IDE plug-in, with its own progress window;
// everything it reports goes to message boxes, the core's own messages are discarded. The
// window module's entry; FlashetLib.so's export admits the call and loads the module.
#include <QString>
#include <filesystem>

#include "core/device_database.h"
#include "core/link.h"
#include "core/memory_image_file.h"
#include "core/memory_jobs.h"
#include "core/transfer.h"
#include "gui/dialogs.h"
#include "gui/isp_clock_choice.h"
#include "gui/production_log.h"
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

// True when the chip holds the file. A difference shows the core's verification text in a box;
// a failed read-back shows nothing: there is nothing to compare.
bool VerifyFlash(flashet::gui::Dialogs& dialogs, flashet::gui::ProgressWindowScope& progress,
                 const flashet::TVTXHexFile& file_image) {
  flashet::MemoryJob job;
  job.memory = flashet::Memory::kFlash;
  job.verify_count = flashet::VerifyCount::kFileLength;
  job.hooks = progress.Hooks();
  progress.SetText("Reading flash...");
  const flashet::Verification verification = flashet::CompareMemoryWithImage(job, file_image);
  if (verification.outcome == flashet::VerifyOutcome::kDiffers) {
    dialogs.ShowMessage(&progress.form(), MessageIcon::kError,
                        QString::fromStdString(verification.text));
  }
  return verification.outcome == flashet::VerifyOutcome::kEqual;
}

std::vector<flashet::ProductionOperation> QuickWriteOperations(bool erase, bool verify) {
  std::vector<flashet::ProductionOperation> operations;
  if (erase) operations.push_back(flashet::ProductionOperation::kErase);
  operations.push_back(flashet::ProductionOperation::kFlash);
  if (verify) operations.push_back(flashet::ProductionOperation::kVerify);
  return operations;
}

// Steps 5 to 12: the clock, the load, the write and the verification. True when the chip holds
// the file; otherwise `failure` holds the box's text, if one was shown.
bool WriteAndVerify(flashet::gui::Dialogs& dialogs, const std::string& file_name, bool erase,
                    bool verify, std::string& failure) {
  if (!flashet::SetSPIClock(flashet::gui::ReadIntSetting(flashet::gui::kIspClockSetting, flashet::gui::kDefaultIspClock))) {
    return false;
  }

  flashet::TVTXHexFile image;
  uint8_t cancel = 0;
  // No owner: the progress window shows over the screen, the host's windows stay as they are.
  flashet::gui::ProgressWindowScope progress(nullptr, &cancel);
  try {
    flashet::LoadMemoryImage(flashet::Memory::kFlash, file_name, image);
  } catch (const flashet::Error& error) {
    // The file exists but does not load: say why, write nothing.
    failure = error.what();
    dialogs.ShowMessage(&progress.form(), MessageIcon::kError, QString::fromUtf8(error.what()));
    return false;
  }
  progress.SetText("Writing flash...");
  if (!flashet::WriteFlashMemory(image, erase, progress.Hooks())) {
    failure = "Writing flash failed!";
    dialogs.ShowMessage(&progress.form(), MessageIcon::kError, "Writing flash failed!");
    return false;
  }
  return !verify || VerifyFlash(dialogs, progress, image);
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
  // From here on the call is a write: one production job of the window's store.
  const flashet::gui::WindowJobWords words{.program = "FlashetLib",
                                           .operations = QuickWriteOperations(erase, verify),
                                           .flash_file = file_name,
                                           .eeprom_file = ""};
  flashet::gui::RunWindowJob(
      words,
      [&](flashet::ProductionJob& production) {
        std::string failure;
        const bool ok = WriteAndVerify(*dialogs, file_name, erase, verify, failure);
        if (!ok && !failure.empty()) production.NoteFailure(failure);
        return ok;
      },
      *dialogs, nullptr);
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
