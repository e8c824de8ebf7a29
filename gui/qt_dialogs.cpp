/*
 * Turns the window's own requests into modal Qt boxes and dialogs, and maps what the user did back
 * into values free of Qt's button codes. Each call builds its dialog on the stack, waits in exec()
 * and keeps nothing afterwards, so calls share no state.
 */
#include "gui/qt_dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

namespace flashet::gui {
namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kInformation: return QMessageBox::Information;
    case MessageIcon::kWarning: return QMessageBox::Warning;
    case MessageIcon::kError: return QMessageBox::Critical;
    case MessageIcon::kQuestion: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

QString QtNameFilters(const QString& bar_separated_filter) {
  // Names and patterns alternate, so the loop steps by two and drops a last name without patterns:
  // "A|*.hex;*.eep|B" gives "A (*.hex *.eep)". An empty filter splits into one empty part and
  // yields an empty result.
  const QStringList parts = bar_separated_filter.split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    filters << parts[i].trimmed() + " (" + patterns + ")";
  }
  return filters.join(";;");
}

MessageAnswer QtDialogs::ShowMessage(QWidget* parent, MessageIcon icon, const QString& text,
                                     MessageButtons buttons) {
  QMessageBox box(BoxIcon(icon), QApplication::applicationName(), text, QMessageBox::NoButton,
                  parent);
  switch (buttons) {
    case MessageButtons::kOk:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case MessageButtons::kOkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      box.setDefaultButton(QMessageBox::Ok);
      break;
    case MessageButtons::kYesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::Yes);
      break;
    case MessageButtons::kSaveDiscardCancel:
      box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
      box.setDefaultButton(QMessageBox::Save);
      break;
  }
  // Escape or the title bar's close button counts as Cancel where the box has one, as No in a
  // Yes/No box, and as OK where OK is the sole button.
  switch (box.exec()) {
    case QMessageBox::Cancel: return MessageAnswer::kCancel;
    case QMessageBox::Yes: return MessageAnswer::kYes;
    case QMessageBox::No: return MessageAnswer::kNo;
    case QMessageBox::Save: return MessageAnswer::kSave;
    case QMessageBox::Discard: return MessageAnswer::kDiscard;
    default: return MessageAnswer::kOk;
  }
}

std::optional<QString> QtDialogs::ChooseFile(QWidget* parent, const FileDialogRequest& request) {
  QFileDialog dialog(parent, request.title, request.initial_path, QtNameFilters(request.filter));
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // ExistingFile would reject a name typed for a file yet to be created.
  dialog.setFileMode(request.save || !request.must_exist ? QFileDialog::AnyFile
                                                         : QFileDialog::ExistingFile);
  // Qt then asks nothing about an existing file; its path is returned like a new one.
  if (request.save) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setDefaultSuffix(request.default_suffix);
  // An empty selection counts as cancelled, because first() needs a non-empty list.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

bool QtDialogs::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace flashet::gui
