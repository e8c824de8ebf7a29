#include "platform/registry_fallback.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/registry.h"
#include "platform/registry_hive.h"

namespace flashet {
namespace {

struct Reporter {
  StoreProblemReporter proc = nullptr;
  void* context = nullptr;
};

// Process-wide by nature: one line per process, whoever reads the store first.
Reporter g_reporter;
std::atomic<bool> g_reported{false};

void WriteToStandardError(void* /*context*/, const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  return text;
}

}  // namespace

StoreCheck CheckUserStore() {
  StoreCheck check;
  check.file = RegistryHiveFile(RegistryRoot::kCurrentUser);
  struct stat info {};
  if (stat(check.file.c_str(), &info) != 0) {
    if (errno == ENOENT) return check;
    check.condition = errno == EACCES ? StoreCondition::kUnreadable : StoreCondition::kDamaged;
    check.reason = std::strerror(errno);
    return check;
  }
  if (!S_ISREG(info.st_mode)) {
    check.condition = StoreCondition::kDamaged;
    check.reason = S_ISDIR(info.st_mode) ? "a folder stands in its place" : "it is not a file";
    return check;
  }
  const int fd = open(check.file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    check.condition = errno == EACCES || errno == EPERM ? StoreCondition::kUnreadable : StoreCondition::kDamaged;
    check.reason = std::strerror(errno);
    return check;
  }
  std::string text;
  char buffer[65536];
  while (true) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      check.condition = StoreCondition::kUnreadable;
      check.reason = std::strerror(errno);
      close(fd);
      return check;
    }
    if (count == 0) break;
    text.append(buffer, static_cast<size_t>(count));
  }
  close(fd);
  try {
    RegistryHive::Parse(text, check.file, {std::string(RegistryRootName(RegistryRoot::kCurrentUser))});
  } catch (const Error& error) {
    check.condition = StoreCondition::kDamaged;
    check.reason = error.what();
  }
  return check;
}

std::string StoreProblemLine(const StoreCheck& check) {
  const std::string what = check.condition == StoreCondition::kUnreadable ? " cannot be read (" : " is damaged (";
  return "The settings store " + check.file + what + check.reason + "); the defaults are used.";
}

std::string SetDamagedStoreAside(const std::string& file) {
  const std::string base = file + ".damaged-" + TimeStamp();
  std::string aside = base;
  for (int number = 2; Exists(aside); ++number) aside = base + "-" + std::to_string(number);
  // A rename keeps the bytes and works for a folder in the store's place as well.
  if (std::rename(file.c_str(), aside.c_str()) != 0) {
    throw Error(file + " could not be set aside as " + aside + ": " + std::strerror(errno));
  }
  return aside;
}

void SetStoreProblemReporter(StoreProblemReporter reporter, void* context) {
  g_reporter = Reporter{reporter, context};
}

bool ReportUserStoreProblem() {
  const StoreCheck check = CheckUserStore();
  if (check.condition == StoreCondition::kSound) return false;
  if (!g_reported.exchange(true)) {
    const Reporter reporter = g_reporter;
    if (reporter.proc != nullptr) {
      reporter.proc(reporter.context, StoreProblemLine(check));
    } else {
      WriteToStandardError(nullptr, StoreProblemLine(check));
    }
  }
  return true;
}

}  // namespace flashet
