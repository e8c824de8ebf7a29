/*
 * Resolves settings by trying the caller's value, then an environment variable, then a string in
 * the user's settings store, and taking the first that is not empty. Nothing is cached, so each
 * call looks again. The fallback for a missing value belongs to the individual function, not to
 * the shared lookup.
 */
#include "core/production/postgres/store_settings.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/registry.h"
#include "platform/registry_fallback.h"
#include "platform/user_folders.h"

namespace flashet {
namespace {

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> Setting(const char* name) {
  // The first argument is the result when the settings store cannot be read. The lambda spells out
  // its return type because it returns both nullopt and an optional string.
  return ReadUserStoreOr(std::optional<std::string>(), [&]() -> std::optional<std::string> {
    const std::optional<RegistryKey> key =
        RegistryKey::Open(RegistryRoot::kCurrentUser, kWindowSettingsKey);
    if (!key) return std::nullopt;
    std::optional<std::string> value = key->ReadString(name);
    if (value && value->empty()) return std::nullopt;
    return value;
  });
}

std::optional<std::string> FirstOf(const std::optional<std::string>& given, const char* variable,
                                   const char* setting) {
  if (given && !given->empty()) return given;
  if (std::optional<std::string> value = Environment(variable)) return value;
  return Setting(setting);
}

}  // namespace

std::optional<std::string> ConfiguredProductionStore(const std::optional<std::string>& given) {
  return FirstOf(given, "FLASHET_STORE", "ProductionStore");
}

std::string StationName() {
  if (std::optional<std::string> station = FirstOf(std::nullopt, "FLASHET_STATION", "Station")) {
    return *station;
  }
  // One byte less than the zeroed buffer is offered, so a name cut at 255 characters still ends in
  // a zero.
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "localhost";
  return host;
}

std::string ProductName(const std::optional<std::string>& given) {
  return FirstOf(given, "FLASHET_PRODUCT", "Product").value_or("default");
}

bool ProductNamed(const std::optional<std::string>& given) {
  // Must use the same lookup as ProductName. A product explicitly named "default" gives true here,
  // which ProductName's result alone cannot show.
  return FirstOf(given, "FLASHET_PRODUCT", "Product").has_value();
}

std::string ProductionSpoolFile() {
  return UserFolder("XDG_STATE_HOME", ".local/state") + "/flashet/production-spool.csv";
}

}  // namespace flashet
