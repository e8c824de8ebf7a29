#pragma once
// The Dialogs double of every window test (the main window, the fuse editor, their panels): it
// records every message box (icon, text, buttons), every file dialog request and every URL, and
// answers from queues the test fills. A box with no queued answer takes its default (first)
// button; a file dialog with none is cancelled. The record is shared with the test, so it
// outlives a window that owns the Dialogs object.
#include <QString>
#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "gui/dialogs.h"

namespace flashet::test {

struct ShownMessage {
  gui::MessageIcon icon = gui::MessageIcon::kInformation;
  QString text;
  gui::MessageButtons buttons = gui::MessageButtons::kOk;
  bool operator==(const ShownMessage&) const = default;
};
void PrintTo(const ShownMessage& message, std::ostream* out);

struct DialogScript {
  // Answers, used in order.
  std::deque<gui::MessageAnswer> message_answers;
  std::deque<QString> file_answers;  // an empty path cancels its dialog
  bool url_opens = true;

  // What the window asked, in order.
  std::vector<ShownMessage> messages;
  std::vector<gui::FileDialogRequest> file_requests;
  std::vector<QUrl> urls;

  std::vector<QString> MessageTexts() const;
};

class ScriptedDialogs : public gui::Dialogs {
 public:
  explicit ScriptedDialogs(std::shared_ptr<DialogScript> script) : script_(std::move(script)) {}

  gui::MessageAnswer ShowMessage(QWidget* parent, gui::MessageIcon icon, const QString& text,
                                 gui::MessageButtons buttons) override;
  std::optional<QString> ChooseFile(QWidget* parent, const gui::FileDialogRequest& request) override;
  bool OpenUrl(const QUrl& url) override;

 private:
  std::shared_ptr<DialogScript> script_;
};

}  // namespace flashet::test
