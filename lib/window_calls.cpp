// QuickWriteFlash and ShowProgrammerFormModal: admitted through the call gate, then run by the
// window module, which FlashetLib.so loads on the first of them.
#include "lib/boundary.h"
#include "lib/call_gate.h"
#include "lib/exported_api.h"
#include "lib/window_module.h"

namespace {

using flashet::lib::CallKind;
using flashet::lib::ExportCall;

// What ShowProgrammerFormModal gives when no window was shown: the call was refused or the
// window module could not be loaded (the reason went to the message routine).
constexpr int32_t kNoWindowResult = 0;

// The module of this call, or null after reporting why this thread may not show a window.
const flashet::lib::WindowModule* ModuleForThisThread() {
  const flashet::lib::WindowModule& module = flashet::lib::LoadedWindowModule();
  if (module.on_window_thread() != 1) {
    flashet::lib::ReportRefusalToHost(flashet::lib::kForeignQtThreadMessage);
    return nullptr;
  }
  return &module;
}

}  // namespace

extern "C" void QuickWriteFlash(const char* file_name, uint32_t erase, uint32_t verify,
                                const char* device_name) {
  flashet::lib::GuardedCall([&] {
    const ExportCall call(CallKind::kWindow);
    if (!call.admitted()) return;
    // The module replaces the caller's routine itself; a refusal or a module that cannot be
    // loaded leaves it in place, so the caller hears why nothing happened.
    const auto* module = ModuleForThisThread();
    if (module != nullptr) module->quick_write_flash(file_name, erase, verify, device_name);
  });
}

extern "C" int32_t ShowProgrammerFormModal(const char* flash_file, const char* eeprom_file,
                                           const char* device_name) {
  int32_t result = kNoWindowResult;
  flashet::lib::GuardedCall([&] {
    const ExportCall call(CallKind::kWindow);
    if (!call.admitted()) return;
    const auto* module = ModuleForThisThread();
    if (module != nullptr) result = module->show_programmer_form(flash_file, eeprom_file, device_name);
  });
  return result;
}
