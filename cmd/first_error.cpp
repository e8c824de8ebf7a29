#include "cmd/first_error.h"

namespace flashet::cmd {

// forward_ is taken before scope_ installs this capture (members are built in order).
FirstErrorCapture::FirstErrorCapture(std::string& first_error)
    : forward_plain_(GetMessageProc()),
      forward_(GetMessageSink()),
      first_error_(first_error),
      scope_({&FirstErrorCapture::Proc, this}) {}

void FirstErrorCapture::Proc(void* context, const char* text, int kind, int line_end) {
  auto* capture = static_cast<FirstErrorCapture*>(context);
  if (kind == kMessageError && capture->first_error_.empty()) capture->first_error_ = text;
  if (capture->forward_plain_ != nullptr) {
    capture->forward_plain_(text, kind, line_end);
  } else if (capture->forward_.proc != nullptr) {
    capture->forward_.proc(capture->forward_.context, text, kind, line_end);
  }
}

}  // namespace flashet::cmd
