#pragma once
// The dialogs of a run with no one at the screen (FLASHET_HEADLESS=1): every message box
// writes its text as one line to standard error and takes its default answer (its first
// button); every file dialog takes the next answer the environment gives:
//   FLASHET_DIALOG_ANSWERS  a text file with one answer per line, used in order, one line per
//                           file dialog; an empty line cancels that dialog;
//   FLASHET_DIALOG_FILE     the answer of every file dialog when no answers file is given.
// A dialog with no answer left is cancelled. Each file dialog and each URL also leaves one
// line on standard error ("File dialog: <title>: <answer>", "Open URL: <url>"); a URL is not
// opened.
#include <cstdio>
#include <deque>

#include "gui/dialogs.h"

namespace flashet::gui {

class HeadlessDialogs : public Dialogs {
 public:
  // Reads the answers file (when named) once, at construction.
  explicit HeadlessDialogs(std::FILE* report = stderr);

  MessageAnswer ShowMessage(QWidget* parent, MessageIcon icon, const QString& text,
                            MessageButtons buttons) override;
  std::optional<QString> ChooseFile(QWidget* parent, const FileDialogRequest& request) override;
  bool OpenUrl(const QUrl& url) override;

 private:
  void Report(const QString& line);

  std::FILE* report_;
  bool from_answers_file_ = false;
  std::deque<QString> answers_;
  QString every_answer_;
};

// The first button of a box: what Enter would press.
MessageAnswer DefaultAnswer(MessageButtons buttons);

}  // namespace flashet::gui
