#include "tests/link/sleep_recorder.h"

#include <dlfcn.h>
#include <time.h>

namespace flashet::test {
namespace {

std::vector<std::chrono::nanoseconds> recorded_sleeps;

void Record(const timespec* request) {
  if (request != nullptr) {
    recorded_sleeps.push_back(std::chrono::seconds(request->tv_sec) +
                              std::chrono::nanoseconds(request->tv_nsec));
  }
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

std::vector<std::chrono::nanoseconds> RecordedSleeps() { return recorded_sleeps; }
void ClearRecordedSleeps() { recorded_sleeps.clear(); }

}  // namespace flashet::test

// Defined in the test program, these come before the C library's in symbol lookup, so the
// pauses of the core (std::this_thread::sleep_for) pass through here.
extern "C" int nanosleep(const timespec* request, timespec* remaining) noexcept {
  using NanosleepFunction = int (*)(const timespec*, timespec*);
  static const auto next = flashet::test::Next<NanosleepFunction>("nanosleep");
  flashet::test::Record(request);
  return next(request, remaining);
}

extern "C" int clock_nanosleep(clockid_t clock, int flags, const timespec* request,
                               timespec* remaining) noexcept {
  using ClockNanosleepFunction = int (*)(clockid_t, int, const timespec*, timespec*);
  static const auto next = flashet::test::Next<ClockNanosleepFunction>("clock_nanosleep");
  flashet::test::Record(request);
  return next(clock, flags, request, remaining);
}
