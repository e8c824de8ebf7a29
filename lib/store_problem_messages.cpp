// The library's callers read its messages through their message routine, not on a standard
// error they may not even have: a damaged or unreadable user store is said there, as an error
// line, and the call goes on with defaults.
#include "core/message.h"
#include "platform/registry_fallback.h"

namespace flashet::lib {
namespace {

void ToMessageRoutine(void* /*context*/, const std::string& line) { Message(line, kMessageError); }

// Installed when the library is loaded, before any export can read the store.
[[maybe_unused]] const bool kInstalled = [] {
  SetStoreProblemReporter(&ToMessageRoutine, nullptr);
  return true;
}();

}  // namespace
}  // namespace flashet::lib
