/*
 * Turns operation values into the fixed texts written to production records, one at a time or as a
 * list.
 */
#include "core/production/production_operations.h"

namespace flashet {

const char* ProductionOperationName(ProductionOperation operation) {
  // Without a default case, compilers that check enum switches can warn when a new operation has
  // no name. A value outside the enumerators falls through to the empty string.
  switch (operation) {
    case ProductionOperation::kFuses:
      return "fuses";
    case ProductionOperation::kErase:
      return "erase";
    case ProductionOperation::kReadFlash:
      return "read-flash";
    case ProductionOperation::kFlash:
      return "flash";
    case ProductionOperation::kVerify:
      return "verify";
    case ProductionOperation::kReadEEPROM:
      return "read-eeprom";
    case ProductionOperation::kEEPROM:
      return "eeprom";
    case ProductionOperation::kLock:
      return "lock";
    case ProductionOperation::kLockout:
      return "lockout";
  }
  return "";
}

std::vector<std::string> ProductionOperationNames(const std::vector<ProductionOperation>& operations) {
  std::vector<std::string> names;
  names.reserve(operations.size());
  // Order and duplicates are kept, and an empty list gives an empty result.
  for (const ProductionOperation operation : operations) names.emplace_back(ProductionOperationName(operation));
  return names;
}

}  // namespace flashet
