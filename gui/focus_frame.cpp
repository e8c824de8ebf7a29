/*
 * Keeps an overlay widget placed around the focused control. The application's focus signal leads
 * to Follow, which puts this object's event filter on the control and its ancestors; a move,
 * resize, show or hide of one of them leads to Place, which works out the rectangle again or hides
 * the frame. Follow drops the previous control's filters first, so only the present chain is
 * watched.
 */
#include "gui/focus_frame.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

#include "gui/window_style.h"

namespace flashet::gui {
namespace {

constexpr int kFrameWidth = 2;

}  // namespace

FocusFrame::FocusFrame(QWidget& window) : QWidget(&window) {
  setObjectName("FocusFrame");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  hide();
  // The signal covers the whole application, so Follow also hears of focus in other windows and
  // hides the frame then.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* /*old*/, QWidget* now) { Follow(now); });
}

void FocusFrame::Follow(QWidget* control) {
  Unwatch();
  QWidget* const window = parentWidget();
  // window() gives a top-level widget, so the frame's parent must be one for a control to match.
  const bool ours = control != nullptr && control != this && window != nullptr && control->window() == window;
  framed_ = ours ? control : nullptr;
  if (!ours) {
    hide();
    return;
  }
  // The window itself is not watched: the frame's coordinates are relative to it, so moving it
  // changes nothing.
  for (QWidget* widget = control; widget != nullptr && widget != window; widget = widget->parentWidget()) {
    widget->installEventFilter(this);
    watched_.emplace_back(widget);
  }
  Place();
}

void FocusFrame::Unwatch() {
  for (const QPointer<QWidget>& widget : watched_) {
    // A QPointer turns null when its widget is destroyed, as on a panel rebuild.
    if (widget != nullptr) widget->removeEventFilter(this);
  }
  watched_.clear();
}

void FocusFrame::Place() {
  QWidget* const control = framed_.data();
  QWidget* const window = parentWidget();
  if (control == nullptr || window == nullptr || !control->isVisible()) {
    hide();
    return;
  }
  // What shows of the control: its rectangle cut by each ancestor's (a scrolled fuse panel).
  QRect shown(control->mapTo(window, QPoint(0, 0)), control->size());
  // A control 30 pixels high at y 90 of a panel 100 pixels high keeps only its top 10 pixels.
  for (QWidget* widget = control->parentWidget(); widget != nullptr && widget != window;
       widget = widget->parentWidget()) {
    shown &= QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
  }
  if (shown.isEmpty()) {
    hide();
    return;
  }
  // Around the control where there is room, on its edge at the window's border.
  setGeometry(shown.adjusted(-kFrameWidth, -kFrameWidth, kFrameWidth, kFrameWidth) & window->rect());
  // Widgets added to the window after the frame are stacked above it, so it is lifted at each
  // placing.
  raise();
  show();
  update();
}

bool FocusFrame::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
      // The frame is never in watched_, so the geometry change made by Place does not come back
      // here.
      Place();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void FocusFrame::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setPen(QPen(kFocusFrameColour, kFrameWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  painter.setBrush(Qt::NoBrush);
  // The pen is centred on the path: half its width inside the widget's edge.
  painter.drawRect(QRectF(rect()).adjusted(kFrameWidth / 2.0, kFrameWidth / 2.0, -kFrameWidth / 2.0,
                                           -kFrameWidth / 2.0));
}

}  // namespace flashet::gui
