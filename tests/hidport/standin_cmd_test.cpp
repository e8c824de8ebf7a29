// Whole FlashetCmd runs on the real transport, through the hidapi stand-in (put in front of the
// system's hidapi by LD_LIBRARY_PATH for the child only) and the virtual programmer behind it:
// the same output, the same chip and the same reports on the wire as on the virtual transport;
// a bench of several programmers chosen with FLASHET_PROGRAMMER; --list-programmers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "tests/cmd/cmd_fixture.h"
#include "tests/hidport/standin_bench.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace {

const std::string kBlink = "atmega328p_blink";

// Every occurrence of `from` in `text` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a `to` that contains `from` is not replaced
  // again: "a" to "aa" at 0 goes on from 2. `from` must not be empty, since an empty text is found
  // at every position.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

EnvironmentChanges With(EnvironmentChanges environment, const std::string& name,
                        const std::optional<std::string>& value) {
  // The parameter is a copy, so the caller's environment keeps its own value; an entry of the same
  // name is overwritten.
  environment[name] = value;
  return environment;
}

TEST(StandinCmd, TheChildLoadsTheStandInInsteadOfTheSystemsHidapi) {
  const StandinBench bench;
  // LD_DEBUG=libs makes the dynamic loader report each library it initialises on standard error,
  // which is where the path is looked for. The empty bench is enough, because listing nothing
  // still exits with 0.
  const ProcessResult result = RunCmdWith(
      {"--list-programmers"}, With(bench.RealTransportEnvironment(), "LD_DEBUG", "libs"));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("calling init: " + StandinLibraryDir() + "/libhidapi-hidraw.so.0"),
            std::string::npos)
      << result.err;
}

// One run on each transport, each on its own fresh chip, must agree in every visible way.
class SameRunOnBothTransports : public ::testing::Test {
 protected:
  // Tracing starts on both chips before any run, so RunBoth can compare the complete lists of
  // reports.
  SameRunOnBothTransports() {
    virtual_chip_.Sim("trace", {"on"});
    real_chip_.Sim("trace", {"on"});
  }

  // The two word lists differ only where a run names output files, which must lie in each chip's
  // own folder.
  void RunBoth(const std::vector<std::string>& words_for_virtual,
               const std::vector<std::string>& words_for_real) {
    const ProcessResult on_virtual = virtual_chip_.RunCmd(words_for_virtual);
    const ProcessResult on_real = RunCmdWith(words_for_real, bench_.RealTransportEnvironment());
    EXPECT_EQ(on_real.exit_code, on_virtual.exit_code) << on_real.out << on_real.err;
    // Equal exit codes alone would also pass if both runs failed in the same way.
    EXPECT_EQ(on_real.exit_code, 0) << on_real.out << on_real.err;
    // Output may name files in the chip's folder, so the real chip's folder is rewritten to the
    // virtual one's before the texts are compared.
    EXPECT_EQ(Replaced(on_real.out, real_chip_.file(""), virtual_chip_.file("")), on_virtual.out);
    EXPECT_EQ(on_real.err, on_virtual.err);
    EXPECT_EQ(real_chip_.TraceLines(), virtual_chip_.TraceLines()) << "the reports on the wire differ";
  }

  // Both chips are declared before bench_, whose initialiser needs real_chip_'s folder. The
  // foreign device comes first on the bench, so each real run also has to pass it over.
  VirtualChip virtual_chip_{"ATmega328P"};
  VirtualChip real_chip_{"ATmega328P"};
  StandinBench bench_{{ForeignLine("046d c52b", "/hid/mouse"),
                       ProgrammerLine("SN-A", "/hid/a", real_chip_.folder())}};
};

// The runs build on each other: the chips keep their contents between commands, so the last run
// reads back what the third one wrote. The closing checks compare the real chip and its read-back
// files with the firmware itself, because agreement between the transports would not show that the
// data is right.
TEST_F(SameRunOnBothTransports, IdentifyEraseWriteVerifyAndReadBack) {
  const std::string flash = Firmware(kBlink + ".hex");
  const std::string eeprom = Firmware(kBlink + ".eep.hex");
  const std::vector<std::vector<std::string>> runs = {
      {"-d"}, {"-r"}, {"-s", "5", "-f", flash, "-e", eeprom}};
  for (const std::vector<std::string>& words : runs) {
    SCOPED_TRACE(words.back());
    RunBoth(words, words);
  }
  RunBoth({"-F", virtual_chip_.file("flash.hex"), "-E", virtual_chip_.file("eeprom.hex")},
          {"-F", real_chip_.file("flash.hex"), "-E", real_chip_.file("eeprom.hex")});

  EXPECT_EQ(FirstDifference(*real_chip_.Flash(), *LoadHex(flash)), std::nullopt);
  EXPECT_EQ(FirstDifference(*real_chip_.EEPROM(), *LoadHex(eeprom)), std::nullopt);
  EXPECT_EQ(FirstDifference(*LoadHex(real_chip_.file("flash.hex")), *LoadHex(flash)), std::nullopt);
  EXPECT_EQ(FirstDifference(*LoadHex(real_chip_.file("eeprom.hex")), *LoadHex(eeprom)),
            std::nullopt);
}

