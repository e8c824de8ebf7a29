#include "gui/progress_form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QRegion>
#include <QScreen>
#include <QWindow>

#include "gui/focus_frame.h"
#include "gui/glow_button.h"
#include "gui/window_style.h"

namespace flashet::gui {
namespace {

constexpr int kCornerRadius = 14;
// 25 times a second: smooth enough to the eye and a prompt Cancel, while a transfer of a
// thousand blocks is not held up by a thousand repaints of the window.
constexpr std::chrono::milliseconds kPumpInterval{40};
constexpr int kContentLeft = 50;
constexpr int kContentWidth = 261;

QPainterPath Outline() {
  QPainterPath outline;
  outline.addRoundedRect(QRectF(0, 0, TProgressForm::kWidth, TProgressForm::kHeight), kCornerRadius,
                         kCornerRadius);
  return outline;
}

}  // namespace

TProgressForm::TProgressForm(uint8_t* cancel_flag)
    // A dialog, not a plain window: only a dialog's transient parent reaches the window manager
    // (WM_TRANSIENT_FOR), and only then does it keep the form above its owner.
    : QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint), cancel_flag_(cancel_flag) {
  setObjectName("ProgressForm");
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFixedSize(kWidth, kHeight);
  setStyleSheet(WindowStyleSheet());
  // The rounded outline stands for the shaped window: nothing outside it is drawn or clicked.
  setMask(QRegion(Outline().toFillPolygon().toPolygon()));

  label_ = new QLabel(this);
  label_->setObjectName("HTMLabel1");
  label_->setGeometry(kContentLeft, 34, kContentWidth, 20);
  label_->setStyleSheet("color: white; font-weight: bold;");

  bar_ = new QProgressBar(this);
  bar_->setObjectName("PBar");
  bar_->setGeometry(kContentLeft, 64, kContentWidth, 18);
  bar_->setTextVisible(false);
  bar_->setMinimum(0);
  bar_->setMaximum(1);
  bar_->setValue(0);
  bar_->hide();

  cancel_ = new GlowButton("AdvGlowButton1", "Cancel", this);
  cancel_->setGeometry((kWidth - 80) / 2, 108, 80, 25);
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, [this] { AdvGlowButton1Click(); });
  new FocusFrame(*this);  // Cancel has the focus: plainly so, as in the main window
  cancel_->setFocus();
}

void TProgressForm::SetText(const QString& text) { label_->setText(text); }

QString TProgressForm::Text() const { return label_->text(); }

void TProgressForm::SetMaximum(int maximum) { bar_->setMaximum(maximum); }

void TProgressForm::SetPosition(int position) { position_ = position; }

void TProgressForm::ShowPosition() { bar_->setValue(position_); }

void TProgressForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  bar_->show();
}

void TProgressForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    AdvGlowButton1Click();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TProgressForm::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient wallpaper(0, 0, 0, kHeight);
  wallpaper.setColorAt(0, QColor(70, 90, 130));
  wallpaper.setColorAt(1, QColor(25, 35, 60));
  painter.fillPath(Outline(), wallpaper);
  painter.setPen(QPen(QColor(150, 170, 210), 2));
  painter.drawPath(Outline());
}

void TProgressForm::AdvGlowButton1Click() { *cancel_flag_ = 1; }

void ProgressWindowScope::EventPump::ProcessMessages() {
  const auto now = std::chrono::steady_clock::now();
  if (pumped_ && now - last_pump_ < kPumpInterval) return;
  pumped_ = true;
  last_pump_ = now;
  form_.ShowPosition();
  QCoreApplication::processEvents();
}

void ProgressWindowScope::SetText(const QString& text) {
  form_->SetText(text);
  pump_.PumpNextCall();
}

ProgressWindowScope::ProgressWindowScope(QWidget* owner, uint8_t* cancel_flag)
    : owner_(owner),
      cancel_flag_(cancel_flag),
      form_(std::make_unique<TProgressForm>(cancel_flag)),
      pump_(*form_) {
  QRect placed(QPoint(0, 0), form_->size());
  if (owner_ != nullptr) {
    placed.moveCenter(owner_->frameGeometry().center());
  } else if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
    placed.moveCenter(screen->availableGeometry().center());
  }
  form_->move(placed.topLeft());
  // The owner's window is the progress window's transient parent and is blocked by it: a
  // window manager keeps it above the owner, so raising the owner (a click on its caption)
  // never hides it and its Cancel.
  if (owner_ != nullptr) {
    if (QWindow* owner_window = owner_->window()->windowHandle()) {
      form_->winId();
      form_->windowHandle()->setTransientParent(owner_window);
      form_->setWindowModality(Qt::WindowModal);
    }
  }
  form_->show();
  form_->activateWindow();
  if (owner_ != nullptr) owner_->setEnabled(false);
}

ProgressWindowScope::~ProgressWindowScope() {
  form_.reset();
  if (owner_ != nullptr) {
    owner_->setEnabled(true);
    owner_->raise();
    owner_->activateWindow();
  }
}

TransferHooks ProgressWindowScope::Hooks() {
  TransferHooks hooks;
  hooks.pump = &pump_;
  hooks.cancel = cancel_flag_;
  hooks.progress_bar = form_.get();
  hooks.own_link = true;
  return hooks;
}

}  // namespace flashet::gui
