#pragma once
// Every message box, file dialog and URL the windows show goes through this one interface, so
// tests answer them without a person and whole-process runs (under a display server, or a
// library host with no one at the screen) can run headless. The window never calls
// QMessageBox, QFileDialog or QDesktopServices directly.
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class QWidget;

namespace flashet::gui {

enum class MessageIcon { kInformation, kWarning, kError, kQuestion };
// kSaveDiscardCancel: "Save", "Discard", "Cancel", answered kSave, kDiscard or kCancel.
enum class MessageButtons { kOk, kOkCancel, kYesNo, kSaveDiscardCancel };
enum class MessageAnswer { kOk, kCancel, kYes, kNo, kSave, kDiscard };

struct FileDialogRequest {
  bool save = false;        // a save dialog (no question before overwriting), else an open dialog
  QString title;
  QString filter;           // "Intel hex|*.hex|Wszystkie pliki|*.*": pairs of caption and pattern
  QString default_suffix;   // "hex", appended when the chosen name has none
  QString initial_path;     // the file or folder the dialog starts at
  bool must_exist = false;  // an open dialog that only accepts existing files
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows `text` and waits for the answer. The default answer of a box is its first button.
  virtual MessageAnswer ShowMessage(QWidget* parent, MessageIcon icon, const QString& text,
                                    MessageButtons buttons = MessageButtons::kOk) = 0;
  // The chosen path, or nothing when the user cancelled.
  virtual std::optional<QString> ChooseFile(QWidget* parent, const FileDialogRequest& request) = 0;
  // Opens `url` in the user's browser; false when nothing could open it.
  virtual bool OpenUrl(const QUrl& url) = 0;
};

// The dialogs a service of the window shows, and the window they show over.
struct WindowDialogs {
  Dialogs& dialogs;
  QWidget* parent = nullptr;
};

// The dialogs for this process: the headless ones when the environment asks for them
// (FLASHET_HEADLESS=1), else Qt's real boxes and dialogs.
std::unique_ptr<Dialogs> MakeDialogs();

}  // namespace flashet::gui
