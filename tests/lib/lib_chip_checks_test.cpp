// The checks the core's jobs make before they change a chip, reached through the library's C
// exports as any host (and so the Python module and the plug-in) reaches them: another device's
// chip is refused by every job that changes a chip, and protected fuse fields keep the chip's
// state. The chip's own state is the judge.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "lib/FlashetLib.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/lib/library_export.h"
#include "tests/support/stage.h"
#include "tests/support/virtual_chip.h"

namespace flashet::test {
namespace lib_chip_checks {

// The exported routine has no context: the lines of the call under test land here.
std::vector<std::string> error_lines;
void KeepErrors(const char* text, int kind, int) {
  if (kind == 1) error_lines.emplace_back(text);
}

class Library {
 public:
  Library() : handle_(dlopen((SimLibPath() + "FlashetLib.so").c_str(), RTLD_NOW | RTLD_LOCAL)) {
    EXPECT_NE(handle_, nullptr) << dlerror();
  }
  ~Library() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  template <typename Function>
  Function Get(const char* name) const {
    return Export<Function>(handle_, name);
  }

 private:
  void* handle_;
};

struct JobCase {
  std::string name;
  std::function<uint8_t(const Library&)> job;
};

void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

class LibWrongChip : public ::testing::TestWithParam<JobCase> {};

TEST_P(LibWrongChip, EveryJobThatChangesTheChipRefusesAnotherDevicesChip) {
  const VirtualChip chip("ATmega168");
  chip.BindThisProcess();
  const std::string fuses_before = chip.Show("fuses");
  const std::string lock_before = chip.Show("lock");
  const Library library;
  library.Get<decltype(&MCS_SetMessageProc)>("MCS_SetMessageProc")(KeepErrors);
  ASSERT_EQ(library.Get<decltype(&MCS_OpenMCLibrary)>("MCS_OpenMCLibrary")(), 1);
  ASSERT_EQ(library.Get<decltype(&MCS_FindDeviceByName)>("MCS_FindDeviceByName")("ATmega328P"), 1);
  chip.StartTrace();
  error_lines.clear();

  EXPECT_EQ(GetParam().job(library), 0);
  EXPECT_EQ(error_lines, std::vector<std::string>{
                             "Chip ATmega168 (signature 1E 94 06) is not the selected device "
                             "ATmega328P!"});
  EXPECT_EQ(chip.Show("flash").rfind("0 of", 0), 0u);
  EXPECT_EQ(chip.Show("eeprom").rfind("0 of", 0), 0u);
  EXPECT_EQ(chip.Show("fuses"), fuses_before);
  EXPECT_EQ(chip.Show("lock"), lock_before);
  // One signature read per job, not one per page.
  EXPECT_EQ(chip.CountRequests(0x05), 3);
  // The device stays selected for the next call.
  char* name = nullptr;
  library.Get<decltype(&MCS_GetDeviceName)>("MCS_GetDeviceName")(&name);
  EXPECT_STREQ(name, "ATmega328P");
  std::free(name);
}

INSTANTIATE_TEST_SUITE_P(
    Exports, LibWrongChip,
    ::testing::Values(
        JobCase{"ChipErase",
                [](const Library& l) {
                  return l.Get<decltype(&MCS_ChipErase)>("MCS_ChipErase")();
                }},
        JobCase{"WriteFlash",
                [](const Library& l) {
                  return l.Get<decltype(&MCS_WriteFlash)>("MCS_WriteFlash")(
                      Firmware("atmega328p_blink.hex").c_str(), nullptr);
                }},
        JobCase{"WriteEEPROM",
                [](const Library& l) {
                  return l.Get<decltype(&MCS_WriteEEPROM)>("MCS_WriteEEPROM")(
                      Firmware("atmega328p_blink.eep.hex").c_str(), nullptr);
                }},
        JobCase{"WriteFuseBits",
                [](const Library& l) {
                  return l.Get<decltype(&MCS_WriteFuseBits)>("MCS_WriteFuseBits")(0xE2, 0xD9,
                                                                                  0xFF);
                }},
        JobCase{"WriteLockBits",
                [](const Library& l) {
                  return l.Get<decltype(&MCS_WriteLockBits)>("MCS_WriteLockBits")(0x3C);
                }}),
    NameOfCase{});

// The lines of kind 0 (steps and warnings) of the call under test.
std::vector<std::string> step_lines;
void KeepErrorsAndSteps(const char* text, int kind, int line_end) {
  KeepErrors(text, kind, line_end);
  if (kind == 0) step_lines.emplace_back(text);
}

struct FuseCase {
  std::string name;
  std::string present_high;  // what the chip holds, "D9" being the factory's
  uint32_t high;
  std::string refusal;       // "" when the write goes through
  std::string fuses_after;
  bool allow_lockout = false;  // through MCS_WriteFuseBitsAllowingLockout
  std::string warning = {};    // the one warning line the write gives, if any
};

void PrintTo(const FuseCase& c, std::ostream* os) { *os << c.name; }

class LibFuseProtection : public ::testing::TestWithParam<FuseCase> {};

TEST_P(LibFuseProtection, KeepsProtectedFieldsAsTheChipHoldsThem) {
  const FuseCase& c = GetParam();
  const VirtualChip chip("ATmega328P");
  chip.Sim("set", {"--fuses", "62", c.present_high, "FF"});
  chip.BindThisProcess();
  const Library library;
  library.Get<decltype(&MCS_SetMessageProc)>("MCS_SetMessageProc")(KeepErrorsAndSteps);
  ASSERT_EQ(library.Get<decltype(&MCS_OpenMCLibrary)>("MCS_OpenMCLibrary")(), 1);
  ASSERT_EQ(library.Get<decltype(&MCS_FindDeviceByName)>("MCS_FindDeviceByName")("ATmega328P"), 1);
  error_lines.clear();
  step_lines.clear();
  const auto write = library.Get<decltype(&MCS_WriteFuseBits)>(
      c.allow_lockout ? "MCS_WriteFuseBitsAllowingLockout" : "MCS_WriteFuseBits");
  EXPECT_EQ(write(0x62, c.high, 0xFF), c.refusal.empty() ? 1 : 0);
  if (!c.refusal.empty()) {
    EXPECT_EQ(error_lines, std::vector<std::string>{c.refusal});
  }
  const auto warnings = std::count_if(step_lines.begin(), step_lines.end(), [](const std::string& line) {
    return line.rfind("Warning", 0) == 0;
  });
  if (c.warning.empty()) {
    EXPECT_EQ(warnings, 0);
  } else {
    EXPECT_EQ(warnings, 1);
    EXPECT_NE(std::find(step_lines.begin(), step_lines.end(), c.warning), step_lines.end());
  }
  EXPECT_EQ(chip.Show("fuses"), c.fuses_after);
}

INSTANTIATE_TEST_SUITE_P(
    Values, LibFuseProtection,
    ::testing::Values(
        // The Python module's write_fuses(0x62, 0x59, 0xFF).
        FuseCase{"ResetDisable", "D9", 0x59,
                 "Fuse byte (high) 0x59 would change fuse bit RSTDISBL, which must not be "
                 "changed!",
                 "62 D9 FF"},
        FuseCase{"DebugWireOn", "D9", 0x99,
                 "Fuse byte (high) 0x99 would change fuse bit DWEN, which must not be changed!",
                 "62 D9 FF"},
        FuseCase{"DebugWireKept", "99", 0x91, "", "62 91 FF"},
        FuseCase{"UnprotectedFieldsChange", "D9", 0xD1, "", "62 D1 FF"},
        // The Python module's write_fuses(0x62, 0x59, 0xFF, allow_lockout=True).
        FuseCase{"ResetDisableAllowed", "D9", 0x59, "", "62 59 FF", true,
                 "Warning: fuse bit RSTDISBL changes; the chip may then answer only to "
                 "high-voltage programming."},
        FuseCase{"DebugWireOnAllowed", "D9", 0x99, "", "62 99 FF", true,
                 "Warning: fuse bit DWEN changes; the chip may then answer only to "
                 "high-voltage programming."},
        FuseCase{"SerialProgrammingNeverAllowed", "D9", 0xF9,
                 "Fuse byte (high) 0xF9 would change fuse bit SPIEN, which must not be changed!",
                 "62 D9 FF", true},
        FuseCase{"UnprotectedFieldsChangeWithoutWarning", "D9", 0xD1, "", "62 D1 FF", true}),
    NameOfCase{});

}  // namespace lib_chip_checks
}  // namespace flashet::test
