/*
 * Turns the link's failure records into error lines: LogUnsentReport asks about the whole time
 * since the link opened, while a ReplyWatch compares missed-reply counts, so misses from before
 * its construction do not count.
 */
#include "core/chip_report.h"

#include "core/link.h"
#include "core/message.h"

namespace flashet {

bool LogUnsentReport(const std::string& failure) {
  if (!SendFailedSinceOpen()) return false;
  Message(failure + ": the programmer did not accept a report!", kMessageError);
  return true;
}

ReplyWatch::ReplyWatch() : missed_at_start_(MissedRepliesSinceOpen()) {}

bool ReplyWatch::Missed() const { return MissedRepliesSinceOpen() != missed_at_start_; }

bool ReplyWatch::LogMissedReply(const std::string& failure) const {
  if (!Missed()) return false;
  Message(failure + ": the programmer did not answer!", kMessageError);
  return true;
}

}  // namespace flashet
