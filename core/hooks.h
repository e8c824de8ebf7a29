#pragma once
// What a front end hands the core so that a long operation keeps its window alive: the message
// pump, the progress bar, the device list, the cancel byte and the progress routine, bundled for
// a transfer in TransferHooks. The command line passes none (the defaults); the window passes
// its own. The core never includes a window toolkit: these interfaces are all it knows of one.
#include <cstdint>
#include <string>

namespace flashet {

// The window's pending-message processing, called between blocks. Whatever it runs must not
// start another operation on the programmer: the core refuses one while a transfer holds it.
class MessagePump {
 public:
  virtual ~MessagePump() = default;
  virtual void ProcessMessages() = 0;
};

// The window's progress bar.
class ProgressBar {
 public:
  virtual ~ProgressBar() = default;
  virtual void SetMaximum(int maximum) = 0;
  virtual void SetPosition(int position) = 0;
};

// The window's device list, as FillDeviceList needs it.
class DeviceListControl {
 public:
  virtual ~DeviceListControl() = default;
  virtual void AppendEntry(const std::string& caption) = 0;
  virtual int EntryCount() const = 0;
  virtual void SelectFirstEntry() = 0;
  virtual void Repaint() = 0;
};

// The library's exported progress routine: cdecl, one percentage.
using ProgressProcType = void (*)(int32_t percent);

// The core's progress routine: the installer's context comes back with every percentage.
using ProgressSinkProc = void (*)(void* context, int32_t percent);
struct ProgressSink {
  ProgressSinkProc proc = nullptr;
  void* context = nullptr;

  void operator()(int32_t percent) const {
    if (proc != nullptr) proc(context, percent);
  }
};

// A sink that calls the plain routine `*proc` points at (nothing when it is null). `proc` must
// outlive the transfer; a library export keeps it in its own argument.
ProgressSink PlainProgressSink(const ProgressProcType* proc);

// The steps of a memory job's write, for a front end that names them (its progress window's
// text, say): the write itself, then the read-back of its verification.
enum class TransferPhase { kWriting, kVerifying };
using TransferPhaseProc = void (*)(void* context, TransferPhase phase);
struct PhaseSink {
  TransferPhaseProc proc = nullptr;
  void* context = nullptr;

  void operator()(TransferPhase phase) const {
    if (proc != nullptr) proc(context, phase);
  }
};

// A transfer's hooks. Every pointer may be null. `cancel` points at the caller's byte: non-zero
// stops the transfer at its next check. own_link true makes the transfer open the programmer,
// enter programming mode, and leave and close at its end; false when the caller holds the link.
struct TransferHooks {
  MessagePump* pump = nullptr;
  const uint8_t* cancel = nullptr;
  ProgressBar* progress_bar = nullptr;
  bool own_link = true;
  ProgressSink progress{};
  // Told as a memory job's write and verification begin (WriteMemoryImage and the jobs that
  // write); a single transfer does not call it.
  PhaseSink phase{};
};

}  // namespace flashet
