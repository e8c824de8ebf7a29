#include "lib/call_gate.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "core/link.h"
#include "lib/own_core.h"

namespace flashet::lib {
namespace {

// The gate's state is process-wide by nature: it orders the threads of the one host process.
struct GateState {
  std::mutex mutex;
  std::condition_variable freed;
  std::optional<std::thread::id> owner;  // the thread running an export, if any
  int depth = 0;                          // exports on the owner's stack
  int window_depth = 0;                   // window calls among them
  std::optional<std::thread::id> window_thread;
  MessageProcType host_proc = nullptr;
};

GateState& Gate() {
  static GateState state;
  return state;
}

void ReportRefusal(MessageProcType host_proc, const char* text) noexcept {
  if (host_proc != nullptr) {
    host_proc(text, kMessageError, 1);
  } else {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
  }
}

}  // namespace

ExportCall::ExportCall(CallKind kind) : kind_(kind) {
  GateState& gate = Gate();
  const std::thread::id self = std::this_thread::get_id();
  const char* refusal = nullptr;
  MessageProcType host_proc = nullptr;
  {
    std::unique_lock<std::mutex> lock(gate.mutex);
    if (const char* foreign = ForeignCoreRefusal()) {
      refusal = foreign;
    } else if (gate.owner && *gate.owner != self &&
        (kind == CallKind::kWindow || gate.window_depth > 0)) {
      refusal = kProgrammerBusyMessage;
    } else if (kind == CallKind::kWindow && gate.window_thread && *gate.window_thread != self) {
      refusal = kWrongWindowThreadMessage;
    } else {
      if (gate.owner != self) {
        // Only operations wait, and only for other operations: a window call arriving
        // meanwhile is refused, so the wait ends when the running operation returns.
        gate.freed.wait(lock, [&] { return !gate.owner; });
        gate.owner = self;
      }
      ++gate.depth;
      if (kind == CallKind::kWindow) {
        ++gate.window_depth;
        if (!gate.window_thread) gate.window_thread = self;
      }
      admitted_ = true;
      return;
    }
    host_proc = gate.host_proc;
  }
  ReportRefusal(host_proc, refusal);
}

ExportCall::~ExportCall() {
  if (!admitted_) return;
  GateState& gate = Gate();
  {
    const std::lock_guard<std::mutex> lock(gate.mutex);
    if (kind_ == CallKind::kWindow) --gate.window_depth;
    if (--gate.depth > 0) return;
    gate.owner.reset();
  }
  gate.freed.notify_one();
}

void ReportRefusalToHost(const char* text) noexcept {
  MessageProcType host_proc = nullptr;
  {
    GateState& gate = Gate();
    const std::lock_guard<std::mutex> lock(gate.mutex);
    host_proc = gate.host_proc;
  }
  ReportRefusal(host_proc, text);
}

void RememberHostMessageProc(MessageProcType proc) {
  GateState& gate = Gate();
  const std::lock_guard<std::mutex> lock(gate.mutex);
  gate.host_proc = proc;
}

}  // namespace flashet::lib
