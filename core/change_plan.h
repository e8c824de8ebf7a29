#pragma once
// Everything a job is about to change on a chip, checked as a whole before its first change, so
// that a run refused for any input leaves the chip as it found it: an erase, fuse bytes that
// point at an empty boot section or a half-written flash are worse than no run. Front ends fill
// a plan from their own inputs once the device is current; the images are theirs and must
// outlive the checks.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/chip.h"
#include "core/config_byte_fields.h"
#include "core/memory_jobs.h"
#include "hex/vtx_hex_file.h"

namespace flashet {

struct ChangePlan {
  bool erase = false;
  const TVTXHexFile* flash_image = nullptr;   // to be written, or null
  const TVTXHexFile* eeprom_image = nullptr;  // to be written, or null
  std::vector<uint8_t> fuses;  // low first; empty: none written
  std::optional<uint8_t> lock;
  LockoutPolicy lockout = LockoutPolicy::kKeepProtected;

  bool ChangesChip() const {
    return erase || flash_image != nullptr || eeprom_image != nullptr || !fuses.empty() ||
           lock.has_value();
  }
};

// The line that refuses the plan on the current device whatever chip is in the socket, or
// nothing: more fuse bytes than the device has, a fuse or lock value no list holds, an image
// beyond its memory ("File content is too big to fit in Flash memory: highest
// address 0x83FF, memory size 0x8000 (32768 bytes)!"), an ELF built for another device. Where a
// serial number goes is the front end's check (SerialNumberFits). Protected fields depend on the chip and are judged by CheckPlanOnChip.
std::optional<std::string> PlanInputRefusal(const ChangePlan& plan);

// What the chip in the socket said to a plan.
struct PlanChipCheck {
  bool read = false;     // false: the chip could not be read (the core has said why)
  Signature signature{};  // as read, when `read`
  std::optional<std::string> refusal;
};

// Reads the chip once (its signature, and the fuse bytes when the plan writes any) and judges
// the plan against it: raises WrongChipError when the chip is not the current device, and
// refuses a fuse value that changes a protected field from what this chip holds now. Says
// nothing: a chip it could not read (`read` false) is left to the jobs, whose frames say why.
PlanChipCheck CheckPlanOnChip(const ChangePlan& plan);

}  // namespace flashet
