/*
 * Tells whether a chip's memories are blank by reading each one whole into a hex image and
 * scanning that copy for its first byte other than 0xFF.
 */
#include "core/blank_check.h"

#include <string>

#include "core/message.h"
#include "core/transfer.h"
#include "hex/vtx_hex_file.h"
#include "platform/hex_text.h"

namespace flashet {

MemoryBlankness CheckMemoryBlank(Memory memory, const TransferHooks& hooks) {
  TVTXHexFile image;
  MemoryBlankness result;
  result.read = memory == Memory::kFlash ? ReadFlashMemory(image, 0, hooks) : ReadEEPROMMemory(image, 0, hooks);
  // The result still has read false here, so Blank() is false and an unread memory never passes
  // for a blank one.
  if (!result.read) return result;
  const std::string name = MemoryName(memory);
  const int64_t size = image.GetSize();
  for (int64_t address = 0; address < size; ++address) {
    const uint8_t value = image.GetByte(address);
    // For the bytes FF FF 0C the scan stops at address 2 with value 0x0C.
    if (value == 0xFF) continue;
    result.first_non_blank = address;
    result.value = value;
    Message(name + " is not blank: first byte 0x" + HexByte(value) + " at address 0x" + HexText(address, 4) + ".",
            kMessageError);
    return result;
  }
  Message(name + " is blank.", kMessageSuccess);
  return result;
}

BlankCheckResult CheckChipBlank(const TransferHooks& hooks) {
  BlankCheckResult result;
  result.flash = CheckMemoryBlank(Memory::kFlash, hooks);
  if (result.flash.read) result.eeprom = CheckMemoryBlank(Memory::kEEPROM, hooks);
  return result;
}

}  // namespace flashet
