#pragma once
// Where a line's production store is named, and who and what a station programs, as every
// front end finds them. Each lookup takes the first that is set:
//   the store:   an explicit connection string (FlashetCmd --store), the environment variable
//                FLASHET_STORE, the string value ProductionStore under the window's settings key;
//                none of them: the embedded store.
//   the station: FLASHET_STATION, the string value Station, the host name.
//   the product: an explicit name (--product), FLASHET_PRODUCT, the string value Product,
//                "default".
// Empty values count as unset. A damaged settings store counts as naming nothing (said once).
#include <optional>
#include <string>

namespace flashet {

std::optional<std::string> ConfiguredProductionStore(const std::optional<std::string>& given);
std::string StationName();
std::string ProductName(const std::optional<std::string>& given);
// Whether a product was named anywhere (else ProductName gives "default").
bool ProductNamed(const std::optional<std::string>& given);

// The local file where outcomes wait while the database cannot be reached:
// $XDG_STATE_HOME/flashet/production-spool.csv, else ~/.local/state/flashet/....
std::string ProductionSpoolFile();

}  // namespace flashet
