#pragma once
// Records every fixed wait the link takes, through the link's own pause, while still pausing for
// real: the waits can then be checked for being present or absent without timing the machine.
// The link's real sleep is back when the recorder goes out of scope.
#include <chrono>
#include <vector>

#include "core/programmer_link.h"

namespace flashet::test {

class PauseRecorder {
 public:
  PauseRecorder();
  ~PauseRecorder();
  PauseRecorder(const PauseRecorder&) = delete;
  PauseRecorder& operator=(const PauseRecorder&) = delete;

  const std::vector<std::chrono::milliseconds>& pauses() const { return pauses_; }
  void Clear() { pauses_.clear(); }

 private:
  std::vector<std::chrono::milliseconds> pauses_;
  ProgrammerLink::Pause previous_;
};

}  // namespace flashet::test
