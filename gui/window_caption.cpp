/*
 * Builds the caption afresh from its fields on each call, leaving out empty parts.
 */
#include "gui/window_caption.h"

namespace flashet::gui {

QString WindowCaption::Text() const {
  QString text = base;
  if (!project_path.isEmpty()) text += " - " + project_path + (modified ? "*" : "");
  if (!programmer.isEmpty()) text += " - programmer " + programmer;
  return text;
}

}  // namespace flashet::gui
