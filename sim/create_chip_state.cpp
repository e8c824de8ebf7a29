// A blank virtual chip from the device database. Only the tool links this file: it needs the
// core, and the transport must stay free of it.
#include <optional>
#include <string>

#include "core/device_database.h"
#include "core/fuse_definitions.h"
#include "core/integer_text.h"
#include "platform/error.h"
#include "sim/chip_state.h"

namespace flashet::sim {
namespace {

uint8_t ByteValue(int32_t value, const std::string& what) {
  if (value < 0 || value > 255) {
    throw Error(what + " of " + GetDeviceName() + " is " + std::to_string(value) +
                ", not a byte value.");
  }
  return static_cast<uint8_t>(value);
}

uint8_t DefaultAttribute(XmlElement element, const std::string& what) {
  const std::optional<std::string> text = element.Attribute("DEFAULT");
  if (!text) throw Error(what + " of " + GetDeviceName() + " has no DEFAULT value.");
  return ByteValue(ParseIntegerText(*text), what + " DEFAULT");
}

void ReadSignature(XmlElement device, ChipState& chip) {
  const XmlElement signature = RequiredChild(device, device, "SIGNATURE");
  const char* const names[] = {"BYTE1", "BYTE2", "BYTE3"};
  for (size_t i = 0; i < chip.signature.size(); ++i) {
    chip.signature[i] =
        ByteValue(ElementInteger(RequiredChild(device, signature, names[i], "SIGNATURE")),
                  std::string("SIGNATURE/") + names[i]);
  }
}

// The data bits a fuse byte's WRITE instruction takes from the value ("i"): a bit the
// instruction never sets cannot be one the chip keeps. All eight when the pattern is missing or
// short, as it then tells nothing.
uint8_t CarriedBits(XmlElement fuse) {
  const std::optional<std::string> write = fuse.Attribute("WRITE");
  if (!write) return 0xFF;
  const std::string pattern = NormalizeInstructionPattern(*write);
  if (pattern.size() < 32) return 0xFF;
  uint8_t bits = 0;
  for (size_t bit = 0; bit < 8; ++bit) {
    const char character = pattern[24 + bit];
    if (character == 'i' || character == 'I') bits = static_cast<uint8_t>(bits | (0x80u >> bit));
  }
  return bits;
}

void ReadFuses(XmlElement device, ChipState& chip) {
  chip.fuse_count = GetFuseByteCount();
  if (chip.fuse_count > 3) {
    throw Error("FUSEBITS of " + GetDeviceName() + " holds more than three fuse bytes.");
  }
  XmlElement fuse = device.Child("FUSEBITS").FirstChild();
  for (int index = 0; index < chip.fuse_count; ++index, fuse = fuse.NextSibling()) {
    const size_t slot = static_cast<size_t>(index);
    const uint8_t factory = DefaultAttribute(fuse, "Fuse byte " + std::to_string(index + 1));
    // A bit exists when the write instruction carries it and a field describes it or the
    // factory ships it programmed; the others have no cell and read 1.
    uint8_t described = static_cast<uint8_t>(~factory);
    for (int field = 0; field < GetFuseFieldCount(index + 1); ++field) {
      described = static_cast<uint8_t>(described | GetFuseFieldMask(index + 1, field));
      if (GetFuseFieldName(index + 1, field) == "EESAVE" && chip.eesave_fuse < 0) {
        chip.eesave_fuse = index;
        chip.eesave_mask = GetFuseFieldMask(index + 1, field);
      }
      if (GetFuseFieldName(index + 1, field) == "SPIEN" && chip.spien_fuse < 0) {
        chip.spien_fuse = index;
        chip.spien_mask = GetFuseFieldMask(index + 1, field);
      }
    }
    chip.fuse_bits[slot] = static_cast<uint8_t>(described & CarriedBits(fuse));
    chip.factory_fuses[slot] = FuseAsStored(chip, slot, factory);
    chip.fuses[slot] = chip.factory_fuses[slot];
  }
}

}  // namespace

ChipState CreateChipState(const std::string& devices_xml, const std::string& device_name) {
  if (!LoadDeviceFile(devices_xml)) {
    throw Error(devices_xml + ": cannot read the device database.");
  }
  if (!FindDeviceByName(device_name)) {
    throw Error("Device " + device_name + " is not in " + devices_xml + ".");
  }
  const XmlElement device = ProcessDeviceDatabase().CurrentDevice();
  ChipState chip;
  chip.device = GetDeviceName();
  ReadSignature(device, chip);
  chip.flash_size = GetFlashMemorySize();
  chip.flash_paged = IsFlashPaged();
  chip.flash_page_size = chip.flash_paged ? static_cast<uint32_t>(GetFlashPageSize()) : 0;
  const int32_t eeprom_size = GetEEPROMMemorySize();
  if (eeprom_size < 0) throw Error("EEPROM_MEMORY_SIZE of " + chip.device + " is negative.");
  chip.eeprom_size = static_cast<uint32_t>(eeprom_size);
  ReadFuses(device, chip);
  // A device whose LOCKBITS describe no field keeps all eight bits readable, as the core then
  // compares all eight.
  uint8_t lock_bits = 0;
  for (int field = 0; field < GetLockFieldCount(); ++field) {
    lock_bits = static_cast<uint8_t>(lock_bits | GetLockFieldMask(field));
  }
  chip.lock_bits = lock_bits == 0 ? 0xFF : lock_bits;
  chip.factory_lock = DefaultAttribute(RequiredChild(device, device, "LOCKBITS"), "LOCKBITS");
  chip.lock = chip.factory_lock;
  chip.flash.assign(chip.flash_size, 0xFF);
  chip.eeprom.assign(chip.eeprom_size, 0xFF);
  return chip;
}

}  // namespace flashet::sim
