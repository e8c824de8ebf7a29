#pragma once
// The programmer link: binds hidport.so for the length of one operation, frames every exchange
// into one 65-byte CommandReport, and offers the primitive exchanges the chip operations and
// memory transfers build on. Nothing stays open between operations. One operation at a time per
// process: an operation started while another holds the programmer (from a pumped window event
// or a host's callback) is refused with kProgrammerBusyMessage and a false result.
//
// The free functions here work on the process's one ProgrammerLink (core/programmer_link.h).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/transport_binding.h"
#include "transport/command_report.h"
#include "transport/spi_clock.h"

namespace flashet {

inline constexpr uint32_t kProgrammerVendorId = 0x16D0;
inline constexpr uint32_t kProgrammerProductId = 0x0026;

enum Command : uint8_t {
  CMD_ENTER_PROGMODE = 0x01,
  CMD_SPI_INSTRUCTION = 0x02,
  CMD_READ_SIGNATURE = 0x05,
  CMD_CHIP_ERASE = 0x06,
  CMD_LOAD_FLASH_PAGE = 0x08,
  CMD_READ_FLASH = 0x09,
  CMD_READ_LOCK = 0x0A,
  CMD_WRITE_LOCK = 0x0B,
  CMD_READ_EEPROM = 0x0D,
  CMD_WRITE_EEPROM = 0x0E,
  CMD_WRITE_FLASH_PAGE = 0x0F,
  CMD_LEAVE_PROGMODE = 0x10,
  CMD_SET_SPI_CLOCK = 0x11,
  CMD_GET_SPI_CLOCK = 0x12,
  CMD_GET_VERSION = 0x13,
  CMD_SET_EXT_ADDRESS = 0x14,
  CMD_WRITE_FLASH = 0x18,
  CMD_PROBE = 0x65,
};

// A request for `command` with every other byte 0.
CommandReport NewCommandReport(Command command);


// What a refused nested operation logs (kind 1).
inline constexpr const char* kProgrammerBusyMessage =
    "Programmer is busy: another operation is still running!";

// The transport library every operation binds: LibPath + "hidport/hidport.so".
std::string TransportLibraryPath();

// Binds the transport (TransportLibraryPath()) and opens the programmer. False when no
// programmer was found (the library is released again), and, after kProgrammerBusyMessage, when
// the programmer is open already: unloading it would break the operation that opened it.
// Throws Error("hidport library error! " + code) when the library or one of its exports is
// missing; the library is released first.
bool OpenProgrammer(uint32_t product_id, uint32_t vendor_id);
// Disconnects and releases the library. Always true.
bool CloseProgrammer();

// One operation's hold on the programmer. The constructor claims it, or logs
// kProgrammerBusyMessage when another operation holds it or a caller has it open (claimed() is
// then false and the operation returns false at once). The destructor closes the programmer on
// every way out and gives the claim back.
class ProgrammerSession {
 public:
  ProgrammerSession();
  ~ProgrammerSession();
  ProgrammerSession(const ProgrammerSession&) = delete;
  ProgrammerSession& operator=(const ProgrammerSession&) = delete;

  bool claimed() const { return claimed_; }

 private:
  bool claimed_;
};

// Every attached programmer, as TransportBinding::ListProgrammers gives them from the
// transport, under the claim of an operation (ProgrammerSession): while another operation holds
// the programmer, nullopt after kProgrammerBusyMessage, and the transport is not loaded a second
// time. Throws the errors of TransportBinding::ListProgrammers.
std::optional<std::vector<ListedProgrammer>> ListAttachedProgrammers();

// Exchanges on the open link. Send = one CUSBWrite; Receive = one CUSBRead into the buffer (left
// untouched when no reply arrives); Transact = Send then Receive into the same buffer. Their
// transport results are not examined here, except that a failed send is recorded (below).
// Throws Error("Programmer not found!") when no programmer is open.
void Send(CommandReport& report);
void Receive(CommandReport& report);
void Transact(CommandReport& report);

// Transacts CMD_PROBE and pauses 100 ms when reply byte 1 is not 0.
void Probe();

// True when a CUSBWrite answered 0 since the last OpenProgrammer: a report meant for the chip
// may never have left, so a write that relies on it must not report success.
bool SendFailedSinceOpen();
// How many CUSBRead calls brought no reply since the last OpenProgrammer. Such a buffer still
// holds the request, so a value read from it (a signature byte, say) is the command code echoed,
// not the chip's answer: a reader compares the count before and after its exchanges.
int MissedRepliesSinceOpen();

bool EnterProgMode();
void LeaveProgMode();
uint8_t SendSPIInstruction(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);

// Complete operations: each opens and closes the programmer itself.
bool SetSPIClock(int index);
bool ReadFirmwareVersion(uint8_t& major, uint8_t& minor);

// The OwnLink frame of the chip operations and memory transfers. With own_link true, the
// constructor claims the programmer (ProgrammerSession), opens it and enters programming mode, reporting failures exactly as
// the operations require ("Programmer not found!" or the messages of EnterProgMode), and the
// destructor leaves programming mode and closes the programmer on every way out. With own_link
// false the caller holds the link and the frame does nothing.
class OwnLinkFrame {
 public:
  explicit OwnLinkFrame(bool own_link);
  // Lets an error of the closing half through unless another error is already on its way out
  // (that one wins); the programmer is closed either way.
  ~OwnLinkFrame() noexcept(false);
  OwnLinkFrame(const OwnLinkFrame&) = delete;
  OwnLinkFrame& operator=(const OwnLinkFrame&) = delete;

  // False when the opening half failed: the operation returns false at once.
  bool ok() const { return ok_; }

 private:
  bool own_link_;
  std::optional<ProgrammerSession> session_;
  bool ok_ = false;
  bool entered_ = false;
  int errors_in_flight_at_entry_ = 0;
};

}  // namespace flashet
