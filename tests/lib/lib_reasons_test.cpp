// Every failing call of FlashetLib.so says why through the message routine, and a result the
// caller gave no variable for is a failure that never reaches the chip.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/FlashetLib.h"
#include "tests/lib/library_export.h"
#include "tests/support/stage.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_chip.h"

namespace flashet::test {
namespace {

// Runs a table of failing calls through one parameterised test. Each row's lambda makes its call
// on a newly loaded library, and the test then checks the returned value, the single error text
// and the trace of programmer requests. Errors travel from the library through HearErrors into the
// list behind Errors(), which FreshLibrary empties before the row's call. That list belongs to the
// test program, so it can still be read once the library is unloaded.
std::vector<std::string>& Errors() {
  static std::vector<std::string> errors;
  return errors;
}
// Messages of other kinds are dropped, so ordinary progress texts cannot upset the test's count of
// exactly one error.
void HearErrors(const char* text, int kind, int) {
  if (kind == 1) Errors().emplace_back(text);
}

// FlashetLib.so of the virtual programmer's tree, loaded fresh for one case and unloaded after.
class FreshLibrary {
 public:
  // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a case.
  FreshLibrary() : handle_(dlopen((SimLibPath() + "FlashetLib.so").c_str(), RTLD_NOW | RTLD_LOCAL)) {
    EXPECT_NE(handle_, nullptr) << dlerror();
    Errors().clear();
    Export<decltype(&MCS_SetMessageProc)>(handle_, "MCS_SetMessageProc")(HearErrors);
  }
  ~FreshLibrary() { dlclose(handle_); }
  // A copy would close the same handle a second time.
  FreshLibrary(const FreshLibrary&) = delete;
  FreshLibrary& operator=(const FreshLibrary&) = delete;

  // Function comes from the header's declaration, so the compiler checks the arguments; the name
  // is a plain string and must be kept in step with it by hand.
  template <typename Function>
  Function get(const char* name) const { return Export<Function>(handle_, name); }
  uint8_t Open() const { return get<decltype(&MCS_OpenMCLibrary)>("MCS_OpenMCLibrary")(); }
  uint8_t Find(const char* name) const {
    return get<decltype(&MCS_FindDeviceByName)>("MCS_FindDeviceByName")(name);
  }

