#pragma once
// The line of the "Serial number" panel that says where the window's numbers come from: this
// account's counter, or a line's database with the product it counts for and the station its
// rows name. The line sits beside CBSN, cut to the panel's width; its tooltip names the store
// whole (the database's name and host too). It shows the store it was last handed: the panel
// hands it the store each time it opens one (when built, and when the window comes back to the
// front).
#include <QString>
#include <string>

class QCheckBox;
class QLabel;
class QWidget;

namespace flashet {
class ProductionStore;
}

namespace flashet::gui {

class NumberSourceLine {
 public:
  // Adds the line to `panel`, right of `beside` (a control of the same panel). Both must outlive
  // this object; the label belongs to `panel`.
  NumberSourceLine(QWidget& panel, const QCheckBox& beside);

  // `store` is where the window's numbers come from now; `database` when it is a line's
  // database (whose rows carry this station's name).
  void Show(const ProductionStore& store, bool database);
  // The window's store cannot be opened: the line says why.
  void ShowProblem(const std::string& reason);

 private:
  void ShowText(const QString& text, const QString& tip);

  QWidget& panel_;
  const QCheckBox& beside_;
  QLabel* label_;
};

}  // namespace flashet::gui
