#pragma once
// The operations a production record lists, each named once for every front end. A front end
// lists them in the order it performs them; the record joins their names with "+".
#include <string>
#include <vector>

namespace flashet {

enum class ProductionOperation {
  kFuses,       // "fuses"
  kErase,       // "erase"
  kReadFlash,   // "read-flash"
  kFlash,       // "flash"
  kVerify,      // "verify"
  kReadEEPROM,  // "read-eeprom"
  kEEPROM,      // "eeprom"
  kLock,        // "lock"
  kLockout,     // "lockout": protected fuse fields were allowed to change
};

const char* ProductionOperationName(ProductionOperation operation);
std::vector<std::string> ProductionOperationNames(const std::vector<ProductionOperation>& operations);

}  // namespace flashet
