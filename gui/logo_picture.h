#pragma once
// AdvPicture2: the maker's logo, drawn rather than loaded, with a hand cursor; a click asks
// for the maker's web site. PaintLogo draws the same picture into any rectangle, so the
// application icon is made from it too.
#include <QWidget>

class QPainter;

namespace flashet::gui {

void PaintLogo(QPainter& painter, const QRectF& area, bool with_name);

class LogoPicture : public QWidget {
  Q_OBJECT

 public:
  explicit LogoPicture(QWidget* parent);

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace flashet::gui
