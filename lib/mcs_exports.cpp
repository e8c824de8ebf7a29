// The MCS_ exports: single core operations for a calling program. Each opens the programmer and
// closes it again (OwnLink), reports through the installed message routine, and ends with its
// failure result on any error (lib/boundary.h). Each passes the call gate (lib/call_gate.h):
// calls from several threads run one after the other.
#include <cstdlib>
#include <cstring>

#include "core/chip.h"
#include "core/device_database.h"
#include "core/link.h"
#include "core/message.h"
#include "lib/exported_api.h"
#include "lib/boundary.h"
#include "lib/call_gate.h"
#include "lib/database_reasons.h"
#include "lib/memory_file_transfers.h"

using flashet::lib::ByteArgument;
using flashet::lib::CallKind;
using flashet::lib::ExportCall;
using flashet::lib::OutputsGiven;
using flashet::lib::TextArgument;

namespace {

// One MCS_ export with a Boolean result: through the gate, inside the guard; a refused call
// gives 0.
template <typename Work>
uint8_t Operation(Work&& work) noexcept {
  return flashet::lib::GuardedBoolean([&] {
    const ExportCall call(CallKind::kOperation);
    return call.admitted() && work();
  });
}

// One MCS_ export without a result.
template <typename Work>
void OperationCall(Work&& work) noexcept {
  flashet::lib::GuardedCall([&] {
    const ExportCall call(CallKind::kOperation);
    if (call.admitted()) work();
  });
}

// A copy the caller can hold after the call; released by the next MCS_GetDeviceName on the
// same variable. malloc, so that a text survives the library being unloaded and loaded again.
char* LibraryOwnedText(const std::string& text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

extern "C" {

void MCS_SetMessageProc(MessageProc proc) {
  // Remembered first, so that even a refused call leaves the host its routine for refusals.
  flashet::lib::RememberHostMessageProc(proc);
  OperationCall([&] { flashet::SetMessageProc(proc); });
}

uint8_t MCS_OpenMCLibrary(void) {
  return Operation([] { return flashet::lib::OpenDatabaseSayingWhy(); });
}

void MCS_GetDeviceName(char** name) {
  if (name == nullptr) {
    OperationCall([] { OutputsGiven("MCS_GetDeviceName", {nullptr}); });
    return;
  }
  std::free(*name);
  *name = nullptr;
  OperationCall([&] { *name = LibraryOwnedText(flashet::GetDeviceName()); });
  // No device current, or the call was refused: the caller still gets a text it may print and
  // pass again.
  if (*name == nullptr) *name = LibraryOwnedText("");
}

uint8_t MCS_FindDeviceBySignature(uint32_t b1, uint32_t b2, uint32_t b3) {
  return Operation([&] {
    return flashet::FindDeviceBySignature(ByteArgument(b1), ByteArgument(b2), ByteArgument(b3));
  });
}

uint8_t MCS_FindDeviceByName(const char* name) {
  return Operation([&] { return flashet::lib::FindDeviceByNameSayingWhy(name); });
}

uint8_t MCS_WriteFlash(const char* file_name, ProgressProc progress) {
  return Operation([&] {
    return flashet::lib::WriteMemoryFile(flashet::Memory::kFlash, TextArgument(file_name),
                                         progress);
  });
}

uint8_t MCS_WriteEEPROM(const char* file_name, ProgressProc progress) {
  return Operation([&] {
    return flashet::lib::WriteMemoryFile(flashet::Memory::kEEPROM, TextArgument(file_name),
                                         progress);
  });
}

uint8_t MCS_ReadFlash(const char* file_name, ProgressProc progress) {
  return Operation([&] {
    return flashet::lib::ReadMemoryFile(flashet::Memory::kFlash, TextArgument(file_name),
                                        progress);
  });
}

uint8_t MCS_ReadEEPROM(const char* file_name, ProgressProc progress) {
  return Operation([&] {
    return flashet::lib::ReadMemoryFile(flashet::Memory::kEEPROM, TextArgument(file_name),
                                        progress);
  });
}

uint8_t MCS_VerifyFlash(const char* file_name, ProgressProc progress) {
  return Operation([&] {
    return flashet::lib::VerifyMemoryFile(flashet::Memory::kFlash, TextArgument(file_name),
                                          progress);
  });
}

uint8_t MCS_VerifyEEPROM(const char* file_name, ProgressProc progress) {
  return Operation([&] {
    return flashet::lib::VerifyMemoryFile(flashet::Memory::kEEPROM, TextArgument(file_name),
                                          progress);
  });
}

uint8_t MCS_ChipErase(void) {
  return Operation([] { return flashet::EraseChip(true); });
}

uint8_t MCS_WriteLockBits(uint32_t lock) {
  return Operation([&] { return flashet::WriteLockByte(ByteArgument(lock), true); });
}

uint8_t MCS_ReadLockBits(uint8_t* lock) {
  return Operation([&] {
    uint8_t value = 0;
    if (!OutputsGiven("MCS_ReadLockBits", {lock}) || !flashet::ReadLockByte(value, true)) {
      return false;
    }
    *lock = value;
    return true;
  });
}

uint8_t MCS_WriteFuseBits(uint32_t low, uint32_t high, uint32_t extended) {
  return Operation([&] {
    return flashet::WriteFuseBytes(ByteArgument(low), ByteArgument(high), ByteArgument(extended),
                                   true);
  });
}

// A separate export rather than a flag argument: a host that passes a stray value in a Boolean
// slot must never unlock a chip-disabling write by accident.
uint8_t MCS_WriteFuseBitsAllowingLockout(uint32_t low, uint32_t high, uint32_t extended) {
  return Operation([&] {
    return flashet::WriteFuseBytes(ByteArgument(low), ByteArgument(high), ByteArgument(extended),
                                   true, flashet::FusePatternErrorForm::kWindow,
                                   flashet::LockoutPolicy::kAllowLockout);
  });
}

uint8_t MCS_ReadFuseBits(uint8_t* low, uint8_t* high, uint8_t* extended) {
  return Operation([&] {
    if (!OutputsGiven("MCS_ReadFuseBits", {low, high, extended})) return false;
    // Bytes the device lacks keep what the caller's variables held.
    uint8_t values[3] = {*low, *high, *extended};
    if (!flashet::ReadFuseBytes(values[0], values[1], values[2], true)) return false;
    *low = values[0];
    *high = values[1];
    *extended = values[2];
    return true;
  });
}

uint8_t MCS_ReadSignature(uint8_t* b1, uint8_t* b2, uint8_t* b3) {
  return Operation([&] {
    flashet::Signature signature{};
    if (!OutputsGiven("MCS_ReadSignature", {b1, b2, b3}) || !flashet::ReadSignature(signature)) {
      return false;
    }
    *b1 = signature[0];
    *b2 = signature[1];
    *b3 = signature[2];
    return true;
  });
}

uint8_t MCS_SetSPIFreq(int32_t clock_index) {
  return Operation([&] { return flashet::SetSPIClock(clock_index); });
}

// Kept for the IDE plug-in and older callers, which call them with arguments; they do nothing.
void SetMessageProc(MessageProc) {}
void QuickWriteEEPROM(const char*, const char*) {}
void QuickReadEEPROM(const char*) {}

}  // extern "C"
