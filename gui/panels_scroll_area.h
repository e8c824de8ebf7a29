#pragma once
// The window's panels on one page inside a scroll area. At its usual heights the window shows
// the whole page and no scroll bar, exactly as before; on a screen lower than the window's
// minimum (1920x1080 at scale 2 leaves 540 points for 620) the window fits the screen, the
// page scrolls, and the caption bar, the buttons and the log stay reachable.
#include <QScrollArea>

namespace flashet::gui {

class PanelsScrollArea : public QScrollArea {
  Q_OBJECT

 public:
  // An empty page ("PanelsPage") in a frameless, see-through area ("PanelsArea").
  explicit PanelsScrollArea(QWidget* parent);

  QWidget& page() const { return *widget(); }
  // Sizes the page to hold every panel placed on it.
  void FitPageToPanels();
};

}  // namespace flashet::gui
