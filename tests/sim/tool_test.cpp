// The staged flashet-sim, run as a process: what each command leaves in the chip folder, what
// show prints, and one clear line with exit code 1 for every kind of mistake.
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "hex/vtx_hex_file.h"
#include "tests/sim/sim_harness.h"
#include "tests/support/process.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using ToolRun = ProcessResult;

class ToolTest : public ::testing::Test {
 protected:
  ToolRun Run(const std::vector<std::string>& arguments) {
    return RunProcess(StagedProgram("flashet-sim"), arguments, {});
  }

  // Runs a command that must succeed quietly.
  void Ok(const std::vector<std::string>& arguments) {
    const ToolRun run = Run(arguments);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }

  std::vector<std::string> Show() {
    const ToolRun run = Run({"show", folder_});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return SplitLines(run.out);
  }

  std::string Shown(const std::string& item) {
    for (const std::string& line : Show()) {
      if (line.rfind(item + ": ", 0) == 0) return line.substr(item.size() + 2);
    }
    ADD_FAILURE() << "show printed no " << item;
    return "";
  }

  void Create(const std::string& device) {
    Ok({"create", folder_, "--device", device, "--devices", devices_});
  }

  TempDir temp_;
  std::string folder_ = temp_.file("chips/one");
  std::string devices_ = SourceFile("tests/sim/test_devices.xml");
};

TEST_F(ToolTest, CreateMakesABlankChipThatShowDescribes) {
  Create("atmega328p");
  EXPECT_THAT(Show(), ElementsAre("device: ATmega328P", "signature: 1E 95 0F", "fuses: 62 D9 FF",
                                  "lock: FF", "clock: 3", "firmware: 2.5", "faults: none",
                                  "flash: 0 of 32768 bytes programmed",
                                  "eeprom: 0 of 1024 bytes programmed", "trace: off"));
  const sim::ChipState chip = sim::LoadChipFolder(folder_);
  EXPECT_EQ(chip.eesave_fuse, 1);
  EXPECT_EQ(chip.eesave_mask, 0x08);
  EXPECT_TRUE(chip.flash_paged);
  EXPECT_EQ(chip.flash_page_size, 128u);
}

TEST_F(ToolTest, CreateTakesGeometryFuseCountAndFactoryValuesFromTheDevice) {
  Create("ATtiny2313");
  EXPECT_EQ(Shown("fuses"), "64 DF");
  EXPECT_EQ(Shown("lock"), "3F");
  EXPECT_EQ(Shown("flash"), "0 of 2048 bytes programmed");
  Create("AT90S1200");
  EXPECT_EQ(Shown("fuses"), "none");
  EXPECT_EQ(Shown("signature"), "1E 90 01");
  const sim::ChipState chip = sim::LoadChipFolder(folder_);
  EXPECT_FALSE(chip.flash_paged);
  EXPECT_EQ(chip.eesave_fuse, -1);
}

// What the virtual AVR needs to keep SPIEN and to read the missing lock bits as 1.
TEST_F(ToolTest, CreateTakesSerialProgrammingEnableAndTheLockBitsFromTheDevice) {
  Create("ATmega328P");
  const sim::ChipState chip = sim::LoadChipFolder(folder_);
  EXPECT_EQ(chip.spien_fuse, 1);
  EXPECT_EQ(chip.spien_mask, 0x20);
  EXPECT_EQ(chip.lock_bits, 0x03);
  Create("AT90S1200");
  EXPECT_EQ(sim::LoadChipFolder(folder_).spien_fuse, -1);
}

TEST_F(ToolTest, CreateFindsTheDeviceDatabaseBelowLibPathAndReplacesAChip) {
  setenv("FLASHET_LIBPATH", SimLibPath().c_str(), 1);
  Create("ATtiny2313");
  Ok({"create", folder_, "--device", "ATmega328P"});
  unsetenv("FLASHET_LIBPATH");
  EXPECT_EQ(Shown("device"), "ATmega328P");
  EXPECT_EQ(Shown("flash"), "0 of 32768 bytes programmed");
}

TEST_F(ToolTest, SetChangesWhatShowReports) {
  Create("ATmega328P");
  Ok({"set", folder_, "--firmware", "3.14", "--fuses", "E2", "d1", "0xFD", "--lock", "FC",
      "--clock", "6", "--signature", "1E", "95", "16"});
  EXPECT_EQ(Shown("firmware"), "3.14");
  EXPECT_EQ(Shown("fuses"), "E2 D1 FD");
  EXPECT_EQ(Shown("lock"), "FC");
  EXPECT_EQ(Shown("clock"), "6");
  EXPECT_EQ(Shown("signature"), "1E 95 16");
}

