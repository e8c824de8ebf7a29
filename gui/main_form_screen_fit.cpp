// TForm1 on its screen: placed where it was last (or centred), fitted to a screen lower than
// its minimum with the panels scrolling, and the log docked to its foot.
#include "gui/main_form.h"

#include <QScreen>
#include <QScrollBar>
#include <algorithm>

#include "gui/log_view.h"
#include "gui/main_form_heights.h"
#include "gui/panels_scroll_area.h"
#include "gui/window_placement.h"

namespace flashet::gui {
namespace {

// What a window manager's title bar and borders take at most, before the frame is known.
constexpr int kTitleBarAllowance = 40;
// Below this the scrolled panels show too little to work with.
constexpr int kSmallestPanelsHeight = 120;

}  // namespace

void TForm1::FitToScreen() {
  if (screen() == nullptr) return;
  const QRect room = screen()->availableGeometry();
  const int known_frame = frameGeometry().height() - height();
  // A window manager adds its frame only after the first show: until then, a title bar's room.
  const int frame = known_frame > 0 ? known_frame : kTitleBarAllowance;
  const int fitting = room.height() - frame;
  if (height() <= fitting) return;
  if (fitting < kMinimumClientHeight) {
    setMinimumHeight(std::max(fitting, kLogHeight + kSmallestPanelsHeight));
    // Room for the panels' scroll bar, where the screen is wide enough for it.
    const int bar = panels_area_->verticalScrollBar()->sizeHint().width();
    if (width() + bar <= room.width()) setFixedWidth(width() + bar);
  }
  resize(width(), std::max(fitting, minimumHeight()));
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (placed_) return;
  placed_ = true;
  FitToScreen();
  // hook: where it was last, or centred; always on a screen. A start-up that restored no
  // settings (no device database) reads none either.
  PlaceWindow(*this, settings_restored_ ? StoredWindowPlace() : std::nullopt);
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Docked to the bottom at full width, keeping its height; the panels stay where they are.
  log_->setGeometry(0, height() - kLogHeight, width(), kLogHeight);
  // From the minimum height up the whole page shows (its foot under the log, as designed);
  // below it, on a small screen, the page scrolls above the log.
  const int page_height = panels_area_->page().height();
  panels_area_->setGeometry(0, 0, width(), height() >= kMinimumClientHeight ? page_height : height() - kLogHeight);
}

}  // namespace flashet::gui
