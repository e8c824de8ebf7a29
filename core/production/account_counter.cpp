#include "core/production/account_counter.h"

#include "core/production/serial_number.h"
#include "platform/error.h"
#include "platform/registry.h"

namespace flashet {
namespace {

// The counter's value after FFFFFFFF was issued: no number is left.
constexpr uint64_t kAllIssued = 0x100000000ULL;
constexpr const char* kAllIssuedText = "100000000";

std::optional<uint64_t> CounterValue(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  if (*text == kAllIssuedText) return kAllIssued;
  if (const std::optional<uint32_t> number = ParseHexDigits(*text)) return *number;
  return std::nullopt;
}

std::string CounterText(uint64_t next) {
  return next == kAllIssued ? kAllIssuedText : SerialNumberText(static_cast<uint32_t>(next));
}

std::string AlreadyIssued(uint32_t number, uint64_t next) {
  if (next == kAllIssued) {
    return "Serial number " + SerialNumberText(number) +
           " is not above the numbers already issued; every number up to FFFFFFFF has been issued.";
  }
  return "Serial number " + SerialNumberText(number) +
         " is not above the numbers already issued; the next unused number is " +
         SerialNumberText(static_cast<uint32_t>(next)) + ".";
}

std::string AboveLimit(uint32_t number, uint32_t limit) {
  return "Serial number " + SerialNumberText(number) + " exceeds " + SerialNumberText(limit, limit <= 0xFFFF ? 2 : 4) +
         ", the largest value the serial number can hold.";
}

RegistryKey CounterKey() { return RegistryKey::Create(RegistryRoot::kCurrentUser, kAccountCounterKey); }

}  // namespace

std::optional<std::string> AccountCounterText() {
  const std::optional<RegistryKey> key = RegistryKey::Open(RegistryRoot::kCurrentUser, kAccountCounterKey);
  if (!key) return std::nullopt;
  return key->ReadString(kAccountCounterValue);
}

std::optional<uint32_t> AccountCounterNextUnused() {
  std::optional<uint64_t> next;
  try {
    next = CounterValue(AccountCounterText());
  } catch (const Error&) {
    return std::nullopt;  // shown only: the claim itself reports the store's error
  }
  if (!next || *next == kAllIssued) return std::nullopt;
  return static_cast<uint32_t>(*next);
}

uint32_t ClaimFromAccountCounter(std::optional<uint32_t> requested, uint32_t limit) {
  uint32_t claimed = 0;
  CounterKey().UpdateString(kAccountCounterValue, [&](std::optional<std::string> stored) {
    const std::optional<uint64_t> next = CounterValue(stored);
    uint64_t number = 0;
    if (requested) {
      if (next && *requested < *next) throw Error(AlreadyIssued(*requested, *next));
      number = *requested;
    } else if (next == kAllIssued) {
      throw Error("Every serial number up to FFFFFFFF has been issued.");
    } else if (next) {
      number = *next;
    } else {
      throw Error("The account's serial-number counter holds no number yet; the first number must be given.");
    }
    claimed = static_cast<uint32_t>(number);
    if (claimed > limit) throw Error(AboveLimit(claimed, limit));
    return std::optional<std::string>(CounterText(number + 1));
  });
  return claimed;
}

bool StoreAccountCounterStart(const std::string& start, const std::optional<std::string>& expected) {
  const std::optional<uint32_t> number = ParseHexDigits(start);
  if (!number) return false;
  bool stored_start = false;
  CounterKey().UpdateString(kAccountCounterValue, [&](std::optional<std::string> stored) {
    if (stored != expected) return std::optional<std::string>();
    const std::optional<uint64_t> next = CounterValue(stored);
    if (next && *number < *next) return std::optional<std::string>();
    stored_start = true;
    return std::optional<std::string>(start);
  });
  return stored_start;
}

}  // namespace flashet
