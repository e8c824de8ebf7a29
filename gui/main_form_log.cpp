// TForm1 as the core's message sink: every line the core says goes into the coloured log.
#include "gui/main_form.h"

#include "gui/log_view.h"

namespace flashet::gui {

void TForm1::LogMessageSink(void* context, const char* text, int kind, int line_end) {
  static_cast<TForm1*>(context)->LogMessage(text, kind, line_end);
}

void TForm1::LogMessage(const char* text, int kind, int line_end) {
  log_->LogMessage(QString::fromUtf8(text), kind, line_end);
}

}  // namespace flashet::gui
