#pragma once
// The first error a chip's job reports (a core message of kind 1), kept for its result line,
// while every message still reaches the sink installed before, unchanged.
#include <string>

#include "core/message.h"

namespace flashet::cmd {

class FirstErrorCapture {
 public:
  // Installs itself as the sink for its scope; the previous sink comes back on every way out.
  // The first error goes into `first_error` (left alone when it holds one already), which the
  // caller keeps beyond this scope, so an error raised after the message does not lose it.
  explicit FirstErrorCapture(std::string& first_error);
  FirstErrorCapture(const FirstErrorCapture&) = delete;
  FirstErrorCapture& operator=(const FirstErrorCapture&) = delete;

 private:
  static void Proc(void* context, const char* text, int kind, int line_end);

  // What was installed before: a plain MessageProc is called directly, as installing a sink
  // drops the core's own way to it.
  MessageProcType forward_plain_;
  MessageSink forward_;
  std::string& first_error_;
  ScopedMessageSink scope_;
};

}  // namespace flashet::cmd
