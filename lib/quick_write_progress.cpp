/*
 * Builds a Qt window that is itself the progress bar and message pump of a transfer. Hooks() hands
 * out the window and the caller's cancel byte, and the transfer reports back through them. A click
 * on Cancel is delivered when ProcessMessages() runs Qt's pending events, and it only sets the
 * byte; stopping is left to whoever reads it.
 */
#include "lib/quick_write_progress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace flashet::lib {

QuickWriteProgressWindow::QuickWriteProgressWindow(uint8_t& cancel)
    : QWidget(nullptr), cancel_(cancel), text_(new QLabel(this)), bar_(new QProgressBar(this)) {
  setObjectName("ProgressForm");
  setWindowTitle("Flashet AVR");
  text_->setObjectName("Memo1");
  bar_->setObjectName("ProgressBar1");
  bar_->setTextVisible(false);
  auto* cancel_button = new QPushButton("Cancel", this);
  cancel_button->setObjectName("BtnCancel");
  connect(cancel_button, &QPushButton::clicked, this, [this] { cancel_ = 1; });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(bar_);
  layout->addWidget(cancel_button, 0, Qt::AlignHCenter);
  resize(320, 120);
}

void QuickWriteProgressWindow::ClearText() { text_->clear(); }

// Empty text takes the line without a leading newline.
void QuickWriteProgressWindow::AddLine(const QString& line) {
  text_->setText(text_->text().isEmpty() ? line : text_->text() + "\n" + line);
}

// The hooks point at this window and the cancel byte, so both must outlive their use.
TransferHooks QuickWriteProgressWindow::Hooks() {
  TransferHooks hooks;
  hooks.pump = this;
  hooks.cancel = &cancel_;
  hooks.progress_bar = this;
  hooks.own_link = true;
  return hooks;
}

void QuickWriteProgressWindow::SetMaximum(int maximum) { bar_->setMaximum(maximum); }
void QuickWriteProgressWindow::SetPosition(int position) { bar_->setValue(position); }
void QuickWriteProgressWindow::ProcessMessages() { QCoreApplication::processEvents(); }

}  // namespace flashet::lib
