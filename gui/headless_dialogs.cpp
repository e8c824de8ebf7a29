/*
 * Answers dialogs without showing them. The constructor settles where file answers come from, a
 * queue read from a file or one fixed answer, and ChooseFile then draws on that source alone. Each
 * request goes through Report before its answer is returned, so the output follows the order of
 * the calls.
 */
#include "gui/headless_dialogs.h"

#include <QFile>
#include <QTextStream>

namespace flashet::gui {

MessageAnswer DefaultAnswer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk:
    case MessageButtons::kOkCancel: return MessageAnswer::kOk;
    case MessageButtons::kYesNo: return MessageAnswer::kYes;
    case MessageButtons::kSaveDiscardCancel: return MessageAnswer::kSave;
  }
  return MessageAnswer::kOk;
}

HeadlessDialogs::HeadlessDialogs(std::FILE* report) : report_(report) {
  const QString answers_file = qEnvironmentVariable("FLASHET_DIALOG_ANSWERS");
  if (!answers_file.isEmpty()) {
    // Set before the file is opened: if it cannot be read, the queue stays empty and file dialogs
    // are cancelled, with no fallback to FLASHET_DIALOG_FILE.
    from_answers_file_ = true;
    QFile file(answers_file);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
      QTextStream lines(&file);
      while (!lines.atEnd()) answers_.push_back(lines.readLine());
    } else {
      Report("File dialog answers " + answers_file + " cannot be read: " + file.errorString());
    }
  } else {
    every_answer_ = qEnvironmentVariable("FLASHET_DIALOG_FILE");
  }
}

void HeadlessDialogs::Report(const QString& line) {
  QString one_line = line;
  // A message text may span several lines; joined, it still counts as one for whoever reads the
  // report line by line.
  one_line.replace('\n', ' ');
  std::fprintf(report_, "%s\n", one_line.toUtf8().constData());
  std::fflush(report_);
}

MessageAnswer HeadlessDialogs::ShowMessage(QWidget* /*parent*/, MessageIcon /*icon*/,
                                           const QString& text, MessageButtons buttons) {
  Report(text);
  return DefaultAnswer(buttons);
}

std::optional<QString> HeadlessDialogs::ChooseFile(QWidget* /*parent*/,
                                                   const FileDialogRequest& request) {
  QString answer;
  if (from_answers_file_) {
    if (!answers_.empty()) {
      // An empty line is used up like any other: "a.hex", "", "b.hex" answer the first dialog,
      // cancel the second and answer the third; a fourth finds nothing and is cancelled.
      answer = answers_.front();
      answers_.pop_front();
    }
  } else {
    answer = every_answer_;
  }
  Report("File dialog: " + request.title + ": " + (answer.isEmpty() ? "cancelled" : answer));
  if (answer.isEmpty()) return std::nullopt;
  return answer;
}

bool HeadlessDialogs::OpenUrl(const QUrl& url) {
  Report("Open URL: " + url.toString());
  return true;
}

}  // namespace flashet::gui
