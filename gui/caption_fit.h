#pragma once
// Captions that always show whole in their fixed boxes. The window's geometry never changes,
// but the face the style sheet asks for may be missing (another face, often wider, stands in),
// so every caption whose text is wider than its box gets a smaller font, down to a floor.
//
// Covered: push buttons, check boxes, radio buttons and labels with text, and line edits
// marked with MarkFitText (the byte edits, which must show any "0xHH" whole).
#include <QString>

class QLineEdit;
class QWidget;

namespace flashet::gui {

inline constexpr int kSmallestCaptionPixels = 7;

void MarkFitText(QLineEdit& edit);

// The text the widget must show whole, or an empty string when it has none to fit.
QString CaptionText(const QWidget& widget);
// Pixels the widget's own style leaves for its text, and the pixels its text needs in its font.
int CaptionRoom(const QWidget& widget);
int CaptionNeed(const QWidget& widget);

// Shrinks the font of every covered caption under root that does not fit. Call it again after
// the window's style sheet changes: it starts each caption from the sheet's own size.
void FitCaptionsToBoxes(QWidget& root);

}  // namespace flashet::gui
