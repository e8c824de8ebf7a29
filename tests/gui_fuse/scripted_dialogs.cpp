/*
 * Stands in for the user: each box is stored with its icon and text, and then answered from the
 * queue, oldest first, or by a fixed choice for its button set.
 */
#include "tests/gui_fuse/scripted_dialogs.h"

#include <ostream>

namespace flashet::test {

void PrintTo(const ShownMessage& message, std::ostream* out) {
  *out << "box " << static_cast<int>(message.icon) << " \"" << message.text.toStdString() << "\"";
}

gui::MessageAnswer ScriptedDialogs::ShowMessage(QWidget*, gui::MessageIcon icon,
                                                const QString& text, gui::MessageButtons buttons) {
  messages_.push_back({icon, text});
  // A scripted answer is used up once and isn't checked against the buttons the box offers.
  if (!answers_.empty()) {
    const gui::MessageAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  switch (buttons) {
    case gui::MessageButtons::kOk:
    case gui::MessageButtons::kOkCancel:
      return gui::MessageAnswer::kOk;
    case gui::MessageButtons::kYesNo:
      return gui::MessageAnswer::kYes;
    case gui::MessageButtons::kSaveDiscardCancel:
      return gui::MessageAnswer::kSave;
  }
  // Reached only by a value outside the enumerators listed above.
  return gui::MessageAnswer::kOk;
}

std::optional<QString> ScriptedDialogs::ChooseFile(QWidget*, const gui::FileDialogRequest&) {
  return std::nullopt;
}

bool ScriptedDialogs::OpenUrl(const QUrl&) { return false; }

std::vector<QString> ScriptedDialogs::texts() const {
  std::vector<QString> texts;
  for (const ShownMessage& message : messages_) texts.push_back(message.text);
  return texts;
}

}  // namespace flashet::test