// Two programmers on one bench, each on its own chip.
class TwoProgrammers : public ::testing::Test {
 protected:
  EnvironmentChanges Choosing(const std::optional<std::string>& programmer) const {
    return With(bench_.RealTransportEnvironment(), "FLASHET_PROGRAMMER", programmer);
  }
  // An unwritten chip's summary starts with "0 of". Searching backwards from position 0 matches
  // only at the very start, so a summary starting "10 of" counts as programmed although it
  // contains "0 of" at position 1.
  static bool Programmed(const VirtualChip& chip) { return chip.Show("flash").rfind("0 of", 0) != 0; }

  VirtualChip chip_a_{"ATmega328P"};
  VirtualChip chip_b_{"ATmega328P"};
  // The chips must be declared above, since these lines take their folders. The foreign device
  // sits between the programmers, so neither a run nor a listing can treat the bench as
  // programmers only.
  StandinBench bench_{{ProgrammerLine("SN-A", "/hid/a", chip_a_.folder()),
                       ForeignLine("046d c52b", "/hid/mouse"),
                       ProgrammerLine("SN-B", "/hid/b", chip_b_.folder())}};
};

struct ChoiceCase {
  std::string name;
  // nullopt leaves FLASHET_PROGRAMMER unset, which means the first programmer on the bench.
  std::optional<std::string> programmer;
  int exit_code;
  bool a_written;
  bool b_written;
};

class ProgrammerChosenForARun : public TwoProgrammers,
                                public ::testing::WithParamInterface<ChoiceCase> {};

// Both chips are checked in every case, so a run that wrote the right chip and also touched the
// other would fail. The "not found" line is expected exactly when the exit code is not 0.
TEST_P(ProgrammerChosenForARun, WritesOnlyThatProgrammersChip) {
  const ChoiceCase& c = GetParam();
  const ProcessResult result =
      RunCmdWith({"-f", Firmware(kBlink + ".hex")}, Choosing(c.programmer));
  EXPECT_EQ(result.exit_code, c.exit_code) << result.out << result.err;
  EXPECT_EQ(Programmed(chip_a_), c.a_written);
  EXPECT_EQ(Programmed(chip_b_), c.b_written);
  EXPECT_EQ(HasLine(result.out, "Programmer not found!"), c.exit_code != 0) << result.out;
}

// "Absent" asks for SN-C, which neither programmer has: the run must fail and leave both chips
// unwritten rather than fall back to the first one.
INSTANTIATE_TEST_SUITE_P(Bench, ProgrammerChosenForARun,
                         ::testing::Values(ChoiceCase{"Unset", std::nullopt, 0, true, false},
                                           ChoiceCase{"BySerialNumber", "SN-B", 0, false, true},
                                           ChoiceCase{"ByDevicePath", "/hid/b", 0, false, true},
                                           ChoiceCase{"Absent", "SN-C", 1, false, false}),
                         NameOfCase());

TEST_F(TwoProgrammers, TwoProcessesAtOnceEachWriteTheirOwnChip) {
  // With USB timing each run takes long enough for the two to overlap.
  chip_a_.Sim("fault", {"--timing", "usb"});
  // The bench already names this folder, so the chip is replaced in place and the line for SN-B
  // stays valid. With two chip types and two images, a run that reached the wrong programmer could
  // not pass.
  chip_b_.Sim("create", {"--device", "ATtiny85"});
  chip_b_.Sim("fault", {"--timing", "usb"});
  const std::string a_image = Firmware(kBlink + ".hex");
  const std::string b_image = Firmware("attiny85_blink.hex");
  auto run_a = std::async(std::launch::async, [&] { return RunCmdWith({"-f", a_image}, Choosing("SN-A")); });
  auto run_b = std::async(std::launch::async, [&] { return RunCmdWith({"-f", b_image}, Choosing("SN-B")); });
  const ProcessResult a = run_a.get();
  const ProcessResult b = run_b.get();
  EXPECT_EQ(a.exit_code, 0) << a.out << a.err;
  EXPECT_EQ(b.exit_code, 0) << b.out << b.err;
  EXPECT_TRUE(HasLine(a.out, "Flash memory verification succeded.")) << a.out;
  EXPECT_TRUE(HasLine(b.out, "Flash memory verification succeded.")) << b.out;
  EXPECT_EQ(FirstDifference(*chip_a_.Flash(), *LoadHex(a_image)), std::nullopt);
  EXPECT_EQ(FirstDifference(*chip_b_.Flash(), *LoadHex(b_image)), std::nullopt);
}

