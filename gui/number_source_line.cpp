#include "gui/number_source_line.h"

#include <algorithm>

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>

#include "core/production/postgres/store_settings.h"
#include "core/production/production_store.h"

namespace flashet::gui {
namespace {

// The gap between CBSN's own text and the line, and the line's margin at the panel's edge.
constexpr int kGap = 6;
constexpr int kMargin = 7;

}  // namespace

NumberSourceLine::NumberSourceLine(QWidget& panel, const QCheckBox& beside)
    : panel_(panel), beside_(beside), label_(new QLabel(&panel)) {
  label_->setObjectName("LblSNSource");
  label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void NumberSourceLine::Show(const ProductionStore& store, bool database) {
  // The line has room for a few words: what an operator checks at a glance (which counter, and
  // for a line's database which product and station); the tooltip names the store whole.
  std::string whole = store.Describe();
  QString shown = QString::fromStdString(whole);
  if (database) {
    const std::string station = StationName();
    whole += ", station " + station;
    shown = QString::fromStdString("Database: " + ProductName(std::nullopt) + ", " + station);
  }
  if (!shown.isEmpty()) shown[0] = shown[0].toUpper();
  ShowText(shown, "Serial numbers come from " + QString::fromStdString(whole) + ".");
}

void NumberSourceLine::ShowProblem(const std::string& reason) {
  const QString text = QString::fromStdString(reason);
  ShowText(text, text);
}

void NumberSourceLine::ShowText(const QString& text, const QString& tip) {
  // Placed as it is shown: CBSN's text is only as wide as the window's font makes it.
  const int left = beside_.x() + beside_.sizeHint().width() + kGap;
  label_->setGeometry(left, beside_.y(), std::max(0, panel_.width() - kMargin - left), beside_.height());
  label_->setText(label_->fontMetrics().elidedText(text, Qt::ElideRight, label_->width()));
  label_->setToolTip(tip);
}

}  // namespace flashet::gui
