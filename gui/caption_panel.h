#pragma once
// A panel with a caption bar: the title on a dark bar along the top (or, for the fuse byte
// panels, along the left edge, written upwards) and a coloured body below or beside it.
// Children are placed by the caller in the panel's own coordinates, bar included.
#include <QColor>
#include <QString>
#include <QWidget>

namespace flashet::gui {

class CaptionPanel : public QWidget {
  Q_OBJECT

 public:
  enum class CaptionSide { kTop, kLeft, kNone };

  CaptionPanel(const QString& object_name, const QString& title, QColor body, CaptionSide side,
               QWidget* parent);

  const QString& title() const { return title_; }
  // Height of the top bar or width of the left bar; 0 without a caption.
  int CaptionExtent() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString title_;
  QColor body_;
  CaptionSide side_;
};

}  // namespace flashet::gui
