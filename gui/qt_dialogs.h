#pragma once
// The dialogs a person answers: Qt's message boxes and file dialogs, and the desktop's browser.
#include "gui/dialogs.h"

namespace flashet::gui {

class QtDialogs : public Dialogs {
 public:
  MessageAnswer ShowMessage(QWidget* parent, MessageIcon icon, const QString& text,
                            MessageButtons buttons) override;
  std::optional<QString> ChooseFile(QWidget* parent, const FileDialogRequest& request) override;
  bool OpenUrl(const QUrl& url) override;
};

// "Intel hex|*.hex|Wszystkie pliki|*.*" -> "Intel hex (*.hex);;Wszystkie pliki (*.*)".
QString QtNameFilters(const QString& bar_separated_filter);

}  // namespace flashet::gui
