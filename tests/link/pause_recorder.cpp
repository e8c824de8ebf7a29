#include "tests/link/pause_recorder.h"

#include <thread>

namespace flashet::test {

PauseRecorder::PauseRecorder()
    : previous_(ProcessLink().ReplacePause([this](std::chrono::milliseconds pause) {
        pauses_.push_back(pause);
        std::this_thread::sleep_for(pause);
      })) {}

PauseRecorder::~PauseRecorder() { ProcessLink().ReplacePause(std::move(previous_)); }

}  // namespace flashet::test
