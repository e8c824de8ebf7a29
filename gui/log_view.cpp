/*
 * Shows log text in a text document where each whole line is one block. LogMessage appends at the
 * end, trims the oldest blocks and scrolls to the newest text. An empty document still has one
 * block, so has_lines_ tells an empty log from one whose first line is in use; adding, clearing
 * and listing lines all depend on it.
 */
#include "gui/log_view.h"

#include <QAction>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <optional>

#include "gui/window_style.h"

namespace flashet::gui {
namespace {

// An unknown kind has no colour, and LogMessage then adds no whole line for it.
std::optional<QColor> KindColour(int kind) {
  switch (kind) {
    case 0: return kLogPlain;
    case 1: return kLogError;
    case 2: return kLogSuccess;
    default: return std::nullopt;
  }
}

}  // namespace

LogView::LogView(QWidget* parent) : QTextEdit(parent) {
  setObjectName("RichEdit1");
  setReadOnly(true);
  // An undo history would hold on to the lines that trimming removes.
  setUndoRedoEnabled(false);
  setAcceptRichText(false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setLineWrapMode(QTextEdit::WidgetWidth);

  copy_ = new QAction("Copy", this);
  copy_->setObjectName("MICopyLog");
  copy_->setShortcut(QKeySequence::Copy);
  // copyAvailable is emitted only when a selection appears or goes, so the starting state is set
  // by hand.
  copy_->setEnabled(false);
  connect(copy_, &QAction::triggered, this, &QTextEdit::copy);
  connect(this, &QTextEdit::copyAvailable, copy_, &QAction::setEnabled);
  select_all_ = new QAction("Select all", this);
  select_all_->setObjectName("MISelectAllLog");
  select_all_->setShortcut(QKeySequence::SelectAll);
  connect(select_all_, &QAction::triggered, this, &QTextEdit::selectAll);
  clear_ = new QAction("Clear", this);
  clear_->setObjectName("MIClearLog");
  connect(clear_, &QAction::triggered, this, [this] {
    clear();
    // Otherwise the next line would open a second block and leave a blank line on top.
    has_lines_ = false;
  });
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, &LogView::ShowPopup);
}

void LogView::LogMessage(const QString& text, int kind, int line_end) {
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  if (line_end == 0) {
    // Continues the last line in whatever colour it has.
    cursor.insertText(text);
    has_lines_ = true;
  } else if (const std::optional<QColor> colour = KindColour(kind)) {
    QTextCharFormat format;
    format.setForeground(*colour);
    // The document always holds one block; the first line goes into it.
    if (has_lines_) cursor.insertBlock(QTextBlockFormat(), format);
    has_lines_ = true;
    cursor.setCharFormat(format);
    cursor.insertText(text, format);
    DropOldestLines();
  }
  // Whatever was added, the end of the log is shown.
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  // This also replaces the user's selection, so "Copy" goes off with each message.
  setTextCursor(end);
  ensureCursorVisible();
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LogView::DropOldestLines() {
  QTextDocument& log = *document();
  // 5500 blocks are still left alone; at 5501 the oldest 501 go and 5000 remain.
  if (log.blockCount() <= kLogLineLimit + kLogTrimLines) return;
  QTextCursor oldest(&log);
  oldest.movePosition(QTextCursor::Start);
  // The selection ends at the start of the first block to keep, so the dropped lines go together
  // with their line breaks.
  oldest.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, log.blockCount() - kLogLineLimit);
  oldest.removeSelectedText();
}

QStringList LogView::Lines() const {
  QStringList lines;
  // Without this check an empty log would return one empty string for the document's only block.
  if (!has_lines_) return lines;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    lines << block.text();
  }
  return lines;
}

void LogView::ShowPopup(const QPoint& position) {
  QMenu popup(this);
  popup.setObjectName("PopupMenu1");
  popup.addAction(copy_);
  popup.addAction(select_all_);
  popup.addSeparator();
  popup.addAction(clear_);
  popup.exec(viewport()->mapToGlobal(position));
}

}  // namespace flashet::gui
