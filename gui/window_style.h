#pragma once
// The window's look in one place: panel colours, caption bars, the glow buttons' style sheet.
#include <QColor>
#include <QString>

namespace flashet::gui {

// Panel bodies: red 0, green 128, blue 204; the fuse byte panels a darker 0, 96, 170.
inline const QColor kPanelBody{0, 128, 204};
inline const QColor kFuseBytePanelBody{0, 96, 170};
inline const QColor kCaptionBarTop{0, 70, 130};
inline const QColor kCaptionBarBottom{0, 48, 96};
// Captions on the blue bodies, enabled and disabled.
inline const QColor kPanelCaption{Qt::white};
inline const QColor kPanelCaptionDisabled{0xa8, 0xc8, 0xe8};
inline constexpr int kCaptionBarHeight = 18;
inline constexpr int kSideCaptionWidth = 18;

// The frame around the control with the keyboard focus: amber, plain on the blue panels, the
// grey buttons and the white log alike.
inline const QColor kFocusFrameColour{255, 176, 0};

// The log's colours by message kind.
inline const QColor kLogPlain{Qt::black};
inline const QColor kLogError{Qt::red};
inline const QColor kLogSuccess{0, 128, 0};

// Grey buttons with white text; labels and check boxes on the blue bodies are white.
QString WindowStyleSheet();

}  // namespace flashet::gui
