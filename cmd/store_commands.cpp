/*
 * Runs the store commands, each of which replaces a normal programming run. RunStoreCommand checks
 * the option values, opens the configured PostgreSQL store and hands it to one helper, whose exit
 * code becomes the result. Expected refusals are written as error lines with kExitStopped, while a
 * malformed serial range is thrown as an Error for the caller to handle.
 */
#include "cmd/store_commands.h"

#include <array>
#include <cstdint>
#include <string>

#include "cmd/console.h"
#include "cmd/exit_code.h"
#include "cmd/options.h"
#include "cmd/serial_number.h"
#include "core/production/serial_number.h"
#include "core/production/postgres/open_postgres_store.h"
#include "core/production/postgres/store_settings.h"
#include "core/production_record.h"
#include "platform/error.h"

namespace flashet::cmd {
namespace {

constexpr std::array<const char*, 13> kStoreUsageLines = {
    "",
    "Production store shared by a line (PostgreSQL):",
    "  --store <CONNINFO>         The line's database (libpq keywords, a",
    "                             postgresql:// URI or service=NAME; no",
    "                             password: use ~/.pgpass). Else FLASHET_STORE.",
    "  --product <Name>           The product whose counter is used (else",
    "                             FLASHET_PRODUCT, else \"default\").",
    "  --store-init <FIRST[:LAST]>  Create the product's counter, issuing",
    "                             FIRST up to LAST (hex; LAST defaults to",
    "                             FFFFFFFF, FFFF with -t).",
    "  --records                  Print the store's records as CSV.",
    "  --store-flush              Send the outcomes kept while the database",
    "                             could not be reached.",
};

// Returns the text as an owned copy, so later FindOption calls on the same line cannot change it.
std::optional<std::string> ValueOf(CommandLine& line, std::string_view option) {
  if (!line.FindOption(option)) return std::nullopt;
  return line.OptionValue();
}

struct SerialRange {
  uint32_t first = 0;
  uint32_t last = 0;
};

// Without a colon, `substr(0, npos)` takes the whole text as FIRST and LAST becomes `largest`. So
// "10:1F" gives 16 to 31, and "10" with a largest of FFFF gives 16 to 65535.
SerialRange ParseRange(const std::string& text, uint32_t largest) {
  const size_t colon = text.find(':');
  const std::optional<uint32_t> first = ParseHexDigits(text.substr(0, colon));
  const std::optional<uint32_t> last =
      colon == std::string::npos ? std::optional<uint32_t>(largest)
                                 : ParseHexDigits(text.substr(colon + 1));
  if (!first || !last) {
    throw Error("Serial number range " + text + " is not hexadecimal FIRST[:LAST].");
  }
  // Both ends are inclusive, so "5:5" is a valid range holding one number. FIRST needs no check of
  // its own against `largest`, since it cannot exceed LAST.
  if (*first > *last || *last > largest) {
    // The width is worked back from the limit: FFFF is shown as a 2-byte number, FFFFFFFF as a
    // 4-byte one.
    throw Error("Serial number range " + text + " is empty or past " +
                SerialNumberText(largest, largest > 0xFFFF ? 4 : 2) + ".");
  }
  return {*first, *last};
}

int InitCounter(PostgresStore& store, const std::string& range_text, bool sixteen_bits) {
  const int width = sixteen_bits ? 2 : 4;
  const SerialRange range = ParseRange(range_text, SerialNumberLimit(width));
  // A false result means the product already has a counter, which is left as it was.
  if (!store.CreateCounter(range.first, range.last)) {
    WriteErrorLine("The counter of " + store.Describe() + " exists already; nothing was changed.");
    return kExitStopped;
  }
  WriteConsoleLine("Counter created for " + store.Describe() + ": " + SerialNumberText(range.first, width) +
                   " to " + SerialNumberText(range.last, width) + ".");
  return kExitSuccess;
}

int PrintRecords(PostgresStore& store, bool every_product) {
  std::string header = ProductionRecordHeader();
  // Drops the header's two-character line end so that two more columns can join the same line; the
  // "\r\n" is put back after them. This relies on the header ending that way.
  header.resize(header.size() - 2);
  const std::string text = header + ",product,station\r\n" + store.RecordLines(every_product);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return kExitSuccess;
}

int FlushSpool(PostgresStore& store) {
  const SpoolReplay replay = store.ReplaySpool();
  WriteConsoleLine(std::to_string(replay.replayed) + " kept outcome(s) sent to " +
                   store.DescribeDatabase() + ".");
  // Success means that the spool is empty, not merely that something was sent: 3 sent with 1 left
  // still ends in kExitStopped.
  if (replay.remaining == 0) return kExitSuccess;
  WriteErrorLine(replay.problem + " " + std::to_string(replay.remaining) +
                 " outcome(s) remain in '" + ProductionSpoolFile() + "'.");
  return kExitStopped;
}

}  // namespace

// Returns nothing before any checking when no store command is given, so an ordinary run is
// unaffected. When several are given, only one runs: init first, then records, then flush.
std::optional<int> RunStoreCommand(CommandLine& line) {
  const bool init = line.FindOption(kOptionStoreInit);
  const bool records = line.FindOption(kOptionRecords);
  const bool flush = line.FindOption(kOptionStoreFlush);
  if (!init && !records && !flush) return std::nullopt;
  // Checked for all three commands, so a bare store or product option is refused here instead of
  // being read for a value it lacks.
  for (const std::string_view option : {kOptionStore, kOptionProduct, kOptionStoreInit}) {
    if (line.LacksValue(option)) {
      WriteErrorLine("Option " + std::string(option) + " needs a value.");
      return kExitStopped;
    }
  }
  const std::optional<std::string> product = ValueOf(line, kOptionProduct);
  const std::unique_ptr<PostgresStore> store =
      OpenConfiguredPostgresStore(ValueOf(line, kOptionStore), product);
  if (!store) {
    WriteErrorLine("No production database is named: give --store CONNINFO or set FLASHET_STORE.");
    return kExitStopped;
  }
  if (init) {
    // The dereference holds because `init` is true, so ValueOf finds the option.
    return InitCounter(*store, *ValueOf(line, kOptionStoreInit), line.FindOption(kOptionSerial16Bit));
  }
  // With no product named, the records of every product are printed.
  if (records) return PrintRecords(*store, !ProductNamed(product));
  return FlushSpool(*store);
}

void WriteStoreUsage(std::FILE* stream) {
  for (const char* usage_line : kStoreUsageLines) {
    std::fputs(usage_line, stream);
    std::fputc('\n', stream);
  }
}

}  // namespace flashet::cmd
