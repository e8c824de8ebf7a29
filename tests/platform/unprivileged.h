#pragma once
// Runs a piece of a test in a child process without the rights to override file modes (as
// user "nobody" when the tests run as root), so that "no write access" can be checked on
// any machine. The child's outcome comes back as text.
#include <functional>
#include <string>

namespace flashet::test {

struct ChildOutcome {
  bool finished = false;   // the action returned normally
  std::string error_text;  // what() of the flashet::Error it threw, if any
};

// Files the action touches must be reachable by an unprivileged user (folders 0755).
ChildOutcome RunWithoutPrivileges(const std::function<void()>& action);

}  // namespace flashet::test