 private:
  void* handle_;
};

struct SilentCase {
  const char* label;
  // Runs the failing call on a fresh library over `chip`; gives its result (0 = failure).
  std::function<int(const FreshLibrary&, const VirtualChip&, const TempDir&)> call;
  // The one error the caller hears, whole or (for a parser's own words) its beginning; {dir}
  // stands for the case's folder.
  std::string error;
};
// GoogleTest finds this by overload and shows the label instead of the raw bytes of the struct.
void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.label; }

class FailureReason : public ::testing::TestWithParam<SilentCase> {};

TEST_P(FailureReason, IsHeardAndNoFalseSuccessIsGiven) {
  const VirtualChip chip("ATmega328P");
  chip.BindThisProcess();
  // Tracing starts before the library is loaded, so the request check at the end covers loading,
  // the call and unloading.
  chip.StartTrace();
  const TempDir dir("lib-reasons");
  int result = -1;
  {
    // The inner block unloads the library before the checks, so an error reported while unloading
    // would be counted too.
    const FreshLibrary library;
    result = GetParam().call(library, chip, dir);
  }
  EXPECT_EQ(result, 0);
  std::string expected = GetParam().error;
  if (const auto at = expected.find("{dir}"); at != std::string::npos) {
    // Five is the length of "{dir}". The added slash turns "{dir}AVR/devices.xml" into the
    // folder's path followed by "/AVR/devices.xml".
    expected.replace(at, 5, dir.path().string() + "/");
  }
  // Must stop the test on a mismatch, because the next checks index the first error.
  ASSERT_EQ(Errors().size(), 1u) << ::testing::PrintToString(Errors());
  // Compares only as many characters as the row gives, so a row may stop at ", line " and leave
  // the parser's own words open.
  EXPECT_EQ(Errors()[0].substr(0, expected.size()), expected);
  EXPECT_TRUE(Errors()[0].ends_with(".") || Errors()[0].ends_with("!")) << Errors()[0];
  // None of these failures may reach the programmer.
  EXPECT_EQ(chip.Requests(), std::vector<std::string>{});
}

// A failed open gives 9, not 0: otherwise broken preparation would pass for the failure the row
// expects.
uint8_t OpenAndFind(const FreshLibrary& library, const char* name) {
  return library.Open() == 1 ? library.Find(name) : 9;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FailureReason,
    ::testing::Values(
        SilentCase{"database missing",
                   [](const FreshLibrary& library, const VirtualChip&, const TempDir& dir) {
                     // Set after loading but before Open, so the database is looked for in the
                     // case's empty folder.
                     setenv("FLASHET_LIBPATH", (dir.path().string() + "/").c_str(), 1);
                     return library.Open();
                   },
                   "Device database not loaded: {dir}AVR/devices.xml: No such file or directory."},
        SilentCase{"database not XML",
                   [](const FreshLibrary& library, const VirtualChip&, const TempDir& dir) {
                     std::filesystem::create_directory(dir.path() / "AVR");
                     std::FILE* file = std::fopen(dir.file("AVR/devices.xml").c_str(), "w");
                     std::fputs("devices, but not XML\n", file);
                     std::fclose(file);
                     setenv("FLASHET_LIBPATH", (dir.path().string() + "/").c_str(), 1);
                     return library.Open();
                   },
                   "Device database not loaded: {dir}AVR/devices.xml, line "},
        SilentCase{"find before open",
                   [](const FreshLibrary& library, const VirtualChip&, const TempDir&) {
                     return library.Find("ATmega328P");
                   },
                   "The device database is not loaded; call MCS_OpenMCLibrary first!"},
        SilentCase{"find an unknown name",
                   [](const FreshLibrary& library, const VirtualChip&, const TempDir&) {
                     return OpenAndFind(library, "ATmega999");
                   },
                   "Device ATmega999 is not known!"},
        SilentCase{"find NULL",
                   [](const FreshLibrary& library, const VirtualChip&, const TempDir&) {
                     return OpenAndFind(library, nullptr);
                   },
                   "No device name given!"},
        SilentCase{"read the signature into NULL",
                   [](const FreshLibrary& library, const VirtualChip&, const TempDir&) {
                     // Only the middle pointer is NULL; the outer two are valid.
                     uint8_t b1 = 0, b3 = 0;
                     return library.get<decltype(&MCS_ReadSignature)>("MCS_ReadSignature")(
                         &b1, nullptr, &b3);
                   },
                   "MCS_ReadSignature was given a NULL pointer for a result!"},
        SilentCase{"read the fuses into NULL",
                   [](const FreshLibrary& library, const VirtualChip&, const TempDir&) {
                     uint8_t low = 0, high = 0;
                     // The device is found first, leaving the NULL pointer as the reason to fail;
                     // failed preparation gives 9 here as well.
                     return OpenAndFind(library, "ATmega328P") == 1
                                ? library.get<decltype(&MCS_ReadFuseBits)>("MCS_ReadFuseBits")(
                                      &low, &high, nullptr)
                                : 9;
                   },
                   "MCS_ReadFuseBits was given a NULL pointer for a result!"},
        SilentCase{"read the lock into NULL",
                   [](const FreshLibrary& library, const VirtualChip&, const TempDir&) {
                     return library.get<decltype(&MCS_ReadLockBits)>("MCS_ReadLockBits")(nullptr);
                   },
                   "MCS_ReadLockBits was given a NULL pointer for a result!"},
        SilentCase{"device name into NULL",
                   [](const FreshLibrary& library, const VirtualChip&, const TempDir&) {
                     library.get<decltype(&MCS_GetDeviceName)>("MCS_GetDeviceName")(nullptr);
                     // The 0 is supplied by hand, so this row is proved by its error text and the
                     // empty trace alone.
                     return 0;
                   },
                   "MCS_GetDeviceName was given a NULL pointer for a result!"}));

}  // namespace
}  // namespace flashet::test
