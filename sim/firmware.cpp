/*
 * Plays the programmer's side of the wire. Handle takes one request report, chooses by request[1],
 * works on the virtual AVR through avr_ and gives back a reply with its status in byte 1 and data
 * from byte 2 on, or nothing for commands that are not answered. programming_ and
 * extended_address_ last from one request to the next, and commands that reach the chip's memories
 * need a successful kEnterProgramming first. work_ covers the current request alone, adding up its
 * ISP bits and busy time.
 */
#include "sim/firmware.h"

namespace flashet::sim {
namespace {

// Command codes as the host sends them. Written down here a second time, from the programmer's
// side, and deliberately not taken from the core's table in core/link.h: the virtual programmer
// is an independent check of the core, so a wrong code in the core makes the tests fail instead
// of being shared by both ends. Only the report framing (transport/) is common.
enum Command : uint8_t {
  kEnterProgramming = 0x01,
  kIspInstruction = 0x02,
  kReadSignature = 0x05,
  kChipErase = 0x06,
  kLoadFlashPage = 0x08,
  kReadFlash = 0x09,
  kReadLock = 0x0A,
  kWriteLock = 0x0B,
  kReadEeprom = 0x0D,
  kWriteEeprom = 0x0E,
  kWriteFlashPage = 0x0F,
  kLeaveProgramming = 0x10,
  kSetSpiClock = 0x11,
  kGetSpiClock = 0x12,
  kGetVersion = 0x13,
  kSetExtendedAddress = 0x14,
  kWriteFlash = 0x18,
  kProbe = 0x65,
};

// Success has no single value: 0 means done here, while a block read answers 1 for success and 0
// for failure.
constexpr uint8_t kDone = 0;          // enter, leave, erase, lock write, clock set
constexpr uint8_t kRefused = 1;
constexpr uint8_t kBlockRead = 1;     // block reads: 1 = the data follow
constexpr uint8_t kBlockFailed = 0;
constexpr uint8_t kClockValid = 2;
constexpr uint8_t kVersionValid = 1;
constexpr uint8_t kIdleLine = 0xFF;   // what the ISP line reads with no target listening

constexpr size_t kBlockBytes = 32;    // the firmware's block buffer
constexpr int kBitsPerByte = 32;      // every byte moves in one 4-byte ISP instruction
constexpr int kResetSettleMicros = 20000;
constexpr uint8_t kHighestClockIndex = 6;

}  // namespace

Firmware::Firmware(ChipState& chip) : chip_(chip), avr_(chip) {}

Report Firmware::Reply(uint8_t status) const {
  Report reply{};
  reply[1] = status;
  return reply;
}

// With extended address 1, high 0x02 and low 0x03 the word address is 0x010203, which the flash
// block commands double to byte address 0x020406. The upper byte stays as kSetExtendedAddress last
// left it, so a stale one shifts later flash commands by 64K words.
uint32_t Firmware::WordAddress(uint8_t high, uint8_t low) const {
  return (uint32_t{extended_address_} << 16) | (uint32_t{high} << 8) | low;
}

// Counts from 0, so a fail_read_block of 2 hits the third block read and that one alone. The
// callers ask before their own checks, so a refused read is counted too.
bool Firmware::BlockReadFails() {
  const int64_t index = chip_.block_reads_since_fault++;
  return chip_.faults.fail_read_block >= 0 && index == chip_.faults.fail_read_block;
}

std::optional<Report> Firmware::EnterProgrammingMode() {
  if (chip_.faults.no_chip) {
    programming_ = false;
    return Reply(kRefused);
  }
  work_.bits += kBitsPerByte;
  work_.busy_micros += kResetSettleMicros;
  programming_ = true;
  return Reply(kDone);
}

std::optional<Report> Firmware::ReadFlashBlock(const Report& request) {
  const bool fails = BlockReadFails();
  const size_t count = request[4];
  Report reply = Reply(kBlockFailed);
  // The count comes from the host: 0 or more than 32 is answered as a failed read and adds no ISP
  // bits.
  if (fails || !programming_ || count == 0 || count > kBlockBytes) return reply;
  const uint32_t byte_address = WordAddress(request[2], request[3]) * 2;
  if (!avr_.ReadFlash(byte_address, &reply[2], count)) return Reply(kBlockFailed);
  work_.bits += static_cast<int64_t>(count) * kBitsPerByte;
  reply[1] = kBlockRead;
  return reply;
}

std::optional<Report> Firmware::ReadEepromBlock(const Report& request) {
  const bool fails = BlockReadFails();
  Report reply = Reply(kBlockFailed);
  if (fails || !programming_) return reply;
  // A plain 16-bit byte address: neither the extended address nor a count in the request plays a
  // part, and a full 32 bytes are asked for.
  const uint32_t address = (uint32_t{request[2]} << 8) | request[3];
  if (!avr_.ReadEeprom(address, &reply[2], kBlockBytes)) return Reply(kBlockFailed);
  work_.bits += static_cast<int64_t>(kBlockBytes) * kBitsPerByte;
  reply[1] = kBlockRead;
  return reply;
}

std::optional<Report> Firmware::Handle(const Report& request) {
  work_ = IspWork{};
  // A chip pulled from the socket takes programming mode with it.
  if (chip_.faults.no_chip) programming_ = false;
  switch (request[1]) {
    case kProbe:
      return Reply(chip_.faults.probe_busy ? 1 : 0);
    case kEnterProgramming:
      return EnterProgrammingMode();
    case kLeaveProgramming:
      programming_ = false;
      return Reply(kDone);
    case kIspInstruction:
      // The reply byte is the chip's own answer here, with no room for a status, so outside
      // programming mode the host sees 0xFF, as with kReadSignature and kReadLock.
      if (!programming_) return Reply(kIdleLine);
      work_.bits += kBitsPerByte;
      return Reply(avr_.Instruction(request[2], request[3], request[4], request[5],
                                    work_.busy_micros));
    case kReadSignature:
      if (!programming_) return Reply(kIdleLine);
      work_.bits += kBitsPerByte;
      return Reply(avr_.ReadSignature(request[2]));
    case kChipErase:
      if (!programming_) return Reply(kRefused);
      avr_.ChipErase();
      work_.bits += kBitsPerByte;
      work_.busy_micros += kChipEraseMicros;
      return Reply(kDone);
    // No reply is sent, so a length above 32 or a missing programming mode drops the data without
    // telling the host.
    case kLoadFlashPage:
      if (programming_ && request[3] <= kBlockBytes) {
        avr_.LoadPageBuffer(request[2], &request[4], request[3]);
        work_.bits += int64_t{request[3]} * kBitsPerByte;
      }
      return std::nullopt;
    case kWriteFlashPage:
      if (programming_) {
        // The word address goes in undoubled, unlike in kWriteFlash.
        avr_.WritePage(WordAddress(request[2], request[3]));
        work_.bits += kBitsPerByte;
        work_.busy_micros += kFlashPageWriteMicros;
      }
      return std::nullopt;
    case kWriteFlash:
      if (programming_ && request[4] <= kBlockBytes) {
        avr_.WriteFlash(WordAddress(request[2], request[3]) * 2, &request[5], request[4]);
        work_.bits += int64_t{request[4]} * kBitsPerByte;
        // Charged per byte, where kWriteFlashPage charges the same time once for a whole page.
        work_.busy_micros += int64_t{request[4]} * kFlashPageWriteMicros;
      }
      return std::nullopt;
    case kSetExtendedAddress:
      extended_address_ = request[2];
      work_.bits += kBitsPerByte;
      return std::nullopt;
    case kReadFlash:
      return ReadFlashBlock(request);
    case kReadEeprom:
      return ReadEepromBlock(request);
    case kWriteEeprom:
      if (programming_) {
        avr_.WriteEeprom((uint32_t{request[2]} << 8) | request[3], &request[4], kBlockBytes);
        work_.bits += static_cast<int64_t>(kBlockBytes) * kBitsPerByte;
        work_.busy_micros += static_cast<int64_t>(kBlockBytes) * kEepromByteWriteMicros;
      }
      return std::nullopt;
    case kReadLock:
      if (!programming_) return Reply(kIdleLine);
      work_.bits += kBitsPerByte;
      return Reply(avr_.ReadLock());
    case kWriteLock:
      if (!programming_) return Reply(kRefused);
      avr_.WriteLock(request[2]);
      work_.bits += kBitsPerByte;
      work_.busy_micros += kFuseWriteMicros;
      return Reply(kDone);
    case kSetSpiClock:
      // Works outside programming mode too; a refused index leaves the stored clock as it was.
      if (request[2] > kHighestClockIndex) return Reply(kRefused);
      chip_.spi_clock = request[2];
      return Reply(kDone);
    case kGetSpiClock: {
      Report reply = Reply(kClockValid);
      reply[2] = chip_.spi_clock;
      return reply;
    }
    case kGetVersion: {
      Report reply = Reply(kVersionValid);
      reply[2] = chip_.firmware_major;
      reply[3] = chip_.firmware_minor;
      return reply;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace flashet::sim
