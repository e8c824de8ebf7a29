#include "gui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "gui/reg_settings.h"

namespace flashet::gui {
namespace {

constexpr std::int32_t kNotStored = std::numeric_limits<std::int32_t>::min();

// The screen the frame at `place` overlaps most, or nothing when it meets none.
std::optional<QRect> ScreenUnder(QRect frame, const QList<QRect>& screens) {
  std::optional<QRect> best;
  qint64 best_area = 0;
  for (const QRect& screen : screens) {
    const QRect common = screen.intersected(frame);
    const qint64 area = static_cast<qint64>(common.width()) * common.height();
    if (area > best_area) {
      best = screen;
      best_area = area;
    }
  }
  return best;
}

int Clamp(int value, int low, int length, int room) {
  // Larger than its room: the start stays visible.
  return std::max(low, std::min(value, low + room - length));
}

}  // namespace

QPoint PlaceFrame(QSize frame, std::optional<QPoint> stored, const QList<QRect>& screens) {
  if (screens.isEmpty()) return stored.value_or(QPoint(0, 0));
  QRect placed(QPoint(0, 0), frame);
  std::optional<QRect> screen;
  if (stored) {
    placed.moveTopLeft(*stored);
    screen = ScreenUnder(placed, screens);
  }
  if (!screen) {
    screen = screens.first();
    placed.moveCenter(screen->center());
  }
  return {Clamp(placed.left(), screen->left(), placed.width(), screen->width()),
          Clamp(placed.top(), screen->top(), placed.height(), screen->height())};
}

std::optional<QPoint> StoredWindowPlace() {
  const std::int32_t left = ReadIntSetting(kWindowLeftSetting, kNotStored);
  const std::int32_t top = ReadIntSetting(kWindowTopSetting, kNotStored);
  if (left == kNotStored || top == kNotStored) return std::nullopt;
  return QPoint(left, top);
}

void PlaceWindow(QWidget& window, std::optional<QPoint> stored) {
  QList<QRect> screens;
  // The window's own screen first: where a first start centres it.
  if (window.screen() != nullptr) screens << window.screen()->availableGeometry();
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (!screens.contains(screen->availableGeometry())) screens << screen->availableGeometry();
  }
  // Where the frame known now starts left of and above the client area; move() places the
  // frame's corner.
  const QPoint frame_offset = window.geometry().topLeft() - window.frameGeometry().topLeft();
  const std::optional<QPoint> stored_frame =
      stored ? std::optional<QPoint>(*stored - frame_offset) : std::nullopt;
  window.move(PlaceFrame(window.frameGeometry().size(), stored_frame, screens));
}

void StoreWindowPlace(const QWidget& window) {
  const QPoint place = window.geometry().topLeft();
  WriteIntSetting(kWindowLeftSetting, place.x());
  WriteIntSetting(kWindowTopSetting, place.y());
}

}  // namespace flashet::gui
