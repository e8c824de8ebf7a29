#pragma once
// The heights of TForm1's client area that its start-up and its screen fit share.
namespace flashet::gui {

inline constexpr int kDesignClientHeight = 656;
// Below this the panels no longer fit above the log and scroll.
inline constexpr int kMinimumClientHeight = 620;
inline constexpr int kLogHeight = 105;

}  // namespace flashet::gui
