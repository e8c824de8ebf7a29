#pragma once
// What a value of one configuration byte (a fuse byte or the lock byte) means to the current
// device's fields: for each field its bits, the option they select, whether the device data lists
// that option, and whether the value changes the field from the factory's. The one reading of a
// byte against the fuse and lock definitions, so every front end refuses and describes values
// alike. Reads the current device at the time of the call; the definitions' errors
// ("Internal error!", a broken DEFAULT or MASK) reach the caller.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace flashet {

// Fuse bytes 1 (low), 2 (high), 3 (extended), as in fuse_definitions.h; kLockByte the lock byte.
inline constexpr int kLockByte = 0;

struct ConfigFieldReading {
  std::string name;
  int control_type = 0;     // kFuseCombo or kFuseCheck
  uint8_t mask = 0;
  bool changeable = true;   // false for a fuse field the device data marks DISABLED
  uint8_t value = 0;        // the byte AND mask
  uint8_t factory = 0;      // the field's bits as the factory ships them
  // A list's entry that holds `value`; a switch is listed when its bits are all 0 or all 1.
  bool listed = false;
  std::optional<int> entry;
  // The entry's text, "Programmed" or "Unprogrammed" for a switch, "Not listed" otherwise.
  std::string text;
  bool changed() const { return value != factory; }
};

// Every field of `config_byte` (kLockByte or 1 to 3) read against `value`, in definition order.
// A byte the device lacks has no fields.
std::vector<ConfigFieldReading> ReadConfigByteFields(int config_byte, uint8_t value);

// "fuse byte (low)", "fuse byte (high)", "fuse byte (extended)" or "lock byte".
std::string ConfigByteName(int config_byte);

// The bits the fields of the byte own; 0xFF when it has no field (then every bit counts).
uint8_t ConfigByteFieldBits(int config_byte);

// Whether `read` holds `expected` in every bit the fields of `config_byte` own: how every front
// end verifies a configuration byte, since a chip may read the other bits as it likes whatever
// was written.
bool SameConfigFieldBits(int config_byte, uint8_t expected, uint8_t read);

// What a write may do to the fields the device data protects (not changeable). RSTDISBL turns
// the reset pin into I/O and DWEN hands the pin to debugWIRE: both lock ISP out until
// high-voltage programming, which some products want as their last production step. SPIEN is
// never changed: ISP cannot change it on silicon, and a write that tries is a mistake.
enum class LockoutPolicy { kKeepProtected, kAllowLockout };

// Why `value` must not be written to `config_byte`, as the one line the user reads, or nothing:
// a value that changes a field that is not changeable ("Fuse byte (high) 0xFF would change fuse
// bit SPIEN, which must not be changed!"), then one that a list does not hold ("Value 0x3F for
// fuse bit SUT_CKSEL is invalid!", the fuse editor's text, also for lock fields). A change is
// judged against `present` (what the chip holds) when given, else against the factory's value:
// a field the chip already has programmed may be kept so.
std::optional<std::string> ConfigByteRefusal(
    int config_byte, uint8_t value, std::optional<uint8_t> present = std::nullopt,
    LockoutPolicy policy = LockoutPolicy::kKeepProtected);

// The protected fields of `config_byte` whose change from `present` to `value` the lockout
// policy permits ("RSTDISBL", "DWEN"), in definition order.
std::vector<std::string> LockoutFieldChanges(int config_byte, uint8_t present, uint8_t value);

}  // namespace flashet
