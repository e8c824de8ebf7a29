#pragma once
// RichEdit1: the read-only coloured log. Whole lines are black (kind 0), red (1) or green (2);
// a text without line end continues the last line in its colour (progress dots). The popup
// menu offers "Copy" (the selection, as plain text; off without one), "Select all" and "Clear". A window open all day keeps at least its last kLogLineLimit lines and at
// most kLogTrimLines more; the oldest are dropped in steps of kLogTrimLines (each drop lays the
// whole log out again, so not line by line), and the log's memory stays bounded.
#include <QTextEdit>

class QAction;

namespace flashet::gui {

inline constexpr int kLogLineLimit = 5000;
inline constexpr int kLogTrimLines = 500;

class LogView : public QTextEdit {
  Q_OBJECT

 public:
  explicit LogView(QWidget* parent);

  void LogMessage(const QString& text, int kind, int line_end);
  // Every line of the log, in order.
  QStringList Lines() const;

 private:
  void ShowPopup(const QPoint& position);
  void DropOldestLines();

  QAction* copy_ = nullptr;        // MICopyLog
  QAction* select_all_ = nullptr;  // MISelectAllLog
  QAction* clear_ = nullptr;       // MIClearLog
  bool has_lines_ = false;
};

}  // namespace flashet::gui
