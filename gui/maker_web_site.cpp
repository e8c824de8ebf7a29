/*
 * Reads the address afresh on each call. A missing key or value, text that fails strict parsing,
 * an empty host or another scheme all end at the built-in default, without an error.
 */
#include "gui/maker_web_site.h"

#include <optional>
#include <string>

#include "gui/window_settings.h"
#include "platform/registry.h"

namespace flashet::gui {

QUrl MakerWebSite() {
  const std::optional<RegistryKey> key = RegistryKey::Open(RegistryRoot::kCurrentUser, kWindowSettingsKey);
  if (key) {
    if (const std::optional<std::string> text = key->ReadString(kMakerWebSiteValue)) {
      const QUrl url(QString::fromStdString(*text), QUrl::StrictMode);
      if (url.isValid() && !url.host().isEmpty() &&
          (url.scheme() == "http" || url.scheme() == "https")) {
        return url;
      }
    }
  }
  return QUrl(kDefaultMakerWebSite);
}

}  // namespace flashet::gui
