/*
 * Carries one run from start to finish: construction starts the record and hooks into the core's
 * messages, a claim puts the store's number into the record, and Finish settles the outcome and
 * hands the record to the store. While the hook is in place, the first error text is kept and each
 * message is passed on to whoever listened before.
 */
#include "core/production/production_job.h"

#include "core/production/run_id.h"
#include "core/production/serial_number.h"
#include "platform/error.h"

namespace flashet {

ProductionJob::ProductionJob(ProductionStore& store, ProductionRecord record, ProductionRun run)
    : store_(store),
      run_(std::move(run)),
      record_(std::move(record)),
      previous_sink_(GetMessageSink()),
      previous_proc_(GetMessageProc()) {
  // The previous sink and proc were saved in the initializer list, before the watch is installed
  // below; saved afterwards, they would lead Watch back to itself.
  record_.time = std::chrono::system_clock::now();
  record_.serial_number.reset();
  watch_.emplace(MessageSink{&ProductionJob::Watch, this});
}

ProductionJob::ProductionJob(ProductionStore& store, ProductionRecord record)
    : ProductionJob(store, std::move(record), ProductionRun{.run_id = NewRunId(), .product = "default", .station = ""}) {}

void ProductionJob::Watch(void* context, const char* text, int kind, int line_end) {
  auto* self = static_cast<ProductionJob*>(context);
  if (kind == kMessageError && self->first_error_.empty()) self->first_error_ = text;
  // A plain MessageProc is reached directly: its trampoline reads the process's installed proc,
  // which is this job's sink while it watches.
  if (self->previous_proc_ != nullptr) {
    self->previous_proc_(text, kind, line_end);
  } else if (self->previous_sink_.proc != nullptr) {
    self->previous_sink_.proc(self->previous_sink_.context, text, kind, line_end);
  }
}

void ProductionJob::NoteFailure(const std::string& text) {
  // Shares first_error_ with Watch, so whichever text arrives first stays.
  if (first_error_.empty()) first_error_ = text;
}

void ProductionJob::NoteDevice(const std::string& device, const std::string& signature) {
  record_.device = device;
  record_.signature = signature;
}

uint32_t ProductionJob::ClaimSerialNumber(std::optional<uint32_t> requested, int width) {
  // Checked before the store is asked, so a second call uses up no number. If Claim throws, the
  // record stays without one.
  if (record_.serial_number) throw Error("Internal error: a run claims one serial number.");
  const uint32_t number = store_.Claim(run_, requested, SerialNumberLimit(width));
  record_.serial_number = number;
  // Two hex digits per byte: width 2 gives 4 digits, as in 00FF, and width 4 gives 8.
  record_.serial_digits = width == 2 ? 4 : 8;
  return number;
}

FinishProblem ProductionJob::Finish(bool ok, const std::string& failure) {
  // A repeated call gives nullopt even if the first one reported a problem.
  if (finished_) return std::nullopt;
  finished_ = true;
  // The watch ends before the store is called, so errors the store reports cannot become this
  // run's message.
  watch_.reset();
  record_.ok = ok;
  record_.message.clear();
  if (!ok) {
    record_.message = !first_error_.empty() ? first_error_ : failure;
    if (record_.message.empty()) record_.message = "The run failed.";
  }
  record_.seconds = clock_.Seconds();
  return store_.Finish(run_, record_);
}

}  // namespace flashet