// The output is compared as a whole, which fixes the bench order, one line per programmer, and the
// absence of the foreign device.
TEST_F(TwoProgrammers, ListingShowsEachProgrammerAndNothingElse) {
  const ProcessResult result = RunCmdWith({"--list-programmers"}, Choosing("SN-B"));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "SN-A /hid/a\nSN-B /hid/b\n") << "the choice does not narrow the list";
  EXPECT_EQ(result.err, "");
}

// A bench with only a foreign device counts as having no programmer. For a listing that is a valid
// answer, so it goes to standard output with exit code 0.
TEST(ListProgrammers, SaysSoWhenNoneIsAttached) {
  const StandinBench bench({ForeignLine("046d c52b", "/hid/mouse")});
  const ProcessResult result = RunCmdWith({"--list-programmers"}, bench.RealTransportEnvironment());
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "No programmer found.\n");
  EXPECT_EQ(result.err, "");
}

TEST(ListProgrammers, NeedsNoDeviceDatabase) {
  // The install folder holds nothing but a link to the transport, so a listing that needed any
  // other installed file would fail here.
  TempDir install;
  std::filesystem::create_directories(install.path() / "hidport");
  std::filesystem::create_symlink(RealLibPath() + "hidport/hidport.so",
                                  install.path() / "hidport/hidport.so");
  // The first "-" leaves the programmer without a serial number, which the listing prints as "-";
  // the last one leaves it without a chip.
  const StandinBench bench({ProgrammerLine("-", "/hid/plain", "-")});
  const ProcessResult result = RunCmdWith(
      {"--list-programmers"},
      With(bench.RealTransportEnvironment(), "FLASHET_LIBPATH", install.path().string() + "/"));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "- /hid/plain\n");
}

TEST(ListProgrammers, TheVirtualProgrammerIsItsChipFolder) {
  VirtualChip chip("ATtiny85");
  const ProcessResult result = chip.RunCmd({"--list-programmers"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // The folder's last name takes the place of the serial number and the full folder that of the
  // device path.
  EXPECT_EQ(result.out, "chip " + chip.folder() + "\n");

  // Without FLASHET_SIM_CHIP the virtual transport has no chip folder to answer for, and the
  // listing reports that like an empty bench.
  const ProcessResult unplugged =
      RunCmdWith({"--list-programmers"}, {{"FLASHET_LIBPATH", SimLibPath()}, {"FLASHET_SIM_CHIP", std::nullopt}});
  EXPECT_EQ(unplugged.exit_code, 0) << unplugged.err;
  EXPECT_EQ(unplugged.out, "No programmer found.\n");
}

// This transport loads but lacks the listing export, so the command must tell this apart from an
// empty bench: exit code 1, nothing on standard output, and the transport's path in the error.
TEST(ListProgrammers, ATransportWithoutTheListingSaysSo) {
  const std::string transport_dir = SCRIPTED_LIBPATH;
  const ProcessResult result =
      RunCmdWith({"--list-programmers"}, {{"FLASHET_LIBPATH", transport_dir}});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "The transport " + transport_dir + "hidport/hidport.so cannot list programmers.\n");
}

TEST(ListProgrammers, AMissingTransportIsTheLibraryError) {
  // The folder is empty, so loading already fails and the message differs from that of a transport
  // that loads but cannot list.
  TempDir install;
  const ProcessResult result =
      RunCmdWith({"--list-programmers"}, {{"FLASHET_LIBPATH", install.path().string() + "/"}});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "hidport library error! 126\n");
}

// The virtual programmer answers to its chip folder and the folder's name.
TEST(VirtualProgrammerChoice, OpensOnlyWhenItIsTheOneAskedFor) {
  VirtualChip chip("ATtiny85");
  // The chip stays attached in all three runs; only the name asked for changes, so a refusal can
  // come from the choice alone.
  const auto environment = [&](const std::string& programmer) {
    return EnvironmentChanges{{"FLASHET_LIBPATH", SimLibPath()},
                              {"FLASHET_SIM_CHIP", chip.folder()},
                              {"FLASHET_PROGRAMMER", programmer}};
  };
  EXPECT_EQ(RunCmdWith({"-d"}, environment("chip")).exit_code, 0);
  EXPECT_EQ(RunCmdWith({"-d"}, environment(chip.folder())).exit_code, 0);
  const ProcessResult other = RunCmdWith({"-d"}, environment("SN-B"));
  EXPECT_EQ(other.exit_code, 1);
  EXPECT_TRUE(HasLine(other.out, "Programmer not found!")) << other.out;
  // Standard output carries the usual line; only standard error tells that the choice, not a
  // missing chip, is the reason.
  EXPECT_NE(other.err.find("FLASHET_PROGRAMMER asks for SN-B"), std::string::npos) << other.err;
}

}  // namespace
}  // namespace flashet::test
