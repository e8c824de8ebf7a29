#include "lib/memory_file_transfers.h"

#include "core/device_database.h"
#include "core/memory_image_file.h"
#include "core/message.h"
#include "core/transfer.h"
#include "hex/vtx_hex_file.h"
#include "platform/error.h"

namespace flashet::lib {
namespace {

TransferHooks CallerHooks(const ProgressProcType& progress) {
  TransferHooks hooks;
  hooks.own_link = true;
  hooks.progress = PlainProgressSink(&progress);
  return hooks;
}

}  // namespace

bool WriteMemoryFile(Memory memory, const std::string& file_name, ProgressProcType progress) {
  TVTXHexFile image;
  try {
    LoadMemoryImage(memory, file_name, image);
  } catch (const Error& error) {
    Message(error.what(), kMessageError);
    return false;
  }
  const TransferHooks hooks = CallerHooks(progress);
  return memory == Memory::kFlash ? WriteFlashMemory(image, false, hooks)
                                  : WriteEEPROMMemory(image, hooks);
}

bool ReadMemoryFile(Memory memory, const std::string& file_name, ProgressProcType progress) {
  TVTXHexFile image;
  const TransferHooks hooks = CallerHooks(progress);
  const bool read = memory == Memory::kFlash
                        ? ReadFlashMemory(image, GetFlashMemorySize(), hooks)
                        : ReadEEPROMMemory(image, GetEEPROMMemorySize(), hooks);
  if (!read) return false;
  try {
    image.SaveToFile(file_name);
  } catch (const Error& error) {
    Message(error.what(), kMessageError);
    return false;
  }
  return true;
}

}  // namespace flashet::lib
