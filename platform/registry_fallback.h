#pragma once
// The current user's store as every program meets it: read it, or, when it is damaged (text
// that cannot be parsed, a folder in its place) or cannot be read for lack of rights, go on with
// defaults and say so in one line, once per process. No program stops on a damaged store; only
// the window sets one aside (SetDamagedStoreAside), the other programs leave the file alone.
#include <string>

#include "platform/error.h"

namespace flashet {

enum class StoreCondition { kSound, kDamaged, kUnreadable };

struct StoreCheck {
  StoreCondition condition = StoreCondition::kSound;
  std::string file;    // the store's path
  std::string reason;  // the parser's or the system's reason; empty when sound
};

// The current user's store as it is now. A store that does not exist yet is sound.
StoreCheck CheckUserStore();

// "The settings store <file> is damaged (<reason>); the defaults are used." or "... cannot be
// read (<reason>); ...".
std::string StoreProblemLine(const StoreCheck& check);

// Moves a damaged store to "<file>.damaged-<YYYYMMDD-HHMMSS>" beside it ("-2", "-3" ... added
// when that name is taken), keeping its bytes as they are. Returns the new path; throws Error
// with the system's reason when it cannot be moved.
std::string SetDamagedStoreAside(const std::string& file);

// Where the once-per-process line goes: standard error until a front end installs its own (the
// library: its message routine). `context` comes back with the line.
using StoreProblemReporter = void (*)(void* context, const std::string& line);
void SetStoreProblemReporter(StoreProblemReporter reporter, void* context);

// After a read of the user's store raised: true when the store is damaged or unreadable (the
// line has then gone to the reporter, the first time in this process), false for any other
// fault, which the caller passes on.
bool ReportUserStoreProblem();

// `read()` over the user's store; a damaged or unreadable store gives `fallback` instead.
template <typename T, typename Read>
T ReadUserStoreOr(T fallback, Read read) {
  try {
    return read();
  } catch (const Error&) {
    if (!ReportUserStoreProblem()) throw;
    return fallback;
  }
}

}  // namespace flashet
