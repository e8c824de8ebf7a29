#pragma once
// FlashetCmd's commands for a line's PostgreSQL store, each a whole run of its own:
//   --store-init FIRST[:LAST]  creates the schema when missing and the product's counter,
//                              issuing FIRST up to LAST (hexadecimal; LAST defaults to the
//                              largest serial number, FFFF with -t); exit 1 when the product
//                              already has one.
//   --records                  prints the records as CSV: the production record's 14 columns,
//                              then product and station; of the named product, or of every
//                              product when none is named.
//   --store-flush              sends the outcomes the local spool holds for the database;
//                              exit 1 when some remain.
// The database is the one --store names, else FLASHET_STORE, else the setting ProductionStore;
// the product --product, else FLASHET_PRODUCT, else the setting Product, else "default".
#include <cstdio>
#include <optional>

#include "cmd/command_line.h"

namespace flashet::cmd {

// The exit code when the line holds one of the commands above, else nothing: the run goes on.
std::optional<int> RunStoreCommand(CommandLine& line);

// The usage lines of the store's options.
void WriteStoreUsage(std::FILE* stream);

}  // namespace flashet::cmd
