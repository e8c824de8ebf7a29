#include "bench/support/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

extern char** environ;

namespace flashet::bench {
namespace {

using Clock = std::chrono::steady_clock;

// A descriptor closed on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// The file actions of one spawn, destroyed with it.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  void Open(int fd, const char* path, int flags) {
    posix_spawn_file_actions_addopen(&actions_, fd, path, flags, 0);
  }
  void Duplicate(int from, int to) { posix_spawn_file_actions_adddup2(&actions_, from, to); }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

pid_t Start(const std::vector<std::string>& command, const FileActions& actions) {
  if (command.empty()) throw std::runtime_error("no program to start");
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], actions.get(), nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + command.front());
  }
  return child;
}

// Waits for the child; its exit code and own resource usage.
ChildRun Finish(pid_t child, Clock::time_point start) {
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) throw std::runtime_error("wait4 failed");
  ChildRun run;
  run.wall_seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpu_seconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  run.peak_rss_kib = usage.ru_maxrss;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::string ReadFromStart(int fd) {
  std::string text;
  char buffer[4096];
  for (off_t offset = 0;;) {
    const ssize_t count = pread(fd, buffer, sizeof buffer, offset);
    if (count <= 0) break;
    text.append(buffer, static_cast<size_t>(count));
    offset += count;
  }
  return text;
}

}  // namespace

ChildRun RunChild(const std::vector<std::string>& command, ChildOutput output) {
  FileActions actions;
  actions.Open(STDIN_FILENO, "/dev/null", O_RDONLY);
  // Kept output goes to a file in memory, so the child never waits on a reader.
  Descriptor kept(output == ChildOutput::kKept ? memfd_create("child-output", MFD_CLOEXEC) : -1);
  if (output == ChildOutput::kKept) {
    if (kept.get() < 0) throw std::runtime_error("no memory file for the child's output");
    actions.Duplicate(kept.get(), STDOUT_FILENO);
    actions.Duplicate(kept.get(), STDERR_FILENO);
  } else {
    actions.Open(STDOUT_FILENO, "/dev/null", O_WRONLY);
    actions.Open(STDERR_FILENO, "/dev/null", O_WRONLY);
  }
  const auto start = Clock::now();
  ChildRun run = Finish(Start(command, actions), start);
  if (output == ChildOutput::kKept) run.output = ReadFromStart(kept.get());
  return run;
}

double SecondsUntilOutput(const std::vector<std::string>& command, const std::string& text) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  Descriptor reading(ends[0]);
  Descriptor writing(ends[1]);
  FileActions actions;
  actions.Open(STDIN_FILENO, "/dev/null", O_RDONLY);
  actions.Duplicate(writing.get(), STDOUT_FILENO);
  actions.Open(STDERR_FILENO, "/dev/null", O_WRONLY);
  const auto start = Clock::now();
  const pid_t child = Start(command, actions);
  writing.Close();
  std::string seen;
  char buffer[256];
  while (seen.find(text) == std::string::npos) {
    const ssize_t count = read(reading.get(), buffer, sizeof buffer);
    if (count <= 0) break;
    seen.append(buffer, static_cast<size_t>(count));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  reading.Close();
  Finish(child, start);
  if (seen.find(text) == std::string::npos) {
    throw std::runtime_error(command.front() + " ended without writing \"" + text + "\"");
  }
  return seconds;
}

}  // namespace flashet::bench
