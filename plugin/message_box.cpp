/*
 * Shows a text in a Qt box when it can and otherwise writes it to standard error, so a message is
 * not lost when the helper is missing or declines.
 */
#include "plugin/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/dynlib.h"
#include "plugin/library_call.h"

namespace flashet::plugin {
namespace {

using ShowMessageFunction = int (*)(const char* text);

bool Headless() {
  const char* value = std::getenv("FLASHET_HEADLESS");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// The Qt helper, loaded once and kept: unloading it would take Qt out from under the host.
ShowMessageFunction QtMessageBox() {
  // The initializer runs once, and a failed load is kept as null: later messages neither retry it
  // nor print the load error again.
  static const std::unique_ptr<DynamicLibrary> helper = []() -> std::unique_ptr<DynamicLibrary> {
    const std::string folder = PluginInstallDirectory();
    if (folder.empty()) return nullptr;
    try {
      return std::make_unique<DynamicLibrary>(folder + "plugin/message_box_qt.so");
    } catch (const DynamicLibraryError& error) {
      std::fprintf(stderr, "%s\n", error.what());
      return nullptr;
    }
  }();
  if (!helper) return nullptr;
  try {
    return helper->ResolveAs<ShowMessageFunction>("FlashetPluginShowMessage");
  } catch (const DynamicLibraryError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return nullptr;
  }
}

}  // namespace

void ShowOkMessage(const std::string& text) {
  if (!Headless()) {
    // A result of 0 means no box was shown, so control falls through to standard error.
    if (ShowMessageFunction show = QtMessageBox(); show != nullptr && show(text.c_str()) != 0) {
      return;
    }
  }
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

}  // namespace flashet::plugin
