/*
 * Carries out whole-chip operations by sending the programmer one command report per step and
 * reading the answer from the same buffer. Because a missed reply leaves the request in that
 * buffer, reads consult a ReplyWatch before they trust it. Lock and erase jobs run inside an
 * OwnLinkFrame and check the chip's identity before they change anything, while ReadSignature
 * opens and closes the link itself.
 */
#include "core/chip.h"

#include <cstddef>

#include "core/chip_identity.h"
#include "core/chip_report.h"
#include "core/link.h"
#include "core/message.h"

namespace flashet {

uint8_t ReadSignatureByte(uint8_t index) {
  Message("Reading signature byte (0x" + HexByte(index) + ").", kMessagePlain);
  CommandReport report = NewCommandReport(CMD_READ_SIGNATURE);
  report[2] = index;
  const ReplyWatch watch;
  Transact(report);
  const uint8_t value = report[1];
  if (watch.LogMissedReply("Reading signature byte (0x" + HexByte(index) + ") failed")) {
    return value;
  }
  Message("Signature byte (0x" + HexByte(index) + ") is 0x" + HexByte(value) + ".",
          kMessageSuccess);
  return value;
}

bool ReadSignature(Signature& signature) {
  const ProgrammerSession session;
  if (!session.claimed()) return false;
  if (!OpenProgrammer(kProgrammerProductId, kProgrammerVendorId)) {
    Message("Programmer not found!", kMessageError);
    return false;
  }
  if (!EnterProgMode()) {
    Message("Chip not found!", kMessageError);
    return false;
  }
  // Programming mode is left on every way out, a raised error included; the error itself
  // travels on to the caller. A byte the programmer did not answer ends the read: the caller
  // gets false and its output untouched, never an echoed command code as a signature.
  Signature read{};
  // ReadSignatureByte returns only the value, so a second watch around each call finds out whether
  // it was answered. The first miss ends the loop.
  bool answered = true;
  try {
    for (uint8_t index = 0; answered && index < read.size(); ++index) {
      const ReplyWatch watch;
      read[index] = ReadSignatureByte(index);
      answered = !watch.Missed();
    }
  } catch (...) {
    LeaveProgMode();
    throw;
  }
  LeaveProgMode();
  if (answered) signature = read;
  return answered;
}

bool ReadLockByte(uint8_t& lock, bool own_link) {
  const OwnLinkFrame frame(own_link);
  if (!frame.ok()) return false;
  Message("Reading lock bits.", kMessagePlain);
  CommandReport report = NewCommandReport(CMD_READ_LOCK);
  const ReplyWatch watch;
  Transact(report);
  if (watch.LogMissedReply("Reading lock bits failed")) return false;
  lock = report[1];
  Message("Lock bits read: 0x" + HexByte(lock) + ".", kMessageSuccess);
  return true;
}

bool WriteLockByte(uint8_t lock, bool own_link) {
  const OwnLinkFrame frame(own_link);
  if (!frame.ok()) return false;
  // With own_link false this passes without reading the chip, so the identity is then up to the
  // caller that opened the link.
  if (!CheckChipIsSelectedDevice(own_link)) return false;
  Message("Writing lock bits.", kMessagePlain);
  CommandReport report = NewCommandReport(CMD_WRITE_LOCK);
  report[2] = lock;
  Transact(report);
  if (LogUnsentReport("Writing lock bits failed")) return false;
  Message("Lock bits written.", kMessageSuccess);
  return true;
}

bool EraseChip(bool own_link) {
  const OwnLinkFrame frame(own_link);
  if (!frame.ok()) return false;
  if (!CheckChipIsSelectedDevice(own_link)) return false;
  CommandReport report = NewCommandReport(CMD_CHIP_ERASE);
  // Transact is split into Send and Receive here so that the progress line appears once the
  // command is out and before the wait for its answer.
  Send(report);
  Message("Beginning Chip Erase.", kMessagePlain);
  Receive(report);
  if (LogUnsentReport("Chip erase failed")) return false;
  Message("Chip erased.", kMessageSuccess);
  return true;
}

// Characters map to bits from the highest down: position 26 is byte 3, mask 0x20. The pattern "1i"
// with data[0] = 0x40 gives 0x80 | 0x40 = 0xC0 in byte 0 and zeros after it. Callers that need a
// full instruction check the length first, as the fuse code does.
Instruction BuildInstruction(const std::string& pattern, const Instruction& data) {
  Instruction instruction{};
  for (std::size_t byte = 0; byte < instruction.size(); ++byte) {
    for (std::size_t bit = 0; bit < 8; ++bit) {
      const std::size_t position = 8 * byte + bit;
      // A pattern shorter than 32 characters leaves its missing bits 0.
      if (position >= pattern.size()) return instruction;
      const auto mask = static_cast<uint8_t>(0x80U >> bit);
      const char character = pattern[position];
      if (character == '1') {
        instruction[byte] = static_cast<uint8_t>(instruction[byte] | mask);
      } else if (character == 'i' || character == 'I') {
        instruction[byte] = static_cast<uint8_t>(instruction[byte] | (data[byte] & mask));
      }
    }
  }
  return instruction;
}

}  // namespace flashet
