/*
 * Picks the dialogs at run time: headless when FLASHET_HEADLESS is exactly "1", otherwise Qt's.
 */
#include <QtGlobal>

#include "gui/dialogs.h"
#include "gui/headless_dialogs.h"
#include "gui/qt_dialogs.h"

namespace flashet::gui {

std::unique_ptr<Dialogs> MakeDialogs() {
  if (qEnvironmentVariable("FLASHET_HEADLESS") == "1") return std::make_unique<HeadlessDialogs>();
  return std::make_unique<QtDialogs>();
}

}  // namespace flashet::gui
