#pragma once
// Whether the chip in the socket is the selected (current) device. Every job that changes a
// chip (erase, flash and EEPROM writes, fuse and lock bytes, and so the serial number) asks
// once, right after it entered programming mode and before its first change: a chip of another
// device must never be written with this device's geometry and fuse layout. Two devices that
// share a signature (ATtiny13 and ATtiny13A) both match such a chip.
#include <optional>
#include <string>

#include "core/chip.h"
#include "platform/error.h"

namespace flashet {

// The refusal of a chip that is not the selected device. Its text is the one line users read;
// a front end that can offer more (a window's Identify) catches this type and reads the parts.
class WrongChipError : public Error {
 public:
  WrongChipError(std::string selected_device, std::string chip_device, Signature chip_signature);

  const std::string& selected_device() const { return selected_device_; }
  // Empty when no device of the database carries the chip's signature.
  const std::string& chip_device() const { return chip_device_; }
  const Signature& chip_signature() const { return chip_signature_; }

 private:
  std::string selected_device_;
  std::string chip_device_;
  Signature chip_signature_;
};

// The current device's signature from its description. Throws the description's errors.
Signature SelectedDeviceSignature();

// The refusal for a chip that answered `signature`, or nothing when it is the current device's.
// The current device stays current.
std::optional<WrongChipError> WrongChipRefusal(const Signature& signature);

// Reads the signature on the open link (in programming mode) without a line per byte. False,
// after "Reading signature failed: the programmer did not answer!", when a byte did not come.
bool ReadSignatureOnLink(Signature& signature);

// For a job that opened the link itself (`own_link`): reads the signature on the open link and
// throws WrongChipError when it is not the current device's, so the job's frame leaves
// programming mode without a change. A job run inside a caller's link (own_link false) was
// checked when that caller opened it. False, after "Reading signature failed: the programmer
// did not answer!", when a byte of the signature did not come.
bool CheckChipIsSelectedDevice(bool own_link);

}  // namespace flashet