// The extended fuse of this ATmega328P carries three bits (WRITE ... xxxx xiii, BODLEVEL 0x07):
// the others read 1 however the fuse is set, as on silicon.
TEST_F(ToolTest, FuseBitsTheDeviceLacksShowAsOne) {
  Create("ATmega328P");
  Ok({"set", folder_, "--fuses", "62", "D9", "05"});
  EXPECT_EQ(Shown("fuses"), "62 D9 FD");
  const sim::ChipState chip = sim::LoadChipFolder(folder_);
  EXPECT_EQ(chip.fuse_bits[2], 0x07);
  EXPECT_EQ(chip.fuses[2], 0xFD);
}

TEST_F(ToolTest, FaultsCombineAndClearFromTheCommandLine) {
  Create("ATmega328P");
  Ok({"fault", folder_, "--no-chip", "--lose-reply", "5"});
  EXPECT_EQ(Shown("faults"), "no-chip lose-reply=5");
  Ok({"fault", folder_, "--unplug-after", "0", "--timing", "isp", "--probe-busy"});
  EXPECT_EQ(Shown("faults"), "no-chip probe-busy lose-reply=5 unplug-after=0 timing=isp");
  Ok({"fault", folder_, "--fail-read-block", "2", "--clear", "--no-programmer"});
  EXPECT_EQ(Shown("faults"), "no-programmer fail-read-block=2");
  Ok({"fault", folder_, "--clear"});
  EXPECT_EQ(Shown("faults"), "none");
}

TEST_F(ToolTest, SettingFaultsRestartsTheirCounters) {
  Create("ATmega328P");
  sim::ChipState chip = sim::LoadChipFolder(folder_);
  chip.reads_since_fault = 4;
  chip.reports_since_fault = 9;
  chip.block_reads_since_fault = 2;
  sim::SaveChipFolder(folder_, chip);
  Ok({"fault", folder_, "--lose-reply", "1"});
  chip = sim::LoadChipFolder(folder_);
  EXPECT_EQ(chip.reads_since_fault, 0);
  EXPECT_EQ(chip.reports_since_fault, 0);
  EXPECT_EQ(chip.block_reads_since_fault, 0);
}

TEST_F(ToolTest, TraceTurnsOnAndOff) {
  Create("ATmega328P");
  Ok({"trace", folder_, "on"});
  EXPECT_EQ(Shown("trace"), "on");
  Ok({"trace", folder_, "off"});
  EXPECT_EQ(Shown("trace"), "off");
}

TEST_F(ToolTest, LoadThenDumpGivesTheFileBackOverBlankMemory) {
  Create("ATmega328P");
  TVTXHexFile written;
  const std::vector<uint8_t> program = {0x0C, 0x94, 0x34, 0x00, 0xFF, 0x12};
  written.WriteBytes(program.data(), static_cast<int64_t>(program.size()), 0x100);
  written.SaveToFile(temp_.file("program.hex"));
  Ok({"load", folder_, "--flash", temp_.file("program.hex")});
  Ok({"load", folder_, "--eeprom", temp_.file("program.hex")});
  EXPECT_EQ(Shown("flash"), "5 of 32768 bytes programmed");
  EXPECT_EQ(Shown("eeprom"), "5 of 1024 bytes programmed");
  // A second load replaces the whole memory, as erase-then-program would.
  TVTXHexFile other;
  other.SetByte(0x00, 0x7FFF);
  other.SaveToFile(temp_.file("last.hex"));
  Ok({"load", folder_, "--flash", temp_.file("last.hex")});
  EXPECT_EQ(Shown("flash"), "1 of 32768 bytes programmed");
  Ok({"dump", folder_, "--eeprom", temp_.file("eeprom.hex")});
  TVTXHexFile dumped;
  dumped.LoadFromFile(temp_.file("eeprom.hex"));
  EXPECT_EQ(dumped.GetSize(), 1024);
  int64_t difference = -1;
  EXPECT_TRUE(dumped.CompareWith(written, difference)) << "first difference at " << difference;
}

// A mistake and the words of the one line that explains it.
struct MistakeCase {
  const char* name;
  std::vector<std::string> arguments;  // FOLDER, DEVICES and FILE stand for test paths
  const char* expected;
};

void PrintTo(const MistakeCase& mistake, std::ostream* out) { *out << mistake.name; }

