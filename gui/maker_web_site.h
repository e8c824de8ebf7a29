#pragma once
// The maker's web site that a click on the logo opens: the string value "MakerWebSite" of the
// window's registry key when it holds an http or https address, else kDefaultMakerWebSite.
// Any other scheme (file:, a program's own scheme) is refused, since the address is handed to
// the desktop's opener.
#include <QUrl>

namespace flashet::gui {

inline constexpr const char* kDefaultMakerWebSite = "https://flashet.example.org/";
inline constexpr const char* kMakerWebSiteValue = "MakerWebSite";

QUrl MakerWebSite();

}  // namespace flashet::gui
