#include "gui/caption_fit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace flashet::gui {
namespace {

constexpr const char* kFitTextProperty = "flashetFitText";
// A line edit keeps this much on each side of its text, and one more for the cursor.
constexpr int kLineEditTextMargin = 2;
constexpr int kCursorWidth = 1;

// The widest text a byte edit can hold: "0x" and the two widest hex digits.
int ByteTextWidth(const QFontMetrics& metrics) {
  int widest_digit = 0;
  for (const QChar digit : QStringLiteral("0123456789ABCDEF")) {
    widest_digit = std::max(widest_digit, metrics.horizontalAdvance(digit));
  }
  return metrics.horizontalAdvance(QStringLiteral("0x")) + 2 * widest_digit;
}

int ButtonTextRoom(const QAbstractButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  const QStyle& style = *button.style();
  const bool check_box = qobject_cast<const QCheckBox*>(&button) != nullptr;
  if (check_box || qobject_cast<const QRadioButton*>(&button) != nullptr) {
    // The panels' boxes are drawn by the application's style, others by the window's sheet:
    // the caption must fit either way.
    const QStyle::SubElement contents =
        check_box ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
    return std::min(style.subElementRect(contents, &option, &button).width(),
                    QApplication::style()->subElementRect(contents, &option, &button).width());
  }
  // Inside the style sheet's border and padding.
  return style.subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
}

bool Covered(const QWidget& widget) {
  if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) {
    return edit->property(kFitTextProperty).toBool();
  }
  return qobject_cast<const QAbstractButton*>(&widget) != nullptr ||
         qobject_cast<const QLabel*>(&widget) != nullptr;
}

}  // namespace

void MarkFitText(QLineEdit& edit) { edit.setProperty(kFitTextProperty, true); }

QString CaptionText(const QWidget& widget) {
  if (!Covered(widget)) return {};
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) return button->text();
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
    return label->pixmap().isNull() ? label->text() : QString();
  }
  return QStringLiteral("0xFF");
}

int CaptionRoom(const QWidget& widget) {
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
    return ButtonTextRoom(*button);
  }
  if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) {
    const QMargins margins = edit->textMargins();
    return edit->contentsRect().width() - margins.left() - margins.right() -
           2 * kLineEditTextMargin - kCursorWidth;
  }
  return widget.contentsRect().width();
}

int CaptionNeed(const QWidget& widget) {
  const QFontMetrics metrics = widget.fontMetrics();
  if (qobject_cast<const QLineEdit*>(&widget) != nullptr) return ByteTextWidth(metrics);
  return metrics.horizontalAdvance(CaptionText(widget));
}

void FitCaptionsToBoxes(QWidget& root) {
  for (QWidget* widget : root.findChildren<QWidget*>()) {
    if (CaptionText(*widget).isEmpty()) continue;
    widget->setStyleSheet(QString());
    widget->ensurePolished();
    int pixels = widget->font().pixelSize();
    if (pixels <= 0) continue;  // a point-sized font is not the window's; leave it be
    while (CaptionNeed(*widget) > CaptionRoom(*widget) && pixels > kSmallestCaptionPixels) {
      --pixels;
      // A sheet of its own, because the window's sheet decides the font over setFont.
      widget->setStyleSheet(QStringLiteral("font-size: %1px;").arg(pixels));
      widget->ensurePolished();
    }
  }
}

}  // namespace flashet::gui
