#include "cmd/run.h"

#include <charconv>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "cmd/command_line.h"
#include "cmd/command_line_warnings.h"
#include "cmd/config_bytes.h"
#include "cmd/console.h"
#include "cmd/each_chip.h"
#include "cmd/exit_code.h"
#include "cmd/list_programmers.h"
#include "cmd/memory_steps.h"
#include "cmd/options.h"
#include "cmd/production_log.h"
#include "cmd/read_config.h"
#include "cmd/serial_number.h"
#include "cmd/usage.h"
#include "core/blank_check.h"
#include "core/change_plan.h"
#include "core/chip.h"
#include "core/chip_identity.h"
#include "core/device_database.h"
#include "core/message.h"
#include "platform/error.h"
#include "platform/hex_text.h"
#include "platform/libpath.h"
#include "transport/spi_clock.h"

namespace flashet::cmd {
namespace {

// A decimal integer with an optional sign, nothing else around it.
std::optional<int> ParseDecimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

int SPIClockOption(CommandLine& line) {
  if (!line.FindOption(kOptionSPIClock)) return kDefaultSPIClock;
  const std::optional<int> index = ParseDecimal(line.OptionValue());
  if (index && IsSPIClockIndex(*index)) return *index;
  WriteConsoleLine("SPI frequency option (-s " + line.OptionValue() +
                   ") value is invalid. Setting SPI frequency to 100 kHz.");
  return kDefaultSPIClock;
}

// "-c" makes the named device current; otherwise the chip's signature selects it. Gives the
// exit code of an early stop, or nothing when a device is current. `outcome` learns the device
// and the signature read.
std::optional<int> SelectDevice(CommandLine& line, ChipOutcome& outcome) {
  if (line.FindOption(kOptionDevice)) {
    const std::string name = line.OptionValue();
    if (FindDeviceByName(name)) {
      outcome.device = GetDeviceName();
      return std::nullopt;
    }
    WriteConsoleLine("Device " + name + " not defined!");
    WriteUsage(stdout);
    return kExitStopped;
  }
  Signature signature{};
  if (!ReadSignature(signature)) return kExitStopped;
  outcome.signature = HexByte(signature[0]) + HexByte(signature[1]) + HexByte(signature[2]);
  if (!FindDeviceBySignature(signature[0], signature[1], signature[2])) return kExitStopped;
  outcome.device = GetDeviceName();
  return std::nullopt;
}

std::optional<std::string> OptionValueOf(CommandLine& line, std::string_view option) {
  if (!line.FindOption(option)) return std::nullopt;
  return line.OptionValue();
}

// The run's settings and the files it names, taken up before any chip is touched.
struct PreparedRun {
  RunSettings settings;
  MemoryStep flash;
  MemoryStep eeprom;
  ConfigRequest config;
};

PreparedRun PrepareRun(CommandLine& line);
// The job the options describe, on the chip in the socket. With `turn` (--each-chip) the serial
// number is the turn's, and the turn learns whether a write carrying it was begun.
int RunJob(CommandLine& line, PreparedRun& run, ChipTurn* turn, ChipOutcome& outcome);
int RunChipAfterChip(CommandLine& line, const std::optional<std::string>& log_file);

int Run(CommandLine& line) {
  for (const std::string& warning : IgnoredWordWarnings(line.words())) WriteErrorLine(warning);
  if (line.FindOption(kOptionHelp)) {
    WriteUsage(stdout);
    WriteProductionLineUsage(stdout);
    WriteExitCodes(stdout);
    return kExitSuccess;
  }
  if (line.FindOption(kOptionVersion)) {
    WriteConsoleLine(std::string("FlashetCmd ") + FLASHET_VERSION);
    return kExitSuccess;
  }
  if (line.FindOption(kOptionListProgrammers)) return ListProgrammers();
  if (!OpenMCLibrary()) {
    WriteErrorLine("Device database '" + ResolveLibPath() + "AVR/devices.xml' could not be read!");
    return kExitStopped;
  }
  if (line.Empty()) {
    WriteUsage(stdout);
    return kExitSuccess;
  }
  SetMessageProc(ConsoleMessageProc);
  for (const std::string_view option : kOptionsWithValue) {
    if (line.LacksValue(option)) {
      WriteErrorLine("Option " + std::string(option) + " needs a value.");
      return kExitStopped;
    }
  }

  if (const std::optional<std::string> warning = SerialNumberWarning(line.words())) {
    WriteErrorLine(*warning);
  }
  const std::optional<std::string> log_file = ProductionLogOption(line);
  if (line.FindOption(kOptionEachChip)) return RunChipAfterChip(line, log_file);
  ChipOutcome outcome;
  const ProductionRecord record = log_file ? RecordTemplate(line) : ProductionRecord{};
  const auto job = [&](ChipOutcome& chip) {
    PreparedRun run = PrepareRun(line);
    return RunJob(line, run, nullptr, chip);
  };
  return ExitCodeOf(RunRecorded(job, log_file, record, outcome));
}

PreparedRun PrepareRun(CommandLine& line) {
  PreparedRun run;
  RunSettings& settings = run.settings;
  settings.spi_clock = SPIClockOption(line);
  settings.verify = !line.FindOption(kOptionNoVerify);
  // Every file is taken up before the first step that touches the chip, so a missing or bad
  // file stops the run before anything was erased or written.
  const std::optional<std::string> flash_output = OptionValueOf(line, kOptionReadFlash);
  const std::optional<std::string> flash_input = OptionValueOf(line, kOptionWriteFlash);
  const std::optional<std::string> eeprom_output = OptionValueOf(line, kOptionReadEEPROM);
  const std::optional<std::string> eeprom_input = OptionValueOf(line, kOptionWriteEEPROM);
  run.flash = PrepareMemoryStep(Memory::kFlash, flash_output, flash_input);
  run.eeprom = PrepareMemoryStep(Memory::kEEPROM, eeprom_output, eeprom_input);
  ParsedConfigRequest config = ParseConfigRequest(line);
  if (config.error) throw Error(*config.error);
  run.config = std::move(config.request);
  return run;
}

// The serial number goes into the record, and counts as used, once a write carrying it begins.
void NoteSerialNumber(const MemoryStep& step, const RunSettings& settings, ChipTurn* turn,
                      ChipOutcome& outcome) {
  if (!settings.serial || settings.serial->memory != step.memory) return;
  if (!step.input_image || step.output_file) return;
  outcome.serial_number = settings.serial->value;
  outcome.serial_digits = settings.serial->width * 2;
  if (turn != nullptr) turn->stamped = true;
}

// What the run will change, from its options and the files PrepareRun took up.
ChangePlan PlanOf(CommandLine& line, const PreparedRun& run, const RunSettings& settings) {
  ChangePlan plan;
  const auto written = [](const MemoryStep& step) {
    return step.output_file ? nullptr : step.input_image.get();
  };
  plan.flash_image = written(run.flash);
  plan.eeprom_image = written(run.eeprom);
  plan.erase = line.FindOption(kOptionErase) || line.FindOption(kOptionEraseAgain) ||
               (plan.flash_image != nullptr && settings.erase_before_flash_write);
  if (settings.serial) {
    plan.serial = SerialSlot{settings.serial->memory, settings.serial->address,
                             settings.serial->width};
  }
  plan.fuses = run.config.fuses;
  plan.lock = run.config.lock;
  plan.lockout = run.config.lockout;
  return plan;
}

// Every input judged on the device, then the chip in the socket, before the first change: a
// refusal is raised with its own line (the record's message) and leaves the chip untouched.
std::optional<int> CheckBeforeTheFirstChange(CommandLine& line, const PreparedRun& run,
                                             const RunSettings& settings, ChipOutcome& outcome) {
  const ChangePlan plan = PlanOf(line, run, settings);
  if (const std::optional<std::string> refusal = PlanInputRefusal(plan)) throw Error(*refusal);
  if (!plan.ChangesChip()) return std::nullopt;
  const auto signature_text = [](const Signature& signature) {
    return HexByte(signature[0]) + HexByte(signature[1]) + HexByte(signature[2]);
  };
  PlanChipCheck check;
  try {
    check = CheckPlanOnChip(plan);
  } catch (const WrongChipError& error) {
    outcome.signature = signature_text(error.chip_signature());
    throw;
  }
  // A programmer or chip that does not answer changes nothing either: each step then fails on
  // its own, as it says, and the run ends with the code of a failed step.
  if (!check.read) return std::nullopt;
  outcome.signature = signature_text(check.signature);
  if (check.refusal) throw Error(*check.refusal);
  return std::nullopt;
}

int RunJob(CommandLine& line, PreparedRun& run, ChipTurn* turn, ChipOutcome& outcome) {
  RunSettings settings = run.settings;
  if (const std::optional<int> stop = SelectDevice(line, outcome)) return *stop;
  if (line.FindOption(kOptionSerialAddress)) {
    settings.serial = CheckSerialNumber(line);
    if (!settings.serial) return kExitStopped;
    if (turn != nullptr && turn->serial_value) settings.serial->value = *turn->serial_value;
  }
  settings.erase_before_flash_write = !line.FindOption(kOptionNoEraseBeforeFlash);
  if (const std::optional<int> stop = CheckBeforeTheFirstChange(line, run, settings, outcome)) {
    return *stop;
  }

  bool all_succeeded = true;
  if (line.FindOption(kOptionErase) && !EraseChip(true)) all_succeeded = false;
  if (line.FindOption(kOptionEraseAgain) && !EraseChip(true)) all_succeeded = false;

  for (MemoryStep* step : {&run.flash, &run.eeprom}) {
    NoteSerialNumber(*step, settings, turn, outcome);
    switch (RunMemoryStep(*step, settings)) {
      case StepOutcome::kDone:
        break;
      case StepOutcome::kFailed:
        all_succeeded = false;
        break;
      case StepOutcome::kRunEnds:
        return kExitStopped;
    }
  }
  all_succeeded = RunConfigSteps(run.config, all_succeeded);
  if (line.FindOption(kOptionReadConfig) && !ReadConfig()) return kExitStopped;
  if (line.FindOption(kOptionBlankCheck)) {
    // Last: a blank check after an erase or a write tells what the run left on the chip.
    const BlankCheckResult blank = CheckChipBlank();
    if (!blank.AllRead()) return kExitStopped;
    if (!blank.Blank()) all_succeeded = false;
  }
  return all_succeeded ? kExitSuccess : kExitOperationFailed;
}

// --each-chip: the files are taken up once, then the job runs on chip after chip.
int RunChipAfterChip(CommandLine& line, const std::optional<std::string>& log_file) {
  PreparedRun run = PrepareRun(line);
  // With the device named, an input no chip could take ends the run before the first chip
  // rather than failing every one.
  if (line.FindOption(kOptionDevice) && FindDeviceByName(line.OptionValue())) {
    RunSettings settings = run.settings;
    settings.erase_before_flash_write = !line.FindOption(kOptionNoEraseBeforeFlash);
    if (const std::optional<std::string> refusal = PlanInputRefusal(PlanOf(line, run, settings))) {
      throw Error(*refusal);
    }
  }
  const ProductionRecord record = log_file ? RecordTemplate(line) : ProductionRecord{};
  std::optional<uint32_t> first_serial;
  uint32_t serial_limit = UINT32_MAX;
  if (line.FindOption(kOptionSerialAddress) && line.FindOption(kOptionSerialValue)) {
    first_serial = ParseHexDigits(line.OptionValue());
    if (line.FindOption(kOptionSerial16Bit)) serial_limit = 0xFFFF;
  }
  const auto job = [&](ChipTurn& turn, ChipOutcome& outcome) {
    return RunJob(line, run, &turn, outcome);
  };
  return RunEachChip(job, first_serial, serial_limit, log_file, record);
}

}  // namespace

int RunFlashetCmd(int argc, const char* const* argv) {
  // Each line reaches a pipe or a log file as it is written, as it does a terminal, so a bench
  // script that tees the output shows every step while the run goes on.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  // A log whose reader went away (`FlashetCmd ... | head`) must not end a run half-way through
  // a write: the lines are lost, the run and its exit code are not.
  std::signal(SIGPIPE, SIG_IGN);
  CommandLine line(argc, argv);
  try {
    const int code = Run(line);
    std::fflush(stdout);
    return code;
  } catch (const Error& error) {
    WriteErrorLine(error.what());
  } catch (const std::exception& error) {
    // Not one of ours (out of memory, a file system failure): still one line, still code 1.
    WriteErrorLine(error.what());
  }
  return kExitStopped;
}

}  // namespace flashet::cmd
