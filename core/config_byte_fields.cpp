/*
 * Reads a configuration byte against the current device's field definitions and judges it from
 * that reading. ReadConfigByteFields is the base: it walks the fields through FieldSource, which
 * passes each question to the lock or the fuse accessors, and ReadList or ReadSwitch then settles
 * what the bits mean. The field bits, the refusal and the lockout names are all derived from its
 * result. Nothing is kept between calls, so each answer follows the device that is current at that
 * moment.
 */
#include "core/config_byte_fields.h"

#include <array>
#include <cctype>

#include "core/fuse_definitions.h"
#include "platform/hex_text.h"

namespace flashet {
namespace {

// The fuse and lock accessors under one shape, so each field is read once, the same way.
struct FieldSource {
  int config_byte;
  bool lock() const { return config_byte == kLockByte; }
  int Count() const { return lock() ? GetLockFieldCount() : GetFuseFieldCount(config_byte); }
  std::string Name(int f) const {
    return lock() ? GetLockFieldName(f) : GetFuseFieldName(config_byte, f);
  }
  int ControlType(int f) const {
    return lock() ? GetLockFieldControlType(f) : GetFuseFieldControlType(config_byte, f);
  }
  uint8_t Mask(int f) const {
    return lock() ? GetLockFieldMask(f) : GetFuseFieldMask(config_byte, f);
  }
  // Lock fields are always changeable.
  bool Changeable(int f) const { return lock() || IsFuseFieldEnabled(config_byte, f); }
  int ValueCount(int f) const {
    return lock() ? GetLockFieldValueCount(f) : GetFuseFieldValueCount(config_byte, f);
  }
  uint8_t Value(int f, int e) const {
    return lock() ? GetLockFieldValue(f, e) : GetFuseFieldValue(config_byte, f, e);
  }
  std::string ValueText(int f, int e) const {
    return lock() ? GetLockFieldValueText(f, e) : GetFuseFieldValueText(config_byte, f, e);
  }
  int DefaultIndex(int f) const {
    return lock() ? GetLockFieldDefaultIndex(f) : GetFuseFieldDefaultIndex(config_byte, f);
  }
  bool DefaultZero(int f) const {
    return lock() ? IsLockFieldDefaultZero(f) : IsFuseFieldDefaultZero(config_byte, f);
  }
};

void ReadList(const FieldSource& source, int f, ConfigFieldReading& field) {
  // Read before the search, so a list field has its factory bits even when no entry matches.
  field.factory = source.Value(f, source.DefaultIndex(f));
  const int count = source.ValueCount(f);
  // The first entry that holds the value, as the editor's list selects it.
  for (int e = 0; e < count; ++e) {
    // Entries are masked like the value, so bits outside the field cannot spoil a match: with mask
    // 0x3F, byte 0xE2 gives 0x22 and an entry of 0x62 gives 0x22 too.
    if ((source.Value(f, e) & field.mask) != field.value) continue;
    field.listed = true;
    field.entry = e;
    field.text = source.ValueText(f, e);
    return;
  }
}

// A bit at 0 counts as programmed. With mask 0x20, byte 0xDF gives 0x00, "Programmed", and 0xFF
// gives 0x20, "Unprogrammed". With mask 0x03 a value of 0x01 fits neither branch and keeps the
// caller's "Not listed".
void ReadSwitch(const FieldSource& source, int f, ConfigFieldReading& field) {
  field.factory = source.DefaultZero(f) ? 0 : field.mask;
  // A switch of several bits with only some of them programmed is neither on nor off.
  if (field.value == 0) {
    field.listed = true;
    field.text = "Programmed";
  } else if (field.value == field.mask) {
    field.listed = true;
    field.text = "Unprogrammed";
  }
}

// The protected fields a lockout policy may let change; SPIEN is not among them.
bool LockoutField(const std::string& name) { return name == "RSTDISBL" || name == "DWEN"; }

}  // namespace

std::vector<ConfigFieldReading> ReadConfigByteFields(int config_byte, uint8_t value) {
  const FieldSource source{config_byte};
  std::vector<ConfigFieldReading> fields;
  const int count = source.Count();
  for (int f = 0; f < count; ++f) {
    ConfigFieldReading field;
    field.name = source.Name(f);
    field.control_type = source.ControlType(f);
    field.mask = source.Mask(f);
    field.changeable = source.Changeable(f);
    // The bits stay at their place in the byte and are not shifted down. Mask and value must both
    // be set before ReadList or ReadSwitch runs, since both work from them.
    field.value = static_cast<uint8_t>(value & field.mask);
    field.text = "Not listed";
    if (field.control_type == kFuseCombo) {
      ReadList(source, f, field);
    } else {
      ReadSwitch(source, f, field);
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

std::string ConfigByteName(int config_byte) {
  static constexpr std::array<const char*, 4> kNames = {
      "lock byte", "fuse byte (low)", "fuse byte (high)", "fuse byte (extended)"};
  // at() throws std::out_of_range for a number outside 0 to 3; a negative one becomes huge in the
  // cast and is caught as well.
  return kNames.at(static_cast<size_t>(config_byte));
}

uint8_t ConfigByteFieldBits(int config_byte) {
  uint8_t bits = 0;
  // 0xFF is only a filler, because the masks do not depend on the value read. Masks 0x03, 0x0C and
  // 0x30 join to 0x3F.
  for (const ConfigFieldReading& field : ReadConfigByteFields(config_byte, 0xFF)) {
    bits = static_cast<uint8_t>(bits | field.mask);
  }
  return bits == 0 ? 0xFF : bits;
}

bool SameConfigFieldBits(int config_byte, uint8_t expected, uint8_t read) {
  const uint8_t bits = ConfigByteFieldBits(config_byte);
  // With field bits 0x07, an expected 0xFD and a read 0x05 both reduce to 0x05 and count as the
  // same.
  return (expected & bits) == (read & bits);
}

std::optional<std::string> ConfigByteRefusal(int config_byte, uint8_t value,
                                             std::optional<uint8_t> present, LockoutPolicy policy) {
  const std::vector<ConfigFieldReading> fields = ReadConfigByteFields(config_byte, value);
  // Protection comes first: a value that would lock the programmer out is named as such even
  // when it also selects an option no list holds.
  for (const ConfigFieldReading& field : fields) {
    if (field.changeable) continue;
    // With SPIEN at mask 0x20 and 0xD9 on the chip, the bits before are 0x00; writing 0xFF makes
    // them 0x20, which is refused.
    const uint8_t before = present ? static_cast<uint8_t>(*present & field.mask) : field.factory;
    if (field.value == before) continue;
    // The policy waives only this check. The field still goes through the listing check below.
    if (policy == LockoutPolicy::kAllowLockout && LockoutField(field.name)) continue;
    std::string byte_name = ConfigByteName(config_byte);
    byte_name.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(byte_name.front())));
    return byte_name + " 0x" + HexByte(value) + " would change fuse bit " + field.name +
           ", which must not be changed!";
  }
  for (const ConfigFieldReading& field : fields) {
    if (field.listed) continue;
    return "Value 0x" + HexByte(field.value) + " for fuse bit " + field.name + " is invalid!";
  }
  return std::nullopt;
}

// Takes no policy and counts a change in either direction. With RSTDISBL at mask 0x80, going from
// 0xDF to 0x5F turns 0x80 into 0x00, so the name is returned.
std::vector<std::string> LockoutFieldChanges(int config_byte, uint8_t present, uint8_t value) {
  std::vector<std::string> names;
  for (const ConfigFieldReading& field : ReadConfigByteFields(config_byte, value)) {
    if (field.changeable || !LockoutField(field.name)) continue;
    if (field.value != (present & field.mask)) names.push_back(field.name);
  }
  return names;
}

}  // namespace flashet
