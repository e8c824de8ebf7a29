/*
 * Answers the window's dialog calls from a script shared with the test, without showing anything.
 * Each call is recorded before its answer is looked up, so a call with no queued answer is on
 * record too. Message boxes and file dialogs use separate queues, so their answers need no common
 * order.
 */
#include "tests/gui/support/scripted_dialogs.h"

#include "gui/headless_dialogs.h"

namespace flashet::test {

void PrintTo(const ShownMessage& message, std::ostream* out) {
  *out << "box " << static_cast<int>(message.icon) << " \"" << message.text.toStdString()
       << "\" buttons " << static_cast<int>(message.buttons);
}

std::vector<QString> DialogScript::MessageTexts() const {
  std::vector<QString> texts;
  for (const ShownMessage& message : messages) texts.push_back(message.text);
  return texts;
}

gui::MessageAnswer ScriptedDialogs::ShowMessage(QWidget* /*parent*/, gui::MessageIcon icon,
                                                const QString& text, gui::MessageButtons buttons) {
  script_->messages.push_back({icon, text, buttons});
  if (script_->message_answers.empty()) return gui::DefaultAnswer(buttons);
  // Copied before the pop, which destroys the queue's front element.
  const gui::MessageAnswer answer = script_->message_answers.front();
  script_->message_answers.pop_front();
  return answer;
}

std::optional<QString> ScriptedDialogs::ChooseFile(QWidget* /*parent*/,
                                                   const gui::FileDialogRequest& request) {
  script_->file_requests.push_back(request);
  if (script_->file_answers.empty()) return std::nullopt;
  const QString answer = script_->file_answers.front();
  script_->file_answers.pop_front();
  // An empty path is used up like any other answer: with "" and then "a.hex" queued, the first
  // dialog is cancelled and the second gets a.hex.
  if (answer.isEmpty()) return std::nullopt;
  return answer;
}

bool ScriptedDialogs::OpenUrl(const QUrl& url) {
  script_->urls.push_back(url);
  return script_->url_opens;
}

}  // namespace flashet::test
