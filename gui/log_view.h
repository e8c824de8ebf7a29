#pragma once
// RichEdit1: the read-only coloured log. Whole lines are black (kind 0), red (1) or green (2);
// a text without line end continues the last line in its colour (progress dots). The popup
// menu offers "Clear". A window open all day keeps only the last kLogLineLimit lines; older
// ones are dropped, so the log's memory stays bounded.
#include <QTextEdit>

class QAction;

namespace flashet::gui {

inline constexpr int kLogLineLimit = 5000;

class LogView : public QTextEdit {
  Q_OBJECT

 public:
  explicit LogView(QWidget* parent);

  void LogMessage(const QString& text, int kind, int line_end);
  // Every line of the log, in order.
  QStringList Lines() const;

 private:
  void ShowPopup(const QPoint& position);

  QAction* clear_ = nullptr;  // MIClearLog
  bool has_lines_ = false;
};

}  // namespace flashet::gui
