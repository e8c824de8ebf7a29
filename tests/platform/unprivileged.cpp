#include "tests/platform/unprivileged.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "platform/error.h"

namespace flashet::test {
namespace {

constexpr uid_t kNobody = 65534;
constexpr int kFinished = 0;
constexpr int kThrewError = 1;
constexpr int kSetupFailed = 2;
constexpr int kOtherFailure = 3;

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t count = write(fd, text.data() + done, text.size() - done);
    if (count <= 0) return;
    done += static_cast<size_t>(count);
  }
}

}  // namespace

ChildOutcome RunWithoutPrivileges(const std::function<void()>& action) {
  int channel[2];
  if (pipe(channel) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    close(channel[0]);
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(kSetupFailed);
    int code = kFinished;
    try {
      action();
    } catch (const flashet::Error& error) {
      WriteAll(channel[1], error.what());
      code = kThrewError;
    } catch (...) {
      code = kOtherFailure;
    }
    close(channel[1]);
    _exit(code);
  }
  close(channel[1]);
  std::string text;
  char buffer[4096];
  ssize_t count = 0;
  while ((count = read(channel[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(count));
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status)) throw std::runtime_error("the unprivileged child crashed");
  switch (WEXITSTATUS(status)) {
    case kFinished: return {true, {}};
    case kThrewError: return {false, text};
    case kSetupFailed: throw std::runtime_error("could not drop privileges in the child");
    default: throw std::runtime_error("the unprivileged child failed with another exception");
  }
}

}  // namespace flashet::test
