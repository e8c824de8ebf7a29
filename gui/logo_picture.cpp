/*
 * Draws the logo from shapes whose sizes are all fractions of one side length, so it scales to any
 * rectangle. PaintLogo paints pins, chip body, bolt and then the optional name; the widget
 * repaints itself through it with the name and turns a left click into its signal.
 */
#include "gui/logo_picture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace flashet::gui {

void PaintLogo(QPainter& painter, const QRectF& area, bool with_name) {
  // Pen, brush, font and render hint all change below; the matching restore gives the caller its
  // painter back as it was.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // With the name, the picture is a square as high as the area and the text takes the width to its
  // right. Without it, the shorter dimension sets the square, which stays at the top left.
  const qreal side = with_name ? area.height() : std::min(area.width(), area.height());
  // With side 100 at the origin the chip runs from 18 to 82, which leaves 18 on every side for the
  // pins.
  const QRectF chip(area.left() + side * 0.18, area.top() + side * 0.18, side * 0.64, side * 0.64);

  // A chip body with four pins on each side...
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(230, 230, 230));
  const qreal pin = side * 0.07;
  for (int i = 0; i < 4; ++i) {
    // With side 100 the pins start at 26.96, 42.32, 57.68 and 73.04; the last one ends at 80.04,
    // still within the chip's edge at 82.
    const qreal offset = chip.top() + chip.height() * (0.14 + 0.24 * i);
    painter.drawRect(QRectF(area.left() + side * 0.06, offset, side * 0.12, pin));
    painter.drawRect(QRectF(chip.right(), offset, side * 0.12, pin));
    const qreal across = chip.left() + chip.width() * (0.14 + 0.24 * i);
    painter.drawRect(QRectF(across, area.top() + side * 0.06, pin, side * 0.12));
    painter.drawRect(QRectF(across, chip.bottom(), pin, side * 0.12));
  }
  painter.setBrush(QColor(30, 30, 40));
  painter.drawRoundedRect(chip, side * 0.06, side * 0.06);

  // ...struck by a flash.
  QPainterPath bolt;
  // Maps fractions of the chip to painter coordinates: with side 100, (0.58, 0.06) becomes (55.12,
  // 21.84).
  const auto at = [&](qreal x, qreal y) {
    return QPointF(chip.left() + chip.width() * x, chip.top() + chip.height() * y);
  };
  bolt.moveTo(at(0.58, 0.06));
  bolt.lineTo(at(0.24, 0.56));
  bolt.lineTo(at(0.48, 0.56));
  bolt.lineTo(at(0.38, 0.94));
  bolt.lineTo(at(0.78, 0.40));
  bolt.lineTo(at(0.54, 0.40));
  bolt.closeSubpath();
  painter.setBrush(QColor(255, 200, 0));
  painter.drawPath(bolt);

  if (with_name) {
    QFont name = painter.font();
    name.setBold(true);
    name.setPixelSize(static_cast<int>(side * 0.34));
    painter.setFont(name);
    painter.setPen(Qt::white);
    // In an area 400 wide and 100 high the text starts at 102 and has 298 left.
    const QRectF text_area(area.left() + side * 1.02, area.top(), area.width() - side * 1.02,
                           area.height());
    painter.drawText(text_area, Qt::AlignVCenter | Qt::AlignLeft, "Flashet");
  }
  painter.restore();
}

LogoPicture::LogoPicture(QWidget* parent) : QWidget(parent) {
  setObjectName("AdvPicture2");
  setCursor(Qt::PointingHandCursor);
  setToolTip("Flashet on the web");
}

void LogoPicture::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  PaintLogo(painter, QRectF(rect()), true);
}

void LogoPicture::mouseReleaseEvent(QMouseEvent* event) {
  // The widget that got the press also gets the release, even outside its bounds; dragging off the
  // logo before letting go therefore cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
}

}  // namespace flashet::gui
