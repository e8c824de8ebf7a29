/*
 * Turns the start-up check of the settings store into at most one warning for each outcome and a
 * yes or no on storing at close. A sound or unreadable store is settled inside the switch; only a
 * damaged one goes on to the try block, where the answer depends on whether it could be set aside.
 */
#include "gui/settings_store_check.h"

#include <QString>
#include <string>

#include "gui/dialogs.h"
#include "platform/error.h"
#include "platform/registry_fallback.h"

namespace flashet::gui {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

bool CheckSettingsStoreAtStartUp(Dialogs& dialogs, QWidget* parent) {
  const StoreCheck check = CheckUserStore();
  switch (check.condition) {
    case StoreCondition::kSound:
      return true;
    case StoreCondition::kUnreadable:
      dialogs.ShowMessage(parent, MessageIcon::kWarning,
                          "The settings store " + Text(check.file) + " cannot be read (" + Text(check.reason) +
                              "). The window starts with its default settings and will not store them.");
      return false;
    case StoreCondition::kDamaged:
      break;
  }
  try {
    // Runs before the box is shown because the message names the path it returns.
    const std::string aside = SetDamagedStoreAside(check.file);
    dialogs.ShowMessage(parent, MessageIcon::kWarning,
                        "The settings store " + Text(check.file) + " is damaged (" + Text(check.reason) +
                            "). It was set aside as " + Text(aside) +
                            "; the window starts with its default settings.");
    return true;
  } catch (const Error& error) {
    dialogs.ShowMessage(parent, MessageIcon::kWarning,
                        "The settings store " + Text(check.file) + " is damaged (" + Text(check.reason) +
                            ") and could not be set aside (" + Text(error.what()) +
                            "). The window starts with its default settings and will not store them.");
    // The damaged store was not moved away, so storing at close is refused to keep its bytes.
    return false;
  }
}

}  // namespace flashet::gui
