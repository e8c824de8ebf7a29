/*
 * Sets up a scroll area around one page, which takes its size from FitPageToPanels once the panels
 * are on it.
 */
#include "gui/panels_scroll_area.h"

namespace flashet::gui {

PanelsScrollArea::PanelsScrollArea(QWidget* parent) : QScrollArea(parent) {
  setObjectName("PanelsArea");
  setFrameShape(QFrame::NoFrame);
  // The window is fixed in width: only the height can run short.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::NoFocus);
  auto* page = new QWidget;
  page->setObjectName("PanelsPage");
  setWidget(page);
  setWidgetResizable(false);
  viewport()->setAutoFillBackground(false);
  // Has to follow setWidget, which turns the page's background filling on.
  page->setAutoFillBackground(false);
}

// QRect's right and bottom edges are inclusive: a panel at x 10, 100 wide, ends at 109 and needs a
// page 110 wide.
void PanelsScrollArea::FitPageToPanels() { page().resize(page().childrenRect().bottomRight().x() + 1,
                                                         page().childrenRect().bottomRight().y() + 1); }

}  // namespace flashet::gui