class ToolMistakeTest : public ToolTest, public ::testing::WithParamInterface<MistakeCase> {};

TEST_P(ToolMistakeTest, ExitsWithOneAndOneClearLine) {
  Create("ATmega328P");
  std::ofstream(temp_.file("big.hex")) << ":020000021000EC\n:0100000000FF\n:00000001FF\n";
  std::ofstream(temp_.file("broken.hex")) << ":10000000zz\n";
  std::vector<std::string> arguments;
  for (const std::string& argument : GetParam().arguments) {
    if (argument == "FOLDER") {
      arguments.push_back(folder_);
    } else if (argument == "NOWHERE") {
      arguments.push_back(temp_.file("nowhere"));
    } else if (argument == "DEVICES") {
      arguments.push_back(devices_);
    } else if (argument.rfind("FILE:", 0) == 0) {
      arguments.push_back(temp_.file(argument.substr(5)));
    } else {
      arguments.push_back(argument);
    }
  }
  const ToolRun run = Run(arguments);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, StartsWith("flashet-sim: "));
  EXPECT_THAT(run.err, HasSubstr(GetParam().expected));
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, ToolMistakeTest,
    ::testing::Values(
        MistakeCase{"unknown_command", {"frobnicate", "FOLDER"}, "unknown command frobnicate"},
        MistakeCase{"missing_folder", {"show", "NOWHERE"}, "no such chip folder"},
        MistakeCase{"folder_not_given", {"show"}, "the chip folder is missing"},
        MistakeCase{"unknown_device", {"create", "FOLDER", "--device", "ATmega9", "--devices", "DEVICES"},
                    "Device ATmega9 is not in"},
        MistakeCase{"no_device_database", {"create", "FOLDER", "--device", "ATmega328P", "--devices", "FILE:none.xml"},
                    "cannot read the device database"},
        MistakeCase{"device_not_named", {"create", "FOLDER", "--devices", "DEVICES"}, "--device NAME is missing"},
        MistakeCase{"unknown_option", {"fault", "FOLDER", "--sparks"}, "unknown option --sparks"},
        MistakeCase{"count_not_a_number", {"fault", "FOLDER", "--lose-reply", "x"}, "--lose-reply needs a whole number"},
        MistakeCase{"value_missing", {"fault", "FOLDER", "--unplug-after"}, "--unplug-after needs a value"},
        MistakeCase{"bad_timing", {"fault", "FOLDER", "--timing", "slow"}, "--timing takes usb, isp or off"},
        MistakeCase{"fault_without_option", {"fault", "FOLDER"}, "at least one fault option"},
        MistakeCase{"wrong_fuse_count", {"set", "FOLDER", "--fuses", "62", "D9"}, "has 3 fuse bytes; --fuses gave 2"},
        MistakeCase{"not_a_byte", {"set", "FOLDER", "--lock", "1FF"}, "'1FF' is not a byte"},
        MistakeCase{"clock_out_of_range", {"set", "FOLDER", "--clock", "7"}, "--clock needs a whole number from 0 to 6"},
        MistakeCase{"trace_neither_on_nor_off", {"trace", "FOLDER", "maybe"}, "give on or off"},
        MistakeCase{"hex_missing", {"load", "FOLDER", "--flash", "FILE:absent.hex"}, "absent.hex"},
        MistakeCase{"hex_broken", {"load", "FOLDER", "--flash", "FILE:broken.hex"}, "broken.hex"},
        MistakeCase{"hex_too_big", {"load", "FOLDER", "--eeprom", "FILE:big.hex"}, "do not fit the EEPROM of ATmega328P"},
        MistakeCase{"memory_not_chosen", {"dump", "FOLDER"}, "--flash FILE or --eeprom FILE is missing"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(ToolTest, HelpListsEveryCommand) {
  const ToolRun run = Run({"--help"});
  EXPECT_EQ(run.exit_code, 0);
  for (const char* command : {"create", "show", "dump", "load", "fault", "set", "trace"}) {
    EXPECT_THAT(run.out, HasSubstr("  " + std::string(command) + " ")) << command;
  }
}

TEST_F(ToolTest, ShowReportsACorruptFolderInOneLine) {
  Create("ATmega328P");
  std::ofstream(folder_ + "/chip.json", std::ios::trunc) << "{ \"format\": 1 }";
  const ToolRun run = Run({"show", folder_});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "flashet-sim: " + folder_ + "/chip.json: \"device\" is missing or not a text\n");
}

}  // namespace
}  // namespace flashet::test
