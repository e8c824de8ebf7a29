#pragma once
// The state of one virtual programmer with its virtual AVR, kept in a chip folder so that it
// survives the load and release of the transport around every operation and between programs:
//   DIR/chip.json   device, geometry, signature, fuses, lock, clock, firmware, faults, counters
//   DIR/flash.bin   the flash, flash_size bytes
//   DIR/eeprom.bin  the EEPROM, eeprom_size bytes
//   DIR/trace.log   one line per report while tracing is on
// Every write of the folder is atomic: a crash never leaves a half-written chip.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace flashet::sim {

enum class Timing { kOff, kUsb, kIsp };

// Faults a test or a user sets on a chip folder (flashet-sim fault). Counters are documented
// with each field; -1 means off.
struct Faults {
  bool no_programmer = false;      // CUSBDevice finds nothing
  bool no_chip = false;            // programming mode is refused
  bool probe_busy = false;         // the probe answers non-zero
  int64_t lose_reply = -1;         // the reply of exchange N (0-based count of CUSBRead calls
                                   // since the fault was set) is lost: CUSBRead answers 0 and
                                   // leaves the buffer unchanged
  int64_t fail_read_block = -1;    // block read N (0-based, flash and EEPROM reads counted
                                   // together since the fault was set) answers status 0
  int64_t unplug_after = -1;       // after N reports (writes and reads since the fault was
                                   // set) the programmer is gone until the fault is cleared
  Timing timing = Timing::kOff;    // USB: 1 ms per report; ISP: plus ISP time per byte
};

struct ChipState {
  std::string device;              // device name as in devices.xml
  std::array<uint8_t, 3> signature{};
  uint32_t flash_size = 0;
  bool flash_paged = true;
  uint32_t flash_page_size = 0;    // bytes
  uint32_t eeprom_size = 0;
  int fuse_count = 0;              // 0 to 3
  std::array<uint8_t, 3> fuses{0xFF, 0xFF, 0xFF};
  std::array<uint8_t, 3> factory_fuses{0xFF, 0xFF, 0xFF};
  // The bits each fuse byte has on silicon (1 = implemented). The others have no cell: they
  // read 1 whatever is written. See FuseAsStored.
  std::array<uint8_t, 3> fuse_bits{0xFF, 0xFF, 0xFF};
  uint8_t lock = 0xFF;
  uint8_t factory_lock = 0xFF;
  int eesave_fuse = -1;            // fuse byte index (0 low) holding EESAVE, -1 when none
  uint8_t eesave_mask = 0;
  // SPIEN: ISP cannot change it on silicon (only high-voltage programming can), so a fuse write
  // keeps these bits as they are. -1 when the device has none.
  int spien_fuse = -1;
  uint8_t spien_mask = 0;
  // The lock bits the device has (1 = implemented); the others read 1 over ISP whatever `lock`
  // holds there (it keeps what was written or set, as `show` prints it).
  uint8_t lock_bits = 0xFF;
  uint8_t spi_clock = 3;           // index 0 to 6 the programmer keeps
  uint8_t firmware_major = 2;
  uint8_t firmware_minor = 5;
  bool trace = false;
  Faults faults;
  int64_t reads_since_fault = 0;   // counters behind Faults, reset when faults are set
  int64_t block_reads_since_fault = 0;
  int64_t reports_since_fault = 0;
  std::vector<uint8_t> flash;      // flash_size bytes
  std::vector<uint8_t> eeprom;     // eeprom_size bytes
};

// A blank chip of `device_name` (flash and EEPROM erased, factory fuses and lock) from the
// device database file `devices_xml`. Throws flashet::Error for an unknown device.
ChipState CreateChipState(const std::string& devices_xml, const std::string& device_name);
// Throws flashet::Error naming the folder and what is wrong for a missing or corrupt folder.
ChipState LoadChipFolder(const std::string& folder);
void SaveChipFolder(const std::string& folder, const ChipState& state);
// Like SaveChipFolder, but writes flash.bin and eeprom.bin only when they differ from `saved`
// (the state as last loaded or saved): a read-only operation then costs one small file.
void SaveChipFolderChanges(const std::string& folder, const ChipState& state,
                           const ChipState& saved);

// Serialises the programs that use one chip folder: the transport holds it from CUSBDevice to
// CUSBDisconnect, flashet-sim for each command's read, change and write. A chip changed by the
// tool while a program polls it (a bench waiting for the next chip) is then never overwritten
// by the program's write-back. An advisory lock (flock) on "<folder>/.lock", released when the
// object goes; a folder that does not exist yet is not locked, and a lock held for more than
// 10 s is given up on (the folder is then used unlocked).
class ChipFolderLock {
 public:
  explicit ChipFolderLock(const std::string& folder);
  ~ChipFolderLock();
  ChipFolderLock(const ChipFolderLock&) = delete;
  ChipFolderLock& operator=(const ChipFolderLock&) = delete;

 private:
  int fd_ = -1;
};

// Throws flashet::Error("<where>: <problem>") when the state breaks a rule a chip folder must
// keep (sizes, page size, ranges), the same checks LoadChipFolder makes.
void CheckChipState(const ChipState& state, const std::string& where);

// What fuse byte `index` holds after `value` was written to it: the bits it lacks read 1.
uint8_t FuseAsStored(const ChipState& state, size_t index, uint8_t value);

// "<folder>/chip-pulled": the no-chip fault set while a program holds the folder. The tool
// cannot rewrite chip.json then (the program would write its own state back over it), so it
// leaves this file, which the transport looks for before every report, and removes it once
// chip.json carries the fault.
std::string PulledChipMarker(const std::string& folder);
// Whether the mark `marker` (PulledChipMarker's path) is there; a folder that cannot be looked
// into counts as not marked. One system call: the transport asks before every report.
bool PulledChipMarked(const std::string& marker);

// Whether the unplug fault has fired: the programmer is gone until the fault is cleared.
bool IsUnplugged(const ChipState& state);
// Clears every fault and restarts the counters behind them.
void ClearFaults(ChipState& state);

}  // namespace flashet::sim
