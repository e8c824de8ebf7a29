#pragma once
// Which export may run while another runs, across the threads of a host. The core's state is
// process-wide and Qt allows one thread for windows, so:
//   - one export at a time: an MCS_ call from a second thread waits until the running export
//     returns (chip operations and the database load are short);
//   - a window call (QuickWriteFlash, ShowProgrammerFormModal) never waits: while any export
//     runs on another thread, it is refused at once; and while a window call runs, so is every
//     other export from another thread (the window may stay open for hours, and the core would
//     report into a window that belongs to another thread);
//   - window calls come from one thread: the first thread that made a window in the process;
//     one from any other thread is refused;
//   - a library running over another install tree's core refuses every call (lib/own_core.h);
//   - a call from the thread that is running an export (a host's message routine or a pumped
//     window event calling back in) is let through; the core refuses a nested chip operation.
// A refusal is reported, kind 1, to the routine the host installed last with MCS_SetMessageProc
// (on standard error when it installed none): while a window runs, the core's own routine
// belongs to that window, and the refused caller must still hear why its call failed.
#include "core/message.h"

namespace flashet::lib {

inline constexpr const char* kWrongWindowThreadMessage =
    "Programmer windows can only be shown from the thread that showed the first one!";

// A host that runs its own Qt application on another thread than the caller's.
inline constexpr const char* kForeignQtThreadMessage =
    "Programmer windows can only be shown from the thread of the host's Qt application!";

enum class CallKind { kOperation, kWindow };

// One export's passage through the gate, for its whole length.
class ExportCall {
 public:
  explicit ExportCall(CallKind kind);
  ~ExportCall();
  ExportCall(const ExportCall&) = delete;
  ExportCall& operator=(const ExportCall&) = delete;

  // False when the call was refused (and the refusal reported): return the failure result.
  bool admitted() const { return admitted_; }

 private:
  CallKind kind_;
  bool admitted_ = false;
};

// Reports a refusal the way the gate does (see above).
void ReportRefusalToHost(const char* text) noexcept;

// Remembers the host's own routine for refusals; called by MCS_SetMessageProc inside its pass.
void RememberHostMessageProc(MessageProcType proc);

}  // namespace flashet::lib
