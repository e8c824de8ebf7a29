/*
 * Keeps a page of stacked panels exactly as high as its content needs. An event filter on the page
 * catches each child as it is added and puts the same filter on it; from then on a panel's resize,
 * move, show or hide measures the page again, as does a resize of the area itself.
 */
#include "gui/fuse_group_scroll_area.h"

#include <QChildEvent>
#include <QEvent>
#include <QScrollBar>
#include <algorithm>

namespace flashet::gui {
namespace {

constexpr int kScrollBarWidth = 10;

}  // namespace

FuseGroupScrollArea::FuseGroupScrollArea(QWidget* parent)
    : QScrollArea(parent), panels_(new QWidget) {
  setObjectName("PGFuseBits");
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidgetResizable(false);
  verticalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:vertical { width: %1px; }").arg(kScrollBarWidth));
  panels_->setObjectName("PGFuseBitsPanels");
  // Installed before any panel exists, because a panel added earlier would never get the filter
  // and its changes would go unnoticed.
  panels_->installEventFilter(this);
  setWidget(panels_);
  // The fuse column's own body shows wherever no panel lies.
  panels_->setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
}

bool FuseGroupScrollArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == panels_ && event->type() == QEvent::ChildAdded) {
    static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
  } else if (watched != panels_ && watched->parent() == panels_ &&
             (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
              event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    FitPageToPanels();
  }
  // The base class filters the page too, to update its scroll bars when the page is resized.
  return QScrollArea::eventFilter(watched, event);
}

void FuseGroupScrollArea::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  FitPageToPanels();
}

void FuseGroupScrollArea::FitPageToPanels() {
  int bottom = 0;
  for (const QObject* child : panels_->children()) {
    // isHidden() is true only for a panel hidden explicitly, so panels also count while the window
    // is not yet shown.
    if (const auto* panel = qobject_cast<const QWidget*>(child); panel && !panel->isHidden()) {
      // QRect::bottom() is the last row inside: a panel at y 100 with height 50 gives 149, so the
      // page needs 150.
      bottom = std::max(bottom, panel->geometry().bottom() + 1);
    }
  }
  panels_->resize(width(), std::max(bottom, viewport()->height()));
}

}  // namespace flashet::gui
