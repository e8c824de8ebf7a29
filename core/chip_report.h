#pragma once
// Small pieces of reporting that the chip operations and the memory transfers share.
#include <cstdint>
#include <string>

#include "platform/hex_text.h"

namespace flashet {

// True when a report of the open link could not be sent (the link's SendFailedSinceOpen); then
// logs "<failure>: the programmer did not accept a report!" as an error first. A write that
// relied on that report must not report success.
bool LogUnsentReport(const std::string& failure);

// Watches the replies of a read. A reply that never came leaves the request in the buffer, so
// the "value" read is the command code echoed back, not the chip's answer; such a value must
// not be handed on, and a fuse byte read this way and written back could disable the chip.
class ReplyWatch {
 public:
  ReplyWatch();
  // True when a reply went missing since the watch began.
  bool Missed() const;
  // True, after logging "<failure>: the programmer did not answer!" as an error, when a reply
  // went missing since the watch began.
  bool LogMissedReply(const std::string& failure) const;

 private:
  int missed_at_start_;
};

}  // namespace flashet
