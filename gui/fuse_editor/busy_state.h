#pragma once
// Whether a window's operation runs: from the outermost Enter to its matching Leave, counted, so
// an operation that runs another inside it (Write all's steps) stays busy until the outer one
// ends. What must rest meanwhile (buttons, actions and so their shortcuts) follows changed()
// instead of checking by hand; Follow() binds an action for its whole life.
//
// BusyScope is how operations use it: busy for the scope, not busy again on every way out.
#include <QObject>

class QAction;

namespace flashet::gui {

class BusyState : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  bool Running() const { return depth_ > 0; }
  void Enter();
  // A Leave without its Enter is ignored: the state never counts below idle.
  void Leave();
  // `action` is disabled while an operation runs and enabled again when it ends.
  void Follow(QAction& action);

 signals:
  // Only at the outermost Enter (true) and its Leave (false).
  void changed(bool running);

 private:
  int depth_ = 0;
};

class BusyScope {
 public:
  explicit BusyScope(BusyState& state) : state_(state) { state_.Enter(); }
  ~BusyScope() { state_.Leave(); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  BusyState& state_;
};

}  // namespace flashet::gui
