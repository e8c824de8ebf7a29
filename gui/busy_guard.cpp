#include "gui/busy_guard.h"

#include "gui/main_form.h"

namespace flashet::gui {

ButtonsBusyGuard::ButtonsBusyGuard(TForm1& window) : window_(window) { window_.DisableButtons(); }

ButtonsBusyGuard::~ButtonsBusyGuard() { window_.EnableButtons(); }

}  // namespace flashet::gui
