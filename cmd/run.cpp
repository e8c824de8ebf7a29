#include "cmd/run.h"

#include <charconv>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "cmd/chip_file_name.h"
#include "cmd/command_line.h"
#include "cmd/command_line_refusals.h"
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
#include "cmd/run_store.h"
#include "cmd/serial_number.h"
#include "cmd/unknown_option.h"
#include "cmd/store_commands.h"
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

// The signature as the record writes it: 6 hex digits.
std::string RecordSignature(const Signature& signature) {
  return HexByte(signature[0]) + HexByte(signature[1]) + HexByte(signature[2]);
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
    WriteConsoleError("Device " + name + " not defined!");
    if (!ConsoleQuiet()) WriteUsage(stdout);
    return kExitStopped;
  }
  Signature signature{};
  if (!ReadSignature(signature)) return kExitStopped;
  outcome.signature = RecordSignature(signature);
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
// The job the options describe, on the chip in the socket, its serial number claimed through
// `production`. With `turn` (--each-chip) a chip after the first takes the store's next number.
int RunJob(CommandLine& line, PreparedRun& run, const ChipTurn* turn, ProductionJob& production,
           ChipOutcome& outcome);
int RunChipAfterChip(CommandLine& line, const RunStore& run_store);

int Run(CommandLine& line) {
  if (const std::optional<std::string> refusal = UnknownLongOptionRefusal(line.words())) {
    WriteErrorLine(*refusal);
    return kExitStopped;
  }
  SetConsoleQuiet(line.Has(kOptionQuiet) || line.Has(kOptionQuietShort));
  for (const std::string& warning : IgnoredWordWarnings(line.words())) WriteErrorLine(warning);
  if (line.FindOption(kOptionHelp)) {
    WriteUsage(stdout);
    WriteProductionLineUsage(stdout);
    WriteStoreUsage(stdout);
    WriteProgramOptions(stdout);
    WriteExitCodes(stdout);
    return kExitSuccess;
  }
  if (line.FindOption(kOptionVersion)) {
    WriteOutputLine(std::string("FlashetCmd ") + FLASHET_VERSION);
    return kExitSuccess;
  }
  if (line.FindOption(kOptionListProgrammers)) return ListProgrammers();
  if (const std::optional<int> code = RunStoreCommand(line)) return *code;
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
  if (const std::optional<std::string> refusal = ContradictoryOptionsRefusal(line.words())) {
    WriteErrorLine(*refusal);
    return kExitStopped;
  }

  if (const std::optional<std::string> warning = SerialNumberWarning(line.words())) {
    WriteErrorLine(*warning);
  }
  const std::optional<std::string> log_file = ProductionLogOption(line);
  const RunStore run_store = OpenRunStore(line, log_file);
  if (line.FindOption(kOptionEachChip)) return RunChipAfterChip(line, run_store);
  ChipOutcome outcome;
  const ProductionRecord record = run_store.keeps_records ? RecordTemplate(line) : ProductionRecord{};
  const auto job = [&](ProductionJob& production, ChipOutcome& chip) {
    PreparedRun run = PrepareRun(line);
    return RunJob(line, run, nullptr, production, chip);
  };
  return ExitCodeOf(RunRecorded(job, *run_store.store, run_store.run_words, record, outcome));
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

// Claims the chip's number from the store when a write will carry it; the claimed number is
// the one stamped. False, after the store's line (kind 1), when the store refused: the chip is
// left alone.
bool ClaimSerialNumber(const PreparedRun& run, SerialNumber& serial, const ChipTurn* turn,
                       ProductionJob& production, ChipOutcome& outcome) {
  const MemoryStep& step = serial.memory == Memory::kFlash ? run.flash : run.eeprom;
  if (!step.input_image || step.output_file) return true;
  const bool from_store = turn != nullptr && turn->next_from_store;
  try {
    serial.value = production.ClaimSerialNumber(from_store ? std::nullopt : serial.value, serial.width);
  } catch (const Error& error) {
    Message(error.what(), kMessageError);
    outcome.claim_refused = true;
    return false;
  }
  outcome.serial_digits = serial.width * 2;
  return true;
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
  plan.fuses = run.config.fuses;
  plan.lock = run.config.lock;
  plan.lockout = run.config.lockout;
  return plan;
}

// Every input judged on the device, then the chip in the socket, before the first change: a
// refusal is raised with its own line (the record's message) and leaves the chip untouched.
void CheckBeforeTheFirstChange(CommandLine& line, const PreparedRun& run,
                               const RunSettings& settings, ChipOutcome& outcome) {
  const ChangePlan plan = PlanOf(line, run, settings);
  if (const std::optional<std::string> refusal = PlanInputRefusal(plan)) throw Error(*refusal);
  if (!plan.ChangesChip()) return;
  PlanChipCheck check;
  try {
    check = CheckPlanOnChip(plan);
  } catch (const WrongChipError& error) {
    outcome.signature = RecordSignature(error.chip_signature());
    throw;
  }
  // A programmer or chip that does not answer changes nothing either: each step then fails on
  // its own, as it says, and the run ends with the code of a failed step.
  if (!check.read) return;
  outcome.signature = RecordSignature(check.signature);
  if (check.refusal) throw Error(*check.refusal);
}

int RunJob(CommandLine& line, PreparedRun& run, const ChipTurn* turn, ProductionJob& production,
           ChipOutcome& outcome) {
  RunSettings settings = run.settings;
  if (const std::optional<int> stop = SelectDevice(line, outcome)) return *stop;
  if (line.FindOption(kOptionSerialAddress)) {
    settings.serial = CheckSerialNumber(line);
    if (!settings.serial) return kExitStopped;
  }
  settings.erase_before_flash_write = !line.FindOption(kOptionNoEraseBeforeFlash);
  CheckBeforeTheFirstChange(line, run, settings, outcome);
  // Last before the chip changes: a number is claimed only for a run nothing refused.
  if (settings.serial && !ClaimSerialNumber(run, *settings.serial, turn, production, outcome)) {
    return kExitStopped;
  }

  bool all_succeeded = true;
  if (line.FindOption(kOptionErase) && !EraseChip(true)) all_succeeded = false;
  if (line.FindOption(kOptionEraseAgain) && !EraseChip(true)) all_succeeded = false;

  for (MemoryStep* step : {&run.flash, &run.eeprom}) {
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
int RunChipAfterChip(CommandLine& line, const RunStore& run_store) {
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
  const ProductionRecord record = run_store.keeps_records ? RecordTemplate(line) : ProductionRecord{};
  const uint32_t serial_limit = SerialNumberLimit(line.FindOption(kOptionSerial16Bit) ? 2 : 4);
  const std::optional<std::string> flash_output = run.flash.output_file;
  const std::optional<std::string> eeprom_output = run.eeprom.output_file;
  const auto job = [&](ChipTurn& turn, ProductionJob& production, ChipOutcome& outcome) {
    // One file per chip: a read that every chip overwrote would keep only the last one.
    if (flash_output) run.flash.output_file = ChipFileName(*flash_output, turn.number);
    if (eeprom_output) run.eeprom.output_file = ChipFileName(*eeprom_output, turn.number);
    return RunJob(line, run, &turn, production, outcome);
  };
  return RunEachChip(job, serial_limit, *run_store.store, run_store.run_words, record);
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
