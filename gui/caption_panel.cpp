/*
 * Paints a panel in one body colour with a title bar along the top or up the left edge, or with no
 * bar at all. CaptionExtent gives the thickness of that bar from the same constants paintEvent
 * draws with, so children offset by it stay clear of the title.
 */
#include "gui/caption_panel.h"

#include <QPainter>

#include "gui/window_style.h"

namespace flashet::gui {

CaptionPanel::CaptionPanel(const QString& object_name, const QString& title, QColor body,
                           CaptionSide side, QWidget* parent)
    : QWidget(parent), title_(title), body_(body), side_(side) {
  setObjectName(object_name);
  setAutoFillBackground(false);
}

int CaptionPanel::CaptionExtent() const {
  switch (side_) {
    case CaptionSide::kTop: return kCaptionBarHeight;
    case CaptionSide::kLeft: return kSideCaptionWidth;
    case CaptionSide::kNone: return 0;
  }
  return 0;
}

void CaptionPanel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), body_);
  // A panel without a caption ends here, so it gets no border line either.
  if (side_ == CaptionSide::kNone) return;

  QFont bold = font();
  bold.setBold(true);
  painter.setFont(bold);
  painter.setPen(Qt::white);
  if (side_ == CaptionSide::kTop) {
    const QRect bar(0, 0, width(), kCaptionBarHeight);
    QLinearGradient shade(bar.topLeft(), bar.bottomLeft());
    shade.setColorAt(0, kCaptionBarTop);
    shade.setColorAt(1, kCaptionBarBottom);
    painter.fillRect(bar, shade);
    painter.drawText(bar.adjusted(6, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, title_);
  } else {
    const QRect bar(0, 0, kSideCaptionWidth, height());
    painter.fillRect(bar, body_.darker(125));
    // Written upwards along the left edge, read with the head tilted left.
    painter.save();
    // After this move and the quarter turn, x runs up the panel and y runs to the right, so the
    // text rectangle is height() long and kSideCaptionWidth deep.
    painter.translate(0, height());
    painter.rotate(-90);
    painter.drawText(QRect(0, 0, height(), kSideCaptionWidth), Qt::AlignCenter, title_);
    painter.restore();
  }
  painter.setPen(body_.darker(160));
  // A one-pixel outline reaches one pixel past the rectangle's width and height; without the -1
  // the right and bottom lines would fall outside the panel.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace flashet::gui
