#pragma once
// PGFuseBits: the fuse byte panels stacked on one page that scrolls vertically when they are
// taller than the group, so the last field of a long device can always be reached. The
// panels go on panels() ("PGFuseBitsPanels"); its height follows the lowest panel's bottom
// whenever a panel moves or changes size. The page keeps its width: a scroll bar, when shown,
// lies over the panels' right edge (it is kept narrow for that reason).
#include <QScrollArea>

namespace flashet::gui {

class FuseGroupScrollArea : public QScrollArea {
  Q_OBJECT

 public:
  explicit FuseGroupScrollArea(QWidget* parent);

  QWidget& panels() const { return *panels_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitPageToPanels();

  QWidget* panels_;
};

}  // namespace flashet::gui
