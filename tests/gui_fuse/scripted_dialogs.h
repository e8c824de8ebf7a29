#pragma once
// A Dialogs double for window tests: records every box (icon and text) in order and answers it
// with the next scripted answer, or with the box's default (its first button) when the script
// is empty. File dialogs are cancelled; no URL opens.
#include <QString>
#include <deque>
#include <optional>
#include <vector>

#include "gui/dialogs.h"

namespace flashet::test {

struct ShownMessage {
  gui::MessageIcon icon = gui::MessageIcon::kInformation;
  QString text;
  bool operator==(const ShownMessage&) const = default;
};
void PrintTo(const ShownMessage& message, std::ostream* out);

class ScriptedDialogs : public gui::Dialogs {
 public:
  gui::MessageAnswer ShowMessage(QWidget* parent, gui::MessageIcon icon, const QString& text,
                                 gui::MessageButtons buttons) override;
  std::optional<QString> ChooseFile(QWidget* parent,
                                    const gui::FileDialogRequest& request) override;
  bool OpenUrl(const QUrl& url) override;

  void ScriptAnswer(gui::MessageAnswer answer) { answers_.push_back(answer); }

  const std::vector<ShownMessage>& messages() const { return messages_; }
  std::vector<QString> texts() const;
  void clear() { messages_.clear(); }

 private:
  std::deque<gui::MessageAnswer> answers_;
  std::vector<ShownMessage> messages_;
};

}  // namespace flashet::test
