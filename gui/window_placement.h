#pragma once
// Where the window opens: where it was when it last closed, or centred on its screen the first
// time; either way clamped to the available geometry (the screen less panels and docks) of the
// screens that exist now, so a window never opens off-screen, with a removed monitor or a
// scale factor that makes the screen smaller than the window. A frame larger than its screen
// keeps its top-left corner (caption bar and the left column) on the screen.
//
// The client area's top-left corner is stored on closing in the settings store as
// "GUISetting70" (x) and "GUISetting71" (y), in device-independent pixels, and restored as the
// client area's corner again. The frame's corner would not do: a window manager adds its frame
// only after the window is shown, so a frame corner handed back as the window's position moves
// the window up and left by the frame's size on every start.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace flashet::gui {

inline constexpr int kWindowLeftSetting = 70;
inline constexpr int kWindowTopSetting = 71;

// The top-left corner for a frame of `frame` size. `stored` is where it was; `screens` the
// available geometries (the first is the primary one). A stored place that meets no screen is
// dropped for the centre of the primary screen.
QPoint PlaceFrame(QSize frame, std::optional<QPoint> stored, const QList<QRect>& screens);

// The place stored at the last close, if both numbers are there. Reading opens the store (and
// makes it when missing): a window that restored no settings passes nothing instead.
std::optional<QPoint> StoredWindowPlace();
// Moves `window` (shown for the first time) so that its client area's corner is at `stored`,
// or centres it, clamped as above.
void PlaceWindow(QWidget& window, std::optional<QPoint> stored);
// Stores where `window`'s client area is now. Raises Error with the store's reason.
void StoreWindowPlace(const QWidget& window);

}  // namespace flashet::gui
