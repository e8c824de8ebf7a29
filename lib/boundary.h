#pragma once
// The C boundary of FlashetLib.so: the argument forms of its exports (Boolean and byte values in
// 32-bit slots of which only the low byte counts, NULL texts as empty) and the guard every
// export runs its work in, so that no error and no C++ exception ever reaches the caller.
#include <cstdint>
#include <initializer_list>
#include <string>

namespace flashet::lib {

inline bool BooleanArgument(uint32_t slot) { return (slot & 0xFFu) != 0; }
inline uint8_t ByteArgument(uint32_t slot) { return static_cast<uint8_t>(slot & 0xFFu); }
inline std::string TextArgument(const char* text) { return text == nullptr ? std::string() : text; }
inline uint8_t BooleanResult(bool value) { return value ? 1 : 0; }

// False, after reporting "<export_name> was given a NULL pointer for a result!", when any of
// `outputs` is null: a result with nowhere to go is a failure, not a success.
bool OutputsGiven(const char* export_name, std::initializer_list<const void*> outputs);

// Reports an error that ended an export, through the installed message routine (kind 1),
// unless the core already reported it before raising it. Never throws.
void ReportEscapedError() noexcept;

// Runs `work` and gives its Boolean result; an error it raises is reported and gives 0.
template <typename Work>
uint8_t GuardedBoolean(Work&& work) noexcept {
  try {
    return BooleanResult(work());
  } catch (...) {
    ReportEscapedError();
    return 0;
  }
}

// Runs `work`, which has no result; an error it raises is reported and the export returns.
template <typename Work>
void GuardedCall(Work&& work) noexcept {
  try {
    work();
  } catch (...) {
    ReportEscapedError();
  }
}

}  // namespace flashet::lib
